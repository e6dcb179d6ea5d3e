// Stock balances kept by the ledger, read back through the remainders of a goods item:
// receipts and issues at average cost, other measures, reserves and shipments.
#include "StockLedger.h"
#include "BackendTestMain.h"
#include "ServiceScript.h"

#include <memory>

using namespace vesk;
using vesk::server::StockLedger;
using vesk::server::StockMovement;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// Goods 3 of the demo data has no stock; its base measure is the kilogram (2) and a pack (4)
// holds 10 kg. Warehouses 1 and 3 belong to its business.
constexpr qint64 Goods = 3;

// "in 1 100 - 16000": kind, warehouse, quantity, measure ("-": base), value ("-": none).
void apply(server::Database &db, const QString &step)
{
    // A step is five space-separated words: kind, warehouse, quantity, measure and value, where
    // "-" marks a measure or value left unset.
    const QStringList parts = step.split(u' ');
    QVERIFY2(parts.size() == 5, qPrintable(step));
    StockMovement movement;
    movement.goods = Goods;
    movement.warehouse = parts[1].toLongLong();
    // The quantity carries its sign, so a negative move is an issue and a negative reserve gives
    // back what was reserved.
    movement.quantity = *Decimal::fromString(parts[2]);
    if (parts[3] != u"-")
        movement.measure = parts[3].toLongLong();
    if (parts[4] != u"-")
        movement.value = *Decimal::fromString(parts[4]);
    // Only "move" and "reserve" are matched by name, so any other kind, "ship" included, is sent
    // to StockLedger::ship.
    if (parts[0] == u"move")
        StockLedger::move(db, movement);
    else if (parts[0] == u"reserve")
        StockLedger::reserve(db, movement);
    else
        StockLedger::ship(db, movement);
}

} // namespace

// Each data row applies its steps inside a transaction that is rolled back, so every row starts
// from the same demo stock.
class StockLedgerTest : public QObject
{
    Q_OBJECT

public:
    explicit StockLedgerTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    // One in-process server serves every data row of the test.
    void initTestCase() { m_server = std::make_unique<InProcessServer>(m_backend); }
    void cleanupTestCase() { m_server.reset(); }
    void remainders_data();
    void remainders();

private:
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
};

void StockLedgerTest::remainders_data()
{
    QTest::addColumn<QStringList>("steps");
    // Warehouse|measure|warehouse name|price|amount|sum|reserved|reserved sum|shipped|currency
    QTest::addColumn<QString>("expected");
    // The price is sum over amount: 16000 / 100 = 160.00.
    QTest::newRow("receipt") << QStringList{"move 1 100 - 16000"}
                             << "1|Килограмм|Главный склад|160.00|100|16000|0|0|0|1";
    // 2.5 packs of 10 kg are booked as 25 kg in the base measure, so the price is 4000 / 25 =
    // 160.00.
    QTest::newRow("receipt in packs")
        << QStringList{"move 1 2.5 4 4000"} << "1|Килограмм|Главный склад|160.00|25|4000|0|0|0|1";
    // The two receipts make 200 kg worth 34000, an average of 170. Issuing 50 kg with no value
    // takes 50 × 170 = 8500, which leaves 150 kg worth 25500.
    QTest::newRow("issue at average cost")
        << QStringList{"move 1 100 - 16000", "move 1 100 - 18000", "move 1 -50 - -"}
        << "1|Килограмм|Главный склад|170.00|150|25500|0|0|0|1";
    // 3 packs are 30 kg leaving at the given 5000, which leaves 70 kg worth 11000, a price of
    // 11000 / 70 ≈ 157.14.
    QTest::newRow("issue in packs at a given value")
        << QStringList{"move 1 100 - 16000", "move 1 -3 4 5000"}
        << "1|Килограмм|Главный склад|157.14|70|11000|0|0|0|1";
    // Averages that do not divide evenly leave nothing behind once everything is out.
    QTest::newRow("everything out")
        << QStringList{"move 1 3 - 100", "move 1 -1 - -", "move 1 -2 - -"} << "";
    // An issue from an empty warehouse drives the amount to -5 with a zero sum and price.
    QTest::newRow("shortage") << QStringList{"move 3 -5 - -"}
                              << "3|Килограмм|Магазин на Ленина|0.00|-5|0|0|0|0|1";
    QTest::newRow("two warehouses") << QStringList{"move 3 10 - 1500", "move 1 20 - 3200"}
                                    << "1|Килограмм|Главный склад|160.00|20|3200|0|0|0|1\n"
                                       "3|Килограмм|Магазин на Ленина|150.00|10|1500|0|0|0|1";
    // 3 packs reserved are 30 kg, valued at the 160.00 price as 4800. The 10 kg shipped show only
    // in the shipped column and leave the amount and sum unchanged.
    QTest::newRow("reserve and ship")
        << QStringList{"move 1 100 - 16000", "reserve 1 3 4 -", "ship 1 10 - -"}
        << "1|Килограмм|Главный склад|160.00|100|16000|30|4800|10|1";
    QTest::newRow("reserve released")
        << QStringList{"move 1 100 - 16000", "reserve 1 30 - -", "reserve 1 -30 - -"}
        << "1|Килограмм|Главный склад|160.00|100|16000|0|0|0|1";
    // The refusal's message takes the place of the remainders through the catch in remainders().
    QTest::newRow("measure unknown to the goods")
        << QStringList{"move 1 1 1 -"} << "Единица измерения 1 не задана для товара 3";
    QTest::newRow("unknown warehouse") << QStringList{"move 99 1 - -"} << "Склад 99 не найден";
    // A reserve can be booked at its own value of 600 where nothing is in stock, and the amount
    // stays 0.
    QTest::newRow("reserve without stock")
        << QStringList{"reserve 3 4 - 600"} << "3|Килограмм|Магазин на Ленина|0.00|0|0|4|600|0|1";
}

void StockLedgerTest::remainders()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    // Logs in as "manager" for every row.
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    // The ledger works on the session's own database, the one whose transaction is opened and
    // rolled back through the connection.
    server::Database &db = session.engine->session().db();
    QString actual;
    try {
        for (const QString &step : std::as_const(steps))
            apply(db, step);
        // Reads the remainders of goods 3 back through the dsPriceList_G provider. An empty result
        // is expected as an empty string.
        actual = test::openText(session, QStringLiteral("dsPriceList_G"),
                                {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                                 {QStringLiteral("@id_Goods"), FieldType::Integer, Goods}});
    } catch (const VeskError &error) {
        actual = error.message();
    }
    // The rollback runs before the compare, so a refusal or a failed compare still leaves nothing
    // behind for the next row.
    session.connection->call(QStringLiteral("RollbackTrans"), none);
    QCOMPARE(actual, expected);
}

VESK_BACKEND_TEST_MAIN(StockLedgerTest)
#include "StockLedgerTest.moc"
