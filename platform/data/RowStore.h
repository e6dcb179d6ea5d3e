#pragma once

#include "DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace vesk {

// The rows of a dataset kept column by column in typed vectors, so that a million rows of a
// hundred fields stay compact and sorting or filtering reads plain numbers and strings.
// Knows nothing of cursors, changes or indexes; row numbers only grow.
class RowStore
{
public:
    explicit RowStore(const QList<FieldDef> &columns);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    FieldType type(int column) const { return m_columns[size_t(column)].type; }
    void reserve(int rows);
    int appendRow(); // every value Null

    // value must already hold the column's representation (normalizeValue).
    void setValue(int row, int column, const QVariant &value);
    // Typed writes for decoders that know the column type; each marks the value not Null.
    // setInteger takes what integerAt() reads (Boolean 0/1, Decimal units, local msecs).
    void setInteger(int row, int column, qint64 value)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row)] = false;
        c.ints[size_t(row)] = value;
    }
    void setFloat(int row, int column, double value)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row)] = false;
        c.floats[size_t(row)] = value;
    }
    void setText(int row, int column, QString value)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row)] = false;
        c.texts[size_t(row)] = std::move(value);
    }
    void setBytes(int row, int column, QByteArray value)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row)] = false;
        c.bytes[size_t(row)] = std::move(value);
    }
    // Appends rows of values in column order (the first columns of the store; later ones,
    // such as calculated fields, stay Null). Values are converted to the column types; throws
    // VeskError for a row of the wrong length or a value that does not convert.
    void appendRows(const QList<QVariantList> &rows, int columns);
    // Bytes held by the values themselves (vectors and text, a shared text once), for memory
    // figures.
    qint64 byteSize() const;
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const { return m_columns[size_t(column)].nulls[size_t(row)]; }

    // Typed reads for the hot paths; the caller knows the column type and that it is not Null.
    // Integer, AutoInc, Boolean (0/1), Decimal (units), DateTime (local msecs, see below).
    qint64 integerAt(int row, int column) const
    {
        return m_columns[size_t(column)].ints[size_t(row)];
    }
    double floatAt(int row, int column) const
    {
        return m_columns[size_t(column)].floats[size_t(row)];
    }
    const QString &textAt(int row, int column) const
    {
        return m_columns[size_t(column)].texts[size_t(row)];
    }
    const QByteArray &bytesAt(int row, int column) const
    {
        return m_columns[size_t(column)].bytes[size_t(row)];
    }
    // Any numeric column as a double (Decimal scaled, Boolean 0/1).
    double numberAt(int row, int column) const;

    // Date-times are kept as milliseconds of local wall-clock time counted from Julian day 0,
    // which orders them without time-zone arithmetic.
    static qint64 localMSecs(const QDateTime &dateTime);
    static QDateTime fromLocalMSecs(qint64 msecs);

private:
    struct Column
    {
        FieldType type;
        std::vector<bool> nulls;
        std::vector<qint64> ints;
        std::vector<double> floats;
        std::vector<QString> texts;
        std::vector<QByteArray> bytes;
    };

    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

} // namespace vesk
