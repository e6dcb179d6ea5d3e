#include "Database.h"

#include "SqlErrors.h"
#include "VeskError.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <memory>
#include <sqlite3.h>

namespace vesk::server {

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vesk-%1").arg(++counter);
}

// What the user is told about a failed statement. The driver's own text names tables and
// constraints and is in English: it goes to the log only.
QString refusalText(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    const auto says = [&](const char *words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // PostgreSQL answers an SQLSTATE; SQLite a result code and a text naming the constraint.
    if (code == u"23503" || says("FOREIGN KEY constraint"))
        return QStringLiteral("Операция отклонена: запись связана с другими данными");
    if (code == u"23505" || says("UNIQUE constraint"))
        return QStringLiteral("Операция отклонена: такая запись уже существует");
    if (code == u"23502" || code == u"23514" || says("NOT NULL constraint") ||
        says("CHECK constraint"))
        return QStringLiteral("Операция отклонена: недопустимое значение поля");
    if (code == u"40001" || code == u"40P01" || code == u"55P03" || says("database is locked") ||
        says("database table is locked"))
        return QStringLiteral("База данных занята другими пользователями; повторите операцию");
    return QStringLiteral("Ошибка базы данных: операция не выполнена");
}

// Statements that leave the data as it is; any other one starts a deferred transaction.
bool onlyReads(const QString &sql)
{
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locking(QStringLiteral(R"(\bFOR\s+UPDATE\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return select.match(sql).hasMatch() && !locking.match(sql).hasMatch();
}

// A new database file is readable by its owner only (its folder too, when made here): it holds
// password hashes and all the business data. SQLite gives its WAL files the same mode.
void createPrivateFile(const QString &path)
{
    if (path.isEmpty() || path == u":memory:" || QFileInfo::exists(path))
        return;
    // Every folder made on the way is created private, whatever the umask: a folder that is
    // open for a moment is open to whoever is quick.
    QStringList missing;
    for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            break;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        file.close();
}

SqlDialect dialectOf(const DatabaseUrl &url)
{
    return SqlDialect(url.kind == DatabaseUrl::Kind::Sqlite ? SqlDialect::Engine::Sqlite
                                                            : SqlDialect::Engine::Postgres);
}

} // namespace

void failStatement(const QString &sql, const QSqlError &error)
{
    // Neither the statement nor the driver's text goes to the client; both help the
    // administrator in the log.
    qWarning().noquote() << "SQL error:" << sql.left(2000) << "-" << error.text();
    throw VeskError(refusalText(error));
}

Database::Database(const DatabaseUrl &url)
    : m_url(url), m_dialect(dialectOf(url)), m_connectionName(nextConnectionName())
{
    m_sinceStatement.start();
    if (url.kind == DatabaseUrl::Kind::Sqlite) {
        createPrivateFile(url.path);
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
        // The driver's connection, shared with the statements read directly.
        const QVariant handle = m_db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
                m_sqlite = std::make_unique<SqliteStatements>(connection);
        }
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Savepoints keep their statement journal in memory rather than in a temporary file
        // per statement; synchronous stays FULL, so an acknowledged save survives a power cut.
        exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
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
    m_prepared.clear();
    m_sqlite.reset(); // SQLite refuses to close with statements left open
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::startDeferredWrite(const QString &sql)
{
    m_sinceStatement.restart();
    if (m_deferred && !onlyReads(sql)) {
        m_deferred = false;
        begin();
    }
}

namespace {

std::atomic<quint64> statementCount{0};

} // namespace

quint64 Database::statementsRun()
{
    return statementCount.load(std::memory_order_relaxed);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    startDeferredWrite(sql);
    statementCount.fetch_add(1, std::memory_order_relaxed);
    // PostgreSQL prepares only queries and data changes: DDL, SET and transaction control
    // (which never carry values) run directly.
    if (values.isEmpty()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.exec(sql))
            failStatement(sql, query.lastError());
        return query;
    }
    // Taken out of the cache, the statement is this caller's alone until it comes back.
    const std::unique_ptr<QSqlQuery> kept(m_prepared.take(sql));
    QSqlQuery query = kept ? std::move(*kept) : QSqlQuery(m_db);
    if (!kept) {
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.prepare(sql))
            failStatement(sql, query.lastError());
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, m_dialect.toDb(values[i]));
    if (!query.exec())
        failStatement(sql, query.lastError());
    return query;
}

void Database::keepPrepared(const QString &sql, const QVariantList &values, QSqlQuery &&query)
{
    if (values.isEmpty())
        return; // ran unprepared
    // Ends the read: SQLite resets the statement (no read snapshot stays open), PostgreSQL
    // frees the result. The statement itself stays prepared.
    query.finish();
    // Prepared statements outlive a rollback on both engines (PostgreSQL keeps them for the
    // session, SQLite per statement handle), so the cache lives as long as the connection. A
    // statement that failed is not kept: its query dies with the error.
    m_prepared.insert(sql, new QSqlQuery(std::move(query)));
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    const QVariant value = query.next() ? query.value(0) : QVariant();
    keepPrepared(sql, values, std::move(query));
    return value;
}

SqlRows Database::rows(const QString &sql, const QVariantList &values,
                       const QList<FieldType> &types)
{
    return rows(sql, values, types, types);
}

SqlRows Database::rows(const QString &sql, const QVariantList &values,
                       const QList<FieldDef> &fields)
{
    QList<FieldType> types, stored;
    for (const FieldDef &field : fields) {
        types.append(field.type);
        stored.append(field.type == FieldType::Float   ? FieldType::Decimal
                      : field.type == FieldType::Bytes ? FieldType::DateTime
                                                       : field.type);
    }
    return rows(sql, values, types, stored);
}

SqlRows Database::rows(const QString &sql, const QVariantList &values,
                       const QList<FieldType> &types, const QList<FieldType> &stored)
{
    if (m_sqlite) {
        startDeferredWrite(sql);
        statementCount.fetch_add(1, std::memory_order_relaxed);
        QVariantList bound;
        bound.reserve(values.size());
        for (const QVariant &value : values)
            bound.append(m_dialect.toDb(value));
        return SqlRows(m_sqlite->start(sql, bound), types, m_dialect, stored);
    }
    SqlRows rows(exec(sql, values), types, m_dialect, stored);
    rows.onFinished(
        [this, sql, values](QSqlQuery &&query) { keepPrepared(sql, values, std::move(query)); });
    return rows;
}

qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    const QVariant id = scalar(sql, values);
    if (!id.isValid())
        throw VeskError(QStringLiteral("Ошибка базы данных: запись не добавлена"));
    return id.toLongLong();
}

int Database::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    const int changed = query.numRowsAffected();
    keepPrepared(sql, values, std::move(query));
    return changed;
}

void Database::begin()
{
    // IMMEDIATE takes the write lock at once, so two SQLite writers wait for each other
    // (busy timeout) instead of failing on a lock upgrade halfway through.
    exec(m_dialect.isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Database::beginDeferred()
{
    m_deferred = true;
    m_sinceStatement.restart();
}

void Database::commit()
{
    m_deferred = false;
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    m_deferred = false;
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace vesk::server
