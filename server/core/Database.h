#pragma once

#include "DatabaseUrl.h"
#include "RowSource.h"
#include "SqlDialect.h"

#include <QCache>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <memory>

namespace vesk::server {

// One open connection to a database, owned by the thread that opened it (Qt SQL connections
// must not cross threads). Every statement takes bound values only; failures throw VeskError.
// A transaction still open when the object dies is rolled back.
//
// A transaction the client asks for (beginDeferred) starts for real only at its first
// statement that writes, so a session that only reads never holds SQLite's write lock.
//
// Statements with values stay prepared: one that runs again is only bound and executed. The
// connection keeps the prepared statements no caller holds (those scalar, insert and run are
// done with, and those of rows read to the end); a QSqlQuery that exec hands out is the
// caller's alone, so a statement run again while an earlier result of it is still being read
// is prepared anew beside it.
class Database
{
public:
    explicit Database(const DatabaseUrl &url);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const SqlDialect &dialect() const { return m_dialect; }
    const DatabaseUrl &url() const { return m_url; }

    // Runs one statement with positional '?' values (converted by the dialect).
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // The rows of a query, each value read back as the field type at its position. The
    // statement runs now; rows are read from the cursor as they are consumed (a provider's
    // answer streams them), or all at once when converted to a list.
    SqlRows rows(const QString &sql, const QVariantList &values, const QList<FieldType> &types);
    // The rows for the fields of a provider, read the same way: Float fields from exact
    // (money) columns, 8-byte fields from date-times handed out as change stamps.
    SqlRows rows(const QString &sql, const QVariantList &values, const QList<FieldDef> &fields);
    // Runs an INSERT ... RETURNING <id> and answers the new id.
    qint64 insert(const QString &sql, const QVariantList &values);
    // Runs a statement for its effect and answers how many rows it changed.
    int run(const QString &sql, const QVariantList &values = {});

    // Starts a write transaction now (SQLite: takes the write lock).
    void begin();
    // Opens a transaction that starts at the first writing statement.
    void beginDeferred();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction || m_deferred; }
    // Time since the last statement ran (or since the transaction was asked for): how long an
    // open transaction has been left idle, whatever else its client sends meanwhile.
    qint64 msSinceLastStatement() const { return m_sinceStatement.elapsed(); }

    // Statements sent by every connection of this process so far (benchmarks count what a
    // save costs with it).
    static quint64 statementsRun();

private:
    // Keeps a prepared statement whose result has been read for the next run of the same SQL.
    void keepPrepared(const QString &sql, const QVariantList &values, QSqlQuery &&query);
    // Rows read as types from columns stored as stored. A statement goes back to the cache
    // once its last row has been read; rows must not outlive this connection.
    SqlRows rows(const QString &sql, const QVariantList &values, const QList<FieldType> &types,
                 const QList<FieldType> &stored);
    // Starts the transaction asked for by beginDeferred when the statement writes.
    void startDeferredWrite(const QString &sql);

    DatabaseUrl m_url;
    SqlDialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
    bool m_deferred = false; // asked for, not started: nothing written yet
    QElapsedTimer m_sinceStatement;
    // Idle prepared statements by their SQL text, the least recently used dropped first.
    QCache<QString, QSqlQuery> m_prepared{128};
    // SQLite: queries whose rows are read (rows) run on SQLite's own interface.
    std::unique_ptr<SqliteStatements> m_sqlite;
};

} // namespace vesk::server
