/*
 * Lends prepared SQLite statements out of a per-connection cache and takes them back. start()
 * takes the idle statement kept for the SQL text or prepares a persistent one, wraps it in a
 * SqliteStatement at once and binds the values by their type. The SqliteStatement hands it back
 * through giveBack() when it steps past the last row, fails, is assigned over or dies. giveBack()
 * resets and unbinds it and keeps at most MaxKept idle statements, one per text. Failures end in
 * failStatement with SQLite's own message.
 */
#include "SqliteStatements.h"

#include "SqlErrors.h"

#include <sqlite3.h>

namespace vesk::server {

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_owner(other.m_owner), m_sql(std::move(other.m_sql)),
      m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // A self-move would otherwise give the statement back and then take over nothing, leaving this
    // object empty.
    if (this != &other) {
        // The statement held so far goes back to the cache before the other's is taken over.
        release();
        m_owner = other.m_owner;
        m_sql = std::move(other.m_sql);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    release();
}

void SqliteStatement::release()
{
    if (m_statement)
        m_owner->giveBack(m_sql, std::exchange(m_statement, nullptr));
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE) {
        // At SQLITE_DONE the statement returns to the cache at once, so handle() is null
        // afterwards and a loop that reads to the end holds nothing.
        release();
        return false;
    }
    // The message first: giving the statement back resets it.
    const QSqlError error = SqliteStatements::errorOf(sqlite3_db_handle(m_statement), code);
    const QString sql = m_sql;
    release();
    failStatement(sql, error);
}

SqliteStatements::~SqliteStatements()
{
    for (sqlite3_stmt *statement : std::as_const(m_idle))
        sqlite3_finalize(statement);
}

SqliteStatement SqliteStatements::start(const QString &sql, const QVariantList &values)
{
    // take() removes the statement from the idle set, so two holders of the same SQL never share
    // one handle; a miss yields nullptr and a fresh one is prepared.
    sqlite3_stmt *statement = m_idle.take(sql);
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        const int code = sqlite3_prepare_v3(m_connection, text.constData(), int(text.size()),
                                            SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (code != SQLITE_OK) {
            // Finalizing a null statement does nothing, so whatever the failed prepare left is
            // cleaned before fail() throws.
            sqlite3_finalize(statement);
            fail(sql, code);
        }
    }
    // From here on the statement goes back to the cache whatever happens.
    SqliteStatement taken(this, sql, statement);
    // A count mismatch throws, and taken's destructor gives the statement back; for example two
    // values for "WHERE id = ?" report "2 values for 1 parameters".
    if (sqlite3_bind_parameter_count(statement) != values.size()) {
        failStatement(sql, QSqlError(QString(),
                                     QStringLiteral("%1 values for %2 parameters")
                                         .arg(values.size())
                                         .arg(sqlite3_bind_parameter_count(statement)),
                                     QSqlError::StatementError));
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values[i];
        // SQLite numbers parameters from 1, so the value at index 0 binds to parameter 1.
        const int at = i + 1;
        int code = SQLITE_OK;
        // An invalid QVariant and a null one both bind as SQL NULL.
        if (!value.isValid() || value.isNull()) {
            code = sqlite3_bind_null(statement, at);
        } else {
            switch (value.metaType().id()) {
            // Booleans and every integer type bind as 64-bit integers; true is stored as 1.
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                code = sqlite3_bind_int64(statement, at, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                code = sqlite3_bind_double(statement, at, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
                // array dies at the end of this case.
                code = sqlite3_bind_blob64(statement, at, bytes.constData(),
                                           sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every other type, a QString or a date-time already in its text form, binds as its
            // UTF-8 text.
            default: {
                const QByteArray text = value.toString().toUtf8();
                code = sqlite3_bind_text64(statement, at, text.constData(),
                                           sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
                break;
            }
            }
        }
        if (code != SQLITE_OK)
            fail(sql, code);
    }
    return taken;
}

void SqliteStatements::giveBack(const QString &sql, sqlite3_stmt *statement)
{
    // Resetting ends the read, so no read snapshot stays open behind a kept statement.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A second idle copy of the same SQL, or any statement once 128 are kept, is finalized instead
    // of kept.
    if (m_idle.contains(sql) || m_idle.size() >= MaxKept) {
        sqlite3_finalize(statement);
        return;
    }
    m_idle.insert(sql, statement);
}

QSqlError SqliteStatements::errorOf(sqlite3 *connection, int code)
{
    // The text and the code as the Qt driver reports them, so the user reads the same
    // sentence whichever interface ran the statement.
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(code));
}

void SqliteStatements::fail(const QString &sql, int code)
{
    failStatement(sql, errorOf(m_connection, code));
}

} // namespace vesk::server
