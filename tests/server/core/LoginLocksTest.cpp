// Failed logins per name in a real database: the table of names stays bounded however many
// unknown names are tried, and a locked name outlives the names that only failed.
#include "LoginLocks.h"
#include "BackendTestMain.h"
#include "Database.h"
#include "DatabaseUrl.h"
#include "Migrator.h"
#include "TestDatabase.h"
#include "VeskError.h"

#include <QThread>
#include <memory>

using namespace vesk;
using namespace vesk::server;
using vesk::test::TestDatabase;

// Each test function runs against the backend handed to the constructor, and init and cleanup
// bracket every test function, so each one starts from a newly created and migrated database.
class LoginLocksTest : public QObject
{
    Q_OBJECT

public:
    explicit LoginLocksTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void namesKeptAreBounded();

private:
    QStringList namesKept();

    TestDatabase::Backend m_backend;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Database> m_db;
};

void LoginLocksTest::init()
{
    // The server resources are loaded before anything touches the database, so Migrator can run
    // its migration step on the fresh database.
    initServerResources();
    // The database URL exists only once TestDatabase is built, so the Database is opened after it,
    // and the schema is migrated before any LoginLocks reads login_failure.
    m_database = std::make_unique<TestDatabase>(m_backend);
    m_db = std::make_unique<Database>(DatabaseUrl::parse(m_database->url()));
    Migrator(*m_db).migrate();
}

void LoginLocksTest::cleanup()
{
    // The connection is released before the test database it points at, the reverse of the order
    // init built them in.
    m_db.reset();
    m_database.reset();
}

QStringList LoginLocksTest::namesKept()
{
    QStringList names;
    // Sorting by login makes the list independent of insertion order, so a single QStringList
    // comparison can check the whole table.
    for (const QVariantList &row :
         m_db->rows(QStringLiteral("SELECT login FROM login_failure ORDER BY login"), {},
                    {FieldType::String})
             .toList())
        names.append(row.value(0).toString());
    return names;
}

// Two failures lock "locked". Of the six unknown names, only the newest two fit beside it within
// the limit of three, so unknown0 to unknown3 are dropped and the locked name is kept.
void LoginLocksTest::namesKeptAreBounded()
{
    ServerLimits limits;
    limits.loginFailuresBeforeLock = 2;
    limits.maxLoginFailureNames = 3;
    LoginLocks locks(*m_db, limits);
    locks.failed(QStringLiteral("locked"));
    locks.failed(QStringLiteral("locked"));
    for (int i = 0; i < 6; ++i) {
        // The 3 ms pause gives each failure a distinct time, so which unknown name is dropped
        // first does not depend on timer resolution.
        QThread::msleep(3); // the oldest failure goes first
        locks.failed(QStringLiteral("unknown%1").arg(i));
    }
    QCOMPARE(namesKept(), (QStringList{QStringLiteral("locked"), QStringLiteral("unknown4"),
                                       QStringLiteral("unknown5")}));
    // The lock must still hold after all the evictions, so requireOpen throws for the locked name.
    QVERIFY_THROWS_EXCEPTION(VeskError, locks.requireOpen(QStringLiteral("locked")));
}

VESK_BACKEND_TEST_MAIN(LoginLocksTest)

#include "LoginLocksTest.moc"
