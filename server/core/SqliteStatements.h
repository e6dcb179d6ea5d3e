#pragma once

#include <QHash>
#include <QSqlError>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace vesk::server {

class SqliteStatements;

// A statement of SQLite's own interface, taken from its connection's cache and given back
// (reset, its values unbound) when the object dies. Move-only.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(SqliteStatements *owner, QString sql, sqlite3_stmt *statement)
        : m_owner(owner), m_sql(std::move(sql)), m_statement(statement)
    {
    }
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    ~SqliteStatement();

    sqlite3_stmt *handle() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }
    // Moves to the next row: true on a row, false past the last one (the statement then goes
    // back to the cache at once). Throws VeskError for a failure.
    bool step();
    // Gives the statement back now.
    void release();

private:
    SqliteStatements *m_owner = nullptr;
    QString m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// Queries run on SQLite's own interface over the connection the Qt driver opened: their rows
// are read straight from the statement, without the driver turning every value into a
// QVariant and every text into UTF-16 and back, which is most of a big answer's cost on the
// server. Statements stay prepared for their next run, as the driver's do.
class SqliteStatements
{
public:
    explicit SqliteStatements(sqlite3 *connection) : m_connection(connection) {}
    ~SqliteStatements(); // finalizes the kept statements; before the connection closes
    SqliteStatements(const SqliteStatements &) = delete;
    SqliteStatements &operator=(const SqliteStatements &) = delete;

    // Prepares the statement (or takes it from the cache) and binds the values, each already
    // in its stored form (SqlDialect::toDb). Throws VeskError.
    SqliteStatement start(const QString &sql, const QVariantList &values);

private:
    friend class SqliteStatement;
    void giveBack(const QString &sql, sqlite3_stmt *statement);
    static QSqlError errorOf(sqlite3 *connection, int code);
    [[noreturn]] void fail(const QString &sql, int code);

    static constexpr int MaxKept = 128;
    sqlite3 *m_connection;
    QHash<QString, sqlite3_stmt *> m_idle; // prepared, reset, no caller holds them
};

} // namespace vesk::server
