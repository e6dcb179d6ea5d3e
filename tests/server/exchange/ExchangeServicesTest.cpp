// The exchange methods against the demo data set: the category path of a goods item read back,
// operations and goods lines created from names with the stock effect of any saved operation,
// the refusals that name what is missing, and two sessions importing into one warehouse at
// once over real connections.
#include "BackendTestMain.h"
#include "CategoryPath.h"
#include "InProcessServer.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "VeskError.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

const QString Rouble = QStringLiteral("Российский рубль");
const QString MainWarehouse = QStringLiteral("Главный склад");
const QString Romashka = QStringLiteral("ООО \"Ромашка\"");
// Goods ids in the demo data; the pack size explains the stock step in linesMoveStock.
constexpr int OffsetPaper65 = 4;  // kg, a pack ("Упаковка") of 25 kg
constexpr int OffsetPaper120 = 6; // kg only
const QString Paper65 = QStringLiteral("Бумага офсетная 65 г/м2");
const QString Paper120 = QStringLiteral("Бумага офсетная 120 г/м2");

// The 23 arguments of DCh_Oper_Vesk; slot values by name.
struct Oper
{
    // Default operation kind 2 and business 1; finance and receipt change only the fields they
    // need.
    int kind = 2;
    bool typeIn = true;
    QVariant currency = Rouble;
    QVariant price;
    QVariant ownAccount, foreignAccount, ownWarehouse, foreignWarehouse, ownManufact,
        foreignManufact, repr;
    QVariant comment;
    QVariant formal = 0, func = 0;
    QVariant user;
    qint64 business = 1;

    // The order of the list is the argument order of DCh_Oper_Vesk, so a new field must be placed
    // in its slot, not appended. The currency fills two slots, and the fourth slot is always
    // false.
    QVariantList args() const
    {
        return {business,
                kind,
                user,
                false,
                typeIn,
                currency,
                price,
                currency,
                QVariant(),
                ownAccount,
                foreignAccount,
                ownWarehouse,
                foreignWarehouse,
                ownManufact,
                foreignManufact,
                repr,
                QVariant(),
                QVariant(),
                comment,
                QVariant(),
                0,
                formal,
                func};
    }
};

// A financial operation of 150.5 through an account, with a representative by full name and no
// warehouse.
Oper finance()
{
    Oper o;
    o.price = 150.5;
    o.ownAccount = QStringLiteral("Касса офиса");
    o.repr = QStringLiteral("Кузнецов Игорь Николаевич");
    return o;
}

// A warehouse receipt into the main warehouse from a representative; typeIn stays true unless a
// caller changes it.
Oper receipt()
{
    Oper o;
    o.kind = 1;
    o.ownWarehouse = MainWarehouse;
    o.repr = Romashka;
    return o;
}

// Taking the list by value lets callers pass a braced list while the connection still gets a named
// list.
QVariant call(InProcessSession &session, const QString &method, QVariantList args)
{
    return session.connection->call(method, args);
}

// An empty result means the action succeeded; only VeskError is caught.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VeskError &error) {
        return error.message();
    }
    return QString();
}

QVariantMap firstRow(const DataPacket &packet)
{
    QVariantMap row;
    // With no rows the loop does not run and the map is empty, so lookups on it give invalid
    // values.
    for (int i = 0; i < packet.fields.size() && !packet.rows.isEmpty(); ++i)
        row.insert(packet.fields[i].name, packet.rows[0].value(i));
    return row;
}

// Reads the saved operation as a map keyed by field name; is_Mirr is always false here.
QVariantMap operation(InProcessSession &session, qint64 id)
{
    return firstRow(session.connection->openProvider(
        QStringLiteral("dsVeskProp"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
         {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id},
         {QStringLiteral("@is_Mirr"), FieldType::Boolean, false}}));
}

// The quantity of the goods held in the warehouse (base measure).
template <typename Connection> double stock(Connection &connection, int goods, int warehouse)
{
    // A template so the same reading works over the in-process session's connection and a
    // RemoteConnection.
    const DataPacket rows =
        connection.openProvider(QStringLiteral("dsPriceList_G"),
                                {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                                 {QStringLiteral("@id_Goods"), FieldType::Integer, goods}});
    for (const QVariantList &row : rows.rows) {
        // Column 0 is matched against the warehouse id and column 4 holds the quantity; a
        // warehouse with no row counts as 0.
        if (row.value(0).toInt() == warehouse)
            return row.value(4).value<Decimal>().toDouble();
    }
    return 0.0;
}

} // namespace

class ExchangeServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit ExchangeServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase() { m_server = std::make_unique<InProcessServer>(m_backend); }
    void cleanupTestCase() { m_server.reset(); }

    void categoryPathForm_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        // Each name maps to the text and back; a slash inside a name is escaped with a backslash.
        QTest::newRow("two levels")
            << QStringList{"Бумага", "Офсетная бумага"} << QStringLiteral("Бумага/Офсетная бумага");
        QTest::newRow("slash in a name")
            << QStringList{"Бумага", "А4 / А3"} << QStringLiteral("Бумага/А4 \\/ А3");
        // Each backslash doubles, so "C:\" followed by "\x" joins as C:\\/\\x; without that, a
        // trailing backslash would escape the separator.
        QTest::newRow("backslash ends a name")
            << QStringList{"C:\\", "\\x"} << QStringLiteral("C:\\\\/\\\\x");
        // No names give an empty string and an empty string gives no names.
        QTest::newRow("no category") << QStringList{} << QString();
    }
    // The form reads back to the same names, whatever characters they hold.
    void categoryPathForm()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(server::joinCategoryPath(names), text);
        QCOMPARE(server::splitCategoryPath(text), names);
    }

    // The path of a goods item from the root of the tree down to its category.
    void goodsCategory()
    {
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        QCOMPARE(call(session, QStringLiteral("GetWateCtg"), {OffsetPaper65}).toString(),
                 QStringLiteral("Бумага/Офсетная бумага"));
        QVERIFY(errorOf([&] {
                    // An unknown goods id is refused with a message containing the not-found words
                    // rather than returning an empty path.
                    call(session, QStringLiteral("GetWateCtg"), {99999});
                }).contains(QStringLiteral("не найден")));
    }

    // A financial operation found by names: the account, the representative by his full
    // name, the currency; 0, "" and Null all leave a distribution empty.
    void operationByNames_data()
    {
        QTest::addColumn<QVariant>("formal");
        QTest::addColumn<QVariant>("expectedFormal");
        // The first three rows give three spellings of "none" that must all store a null
        // distribution; only a name resolves to an id.
        QTest::newRow("zero") << QVariant(0) << QVariant();
        QTest::newRow("empty text") << QVariant(QString()) << QVariant();
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("named") << QVariant(QStringLiteral("Инвестиции")) << QVariant(2);
    }
    void operationByNames()
    {
        QFETCH(QVariant, formal);
        QFETCH(QVariant, expectedFormal);
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        Oper o = finance();
        o.formal = formal;
        // The call returns the new operation's id; the saved row is then read back through
        // dsVeskProp.
        const qint64 id = call(session, QStringLiteral("DCh_Oper_Vesk"), o.args()).toLongLong();
        QVERIFY(id > 0);
        const QVariantMap saved = operation(session, id);
        QCOMPARE(saved.value(QStringLiteral("id_Acc")).toInt(), 2);
        QCOMPARE(saved.value(QStringLiteral("id_Repr")).toInt(), 4);
        QCOMPARE(saved.value(QStringLiteral("Id_CurrencyOper")).toInt(), 1);
        QCOMPARE(saved.value(QStringLiteral("PriceOper")).toDouble(), 150.5);
        QCOMPARE(saved.value(QStringLiteral("id_FormalDistrib")).isNull(), expectedFormal.isNull());
        if (!expectedFormal.isNull())
            QCOMPARE(saved.value(QStringLiteral("id_FormalDistrib")).toInt(),
                     expectedFormal.toInt());
    }

    // Goods lines move the stock as any saved receipt does, in the measure the line names.
    void linesMoveStock()
    {
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        const double before65 = stock(*session.connection, OffsetPaper65, 1);
        const double before120 = stock(*session.connection, OffsetPaper120, 1);
        // A receipt with no lines yet; each DCh_OperWare_Vesk call below adds one line and returns
        // 1.
        const qint64 id =
            call(session, QStringLiteral("DCh_Oper_Vesk"), receipt().args()).toLongLong();
        // Two packs of 25 kg add 50 kg; the line costs 2 × 2000 = 4000.
        QCOMPARE(call(session, QStringLiteral("DCh_OperWare_Vesk"),
                      {id, QStringLiteral("Бумага/Офсетная бумага"), Paper65,
                       QStringLiteral("Упаковка"), 2.0, 2000.0, QVariant()})
                     .toInt(),
                 1);
        // No category and no measure: the goods is found by name and counted in its base measure,
        // 10 kg for 10 × 110 = 1100.
        QCOMPARE(call(session, QStringLiteral("DCh_OperWare_Vesk"),
                      {id, QString(), Paper120, QString(), 10.0, 110.0, QVariant()})
                     .toInt(),
                 1);
        QCOMPARE(stock(*session.connection, OffsetPaper65, 1), before65 + 50.0);
        QCOMPARE(stock(*session.connection, OffsetPaper120, 1), before120 + 10.0);
        // The operation total is the sum of its lines, 4000 + 1100 = 5100.
        QCOMPARE(operation(session, id).value(QStringLiteral("SummOper")).toDouble(), 5100.0);
    }

    // Every refusal names what the target lacks; nothing of a refused call stays.
    void refusals_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("error");
        Oper o = finance();
        o.currency = QStringLiteral("Фунт стерлингов");
        QTest::newRow("unknown currency")
            << "DCh_Oper_Vesk" << o.args() << "Валюта «Фунт стерлингов» не найдена";
        o = finance();
        o.ownAccount = QStringLiteral("Касса Алматы");
        // The manager's current business is named in the message, and the account is looked up
        // only inside it.
        QTest::newRow("account of the other business")
            << "DCh_Oper_Vesk" << o.args()
            << "В бизнесе «ООО \"Север\"» нет объекта «Касса Алматы» (счет)";
        o = receipt();
        o.repr = QStringLiteral("Нет такого");
        QTest::newRow("unknown representative")
            << "DCh_Oper_Vesk" << o.args() << "нет объекта «Нет такого» (представитель)";
        o = finance();
        o.func = QStringLiteral("Склад");
        QTest::newRow("unknown distribution")
            << "DCh_Oper_Vesk" << o.args() << "нет объекта «Склад» (функциональное распределение)";
        o = finance();
        o.kind = 3;
        QTest::newRow("unknown kind")
            << "DCh_Oper_Vesk" << o.args() << "Неизвестный вид операции: 3";
        o = finance();
        o.user = 2;
        QTest::newRow("another user")
            << "DCh_Oper_Vesk" << o.args() << "Запрос данных другого пользователя запрещен";
        // The goods rows target existing operations 7 and 20; 20 is financial, so goods lines are
        // refused there.
        QTest::newRow("unknown goods")
            << "DCh_OperWare_Vesk"
            << QVariantList{7,         QString(), QStringLiteral("Бязь отбеленная 150 см"),
                            QString(), 1.0,       1.0,
                            QVariant()}
            << "В бизнесе «ООО \"Север\"» нет товара «Бязь отбеленная 150 см»";
        QTest::newRow("measure the goods has not")
            << "DCh_OperWare_Vesk"
            << QVariantList{7, QString(), Paper120, QStringLiteral("Литр"), 1.0, 1.0, QVariant()}
            << "Единица измерения «Литр» не задана для товара «Бумага офсетная 120 г/м2»";
        QTest::newRow("goods of a financial operation")
            << "DCh_OperWare_Vesk"
            << QVariantList{20, QString(), Paper120, QString(), 1.0, 1.0, QVariant()}
            << "Товары бывают только у складских операций";
    }
    void refusals()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, error);
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        // Stock of the 120 g paper in warehouse 1 is read before and after, so a refused goods
        // line must leave it unchanged.
        const double before = stock(*session.connection, OffsetPaper120, 1);
        const QString message = errorOf([&] { call(session, method, args); });
        // Substring match, since some messages carry a prefix naming the business.
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(stock(*session.connection, OffsetPaper120, 1), before);
    }

    // Two workstations import into one warehouse at once, each in its own transaction: both
    // files are saved whole and the stock holds both.
    void twoSessionsAtOnce()
    {
        // A separate server process with real network connections, so the two sessions are truly
        // concurrent instead of sharing the in-process server.
        ServerProcess server(m_backend);
        server.start();
        // Each call opens a new connection and logs in as manager; the connection closes when its
        // unique_ptr is dropped.
        const auto connect = [&server] {
            auto connection = std::make_unique<wire::RemoteConnection>();
            connection->setHost(server.host());
            connection->setPort(server.port());
            connection->open();
            QVariantList login{QStringLiteral("manager"), server.password()};
            connection->call(QStringLiteral("DoLogin"), login);
            return connection;
        };
        double before = 0;
        // The first read runs inside errorOf so a failed start or login is reported as a message
        // instead of ending the test run.
        const QString opened = errorOf([&] { before = stock(*connect(), OffsetPaper120, 1); });
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        constexpr int Rounds = 5;
        std::atomic<int> ready{0};
        QStringList errors[2];
        const auto work = [&](int which) {
            try {
                auto connection = connect();
                // Both threads spin until both are connected, so their transactions overlap.
                ++ready;
                while (ready < 2)
                    std::this_thread::yield();
                for (int round = 0; round < Rounds; ++round) {
                    QVariantList none;
                    // Each round is one transaction: operation header, one line of 3 kg, then
                    // commit.
                    connection->call(QStringLiteral("BeginTruns"), none);
                    Oper o = receipt();
                    // Thread 0 receives and thread 1 issues; five rounds each move 15 kg in and 15
                    // kg out.
                    o.typeIn = which == 0;
                    QVariantList args = o.args();
                    const QVariant id = connection->call(QStringLiteral("DCh_Oper_Vesk"), args);
                    QVariantList line{id, QString(), Paper120, QString(), 3.0, 100.0, QVariant()};
                    connection->call(QStringLiteral("DCh_OperWare_Vesk"), line);
                    connection->call(QStringLiteral("CommitTrans"), none);
                }
            } catch (const VeskError &error) {
                // Errors are kept per thread and the thread stops at its first one; the slot fails
                // if either list is non-empty.
                errors[which].append(error.message());
            } catch (const std::exception &error) {
                errors[which].append(QString::fromUtf8(error.what()));
            }
        };
        std::thread first(work, 0);
        std::thread second(work, 1);
        first.join();
        second.join();
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(),
                 qPrintable((errors[0] + errors[1]).join(u'\n')));
        // Receipts of one, issues of the other: the balance ends where it began.
        QCOMPARE(stock(*connect(), OffsetPaper120, 1), before);
    }

private:
    // The backend is also handed to the separate server process in twoSessionsAtOnce.
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
};

VESK_BACKEND_TEST_MAIN(ExchangeServicesTest)
#include "ExchangeServicesTest.moc"
