#pragma once

#include "DataPacket.h"
#include "LocalClock.h"
#include "SqliteStatements.h"

#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <iterator>
#include <optional>
#include <variant>
#include <vector>

class QCborStreamWriter;

namespace vesk::wire {
class OpenAnswerWriter;
}

namespace vesk::server {

class SqlDialect;

// The change stamp of a date-time: milliseconds since the epoch, big-endian; Null stays Null.
QVariant changeStamp(const QVariant &dateTime);

// The rows of an executed query, read from the database cursor only as they are consumed:
// an open answer writes them to the wire one by one, each column through a writer chosen
// once for its field type. Code that wants every row at once converts it to a list.
class SqlRows
{
public:
    // types: the field types handed out. stored, when given, says how each column is kept in
    // the database where that differs: a Float field read from an exact (Decimal) column, a
    // Bytes field read from a DateTime column and handed out as its change stamp.
    SqlRows(QSqlQuery query, const QList<FieldType> &types, const SqlDialect &dialect,
            const QList<FieldType> &stored = {});
    // The same, read from a statement of SQLite's own interface.
    SqlRows(SqliteStatement statement, const QList<FieldType> &types, const SqlDialect &dialect,
            const QList<FieldType> &stored = {});
    SqlRows(SqlRows &&) noexcept;
    SqlRows &operator=(SqlRows &&) noexcept;
    ~SqlRows();

    // Every remaining row, each value read back as its field type (SqlDialect::fromDb).
    QList<QVariantList> toList();
    operator QList<QVariantList>() && { return toList(); }

    // A single pass over the rows, each read back as toList() would (for range-for loops).
    class Iterator
    {
    public:
        explicit Iterator(SqlRows *rows) : m_rows(rows) { load(); }
        const QVariantList &operator*() const { return m_row; }
        Iterator &operator++()
        {
            load();
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return m_rows == nullptr; }

    private:
        void load();
        SqlRows *m_rows; // not owned; nullptr past the last row
        QVariantList m_row;
    };
    Iterator begin() { return Iterator(this); }
    std::default_sentinel_t end() const { return {}; }

    // Reads ahead: true when no row is left.
    bool atEnd();
    // Called with the finished query once the last row has been read (the database keeps
    // the prepared statement for its next run).
    void onFinished(std::function<void(QSqlQuery &&)> done) { m_finished = std::move(done); }
    // Writes the current row as one array and moves on (atEnd() must be false).
    void writeRow(wire::OpenAnswerWriter &out);

private:
    QVariantList takeRow();
    // Writes one database value of a column as its field's wire form.
    using ColumnWriter = void (*)(QCborStreamWriter &, const QVariant &, SqlRows &);
    static ColumnWriter writerFor(FieldType type, FieldType stored);
    static void writeDecimal(QCborStreamWriter &out, const QVariant &value, SqlRows &rows);
    static void writeMoneyAsFloat(QCborStreamWriter &out, const QVariant &value, SqlRows &rows);
    static void writeDateTime(QCborStreamWriter &out, const QVariant &value, SqlRows &rows);
    static void writeChangeStamp(QCborStreamWriter &out, const QVariant &value, SqlRows &rows);
    // Epoch milliseconds of a stored date-time; nullopt for a value that is none.
    std::optional<qint64> epochMs(const QVariant &value);

    // The value of a column of the current row as the cursor has it.
    QVariant rawValue(int column) const;
    // Writes one column of a SQLite statement's current row, whose storage class is given
    // (never Null), straight from the statement where it has the column's usual form.
    using CellWriter = void (*)(QCborStreamWriter &, SqlRows &, int column, int storage);
    static CellWriter cellWriterFor(FieldType type, FieldType stored);
    static void writeCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeIntegerCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeBooleanCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeMoneyCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeMoneyAsFloatCell(QCborStreamWriter &out, SqlRows &rows, int column,
                                      int storage);
    static void writeFloatCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeTextCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);
    static void writeDateTimeCell(QCborStreamWriter &out, SqlRows &rows, int column,
                                  int storage);
    static void writeChangeStampCell(QCborStreamWriter &out, SqlRows &rows, int column,
                                     int storage);
    static void writeBytesCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage);

    QSqlQuery m_query;
    SqliteStatement m_statement; // instead of m_query when reading SQLite directly
    bool m_direct = false;
    QList<FieldType> m_types;
    QList<FieldType> m_stored;
    const SqlDialect *m_dialect; // not owned: the database's, which outlives its queries
    std::vector<ColumnWriter> m_writers;
    std::vector<CellWriter> m_cellWriters; // for m_statement
    LocalClock m_clock;
    std::function<void(QSqlQuery &&)> m_finished;
    bool m_fetched = false; // the cursor stands on a row not yet consumed
    bool m_end = false;
};

// What a provider's open handler answers: rows built by hand, or a query's cursor
// (Database::rows) that is read while the answer is being sent.
class RowSource
{
public:
    RowSource() = default;
    RowSource(QList<QVariantList> rows) : m_source(std::move(rows)) {}
    RowSource(SqlRows rows) : m_source(std::move(rows)) {}

    bool atEnd();
    // Throws VeskError (WireError) for a value the wire cannot carry.
    void writeRow(wire::OpenAnswerWriter &out);
    QList<QVariantList> toList();

private:
    std::variant<QList<QVariantList>, SqlRows> m_source;
    qsizetype m_next = 0; // next row of a list
};

} // namespace vesk::server
