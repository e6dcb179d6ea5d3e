// The request engine's own rules on each engine: explicit transactions, a transaction of its
// own for every change outside one, all-or-nothing apply, applies refused on rows changed
// since they were read, unknown names and bad arguments, database selection and the login
// delay.
#include "BackendTestMain.h"
#include "Database.h"
#include "InProcessConnection.h"
#include "InProcessServer.h"
#include "LoginThrottle.h"
#include "Migrator.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "UserStore.h"
#include "VeskError.h"

#include <memory>

using namespace vesk;
using namespace vesk::server;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// Name of the test-only method that inserts the test measure and then throws, used to check the
// insert does not stay.
const QString failingInsert = QStringLiteral("Test_InsertMeasureThenFail");
// Name of the test-only method that inserts one test measure and returns 1.
const QString plainInsert = QStringLiteral("Test_InsertMeasure");

} // namespace

// One InProcessServer serves the whole class, so the test methods registered in initTestCase exist
// in every test. Each test function and data row gets a new manager session from init.
class EngineTest : public QObject
{
    Q_OBJECT

public:
    explicit EngineTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void transactionCalls_data();
    void transactionCalls();
    void changesOutsideTransaction_data();
    void changesOutsideTransaction();
    void requestErrors_data();
    void requestErrors();
    void selectDatabase_data();
    void selectDatabase();
    void switchesBetweenDatabases();
    void loginDelayGrowsPerAddress();
    void staleRowsRefused_data();
    void staleRowsRefused();
    void undeclaredServicesRefused();
    void sameStoredValue_data();
    void sameStoredValue();

private:
    QString run(const QStringList &calls);
    qint64 testMeasures();

    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
    InProcessSession m_session;
};

void EngineTest::initTestCase()
{
    // The server is made once per backend run, and the registry additions below last until
    // cleanupTestCase.
    m_server = std::make_unique<InProcessServer>(m_backend);
    // Two data-changing methods that exist only in this test, to watch the engine's
    // transaction around them.
    const auto insertMeasure = [](ServerSession &session) {
        session.db().exec(QStringLiteral("INSERT INTO measure (name, short_name) "
                                         "VALUES ('Тест', 'тст')"));
    };
    m_server->registry().addMethod({plainInsert,
                                    [insertMeasure](ServerSession &session, MethodArgs &) {
                                        insertMeasure(session);
                                        return QVariant(1);
                                    },
                                    true, Access::anyUser()});
    m_server->registry().addMethod(
        {failingInsert,
         [insertMeasure](ServerSession &session, MethodArgs &) -> QVariant {
             insertMeasure(session);
             throw VeskError(QStringLiteral("Отказ после вставки"));
         },
         true, Access::anyUser()});
}

void EngineTest::cleanupTestCase()
{
    // The session is released before the server it was opened on.
    m_session = {};
    m_server.reset();
}

void EngineTest::init()
{
    // Assigning a new session replaces, and so ends, the one left over from the previous test.
    m_session = m_server->logIn(QStringLiteral("manager"));
    // Test measures left by an earlier row are removed through a connection of its own, not the
    // session's.
    server::Database db(m_server->config().defaultDatabase());
    db.exec(QStringLiteral("DELETE FROM measure WHERE short_name = 'тст'"));
}

qint64 EngineTest::testMeasures()
{
    server::Database db(m_server->config().defaultDatabase());
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM measure WHERE short_name = 'тст'"))
        .toLongLong();
}

// Calls the methods in order; answers each result or error, joined by '|'.
QString EngineTest::run(const QStringList &calls)
{
    // A failing call is recorded as its message and the later calls still run. One string
    // therefore shows the whole sequence, e.g. "1|Транзакция уже открыта|1".
    QStringList results;
    for (const QString &method : calls) {
        QVariantList args;
        try {
            results.append(m_session.connection->call(method, args).toString());
        } catch (const VeskError &error) {
            results.append(error.message());
        }
    }
    return results.join(u'|');
}

void EngineTest::transactionCalls_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qint64>("stored");
    // Each row gives the calls, their joined answers, and how many test measures are stored
    // afterwards.
    QTest::newRow("commit keeps") << QStringList{"BeginTruns", plainInsert, "CommitTrans"}
                                  << "1|1|1" << qint64(1);
    QTest::newRow("rollback undoes")
        << QStringList{"BeginTruns", plainInsert, plainInsert, "RollbackTrans"} << "1|1|1|1"
        << qint64(0);
    // The second BeginTruns is refused but the first transaction stays open, which is why the
    // following RollbackTrans answers 1.
    QTest::newRow("nested begin") << QStringList{"BeginTruns", "BeginTruns", "RollbackTrans"}
                                  << "1|Транзакция уже открыта|1" << qint64(0);
    QTest::newRow("commit without begin")
        << QStringList{"CommitTrans"} << "Транзакция не открыта" << qint64(0);
    QTest::newRow("rollback without begin")
        << QStringList{"RollbackTrans"} << "Транзакция не открыта" << qint64(0);
    // Method names are matched without regard to case.
    QTest::newRow("names in any case")
        << QStringList{"begintruns", plainInsert, "COMMITTRANS"} << "1|1|1" << qint64(1);
}

void EngineTest::transactionCalls()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, expected);
    QFETCH(qint64, stored);
    QCOMPARE(run(calls), expected);
    QCOMPARE(testMeasures(), stored);
}

void EngineTest::changesOutsideTransaction_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("change is committed") << QStringList{plainInsert} << qint64(1);
    QTest::newRow("failed change leaves nothing") << QStringList{failingInsert} << qint64(0);
    // The transaction is opened and never committed, so only the end of the session can decide
    // what stays.
    QTest::newRow("dropped session rolls back")
        << QStringList{"BeginTruns", plainInsert} << qint64(0);
}

void EngineTest::changesOutsideTransaction()
{
    QFETCH(QStringList, calls);
    QFETCH(qint64, stored);
    run(calls);
    // Assigning an empty InProcessSession ends the session before the measures are counted.
    m_session = {}; // the session ends, as when its connection drops
    QCOMPARE(testMeasures(), stored);
}

void EngineTest::requestErrors_data()
{
    // The op is kept as an int in the data column and turned back into wire::Op when the request
    // is built.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    const int open = int(wire::Op::Open), apply = int(wire::Op::Apply);
    const int call = int(wire::Op::Call);
    QTest::newRow("unknown provider")
        << open << "dsNothing" << QVariantList() << "Неизвестный провайдер dsNothing";
    QTest::newRow("apply to read-only provider") << apply << "dsBsnByFunc" << QVariantList()
                                                 << "Провайдер dsBsnByFunc не принимает изменения";
    QTest::newRow("unknown method")
        << call << "Nothing" << QVariantList() << "Неизвестный метод Nothing";
    // BsnByID needs at least two arguments and gets one.
    QTest::newRow("missing argument") << call << "BsnByID" << QVariantList{1}
                                      << "Метод BsnByID: не хватает аргументов (нужно не меньше 2)";
    // The text "один" is sent where an integer is required. The message numbers arguments from 1.
    QTest::newRow("text for a number")
        << call << "Rights_GetUserRights" << QVariantList{"один", QVariant(), 1}
        << "Метод Rights_GetUserRights: аргумент 1 должен быть "
           "целым числом";
    // dsBsnByFunc is opened without a value for its @id_User parameter.
    QTest::newRow("missing parameter")
        << open << "dsBsnByFunc" << QVariantList() << "Не задан параметр @id_User";
}

void EngineTest::requestErrors()
{
    QFETCH(int, op);
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    // The request is built by hand and passed straight to the engine, so the test can read the
    // whole error response, including its id.
    wire::Request request;
    request.id = 42;
    request.op = wire::Op(op);
    request.name = name;
    request.args = args;
    const wire::Response response = m_session.engine->handle(request);
    QCOMPARE(response.id, quint64(42));
    QVERIFY(!response.ok);
    QCOMPARE(response.error, expected);
    // After the refused request the same session still answers id_User, showing the error did not
    // end the login.
    QCOMPARE(run({QStringLiteral("id_User")}), QStringLiteral("1")); // the session goes on
}

void EngineTest::selectDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Configured names match in any case. Anything else, a relative path included, is refused as
    // not configured.
    QTest::newRow("configured") << "vesk"
                                << "1";
    QTest::newRow("other case") << "VESK"
                                << "1";
    QTest::newRow("unknown") << "archive"
                             << "База данных \"archive\" не настроена на сервере";
    QTest::newRow("a path") << "../vesk.db"
                            << "База данных \"../vesk.db\" не настроена на сервере";
}

void EngineTest::selectDatabase()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVariantList args{name};
    QString actual;
    try {
        actual = m_session.connection->call(QStringLiteral("Vesk_SetBaseName"), args).toString();
    } catch (const VeskError &error) {
        actual = error.message();
    }
    QCOMPARE(actual, expected);
    // A database switch ends the login: users belong to a database.
    QCOMPARE(m_session.engine->session().isLoggedIn(), expected != QLatin1String("1"));
}

void EngineTest::switchesBetweenDatabases()
{
    // The second database is migrated to the current schema and given a user zoe.
    TestDatabase second(m_backend);
    {
        server::Database db(DatabaseUrl::parse(second.url()));
        Migrator(db).migrate();
        UserStore(db).add(QStringLiteral("zoe"), QStringLiteral("Зоя"), false,
                          QStringLiteral("zoe-secret"));
    }
    // A copy of the shared server's config, with the second database added, drives a separate
    // engine, so the shared server's config stays unchanged.
    ServerConfig config = m_server->config();
    config.databases.append({QStringLiteral("second"), DatabaseUrl::parse(second.url())});
    LoginThrottle throttle;
    // The engine has a login throttle of its own, separate from the one used by the shared server.
    ServerEngine engine(m_server->registry(), config, throttle, QStringLiteral("127.0.0.1"));
    InProcessConnection connection(engine);
    // Turns each call's result or error into text, the same way run does.
    const auto call = [&connection](const char *method, QVariantList args) {
        try {
            return connection.call(QString::fromLatin1(method), args).toString();
        } catch (const VeskError &error) {
            return error.message();
        }
    };
    // A braced list is evaluated left to right, so the calls happen in this order. The steps are:
    // log in, switch to second, which ends the login so id_User is refused, the manager's password
    // is rejected there, zoe logs in, and FIO answers her name.
    const QStringList steps{
        call("DoLogin", {QStringLiteral("manager"), m_server->password()}),
        call("Vesk_SetBaseName", {QStringLiteral("second")}),
        call("id_User", {}),
        call("DoLogin", {QStringLiteral("manager"), m_server->password()}),
        call("DoLogin", {QStringLiteral("zoe"), QStringLiteral("zoe-secret")}),
        call("FIO", {}),
        call("BsnByID", {1, QVariant()}),
    };
    QCOMPARE(steps, (QStringList{"1", "1", "Вход в систему не выполнен: сначала вызовите DoLogin",
                                 "Неверное имя или пароль", "1", "Зоя", "0"}));
}

void EngineTest::loginDelayGrowsPerAddress()
{
    QList<qint64> delays;
    // The delay starts at 250 ms and doubles with each failure, capped at 8000 ms from the sixth
    // failure on.
    for (int failures = 1; failures <= 7; ++failures)
        delays.append(LoginThrottle::delayAfter(failures).count());
    QCOMPARE(delays, (QList<qint64>{250, 500, 1000, 2000, 4000, 8000, 8000}));
    LoginThrottle throttle;
    QCOMPARE(
        LoginThrottle::Attempt(throttle, QStringLiteral("10.0.0.1"), false).failed().count(),
        250);
    // The address that just failed waits for names that failed; another address does not,
    // nor does a name without failures.
    QVERIFY_THROWS_EXCEPTION(VeskError,
                             LoginThrottle::Attempt(throttle, QStringLiteral("10.0.0.1"), true));
    QCOMPARE(
        LoginThrottle::Attempt(throttle, QStringLiteral("10.0.0.1"), false).failed().count(),
        500);
    QCOMPARE(
        LoginThrottle::Attempt(throttle, QStringLiteral("10.0.0.2"), true).failed().count(),
        250);
}

// Two users read the same measure; the other one changes or deletes it (or not) before this
// one applies his update or delete with the values he read.
void EngineTest::staleRowsRefused_data()
{
    QTest::addColumn<QString>("otherChange"); // none, update, delete
    QTest::addColumn<bool>("deleteMine");
    QTest::addColumn<QString>("expected"); // the apply's first error, then the stored names
    // The refusal message the apply must give when the row changed after it was read.
    const QString stale = QStringLiteral("Запись изменена другим пользователем");
    // An empty part before '|' means the apply reported no error. What follows is the stored name.
    QTest::newRow("unchanged row updated") << "none" << false << "|Мой";
    QTest::newRow("unchanged row deleted") << "none" << true << "|";
    QTest::newRow("update after another update") << "update" << false << stale + "|Чужой";
    QTest::newRow("update after a delete") << "delete" << false << stale + "|";
    QTest::newRow("delete after an update") << "update" << true << stale + "|Чужой";
    // Deleting a row that is already gone reports no error and leaves no row.
    QTest::newRow("delete after a delete") << "delete" << true << "|";
}

void EngineTest::staleRowsRefused()
{
    QFETCH(QString, otherChange);
    QFETCH(bool, deleteMine);
    QFETCH(QString, expected);
    QVariantList none;
    // Called outside a transaction, the insert is committed by the engine on its own.
    m_session.connection->call(plainInsert, none);
    const QString provider = QStringLiteral("dsMeasureGetList");
    // What this user read: the test measure's row, with every field as the provider gave it.
    const DataPacket packet = m_session.connection->openProvider(provider, {});
    QVariantMap read;
    // The test measure is found by column 2 holding 'тст'. Each of its fields is stored by name,
    // forming the old values sent back with the change.
    for (const QVariantList &row : packet.rows) {
        if (row.value(2) == QStringLiteral("тст")) {
            for (int i = 0; i < packet.fields.size(); ++i)
                read.insert(packet.fields[i].name, row[i]);
        }
    }
    QVERIFY(!read.isEmpty());

    // A second manager session plays the other user.
    InProcessSession other = m_server->logIn(QStringLiteral("manager"));
    if (otherChange == u"update") {
        const ApplyResult changed = other.connection->applyUpdates(
            provider, {}, {{DeltaRow::Kind::Update, read, {{QStringLiteral("Name"), "Чужой"}}}});
        QCOMPARE(changed.errorCount, 0);
    } else if (otherChange == u"delete") {
        QCOMPARE(other.connection->applyUpdates(provider, {}, {{DeltaRow::Kind::Delete, read, {}}})
                     .errorCount,
                 0);
    }

    // This user's change carries the values read before the other user acted, so it may now be
    // stale.
    const DeltaRow mine = deleteMine ? DeltaRow{DeltaRow::Kind::Delete, read, {}}
                                     : DeltaRow{DeltaRow::Kind::Update,
                                                read,
                                                {{QStringLiteral("Name"), QStringLiteral("Мой")}}};
    const ApplyResult result = m_session.connection->applyUpdates(provider, {}, {mine});
    server::Database db(m_server->config().defaultDatabase());
    QStringList names;
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT name FROM measure WHERE short_name = 'тст'"), {},
                 {FieldType::String}))
        names.append(row[0].toString());
    // value(0) on an empty error list gives an empty message. For example, a refused update after
    // another update yields "Запись изменена другим пользователем|Чужой".
    QCOMPARE(result.errors.value(0).message + u'|' + names.join(u','), expected);
}

// A provider or method that does not say who may call it never gets registered.
void EngineTest::undeclaredServicesRefused()
{
    // A registry of its own, so refused registrations do not touch the server's one.
    ServiceRegistry registry;
    const auto rows = [](ServerSession &, ParamList &) { return QList<QVariantList>(); };
    const auto change = [](ServerSession &, ParamList &, const DeltaRow &) {};
    const auto answer = [](ServerSession &, MethodArgs &) { return QVariant(1); };
    // Both the method and the provider lack an access declaration and are refused.
    QVERIFY_THROWS_EXCEPTION(VeskError, registry.addMethod({QStringLiteral("Test_M"), answer}));
    QVERIFY_THROWS_EXCEPTION(VeskError,
                             registry.addProvider({QStringLiteral("dsTest"), {}, rows, {}}));
    // This provider has a change function. Setting access is still not enough, and it is refused.
    ProviderDef applyUndeclared{QStringLiteral("dsTest"), {}, rows, change};
    applyUndeclared.access = Access::anyUser();
    QVERIFY_THROWS_EXCEPTION(VeskError, registry.addProvider(applyUndeclared));
    // Refused registrations leave no names behind.
    QVERIFY(registry.providerNames().isEmpty() && registry.methodNames().isEmpty());
    // With access declared, the same method is registered.
    registry.addMethod({QStringLiteral("Test_M"), answer, false, Access::anyUser()});
    QCOMPARE(registry.methodNames(), QStringList{QStringLiteral("Test_M")});
}

// How the old values a client sends back compare with the stored ones: as the field's type,
// not as the wire happened to carry them.
void EngineTest::sameStoredValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("same");
    // The field type is kept as an int in the data column and turned back into FieldType in
    // sameStoredValue.
    const auto type = [](FieldType t) { return int(t); };
    const QDateTime at(QDate(2026, 12, 1), QTime(9, 30, 15, 250));
    QTest::newRow("integer as float")
        << type(FieldType::Integer) << QVariant(5.0) << QVariant(5LL) << true;
    QTest::newRow("other integer")
        << type(FieldType::Integer) << QVariant(5) << QVariant(6) << false;
    QTest::newRow("blank text and Null")
        << type(FieldType::String) << QVariant(QString()) << QVariant() << true;
    QTest::newRow("padded fixed text")
        << type(FieldType::FixedString) << QVariant("RU ") << QVariant("RU") << true;
    QTest::newRow("Null and a value")
        << type(FieldType::Integer) << QVariant() << QVariant(0) << false;
    // As doubles, 0.1 + 0.2 is not exactly 0.3, yet as a Float field the two count as the same
    // value.
    QTest::newRow("float rounding")
        << type(FieldType::Float) << QVariant(0.1 + 0.2) << QVariant(0.3) << true;
    // The text "12.5" matches the stored decimal 12.5000, so trailing zeros do not matter.
    QTest::newRow("decimal from text")
        << type(FieldType::Decimal) << QVariant("12.5")
        << QVariant::fromValue(Decimal::fromString(QStringLiteral("12.5000")).value()) << true;
    // The same instant given in UTC and in local time counts as the same. One millisecond later
    // does not, so milliseconds are compared.
    QTest::newRow("same instant, other offset")
        << type(FieldType::DateTime) << QVariant(at.toUTC()) << QVariant(at) << true;
    QTest::newRow("a millisecond later")
        << type(FieldType::DateTime) << QVariant(at.addMSecs(1)) << QVariant(at) << false;
}

void EngineTest::sameStoredValue()
{
    QFETCH(int, type);
    QFETCH(QVariant, read);
    QFETCH(QVariant, stored);
    QFETCH(bool, same);
    QCOMPARE(StaleRowCheck::sameValue(FieldType(type), read, stored), same);
}

// The generated main runs all of EngineTest once for each available backend.
VESK_BACKEND_TEST_MAIN(EngineTest)

#include "EngineTest.moc"
