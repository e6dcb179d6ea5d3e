#pragma once

#include "DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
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
    // A text shared with earlier rows (as the decoders share repeated texts) is held once.
    void setText(int row, int column, QString value)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row)] = false;
        c.texts.set(size_t(row), std::move(value));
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
        return m_columns[size_t(column)].texts.at(size_t(row));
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
    // The texts of a column: each row holds the number of its text in a table, so a row
    // without text takes four bytes and a text many rows share is kept once. Which texts are
    // the same is seen from their shared data, not by comparing them: a text set again gets a
    // new entry, and the one it replaced stays in the table.
    class Texts
    {
    public:
        Texts() : m_table(1) {} // entry 0: the empty text
        const QString &at(size_t row) const { return m_table[size_t(m_rows[row])]; }
        void set(size_t row, QString value);
        void append() { m_rows.push_back(0); }
        void reserve(size_t rows) { m_rows.reserve(rows); }
        qint64 byteSize() const;

    private:
        std::vector<qint32> m_rows;
        std::vector<QString> m_table;
        // Recently added entries by the address of their characters, to find a shared text
        // again without comparing characters.
        std::array<qint32, 256> m_recent{};
    };

    struct Column
    {
        FieldType type;
        std::vector<bool> nulls;
        std::vector<qint64> ints;
        std::vector<double> floats;
        Texts texts;
        std::vector<QByteArray> bytes;
    };

    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

} // namespace vesk
