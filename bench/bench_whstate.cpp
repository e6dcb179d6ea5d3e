// The warehouse state report of a warehouse holding 10,000 goods stays as fast with a million
// movements behind it as with a thousand: dsMovGoods reads the maintained balances and their
// turnover, never the history. The movements are lines of warehouse operations dated over
// three years, applied through the stock ledger as a save applies them.
// Usage: bench_whstate [movements]   (default 1,000,000; SQLite)
#include "AllServices.h"
#include "Database.h"
#include "InProcessConnection.h"
#include "LoginThrottle.h"
#include "Migrator.h"
#include "ServerConfig.h"
#include "ServerEngine.h"
#include "ServiceRegistry.h"
#include "StockLedger.h"
#include "UserStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

using namespace vesk;
using namespace vesk::server;

namespace {

constexpr int GoodsCount = 10000;
constexpr int Categories = 100;
// FirstRun is qint64 so that total - FirstRun is computed in 64 bits.
constexpr qint64 FirstRun = 1000;
// Every operation header gets up to ten goods lines, and each line counts as one movement.
constexpr int LinesPerOperation = 10;
constexpr int Batch = 10000;
// Each round times a single opening, because one report over 10,000 goods is long enough to time
// directly.
constexpr int Rounds = 5;
// The warehouse every operation starts from and the only one the report is opened for.
constexpr qint64 Warehouse = 1;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// One business, two warehouses, 10,000 goods in 100 categories under 10 groups, each held in
// warehouse 1 from a loaded opening balance.
void createCatalogue(Database &db)
{
    db.begin();
    db.exec(QStringLiteral("INSERT INTO currency (id_cur, name, short_name, code, is_base) "
                           "VALUES (1, 'Рубль', 'руб.', 'RUB', 1)"));
    db.exec(QStringLiteral("INSERT INTO business (id_business, name, num, id_cur) "
                           "VALUES (1, 'Тест', '001', 1)"));
    db.exec(QStringLiteral("INSERT INTO measure (id_measure, name, short_name) VALUES "
                           "(1, 'Штука', 'шт')"));
    // Warehouse 2 holds nothing at the start and receives only the transferred quantities.
    for (int w = 1; w <= 2; ++w) {
        db.exec(QStringLiteral("INSERT INTO warehouse (id_warehouse, id_business, name) "
                               "VALUES (?, 1, ?)"),
                {w, QStringLiteral("Склад %1").arg(w)});
    }
    // Ids 1..10 are top categories with no parent. Ids 11..110 take parent 1 + (c - 11) / 10, so
    // 11..20 fall under 1 and 101..110 fall under 10.
    for (int c = 1; c <= Categories + 10; ++c) {
        const QVariant parent = c <= 10 ? QVariant() : QVariant(1 + (c - 11) / 10);
        db.exec(QStringLiteral("INSERT INTO ctg_goods (id_ctg_goods, id_business, "
                               "id_base_ctg_goods, name) VALUES (?, 1, ?, ?)"),
                {c, parent, QStringLiteral("Категория %1").arg(c)});
    }
    for (int g = 1; g <= GoodsCount; ++g) {
        // A goods item's category is 11 + (g - 1) % 100. Goods 1 and 101 both land in 11, and
        // goods 100 lands in 110, so each leaf category gets 100 goods.
        db.exec(QStringLiteral("INSERT INTO goods (id_goods, id_business, id_ctg_goods, name, "
                               "id_measure) VALUES (?, 1, ?, ?, 1)"),
                {g, 11 + (g - 1) % Categories, QStringLiteral("Товар %1").arg(g)});
        // The opening balance of 1000 units worth 100000 is written straight into stock_balance,
        // not through StockLedger. It therefore has no operation or line behind it.
        db.exec(QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse, "
                               "total_amount, total_sum) VALUES (?, ?, ?, ?)"),
                {g, Warehouse, QVariant::fromValue(Decimal::fromInt(1000)),
                 QVariant::fromValue(Decimal::fromInt(100000))});
    }
    db.commit();
}

// Operations of ten lines each, receipts and issues of warehouse 1 (some moved to warehouse
// 2), dated at random over the three years before today.
void runMovements(Database &db, qint64 count, QRandomGenerator &random)
{
    const QDateTime start = QDateTime::currentDateTime().addYears(-3);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < count;) {
        db.begin();
        const qint64 batchEnd = std::min(count, done + Batch);
        while (done < batchEnd) {
            // Half the operations are receipts. One outgoing operation in ten is a transfer, so
            // about 5% of all operations are transfers.
            const bool incoming = random.bounded(2) == 0;
            const bool transfer = !incoming && random.bounded(10) == 0;
            // The offset is under 94,608,000 seconds (3 × 365 days), which places the date between
            // start and roughly now.
            const QDateTime at = start.addSecs(random.bounded(3 * 365 * 86400));
            // The header id comes back through RETURNING so that the lines below can reference it.
            // id_warehouse_ext is 2 for a transfer and NULL otherwise.
            const qint64 operation = db.insert(
                QStringLiteral("INSERT INTO vesk_oper (oper_vid, id_business, date_local, "
                               "oper_type_in, id_cur_oper, rate_oper, id_warehouse, "
                               "id_warehouse_ext) VALUES (1, 1, ?, ?, 1, ?, ?, ?) "
                               "RETURNING id_vesk_oper"),
                {at, incoming, QVariant::fromValue(Decimal::fromInt(1)), Warehouse,
                 transfer ? QVariant(2) : QVariant()});
            // The line loop also stops at batchEnd, so an operation can be cut short. A count of
            // 1005 gives its last operation 5 lines.
            for (int line = 0; line < LinesPerOperation && done < batchEnd; ++line, ++done) {
                const qint64 goods = 1 + random.bounded(GoodsCount);
                const Decimal quantity = Decimal::fromInt(1 + random.bounded(20));
                // The line sum is quantity times a unit price of 90..109.
                const Decimal sum = quantity * Decimal::fromInt(90 + random.bounded(20));
                Decimal value;
                if (incoming) {
                    value = StockLedger::move(db, {goods, Warehouse, quantity, std::nullopt, sum});
                } else {
                    // An issue passes no sum, and its value comes back from the ledger. A transfer
                    // then receives the same quantity in warehouse 2, carrying the negation of
                    // that returned value.
                    value = StockLedger::move(db, {goods, Warehouse, -quantity});
                    if (transfer)
                        StockLedger::move(db, {goods, 2, quantity, std::nullopt, -value});
                }
                // The line stores koef 1, so the base amount equals the quantity. It also keeps
                // the value the ledger returned as stock_value.
                db.run(QStringLiteral("INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, "
                                      "id_measure, amount_oper, real_koef, amount_base, "
                                      "price_oper, summ_oper, stock_value) "
                                      "VALUES (?, ?, 1, ?, ?, ?, NULL, ?, ?)"),
                       {operation, goods, QVariant::fromValue(quantity),
                        QVariant::fromValue(Decimal::fromInt(1)), QVariant::fromValue(quantity),
                        QVariant::fromValue(sum), QVariant::fromValue(value)});
            }
        }
        db.commit();
        if (count > Batch)
            out() << "\r  " << done << " movements" << Qt::flush;
    }
    if (count > Batch)
        out() << "\r";
    out() << "  " << count << " movements in " << timer.elapsed() << " ms\n";
}

// Milliseconds of one opening of the report as the window asks for it: the best of several
// rounds, so that other work on the machine does not count.
double reportMilliseconds(InProcessConnection &connection, const QDateTime &from,
                          const QString &what)
{
    // @DateTo lies 7300 days ahead, so every generated movement, all dated up to now, falls inside
    // the period.
    const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                              {QStringLiteral("@ID_Warehouse"), FieldType::Integer, Warehouse},
                              {QStringLiteral("@ShowNull"), FieldType::Boolean, false},
                              {QStringLiteral("@DateFrom"), FieldType::DateTime, from},
                              {QStringLiteral("@DateTo"), FieldType::DateTime,
                               QDateTime::currentDateTime().addDays(7300)}};
    // This opening is untimed and only warms the caches before the measured rounds.
    connection.openProvider(QStringLiteral("dsMovGoods"), params); // warm the caches
    double best = 0;
    qsizetype rows = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        rows = connection.openProvider(QStringLiteral("dsMovGoods"), params).rows.size();
        // Nanoseconds become milliseconds. For example, 12,345,678 ns reads as 12.3 ms.
        const double ms = timer.nsecsElapsed() / 1e6;
        best = round == 0 ? ms : std::min(best, ms);
    }
    out() << "  dsMovGoods, " << what << ": " << QString::number(best, 'f', 1) << " ms, " << rows
          << " rows\n";
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A missing argument means 1,000,000 movements. A non-numeric one parses as 0 and is turned
    // away below.
    const qint64 total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    if (total < FirstRun) {
        out() << "usage: bench_whstate [movements >= " << FirstRun << "]\n";
        return 2;
    }
    QTemporaryDir dir;
    ServerConfig config;
    initServerResources();
    config.databases.append(
        {QString::fromLatin1(ServerConfig::DefaultName),
         DatabaseUrl::parse(u"sqlite:"_qs + dir.filePath(QStringLiteral("whstate.db")))});
    Database db(config.defaultDatabase());
    // The migration creates the tables that createCatalogue and the user store write into.
    Migrator(db).migrate();
    createCatalogue(db);
    UserStore store(db);
    store.add(QStringLiteral("bench"), QStringLiteral("Bench"), false,
              QStringLiteral("bench-password"));
    // This looks the user up by login, so it must run after store.add has created the users row.
    db.exec(QStringLiteral("INSERT INTO user_rights (id_user, uid) SELECT id_user, 2010 "
                           "FROM users WHERE login = 'bench'"));

    ServiceRegistry registry;
    registerAllServices(registry);
    LoginThrottle throttle;
    ServerEngine engine(registry, config, throttle, QStringLiteral("127.0.0.1"));
    InProcessConnection connection(engine);
    QVariantList login{QStringLiteral("bench"), QStringLiteral("bench-password")};
    // The login result is not checked. The report openings below run on this connection.
    connection.call(QStringLiteral("DoLogin"), login);

    out() << GoodsCount << " goods held in one warehouse, " << Categories
          << " categories, SQLite\n";
    // The earliest date passed as @DateFrom for the whole-history report. All movements are dated
    // within the last three years, so they all fall after it.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // The last-month report covers only the movements dated in the final month of the three-year
    // spread.
    const QDateTime monthAgo = QDateTime::currentDateTime().addMonths(-1);
    // One generator serves both runs, so the second run continues the sequence instead of
    // repeating the first one.
    QRandomGenerator random(42);
    // 1000 movements make 100 operations of ten lines each.
    runMovements(db, FirstRun, random);
    const double small = reportMilliseconds(connection, zero, u"whole history"_qs);
    const double smallMonth = reportMilliseconds(connection, monthAgo, u"last month"_qs);
    // With the default total this adds 999,000 movements, about 99,900 operations.
    runMovements(db, total - FirstRun, random);
    const double large = reportMilliseconds(connection, zero, u"whole history"_qs);
    const double largeMonth = reportMilliseconds(connection, monthAgo, u"last month"_qs);
    // Two ratios are printed, one for the whole-history period and one for the last month. A ratio
    // near 1.00 means the report time does not depend on the history.
    out() << "after " << total << " movements the report takes "
          << QString::number(large / small, 'f', 2) << " times as long as after " << FirstRun
          << " (last month: " << QString::number(largeMonth / smallMonth, 'f', 2) << ")\n";
    return 0;
}
