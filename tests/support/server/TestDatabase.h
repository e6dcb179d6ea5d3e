#pragma once

#include <QList>
#include <QString>

namespace vesk::test {

// An empty database for one test run: a SQLite file in a temporary folder, or a database of
// its own on the PostgreSQL server named by VESK_TEST_PG_URL (created here, dropped at the end).
class TestDatabase
{
public:
    enum class Backend { Sqlite, Postgres };

    // Throws std::runtime_error when the database cannot be made.
    explicit TestDatabase(Backend backend = Backend::Sqlite);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Backend backend() const { return m_backend; }
    // "sqlite:PATH" or "postgresql://user@host:port/db", as vesk-server --db takes it.
    const QString &url() const { return m_url; }
    // A folder that lives as long as the database, for other files of the test.
    QString folder() const;

    static bool postgresConfigured();
    // SQLite always; PostgreSQL too when VESK_TEST_PG_URL is set.
    static QList<Backend> availableBackends();
    static QString backendName(Backend backend);

private:
    Backend m_backend;
    QString m_folder;
    QString m_url;
    QString m_pgName;
};

} // namespace vesk::test
