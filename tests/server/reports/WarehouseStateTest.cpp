// The warehouse state report against the demo history on each engine: every goods row equals
// a recount of the operations' lines for the period asked, categories carry the sums of what
// they hold, changes of operations keep the turnover right, and goods without stock or
// reserve stay out unless asked for.
#include "BackendTestMain.h"
#include "OperationScript.h"
#include "OperationServices.h"
#include "ServiceScript.h"
#include "StockLedger.h"

#include "RemoteConnection.h"
#include "ServerProcess.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <thread>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

using T = FieldType;

// Field positions of dsMovGoods.
enum Column {
    Key = 0,
    Parent = 1,
    Goods = 2,
    Name = 3,
    SumOld = 4,
    SumIn = 5,
    SumOut = 6,
    Sum = 7,
    // Positions 8 and 13 to 15 are not read by these tests, so they have no names here.
    AmountOld = 9,
    AmountIn = 10,
    AmountOut = 11,
    Amount = 12,
    AvgPrice = 16,
    AmountRez = 17,
    SumRez = 18,
    AmountDelta = 19,
};

// Both periods and zeroRows run the report for each of these warehouse ids in turn.
const QList<qint64> Warehouses{1, 2, 3, 4, 5, 6};

// The parameters go to the dsMovGoods provider in this order: an empty return-value slot, the
// warehouse, the show-zero flag as @ShowNull, then the period bounds. A period bound left as an
// invalid QVariant is passed through unchanged. The method report and the concurrent test both
// build their calls with this.
QList<Param> reportParams(qint64 warehouse, bool showZero, const QVariant &from, const QVariant &to)
{
    return {{QStringLiteral("@RETURN_VALUE"), T::Integer, QVariant()},
            {QStringLiteral("@ID_Warehouse"), T::Integer, warehouse},
            {QStringLiteral("@ShowNull"), T::Boolean, showZero},
            {QStringLiteral("@DateFrom"), T::DateTime, from},
            {QStringLiteral("@DateTo"), T::DateTime, to}};
}

// An invalid or null cell becomes a default Decimal, the same value a fresh Numbers field starts
// from, so empty cells and untouched sums compare alike. A cell that is not already a Decimal goes
// through double, so its last digits can differ from the exact value.
Decimal dec(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Decimal();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    return Decimal::fromDouble(value.toDouble());
}

// Holds one goods item's opening balance and its turnover in both amount and sum; the closing
// figures are not stored but derived in text().
struct Numbers
{
    Decimal openingAmount, openingSum, amountIn, sumIn, amountOut, sumOut;
    // Prints eight values in this order: opening amount, opening sum, amount in, sum in, amount
    // out, sum out, closing amount, closing sum. The closing is opening plus in minus out; for
    // example, opening 10, in 5 and out 3 give a closing of 12.
    QString text() const
    {
        const Decimal closingAmount = openingAmount + amountIn - amountOut;
        const Decimal closingSum = openingSum + sumIn - sumOut;
        return QStringList{openingAmount.toString(), openingSum.toString(), amountIn.toString(),
                           sumIn.toString(),         amountOut.toString(),  sumOut.toString(),
                           closingAmount.toString(), closingSum.toString()}
            .join(u' ');
    }
};

// What the live operations' lines make of each goods item in the warehouse for the period,
// "goods: opening in out closing" one line each, goods without any movement left out.
QString recount(server::Database &db, qint64 warehouse, const QVariant &from, const QVariant &to)
{
    // A QMap keyed by goods id lists goods in ascending id order, as reported() does, so that the
    // two strings can be compared as a whole.
    QMap<qint64, Numbers> byGoods;
    // Every line of a live operation whose main or ext side is this warehouse is fetched, and the
    // period is applied in C++ below. This means lines before the start still count toward the
    // opening balance.
    for (const QVariantList &r : db.rows(
             QStringLiteral("SELECT w.id_goods, o.date_local, o.id_warehouse, o.oper_type_in, "
                            "w.amount_base, w.stock_value FROM vesk_oper o JOIN vesk_oper_ware w "
                            "ON w.id_vesk_oper = o.id_vesk_oper WHERE o.deleted = 0 AND "
                            "o.oper_vid = 1 AND o.id_warehouse IS NOT NULL AND "
                            "(o.id_warehouse = ? OR o.id_warehouse_ext = ?)"),
             {warehouse, warehouse},
             {T::Integer, T::DateTime, T::Integer, T::Boolean, T::Decimal, T::Decimal})) {
        const QDateTime at = r[1].toDateTime();
        // A line later than the end of the period is dropped, and a line exactly at the end is
        // kept. A null end means there is no upper bound.
        if (!to.isNull() && at > to.toDateTime())
            continue;
        // The line comes in when the warehouse is on the main side of an incoming operation, or on
        // the ext side of an outgoing one. Take an outgoing move from warehouse 1 with ext 3: for
        // warehouse 1 this gives (true == false), so the line goes out; for warehouse 3 it gives
        // (false == false), so the line comes in.
        const bool in = (r[2].toLongLong() == warehouse) == r[3].toBool();
        // The sign of stock_value is dropped, because the direction comes from in alone and the
        // sum is counted as a magnitude.
        Decimal value = dec(r[5]);
        if (value < Decimal())
            value = -value;
        const Decimal amount = dec(r[4]);
        // operator[] creates the entry, so every goods item with any fetched line gets a row, even
        // one whose lines all fall before the start.
        Numbers &n = byGoods[r[0].toLongLong()];
        // Lines before the start add to the opening balance with their sign, while lines at the
        // start count as turnover. A null start leaves the opening balance at its default value.
        if (!from.isNull() && at < from.toDateTime()) {
            n.openingAmount += in ? amount : -amount;
            n.openingSum += in ? value : -value;
        } else if (in) {
            n.amountIn += amount;
            n.sumIn += value;
        } else {
            n.amountOut += amount;
            n.sumOut += value;
        }
    }
    QStringList lines;
    for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it)
        lines.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value().text()));
    return lines.join(u'\n');
}

// The goods rows of the report in the same form, those without any movement left out.
QString reported(const QList<QVariantList> &rows)
{
    // The rows are keyed by goods id so that their order matches recount().
    QMap<qint64, QString> byGoods;
    for (const QVariantList &r : rows) {
        // Category rows have a null goods cell and are skipped here; categoryMismatches() checks
        // them instead.
        if (r[Goods].isNull())
            continue;
        const Numbers n{dec(r[AmountOld]), dec(r[SumOld]),    dec(r[AmountIn]),
                        dec(r[SumIn]),     dec(r[AmountOut]), dec(r[SumOut])};
        // A row whose opening and turnover are all zero is dropped, since recount() lists only
        // goods that have lines.
        if (n.amountIn.isZero() && n.amountOut.isZero() && n.sumIn.isZero() && n.sumOut.isZero() &&
            n.openingAmount.isZero() && n.openingSum.isZero())
            continue;
        // The closing columns of the report are compared as text with the end of the computed
        // line. On a mismatch, both forms are kept with " != " between them, so QCOMPARE shows
        // each one.
        const QString closing = dec(r[Amount]).toString() + u' ' + dec(r[Sum]).toString();
        const QString text = n.text();
        // The closing columns must be what the opening and the turnover make.
        byGoods.insert(r[Goods].toLongLong(),
                       text.endsWith(closing) ? text : text + QStringLiteral(" != ") + closing);
    }
    QStringList lines;
    for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it)
        lines.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    return lines.join(u'\n');
}

// Every category row whose sums differ from the sums of the rows directly under it.
QString categoryMismatches(const QList<QVariantList> &rows)
{
    // Maps the key of a parent row to the five sums of the rows whose Parent is that key, both
    // goods rows and sub-category rows.
    QHash<qint64, QList<Decimal>> children;
    for (const QVariantList &r : rows) {
        if (r[Parent].isNull())
            continue;
        QList<Decimal> &sums = children[r[Parent].toLongLong()];
        // A new entry grows to five default Decimals, while an existing entry keeps its running
        // sums.
        sums.resize(5);
        int i = 0;
        // The column order here must match the loop below, because the sums are matched by index.
        for (const int column : {SumOld, SumIn, SumOut, Sum, SumRez})
            sums[i++] += dec(r[column]);
    }
    QStringList mismatches;
    for (const QVariantList &r : rows) {
        if (!r[Goods].isNull())
            continue;
        // A category with nothing under it is compared against five default Decimals.
        const QList<Decimal> below = children.value(r[Key].toLongLong(), QList<Decimal>(5));
        int i = 0;
        for (const int column : {SumOld, SumIn, SumOut, Sum, SumRez}) {
            // Each differing column appends the name again, so one category can be listed up to
            // five times.
            if (dec(r[column]) != below[i++])
                mismatches.append(r[Name].toString());
        }
    }
    return mismatches.join(u'\n');
}

} // namespace

// Holds the in-process server for one backend and the single logged-in session that every test
// slot shares.
class WarehouseStateTest : public QObject
{
    Q_OBJECT

public:
    explicit WarehouseStateTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void periods_data();
    void periods();
    void changesKeepTheTurnover();
    void zeroRows_data();
    void zeroRows();
    void goodsRows();
    void concurrentSavesKeepTheTurnover();

private:
    // Opens dsMovGoods through the session's connection. A from or to left out means that bound is
    // not set.
    QList<QVariantList> report(qint64 warehouse, bool showZero, const QVariant &from = {},
                               const QVariant &to = {});
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
    // The session comes from m_server, so cleanupTestCase clears it before resetting the server.
    InProcessSession m_session;
};

void WarehouseStateTest::initTestCase()
{
    m_server = std::make_unique<InProcessServer>(m_backend);
    m_session = m_server->logIn(QStringLiteral("manager"));
    // The balances and the values of the lines as the save path leaves them, as the demo load
    // of the server makes them.
    server::Database &db = m_session.engine->session().db();
    db.begin();
    server::recountStock(db);
    db.commit();
}

void WarehouseStateTest::cleanupTestCase()
{
    // The session is released before the server that produced it.
    m_session = {};
    m_server.reset();
}

QList<QVariantList> WarehouseStateTest::report(qint64 warehouse, bool showZero,
                                               const QVariant &from, const QVariant &to)
{
    return m_session.connection
        ->openProvider(QStringLiteral("dsMovGoods"), reportParams(warehouse, showZero, from, to))
        .rows;
}

void WarehouseStateTest::periods_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    const QDateTime now = QDateTime::currentDateTime();
    // The "whole history" and "up to ten days ago" rows pass this date as their start.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("whole history, as the window asks")
        << QVariant(zero) << QVariant(now.addDays(7300));
    QTest::newRow("no dates") << QVariant() << QVariant();
    QTest::newRow("from a month ago") << QVariant(now.addDays(-30)) << QVariant();
    QTest::newRow("up to ten days ago") << QVariant(zero) << QVariant(now.addDays(-10));
    QTest::newRow("between") << QVariant(now.addDays(-30)) << QVariant(now.addDays(-10));
    // A one-day period far in the past: lines after it are dropped, and lines before it become the
    // opening balance.
    QTest::newRow("empty period in the past")
        << QVariant(now.addDays(-2000)) << QVariant(now.addDays(-1999));
}

void WarehouseStateTest::periods()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    server::Database &db = m_session.engine->session().db();
    // Zero rows are shown, so every goods row of the report is present. Besides matching the
    // recount, every category must carry the sums of the rows under it.
    for (const qint64 warehouse : Warehouses) {
        const QList<QVariantList> rows = report(warehouse, true, from, to);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(reported(rows), recount(db, warehouse, from, to));
        QCOMPARE(categoryMismatches(rows), QString());
    }
}

// Saved, changed and deleted operations, a move between two warehouses among them: the
// turnover stays what the live operations make it.
void WarehouseStateTest::changesKeepTheTurnover()
{
    ServerConnection &connection = *m_session.connection;
    // saveOperation answers with the new id as text, or with the error text when the save fails,
    // which QVERIFY2 then prints.
    const QString receipt =
        test::saveOperation(connection, -1, {"OperTypeIn=true"}, {"4:2:100:90", "5:2:10:95.5"});
    QVERIFY2(receipt.toLongLong() > 0, qPrintable(receipt));
    const QString move = test::saveOperation(
        connection, -1,
        {"OperTypeIn=false", "id_Warehouse=1", "id_Warehouse_Ext=3", "id_Repr=null"}, {"4:2:30:0"});
    QVERIFY2(move.toLongLong() > 0, qPrintable(move));
    // The move turned around: goods come back from warehouse 3.
    QVariantList args = test::operationArgs(
        {"OperTypeIn=true", "id_Warehouse=1", "id_Warehouse_Ext=3", "id_Repr=null"});
    // The edit call takes the id of the operation as its first argument, ahead of the operation
    // fields.
    args.prepend(move.toLongLong());
    QVariantList none;
    // The edit and the deletion each run between their own begin and commit calls, named as the
    // server names them.
    connection.call(QStringLiteral("BeginTruns"), none);
    connection.call(QStringLiteral("Vesk_OP_OperEdit_v2"), args);
    connection.call(QStringLiteral("CommitTrans"), none);
    QVariantList removal{receipt.toLongLong()};
    connection.call(QStringLiteral("BeginTruns"), none);
    connection.call(QStringLiteral("Vesk_OP_DEL"), removal);
    connection.call(QStringLiteral("CommitTrans"), none);

    server::Database &db = m_session.engine->session().db();
    const QDateTime now = QDateTime::currentDateTime();
    // The move touches only warehouses 1 and 3. The second comparison starts a week ago, so the
    // opening balances are checked as well as the turnover.
    for (const qint64 warehouse : {1, 3}) {
        QCOMPARE(reported(report(warehouse, true)), recount(db, warehouse, {}, {}));
        const QVariant weekAgo(now.addDays(-7));
        QCOMPARE(reported(report(warehouse, true, weekAgo)), recount(db, warehouse, weekAgo, {}));
    }
}

void WarehouseStateTest::zeroRows_data()
{
    QTest::addColumn<bool>("showZero");
    QTest::newRow("show zero") << true;
    QTest::newRow("hide zero") << false;
}

void WarehouseStateTest::zeroRows()
{
    QFETCH(bool, showZero);
    server::Database &db = m_session.engine->session().db();
    for (const qint64 warehouse : Warehouses) {
        const QList<QVariantList> rows = report(warehouse, showZero);
        // The warehouse's business decides which categories and goods the counts below expect.
        const qint64 business =
            db.scalar(QStringLiteral("SELECT id_business FROM warehouse WHERE id_warehouse = ?"),
                      {warehouse})
                .toLongLong();
        QSet<qint64> goods;
        QHash<qint64, int> childCount;
        QSet<qint64> keys;
        for (const QVariantList &r : rows) {
            // Key uniqueness and the order of parents before children are checked on every run,
            // whether or not zero rows are shown.
            QVERIFY2(!keys.contains(r[Key].toLongLong()), "keys are unique");
            keys.insert(r[Key].toLongLong());
            if (!r[Parent].isNull()) {
                QVERIFY2(keys.contains(r[Parent].toLongLong()), "parents come first");
                ++childCount[r[Parent].toLongLong()];
            }
            if (r[Goods].isNull())
                continue;
            goods.insert(r[Goods].toLongLong());
            // A goods row counts as zero only when its amount, sum and reserve are all zero; a
            // goods item with only a reserve stays visible.
            const bool zero =
                dec(r[Amount]).isZero() && dec(r[Sum]).isZero() && dec(r[AmountRez]).isZero();
            if (!showZero)
                QVERIFY2(!zero, qPrintable(r[Name].toString()));
        }
        const int categories = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ctg_goods "
                                                        "WHERE id_business = ?"),
                                         {business})
                                   .toInt();
        const int allGoods =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM goods WHERE id_business = ?"),
                      {business})
                .toInt();
        // With zero rows shown, each goods item of the business appears once, and every other row
        // is a category, so the remaining row count must equal the category count.
        if (showZero) {
            QCOMPARE(goods.size(), allGoods);
            QCOMPARE(rows.size() - goods.size(), categories);
        } else {
            // Hiding must drop at least one goods item, and every category that is still listed
            // must keep at least one row under it.
            QVERIFY(goods.size() < allGoods);
            for (const QVariantList &r : rows) {
                if (r[Goods].isNull())
                    QVERIFY2(childCount.value(r[Key].toLongLong()) > 0,
                             qPrintable(r[Name].toString()));
            }
        }
    }
}

// Goods rows: the key, the average price (Null without stock), the open reserve and the
// difference, made through the ledger for two new goods inside a transaction rolled back.
void WarehouseStateTest::goodsRows()
{
    QVariantList none;
    // The goods and ledger rows below are written straight to the engine session's database while
    // the connection's transaction is open, and RollbackTrans removes all of them.
    m_session.connection->call(QStringLiteral("BeginTruns"), none);
    server::Database &db = m_session.engine->session().db();
    // Each new goods item goes into business 1, category 2, with measure 2, and the id it gets is
    // returned.
    const auto newGoods = [&db](const QString &name) {
        return db.insert(QStringLiteral("INSERT INTO goods (id_business, id_ctg_goods, name, "
                                        "id_measure) VALUES (1, 2, ?, 2) RETURNING id_goods"),
                         {name});
    };
    const qint64 held = newGoods(QStringLiteral("Бумага проверочная"));
    const qint64 reservedOnly = newGoods(QStringLiteral("Бумага в резерве"));
    // 2.5 kg held for 400, 53 kg reserved of which 2 shipped; the other only reserved.
    using server::StockLedger;
    StockLedger::move(db,
                      {held, 2, *Decimal::fromString(u"2.5"), std::nullopt, Decimal::fromInt(400)});
    StockLedger::reserve(db, {held, 2, Decimal::fromInt(53), std::nullopt, Decimal::fromInt(5300)});
    StockLedger::ship(db, {held, 2, Decimal::fromInt(2), std::nullopt, std::nullopt});
    StockLedger::reserve(
        db, {reservedOnly, 2, Decimal::fromInt(1), std::nullopt, Decimal::fromInt(100)});
    // For the held goods: avg price 400 / 2.5 = 160.00; reserve 53 - 2 = 51, valued at 5300 / 53 =
    // 100 each, which gives 5100; difference 2.5 - 51 = -48.5. For the other goods: no stock, so
    // its avg price is null, and its difference is 0 - 1 = -1. Both rows appear even with zero
    // rows hidden.
    QStringList found;
    for (const QVariantList &r : report(2, false)) {
        if (r[Goods] == held || r[Goods] == reservedOnly) {
            // Adding the goods id to the key prints 0 for any key that is the negated id.
            found.append(QStringList{QString::number(r[Key].toLongLong() + r[Goods].toLongLong()),
                                     r[Parent].toString(), r[Name].toString(),
                                     test::valueText(r[Amount]), test::valueText(r[AvgPrice]),
                                     test::valueText(r[AmountRez]), test::valueText(r[SumRez]),
                                     test::valueText(r[AmountDelta])}
                             .join(u'|'));
        }
    }
    m_session.connection->call(QStringLiteral("RollbackTrans"), none);
    // Ordered by name; the key of a goods row is its negated id.
    QCOMPARE(found.join(u'\n'), QStringLiteral("0|2|Бумага в резерве|0|null|1|100|-1\n"
                                               "0|2|Бумага проверочная|2.5|160.00|51|5100|-48.5"));
}

// Two sessions of a real server save receipts, issues and moves of the same goods at once: the
// balances and their turnover end as the live operations make them.
void WarehouseStateTest::concurrentSavesKeepTheTurnover()
{
    // A separate server process is used, so that the two sessions really save at the same time.
    test::ServerProcess server(m_backend);
    server.start();
    constexpr int Saves = 12;
    QStringList failures;
    std::mutex guard;
    // Each thread opens its own connection. The failures list is shared, so every append is made
    // under guard.
    const auto work = [&](int session) {
        wire::RemoteConnection connection;
        connection.setHost(server.host());
        connection.setPort(server.port());
        try {
            connection.open();
            QVariantList login{QStringLiteral("manager"), server.password()};
            connection.call(QStringLiteral("DoLogin"), login);
            for (int i = 0; i < Saves; ++i) {
                QStringList pairs;
                // (i + session) % 3 rotates through incoming, outgoing and move, so at any step
                // the two sessions save different kinds: for example, at i = 0 session 0 saves an
                // incoming operation and session 1 an outgoing one.
                switch ((i + session) % 3) {
                case 0:
                    pairs = {"OperTypeIn=true"};
                    break;
                case 1:
                    pairs = {"OperTypeIn=false", "id_Repr=3"};
                    break;
                default:
                    pairs = {"OperTypeIn=false", "id_Warehouse_Ext=3", "id_Repr=null"};
                    break;
                }
                const QString id =
                    test::saveOperation(connection, -1, pairs, {"4:2:7:91.5", "5:2:3:100"});
                // An id that is not positive is the server's error text, which is recorded instead
                // of stopping the loop.
                if (id.toLongLong() <= 0) {
                    std::lock_guard lock(guard);
                    failures.append(id);
                }
            }
        } catch (const VeskError &error) {
            std::lock_guard lock(guard);
            failures.append(error.message());
        }
    };
    // Both threads are joined before failures is read, so the list is complete and no longer
    // locked.
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    QCOMPARE(failures.join(u'\n'), QString());

    // A direct connection to the server's database is used for the balance check and for
    // recount(), which the report is compared against.
    server::Database db(server::DatabaseUrl::parse(server.database().url()));
    QCOMPARE(test::balanceMismatches(db), QString());
    wire::RemoteConnection connection;
    connection.setHost(server.host());
    connection.setPort(server.port());
    connection.open();
    QVariantList login{QStringLiteral("manager"), server.password()};
    connection.call(QStringLiteral("DoLogin"), login);
    for (const qint64 warehouse : {1, 3}) {
        const QList<QVariantList> rows =
            connection
                .openProvider(QStringLiteral("dsMovGoods"),
                              reportParams(warehouse, true, QVariant(), QVariant()))
                .rows;
        QCOMPARE(reported(rows), recount(db, warehouse, {}, {}));
    }
}

VESK_BACKEND_TEST_MAIN(WarehouseStateTest)
#include "WarehouseStateTest.moc"
