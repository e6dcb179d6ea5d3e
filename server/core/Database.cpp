#include "Database.h"

#include "VeskError.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>

namespace vesk::server {

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vesk-%1").arg(++counter);
}

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    // The driver's text helps the administrator; the statement itself stays in the log only.
    qWarning().noquote() << "SQL error:" << what << "-" << error.text();
    throw VeskError(QStringLiteral("Ошибка базы данных: %1").arg(error.text()));
}

SqlDialect dialectOf(const DatabaseUrl &url)
{
    return SqlDialect(url.kind == DatabaseUrl::Kind::Sqlite ? SqlDialect::Engine::Sqlite
                                                            : SqlDialect::Engine::Postgres);
}

} // namespace

Database::Database(const DatabaseUrl &url)
    : m_url(url), m_dialect(dialectOf(url)), m_connectionName(nextConnectionName())
{
    if (url.kind == DatabaseUrl::Kind::Sqlite) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(url.path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        m_db.setHostName(url.host);
        m_db.setPort(url.port);
        m_db.setUserName(url.user);
        m_db.setPassword(url.password);
        m_db.setDatabaseName(url.database);
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw VeskError(
            QStringLiteral("Не удалось открыть базу данных %1: %2").arg(url.display(), text));
    }
    if (m_dialect.isSqlite()) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

Database::~Database()
{
    if (m_inTransaction) {
        try {
            rollback();
        } catch (const VeskError &) {
            // The connection is going away; the server drops the transaction with it.
        }
    }
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // PostgreSQL prepares only queries and data changes: DDL, SET and transaction control
    // (which never carry values) run directly.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            fail(sql, query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        fail(sql, query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(m_dialect.toDb(value));
    if (!query.exec())
        fail(sql, query.lastError());
    return query;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

SqlRows Database::rows(const QString &sql, const QVariantList &values,
                       const QList<FieldType> &types)
{
    return SqlRows(exec(sql, values), types, m_dialect);
}

qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    const QVariant id = scalar(sql, values);
    if (!id.isValid())
        throw VeskError(QStringLiteral("Ошибка базы данных: запись не добавлена"));
    return id.toLongLong();
}

void Database::begin()
{
    // IMMEDIATE takes the write lock at once, so two SQLite writers wait for each other
    // (busy timeout) instead of failing on a lock upgrade halfway through.
    exec(m_dialect.isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Database::commit()
{
    m_inTransaction = false;
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    m_inTransaction = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace vesk::server
