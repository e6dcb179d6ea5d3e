/*
 * Turns query results into answer rows, either streamed as CBOR or collected as QVariant lists.
 * SqlRows picks one writer per column once, from the declared type and the stored type. Rows read
 * through QSqlQuery use QVariant writers. Rows read from a raw SQLite statement use cell writers,
 * which check the column's storage class and fall back to the QVariant writer when it is not the
 * expected one. atEnd() fetches the next row and writeRow() or takeRow() consume it, so atEnd must
 * be called before each row. RowSource holds either SqlRows or a ready list of rows and gives both
 * the same interface.
 */
#include "RowSource.h"

#include "AnswerStream.h"
#include "SqlDialect.h"
#include "ValueCodec.h"
#include "VeskError.h"

#include <QCborStreamWriter>
#include <QDateTime>
#include <QtEndian>
#include <sqlite3.h>

namespace vesk::server {

namespace {

// The simple writers ignore the SqlRows argument; it is there so every writer fits the
// ColumnWriter signature.
void writeInteger(QCborStreamWriter &out, const QVariant &value, SqlRows &)
{
    out.append(qint64(value.toLongLong()));
}

void writeFloat(QCborStreamWriter &out, const QVariant &value, SqlRows &)
{
    out.append(value.toDouble());
}

void writeBoolean(QCborStreamWriter &out, const QVariant &value, SqlRows &)
{
    out.append(value.toLongLong() != 0);
}

void writeText(QCborStreamWriter &out, const QVariant &value, SqlRows &)
{
    // A QString is written straight from the variant's storage, which avoids the copy toString
    // would make.
    if (value.typeId() == QMetaType::QString)
        out.append(*static_cast<const QString *>(value.constData()));
    else
        out.append(value.toString());
}

void writeBytes(QCborStreamWriter &out, const QVariant &value, SqlRows &)
{
    out.append(value.toByteArray());
}

// The text of a column of the current row, as SQLite keeps it (UTF-8).
QByteArrayView textOf(sqlite3_stmt *statement, int column)
{
    // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count measures
    // the text form of the value, as SQLite advises.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(statement, column));
}

QByteArray stampBytes(qint64 epochMs)
{
    QByteArray bytes(8, '\0');
    // The stamp is eight bytes, big-endian: 1000 ms gives 00 00 00 00 00 00 03 E8. Byte-wise
    // comparison therefore follows time order for non-negative stamps.
    qToBigEndian<qint64>(epochMs, bytes.data());
    return bytes;
}

} // namespace

QVariant changeStamp(const QVariant &dateTime)
{
    // Null and invalid values stay Null instead of becoming a zero stamp.
    if (!dateTime.isValid() || dateTime.isNull())
        return QVariant();
    return stampBytes(dateTime.toDateTime().toMSecsSinceEpoch());
}

SqlRows::SqlRows(QSqlQuery query, const QList<FieldType> &types, const SqlDialect &dialect,
                 const QList<FieldType> &stored)
    : m_query(std::move(query)), m_types(types), m_stored(stored.isEmpty() ? types : stored),
      m_dialect(&dialect)
{
    // stored defaults to the declared types when it is empty, and the two lists must have the same
    // length.
    Q_ASSERT(m_stored.size() == m_types.size());
    // Writers are picked once per column, so writing a row needs no type switch per value.
    m_writers.reserve(size_t(types.size()));
    for (int i = 0; i < types.size(); ++i)
        m_writers.push_back(writerFor(types[i], m_stored[i]));
}

// Delegating with an empty QSqlQuery also builds m_writers. writeCell falls back to these for
// unexpected storage classes.
SqlRows::SqlRows(SqliteStatement statement, const QList<FieldType> &types,
                 const SqlDialect &dialect, const QList<FieldType> &stored)
    : SqlRows(QSqlQuery(), types, dialect, stored)
{
    m_statement = std::move(statement);
    m_direct = true;
    m_cellWriters.reserve(size_t(types.size()));
    for (int i = 0; i < types.size(); ++i)
        m_cellWriters.push_back(cellWriterFor(types[i], m_stored[i]));
}

SqlRows::SqlRows(SqlRows &&) noexcept = default;
SqlRows &SqlRows::operator=(SqlRows &&) noexcept = default;
SqlRows::~SqlRows() = default;

SqlRows::ColumnWriter SqlRows::writerFor(FieldType type, FieldType stored)
{
    // The two mixed cases come first. A Decimal column sent as Float goes through the dialect's
    // money reading. A DateTime column sent as Bytes becomes an 8-byte change stamp.
    if (type == FieldType::Float && stored == FieldType::Decimal)
        return writeMoneyAsFloat;
    if (type == FieldType::Bytes && stored == FieldType::DateTime)
        return writeChangeStamp;
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return writeInteger;
    case FieldType::Float:
        return writeFloat;
    case FieldType::Decimal:
        return writeDecimal;
    case FieldType::Boolean:
        return writeBoolean;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return writeText;
    case FieldType::DateTime:
        return writeDateTime;
    case FieldType::Bytes:
        return writeBytes;
    }
    // Reached only for a value outside the enum.
    return writeText;
}

void SqlRows::writeDecimal(QCborStreamWriter &out, const QVariant &value, SqlRows &rows)
{
    wire::writeDecimalUnits(out, rows.m_dialect->moneyFromDb(value).units());
}

void SqlRows::writeMoneyAsFloat(QCborStreamWriter &out, const QVariant &value, SqlRows &rows)
{
    out.append(rows.m_dialect->moneyFromDb(value).toDouble());
}

// Tries three routes in turn. A QDateTime is used directly. A string that parseLocalMs accepts is
// mapped to epoch time through m_clock. Anything else goes through the dialect's dateTimeFromDb.
// An invalid result gives none, which the writers send as Null.
std::optional<qint64> SqlRows::epochMs(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? std::optional(dateTime.toMSecsSinceEpoch()) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QString) {
        const auto *text = static_cast<const QString *>(value.constData());
        if (const auto localMs = SqlDialect::parseLocalMs(*text))
            return m_clock.toEpoch(*localMs);
    }
    const QDateTime dateTime = m_dialect->dateTimeFromDb(value);
    return dateTime.isValid() ? std::optional(dateTime.toMSecsSinceEpoch()) : std::nullopt;
}

void SqlRows::writeDateTime(QCborStreamWriter &out, const QVariant &value, SqlRows &rows)
{
    if (const auto ms = rows.epochMs(value))
        wire::writeEpochMs(out, *ms);
    else
        out.append(nullptr);
}

void SqlRows::writeChangeStamp(QCborStreamWriter &out, const QVariant &value, SqlRows &rows)
{
    if (const auto ms = rows.epochMs(value))
        out.append(stampBytes(*ms));
    else
        out.append(nullptr);
}

bool SqlRows::atEnd()
{
    // Fetches at most once per row. m_fetched stays set until writeRow or takeRow consumes the
    // row, and m_end stays set once the end is reached, so repeated calls skip no rows.
    if (!m_fetched && !m_end) {
        // A direct reader that has no statement counts as already at its end.
        m_fetched = m_direct ? m_statement && m_statement.step() : m_query.next();
        m_end = !m_fetched;
        // std::exchange clears the callback before calling it, so it runs only once and receives
        // the query moved out.
        if (m_end && m_finished)
            std::exchange(m_finished, nullptr)(std::move(m_query));
    }
    return m_end;
}

void SqlRows::writeRow(wire::OpenAnswerWriter &out)
{
    out.beginRow();
    QCborStreamWriter &cbor = out.cbor();
    if (m_direct) {
        sqlite3_stmt *statement = m_statement.handle();
        for (int i = 0; i < int(m_cellWriters.size()); ++i) {
            const int storage = sqlite3_column_type(statement, i);
            // SQL NULL is written as CBOR null before any cell writer is called, so cell writers
            // never see SQLITE_NULL.
            if (storage == SQLITE_NULL)
                cbor.append(nullptr);
            else
                m_cellWriters[size_t(i)](cbor, *this, i, storage);
        }
        out.endRow();
        // Clearing m_fetched lets the next atEnd() step to the following row.
        m_fetched = false;
        return;
    }
    for (int i = 0; i < int(m_writers.size()); ++i) {
        const QVariant value = m_query.value(i);
        if (value.isNull())
            cbor.append(nullptr);
        else
            m_writers[size_t(i)](cbor, value, *this);
    }
    out.endRow();
    m_fetched = false;
}

QVariantList SqlRows::takeRow()
{
    QVariantList row;
    row.reserve(m_types.size());
    for (int i = 0; i < m_types.size(); ++i) {
        // Values are read by their stored type, then converted the way the stream writers do.
        // Float over Decimal becomes a double, and Bytes over DateTime becomes a change stamp. A
        // Null money value stays Null.
        QVariant value = m_dialect->fromDb(m_stored[i], rawValue(i));
        if (m_types[i] == FieldType::Float && m_stored[i] == FieldType::Decimal && !value.isNull())
            value = value.value<Decimal>().toDouble();
        else if (m_types[i] == FieldType::Bytes && m_stored[i] == FieldType::DateTime)
            value = changeStamp(value);
        row.append(std::move(value));
    }
    m_fetched = false;
    return row;
}

QVariant SqlRows::rawValue(int column) const
{
    if (!m_direct)
        return m_query.value(column);
    // As the Qt driver hands the values out.
    sqlite3_stmt *statement = m_statement.handle();
    // Matches the types the Qt SQLite driver hands out: integers as qlonglong, text decoded from
    // UTF-8, and blobs copied. SQLITE_NULL gives an invalid QVariant.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const QByteArrayView text = textOf(statement, column);
        return QVariant(QString::fromUtf8(text));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

SqlRows::CellWriter SqlRows::cellWriterFor(FieldType type, FieldType stored)
{
    if (type == FieldType::Float && stored == FieldType::Decimal)
        return writeMoneyAsFloatCell;
    if (type == FieldType::Bytes && stored == FieldType::DateTime)
        return writeChangeStampCell;
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return writeIntegerCell;
    case FieldType::Float:
        return writeFloatCell;
    case FieldType::Decimal:
        return writeMoneyCell;
    case FieldType::Boolean:
        return writeBooleanCell;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return writeTextCell;
    case FieldType::DateTime:
        return writeDateTimeCell;
    case FieldType::Bytes:
        return writeBytesCell;
    }
    // An unknown type uses the generic writeCell.
    return writeCell;
}

// Any storage class: the value as the driver would hand it out, through the column's writer.
void SqlRows::writeCell(QCborStreamWriter &out, SqlRows &rows, int column, int)
{
    // The storage class is ignored here, so the value goes through the same conversion as on the
    // QSqlQuery path.
    rows.m_writers[size_t(column)](out, rows.rawValue(column), rows);
}

void SqlRows::writeIntegerCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    // For example, an Integer column holding the text "12" is not SQLITE_INTEGER, so writeCell
    // handles it.
    if (storage != SQLITE_INTEGER)
        return writeCell(out, rows, column, storage);
    out.append(qint64(sqlite3_column_int64(rows.m_statement.handle(), column)));
}

void SqlRows::writeBooleanCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    if (storage != SQLITE_INTEGER)
        return writeCell(out, rows, column, storage);
    out.append(sqlite3_column_int64(rows.m_statement.handle(), column) != 0);
}

// Money is kept in SQLite as integer units.
void SqlRows::writeMoneyCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    if (storage != SQLITE_INTEGER)
        return writeCell(out, rows, column, storage);
    // The integer is already in money units, so it goes to the wire without building a Decimal.
    wire::writeDecimalUnits(out, sqlite3_column_int64(rows.m_statement.handle(), column));
}

void SqlRows::writeMoneyAsFloatCell(QCborStreamWriter &out, SqlRows &rows, int column,
                                    int storage)
{
    if (storage != SQLITE_INTEGER)
        return writeCell(out, rows, column, storage);
    out.append(Decimal::fromUnits(sqlite3_column_int64(rows.m_statement.handle(), column))
                   .toDouble());
}

void SqlRows::writeFloatCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    if (storage != SQLITE_FLOAT)
        return writeCell(out, rows, column, storage);
    out.append(sqlite3_column_double(rows.m_statement.handle(), column));
}

void SqlRows::writeTextCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    if (storage != SQLITE_TEXT)
        return writeCell(out, rows, column, storage);
    const QByteArrayView text = textOf(rows.m_statement.handle(), column);
    // The UTF-8 bytes from SQLite are written directly as the CBOR text string, without building a
    // QString.
    out.appendTextString(text.data(), text.size());
}

void SqlRows::writeDateTimeCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    // Only text that parseLocalMs accepts takes the fast path. Other forms go through writeCell
    // and so through writeDateTime, which also tries the dialect's parsing.
    const auto localMs = storage == SQLITE_TEXT
        ? SqlDialect::parseLocalMs(textOf(rows.m_statement.handle(), column))
        : std::nullopt;
    if (!localMs)
        return writeCell(out, rows, column, storage);
    wire::writeEpochMs(out, rows.m_clock.toEpoch(*localMs));
}

void SqlRows::writeChangeStampCell(QCborStreamWriter &out, SqlRows &rows, int column,
                                   int storage)
{
    const auto localMs = storage == SQLITE_TEXT
        ? SqlDialect::parseLocalMs(textOf(rows.m_statement.handle(), column))
        : std::nullopt;
    if (!localMs)
        return writeCell(out, rows, column, storage);
    out.append(stampBytes(rows.m_clock.toEpoch(*localMs)));
}

void SqlRows::writeBytesCell(QCborStreamWriter &out, SqlRows &rows, int column, int storage)
{
    if (storage != SQLITE_BLOB)
        return writeCell(out, rows, column, storage);
    sqlite3_stmt *statement = rows.m_statement.handle();
    const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
    out.appendByteString(data, sqlite3_column_bytes(statement, column));
}

QList<QVariantList> SqlRows::toList()
{
    QList<QVariantList> result;
    // Collects only the rows not yet read; rows consumed earlier are not included.
    while (!atEnd())
        result.append(takeRow());
    return result;
}

void SqlRows::Iterator::load()
{
    // A null m_rows marks the iterator as finished.
    if (m_rows && !m_rows->atEnd())
        m_row = m_rows->takeRow();
    else
        m_rows = nullptr;
}

bool RowSource::atEnd()
{
    if (auto *rows = std::get_if<SqlRows>(&m_source))
        return rows->atEnd();
    // A ready list is at its end once m_next has passed its last row.
    return m_next >= std::get<QList<QVariantList>>(m_source).size();
}

void RowSource::writeRow(wire::OpenAnswerWriter &out)
{
    if (auto *rows = std::get_if<SqlRows>(&m_source))
        return rows->writeRow(out);
    const QVariantList &row = std::get<QList<QVariantList>>(m_source).at(m_next++);
    // m_next has already been incremented, so the message gives the 1-based row. For example, a
    // first row of 3 values against 4 columns reports row 1 with 3 values instead of 4.
    if (row.size() != out.columnCount()) {
        throw VeskError(QStringLiteral("Строка %1 ответа содержит %2 значений вместо %3")
                            .arg(m_next)
                            .arg(row.size())
                            .arg(out.columnCount()));
    }
    out.beginRow();
    for (const QVariant &value : row)
        wire::writeValue(out.cbor(), value);
    out.endRow();
}

QList<QVariantList> RowSource::toList()
{
    if (auto *rows = std::get_if<SqlRows>(&m_source))
        return rows->toList();
    QList<QVariantList> list = std::move(std::get<QList<QVariantList>>(m_source));
    // The list is moved out, so the source holds nothing afterwards. Rows already written are
    // skipped with mid.
    return m_next > 0 ? list.mid(m_next) : list;
}

} // namespace vesk::server
