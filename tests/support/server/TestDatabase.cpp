/*
 * Creates one empty database per instance and undoes it in the destructor: either a SQLite file in
 * a fresh temporary folder, or a new PostgreSQL database. For PostgreSQL, adminExec opens a
 * short-lived connection to the database named in VESK_TEST_PG_URL for each CREATE or DROP
 * statement. The folder is made for both backends. m_pgName is set only for PostgreSQL, and that
 * tells the destructor whether to drop a database.
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace vesk::test {

namespace {

QString adminUrl()
{
    return qEnvironmentVariable("VESK_TEST_PG_URL");
}

// Runs one statement on the server's maintenance connection (the database of the URL).
void adminExec(const QString &sql)
{
    const QUrl url(adminUrl());
    // A fresh connection name per call keeps repeated calls from sharing one Qt connection.
    const QString name =
        QStringLiteral("vesk-test-admin-%1").arg(QRandomGenerator::global()->generate64());
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        // Drops the leading slash of the URL path, so a path "/postgres" names the database
        // postgres.
        db.setDatabaseName(url.path().mid(1));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql))
                error = query.lastError().text();
        }
        db.close();
    }
    // The inner block destroys the db handle before removeDatabase runs. The error is thrown only
    // after this line, so a failed statement leaves no connection registered.
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(sql, error).toStdString());
}

} // namespace

TestDatabase::TestDatabase(Backend backend) : m_backend(backend)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("vesk-test-XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // Otherwise the folder would be deleted when dir goes out of scope at the end of the
    // constructor; the destructor removes it instead.
    dir.setAutoRemove(false);
    m_folder = dir.path();
    if (backend == Backend::Sqlite) {
        m_url = QStringLiteral("sqlite:") + QDir(m_folder).filePath(QStringLiteral("vesk.db"));
        return;
    }
    if (!postgresConfigured())
        throw std::runtime_error("VESK_TEST_PG_URL is not set");
    // Letters and digits only: the name goes into CREATE DATABASE as it is.
    m_pgName = QStringLiteral("vesk_t%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate64(), 0, 16);
    adminExec(QStringLiteral("CREATE DATABASE ") + m_pgName);
    QUrl url(adminUrl());
    // Keeps the user, password, host and port of the admin URL and swaps only the database name.
    url.setPath(QLatin1Char('/') + m_pgName);
    m_url = url.toString();
}

TestDatabase::~TestDatabase()
{
    if (!m_pgName.isEmpty()) {
        try {
            // WITH (FORCE) also ends connections still open to the database. Exceptions are caught
            // here because one leaving a destructor would end the program.
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (const std::exception &) {
            // A database left behind on a throw-away test server harms nobody.
        }
    }
    QDir(m_folder).removeRecursively();
}

QString TestDatabase::folder() const
{
    return m_folder;
}

bool TestDatabase::postgresConfigured()
{
    return !adminUrl().isEmpty();
}

QList<TestDatabase::Backend> TestDatabase::availableBackends()
{
    QList<Backend> backends{Backend::Sqlite};
    if (postgresConfigured())
        backends.append(Backend::Postgres);
    return backends;
}

QString TestDatabase::backendName(Backend backend)
{
    return backend == Backend::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

} // namespace vesk::test
