// The start-up and session services against the demo data set, through the in-process
// connection a workstation test would use: login, the user, rights, businesses, currencies
// and measures.
#include "BackendTestMain.h"
#include "Database.h"
#include "Decimal.h"
#include "InProcessServer.h"
#include "UserStore.h"
#include "VeskError.h"

#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// Renders one value as comparison text. An invalid or null value gives "null", and a double gets
// exactly four decimals, so 0.175 compares as "0.1750". Anything else uses QVariant's own string
// conversion, so a bool becomes "true" or "false".
QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.metaType().id() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 4);
    return value.toString();
}

// One row per line, values separated by '|'.
QString rowsText(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &value : row)
            values.append(valueText(value));
        lines.append(values.join(u'|'));
    }
    // An empty row list yields an empty string, which is what the rows that expect no data compare
    // against.
    return lines.join(u'\n');
}

// Maps the data tables' -1 marker to a null QVariant, so an int column can also express a Null
// argument. Any other value, 0 included, passes through as an int.
QVariant nullable(int value)
{
    return value < 0 ? QVariant() : QVariant(value);
}

} // namespace

// A Qt Test class run against the backend given to its constructor. Every slot gets its session
// from the one in-process server built in initTestCase, so all slots rely on that server and on
// the demo data it exposes.
class ShellServicesTest : public QObject
{
    Q_OBJECT

public:
    // The backend is only stored here; the server is not built until initTestCase.
    explicit ShellServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void callsBeforeLogin_data();
    void callsBeforeLogin();
    void doLogin_data();
    void doLogin();
    void sessionUser_data();
    void sessionUser();
    void userRights_data();
    void userRights();
    void funcName_data();
    void funcName();
    void businessById_data();
    void businessById();
    void businessesByFunction_data();
    void businessesByFunction();
    void currencies_data();
    void currencies();
    void currencyById_data();
    void currencyById();
    void measuresOpen();
    void measuresApply_data();
    void measuresApply();

private:
    // Calls a method on a logged-in session and turns both outcomes into one string: a normal
    // result through valueText, a VeskError through its message. This lets a data row expect
    // either. args is non-const because a call can write values back into it, as businessById and
    // currencyById rely on.
    QString callText(InProcessSession &session, const QString &method, QVariantList &args);

    TestDatabase::Backend m_backend;
    // Created in initTestCase and reset in cleanupTestCase; every slot in between uses it.
    std::unique_ptr<InProcessServer> m_server;
};

void ShellServicesTest::initTestCase()
{
    // The server has to exist before the extra user is added, because both the database and the
    // password come from it.
    m_server = std::make_unique<InProcessServer>(m_backend);
    // A user without any right, for the refusals.
    server::Database db(m_server->config().defaultDatabase());
    server::UserStore(db).add(QStringLiteral("nobody"), QStringLiteral("Никто"), false,
                              m_server->password());
}

void ShellServicesTest::cleanupTestCase()
{
    // Drops the server once every slot has run, which bounds its lifetime to the test case.
    m_server.reset();
}

QString ShellServicesTest::callText(InProcessSession &session, const QString &method,
                                    QVariantList &args)
{
    try {
        // Only VeskError is turned into text; any other exception type is not caught here.
        return valueText(session.connection->call(method, args));
    } catch (const VeskError &error) {
        return error.message();
    }
}

void ShellServicesTest::callsBeforeLogin_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("allowed");
    // Ops are held as ints in the table and cast back to wire::Op when the request is built.
    const int open = int(wire::Op::Open), apply = int(wire::Op::Apply);
    const int call = int(wire::Op::Call), ping = int(wire::Op::Ping);
    // Ping and choosing the database are the only rows expected to pass without a login.
    // Providers, methods and transactions are refused with the same not-logged-in error, and so is
    // an unknown name, which is rejected by the login check rather than reported as unknown.
    QTest::newRow("ping") << ping << QString() << QVariantList() << true;
    QTest::newRow("select database") << call << "Vesk_SetBaseName" << QVariantList{"vesk"} << true;
    QTest::newRow("open provider") << open << "dsMeasureGetList" << QVariantList() << false;
    QTest::newRow("apply provider") << apply << "dsMeasureGetList" << QVariantList() << false;
    QTest::newRow("method") << call << "FIO" << QVariantList() << false;
    QTest::newRow("transaction") << call << "BeginTruns" << QVariantList() << false;
    QTest::newRow("unknown method") << call << "NoSuchMethod" << QVariantList() << false;
}

void ShellServicesTest::callsBeforeLogin()
{
    QFETCH(int, op);
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(bool, allowed);
    InProcessSession session = m_server->newSession();
    // The request is built by hand and handed straight to the session's engine, not through the
    // connection, so the raw id, ok flag and error text can be checked.
    wire::Request request;
    request.id = 7;
    request.op = wire::Op(op);
    request.name = name;
    request.args = args;
    const wire::Response response = session.engine->handle(request);
    // The response must echo the request id (7 here) whether or not the call was allowed.
    QCOMPARE(response.id, quint64(7));
    QCOMPARE(response.ok, allowed);
    // A refused row must carry an error beginning with the not-logged-in prefix; the full text is
    // printed if it does not.
    if (!allowed)
        QVERIFY2(response.error.startsWith(QStringLiteral("Вход в систему не выполнен")),
                 qPrintable(response.error));
}

void ShellServicesTest::doLogin_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("expected");
    // A successful DoLogin returns 1, shown as "1". A wrong password, an unknown login, a login
    // that differs only in letter case and an empty login all give the same message.
    QTest::newRow("manager") << "manager" << true << "1";
    QTest::newRow("ppp") << "ppp" << true << "1";
    QTest::newRow("wrong password") << "manager" << false << "Неверное имя или пароль";
    QTest::newRow("unknown login") << "ghost" << true << "Неверное имя или пароль";
    QTest::newRow("login in other case") << "MANAGER" << true << "Неверное имя или пароль";
    QTest::newRow("empty login") << "" << true << "Неверное имя или пароль";
}

void ShellServicesTest::doLogin()
{
    QFETCH(QString, login);
    QFETCH(bool, rightPassword);
    QFETCH(QString, expected);
    // A peer of its own per row: the delay after failures grows per address.
    InProcessSession session = m_server->newSession(QString::fromLatin1(QTest::currentDataTag()));
    // Every demo user shares the server's password; the wrong-password row sends "nope" instead.
    QVariantList args{login, rightPassword ? m_server->password() : QStringLiteral("nope")};
    QCOMPARE(callText(session, QStringLiteral("DoLogin"), args), expected);
    QVariantList none;
    // id_User is then called on the same session. After a failed login it must still be refused
    // with the not-logged-in prefix, and after a success it must not be.
    const QString after = callText(session, QStringLiteral("id_User"), none);
    QCOMPARE(after.startsWith(QStringLiteral("Вход в систему не выполнен")), expected != "1");
}

void ShellServicesTest::sessionUser_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected");
    // Each expected string is FIO, id_User and isPPP joined by '|'; the ppp user, for example, has
    // id 3 and isPPP true.
    QTest::newRow("manager") << "manager"
                             << "Иванов Иван Иванович|1|false";
    QTest::newRow("clerk") << "clerk"
                           << "Петрова Мария Сергеевна|2|false";
    QTest::newRow("ppp") << "ppp"
                         << "Сидоров Пётр Павлович|3|true";
}

void ShellServicesTest::sessionUser()
{
    QFETCH(QString, login);
    QFETCH(QString, expected);
    // logIn returns a session already authenticated as the named demo user.
    InProcessSession session = m_server->logIn(login);
    QStringList actual;
    for (const char *method : {"FIO", "id_User", "isPPP"}) {
        QVariantList none;
        actual.append(callText(session, QString::fromLatin1(method), none));
    }
    QCOMPARE(actual.join(u'|'), expected);
}

void ShellServicesTest::userRights_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("user"); // the id sent; 0: the session's own
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("business"); // -1: Null
    QTest::addColumn<QString>("expected");
    // Arguments go as code, business (null from -1) and user id. The ppp user passes on business 1
    // or with a Null business but not on business 2, and a Null business does not lift the refusal
    // for finance code 2.
    QTest::newRow("manager, offsets, any business") << "manager" << 0 << 4 << -1 << "1";
    QTest::newRow("manager, stock state, business 2") << "manager" << 0 << 2010 << 2 << "1";
    QTest::newRow("clerk, offsets") << "clerk" << 0 << 4 << -1 << "0";
    QTest::newRow("clerk, stock state, business 1") << "clerk" << 0 << 2010 << 1 << "0";
    QTest::newRow("clerk, warehouse, business 2") << "clerk" << 0 << 1 << 2 << "1";
    QTest::newRow("ppp, warehouse, own business") << "ppp" << 0 << 1 << 1 << "1";
    QTest::newRow("ppp, warehouse, other business") << "ppp" << 0 << 1 << 2 << "0";
    QTest::newRow("ppp, warehouse, Null business") << "ppp" << 0 << 1 << -1 << "1";
    QTest::newRow("ppp, finance, Null business") << "ppp" << 0 << 2 << -1 << "0";
    QTest::newRow("unknown code") << "manager" << 0 << 999 << -1 << "0";
    // Asking about any id other than the session's own gives an error instead of 0 or 1.
    QTest::newRow("another user's rights")
        << "clerk" << 1 << 1 << -1 << "Запрос данных другого пользователя запрещен";
}

void ShellServicesTest::userRights()
{
    QFETCH(QString, login);
    QFETCH(int, user);
    QFETCH(int, code);
    QFETCH(int, business);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QVariantList idArgs;
    // The session's own id is fetched first, so the default rows send the real id rather than 0.
    // call is used directly here because this call is expected to succeed.
    const QVariant ownId = session.connection->call(QStringLiteral("id_User"), idArgs);
    QVariantList args{code, nullable(business), user == 0 ? ownId : QVariant(user)};
    QCOMPARE(callText(session, QStringLiteral("Rights_GetUserRights"), args), expected);
}

void ShellServicesTest::funcName_data()
{
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("expected");
    // A code may arrive as text ("2010" is accepted like the integer). An unknown number returns a
    // message naming the code rather than an error, while text that is not a number raises an
    // error naming the method and argument 1.
    QTest::newRow("warehouse") << QVariant(1) << "Складские операции";
    QTest::newRow("offsets") << QVariant(4) << "Взаимозачеты";
    QTest::newRow("code as text") << QVariant("2010") << "Состояние склада";
    QTest::newRow("unknown") << QVariant(999) << "Неизвестный код права 999";
    QTest::newRow("not a number")
        << QVariant("abc") << "Метод Rights_GetFuncName: аргумент 1 должен быть целым числом";
}

void ShellServicesTest::funcName()
{
    QFETCH(QVariant, code);
    QFETCH(QString, expected);
    // Any logged-in user will do for names; clerk is used.
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    QVariantList args{code};
    QCOMPARE(callText(session, QStringLiteral("Rights_GetFuncName"), args), expected);
}

void ShellServicesTest::businessById_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected"); // result|argument written back
    QTest::newRow("name") << "BsnByID" << 1 << "1|ООО \"Север\"";
    QTest::newRow("second name") << "BsnByID" << 2 << "1|ТОО \"Восток\"";
    QTest::newRow("number") << "BsnNumByID" << 2 << "1|002";
    // For an unknown id the result is 0 and the second argument keeps "untouched", so the name or
    // number is written only when the business is found.
    QTest::newRow("unknown name") << "BsnByID" << 99 << "0|untouched";
    QTest::newRow("unknown number") << "BsnNumByID" << 99 << "0|untouched";
}

void ShellServicesTest::businessById()
{
    QFETCH(QString, method);
    QFETCH(int, id);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    // The second argument is an out parameter. The call writes the business name or number back
    // into args[1], which is read after the call.
    QVariantList args{id, QStringLiteral("untouched")};
    const QString result = callText(session, method, args);
    // Result and written-back value are compared together, e.g. "1|002" for BsnNumByID with id 2.
    QCOMPARE(result + u'|' + args.value(1).toString(), expected);
}

void ShellServicesTest::businessesByFunction_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("uid"); // -1: Null
    QTest::addColumn<QString>("expected");
    // dsBsnByFunc lists the businesses a user may use for the function code in @UID, and a Null
    // @UID covers any function. Here manager sees all three businesses, clerk none for offsets,
    // ppp only business 1 and none for finance, and nobody none at all.
    QTest::newRow("manager, all") << "manager" << -1
                                  << "1|ООО \"Север\"\n2|ТОО \"Восток\"\n24|Типография \"Оттиск\"";
    QTest::newRow("manager, stock state")
        << "manager" << 2010 << "1|ООО \"Север\"\n2|ТОО \"Восток\"\n24|Типография \"Оттиск\"";
    QTest::newRow("clerk, offsets") << "clerk" << 4 << "";
    QTest::newRow("ppp, all") << "ppp" << -1 << "1|ООО \"Север\"";
    QTest::newRow("ppp, warehouse") << "ppp" << 1 << "1|ООО \"Север\"";
    QTest::newRow("ppp, finance") << "ppp" << 2 << "";
    QTest::newRow("nobody, all") << "nobody" << -1 << "";
}

void ShellServicesTest::businessesByFunction()
{
    QFETCH(QString, login);
    QFETCH(int, uid);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QVariantList idArgs;
    const QVariant idUser = session.connection->call(QStringLiteral("id_User"), idArgs);
    // Each parameter is name, type and value. @RETURN_VALUE is sent null and read back from
    // packet.params afterwards.
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsBsnByFunc"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
         {QStringLiteral("@id_User"), FieldType::Integer, idUser},
         {QStringLiteral("@UID"), FieldType::Integer, nullable(uid)}});
    // The packet also carries its field list, an integer id and a 50-long string name, which is
    // checked even when no rows come back.
    QCOMPARE(packet.fields,
             (QList<FieldDef>{{QStringLiteral("id_business"), FieldType::Integer, 0, true},
                              {QStringLiteral("Name"), FieldType::String, 50, true}}));
    QCOMPARE(rowsText(packet.rows), expected);
    // The return value, the first parameter, must come back as 0, including for the rows that
    // return nothing.
    QCOMPARE(packet.params.value(0).value, QVariant(0));
}

void ShellServicesTest::currencies_data()
{
    QTest::addColumn<QVariant>("fastAccess");
    QTest::addColumn<QVariant>("business");
    // Id_Currency|ISOCode|FastAccess|Value|Rate|Base per row
    QTest::addColumn<QString>("expected");
    // With a null business, rates are relative to RUB, the base. In business 2 KZT becomes the
    // base at 1 and the others are rescaled by its rate, e.g. RUB 1/0.175 = 5.7143 and USD
    // 95.1234/0.175 = 543.5623. FastAccess true leaves out EUR, whose flag is false.
    QTest::newRow("all, base currency") << QVariant() << QVariant()
                                        << "1|RUB|true|1|1.0000|true\n"
                                           "2|KZT|true|1|0.1750|false\n"
                                           "3|USD|true|1|95.1234|false\n"
                                           "4|EUR|false|1|101.7500|false";
    QTest::newRow("quick access") << QVariant(true) << QVariant(1)
                                  << "1|RUB|true|1|1.0000|true\n"
                                     "2|KZT|true|1|0.1750|false\n"
                                     "3|USD|true|1|95.1234|false";
    QTest::newRow("tenge business") << QVariant(true) << QVariant(2)
                                    << "1|RUB|true|1|5.7143|false\n"
                                       "2|KZT|true|1|1.0000|true\n"
                                       "3|USD|true|1|543.5623|false";
}

void ShellServicesTest::currencies()
{
    QFETCH(QVariant, fastAccess);
    QFETCH(QVariant, business);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsCur2"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
         {QStringLiteral("@FastAccess"), FieldType::Boolean, fastAccess},
         {QStringLiteral("@AvForPay"), FieldType::Boolean, true},
         {QStringLiteral("@id_Bsn"), FieldType::Integer, business}});
    // dsCur2 returns twelve fields; only field 3, a three-character fixed ISO code, is checked in
    // detail.
    QCOMPARE(packet.fields.size(), 12);
    QCOMPARE(packet.fields[3],
             (FieldDef{QStringLiteral("ISOCode"), FieldType::FixedString, 3, true}));
    QList<QVariantList> picked;
    for (const QVariantList &row : packet.rows)
        picked.append({row[0], row[3], row[5], row[6], row[7], row[9]});
    QCOMPARE(rowsText(picked), expected);
}

void ShellServicesTest::currencyById_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected"); // result|name|short name|rate
    QTest::newRow("dollar") << 3 << "1|Доллар США|долл.|95.1234";
    QTest::newRow("base") << 1 << "1|Российский рубль|руб.|1.0000";
    // For an unknown id the result is 0 and all three out arguments stay null.
    QTest::newRow("unknown") << 99 << "0|null|null|null";
}

void ShellServicesTest::currencyById()
{
    QFETCH(int, id);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    // Positions 1 to 3 start null and are filled by CurByID with name, short name and rate, each
    // then rendered through valueText.
    QVariantList args{id, QVariant(), QVariant(), QVariant()};
    const QString result = callText(session, QStringLiteral("CurByID"), args);
    QCOMPARE(QStringList({result, valueText(args[1]), valueText(args[2]), valueText(args[3])})
                 .join(u'|'),
             expected);
}

void ShellServicesTest::measuresOpen()
{
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    // Opens the measure list for business 1. Only the first field's definition and the first two
    // rows are checked, so further demo measures do not affect the result.
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsMeasureGetList"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
         {QStringLiteral("@id_Business"), FieldType::Integer, 1}});
    QCOMPARE(packet.fields.value(0),
             (FieldDef{QStringLiteral("id_Measure"), FieldType::AutoInc, 0, true}));
    QVERIFY(rowsText(packet.rows).startsWith(QStringLiteral("1|Штука|шт\n2|Килограмм|кг\n")));
}

void ShellServicesTest::measuresApply_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("secondName"); // the second of two inserted rows
    QTest::addColumn<QString>("expected");   // error|the new rows afterwards
    QTest::newRow("two rows") << "manager"
                              << "Бухта"
                              << "|Бочка,Бухта";
    // A name of two spaces in the second row is refused at index 1, and no name is left saved, not
    // even the valid first row.
    QTest::newRow("second row refused") << "manager"
                                        << "  "
                                        << "1: Не задано наименование единицы измерения|";
    // Measures are shared by every business: the catalogue right of a business is not enough.
    QTest::newRow("without the right") << "nobody"
                                       << "Бухта"
                                       << "0: У вас нет прав на операцию \"Администрирование "
                                          "общих справочников\"|";
    // clerk holds the catalogue right, yet is still refused at row 0 with the same message as
    // nobody.
    QTest::newRow("catalogue right only") << "clerk"
                                          << "Бухта"
                                          << "0: У вас нет прав на операцию \"Администрирование "
                                             "общих справочников\"|";
}

void ShellServicesTest::measuresApply()
{
    QFETCH(QString, login);
    QFETCH(QString, secondName);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    // Builds an insert delta with new values only. ShortName "x" marks the test rows so they can
    // be found and deleted afterwards.
    const auto insert = [](const QString &name) {
        DeltaRow row;
        row.kind = DeltaRow::Kind::Insert;
        row.newValues = {{QStringLiteral("Name"), name}, {QStringLiteral("ShortName"), "x"}};
        return row;
    };
    // Both inserts go in one applyUpdates call, so the expected outcome covers the pair: a refusal
    // of either leaves neither row stored.
    const ApplyResult result =
        session.connection->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                         {insert(QStringLiteral("Бочка")), insert(secondName)});
    QString actual;
    // Only the first error is reported, as "index: message". With no errors the text stays empty,
    // which is why the "two rows" expectation starts with '|'.
    if (result.errorCount > 0)
        actual = QStringLiteral("%1: %2")
                     .arg(result.errors.value(0).index)
                     .arg(result.errors.value(0).message);
    // The outcome is read straight from the database rather than through the session, ordered by
    // id_measure so the insert order Бочка then Бухта shows.
    server::Database db(m_server->config().defaultDatabase());
    const QList<QVariantList> rows = db.rows(QStringLiteral("SELECT name FROM measure WHERE short_name = 'x' "
                                             "ORDER BY id_measure"),
                              {}, {FieldType::String});
    QStringList names;
    for (const QVariantList &row : rows)
        names.append(row[0].toString());
    // The marked rows are deleted before comparing, because a failing QCOMPARE returns from the
    // slot and would otherwise leave them for the next row.
    db.exec(QStringLiteral("DELETE FROM measure WHERE short_name = 'x'"));
    QCOMPARE(actual + u'|' + names.join(u','), expected);
}

// ShellServicesTest has no default constructor, so this macro must build the test object with a
// backend.
VESK_BACKEND_TEST_MAIN(ShellServicesTest)

#include "ShellServicesTest.moc"
