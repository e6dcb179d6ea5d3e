// Remainders of one goods item stay as fast with a million stock movements behind them as
// with a thousand: dsPriceList_G reads the maintained balances, never the movements.
// Usage: bench_stock [movements]   (default 1,000,000; 10,000 goods, 20 warehouses, SQLite)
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

// Sizes of the generated data: 10,000 goods spread over 20 warehouses, so one goods item can show
// up in every warehouse.
constexpr int GoodsCount = 10000;
constexpr int WarehouseCount = 20;
// Movements made before the small measurement, counting the 20 opening receipts of goods 1. main
// refuses any total below this, so total - FirstRun is never negative.
constexpr int FirstRun = 1000;
// Movements per transaction. For example, 25,000 movements commit in three transactions of 10,000,
// 10,000 and 5,000.
constexpr int Batch = 10000;
// Each round times 50 openings and divides by 50, because a single opening is too short to time on
// its own.
constexpr int Opens = 50;
constexpr int Rounds = 10;

// One static stream on stdout shared by every function, so the \r progress lines and the results
// go through the same buffer.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void createCatalogue(Database &db)
{
    db.begin();
    db.exec(QStringLiteral("INSERT INTO currency (id_cur, name, short_name, code, is_base) "
                           "VALUES (1, 'Рубль', 'руб.', 'RUB', 1)"));
    db.exec(QStringLiteral("INSERT INTO business (id_business, name, num, id_cur) "
                           "VALUES (1, 'Тест', '001', 1)"));
    db.exec(QStringLiteral("INSERT INTO measure (id_measure, name, short_name) VALUES "
                           "(1, 'Штука', 'шт'), (2, 'Упаковка', 'уп')"));
    db.exec(QStringLiteral("INSERT INTO ctg_goods (id_ctg_goods, id_business, name) "
                           "VALUES (1, 1, 'Товары')"));
    // Warehouse ids are 1..20. Their names pad the number to two digits, so warehouse 7 gets "07".
    for (int w = 1; w <= WarehouseCount; ++w) {
        db.exec(QStringLiteral("INSERT INTO warehouse (id_warehouse, id_business, name) "
                               "VALUES (?, 1, ?)"),
                {w, QStringLiteral("Склад %1").arg(w, 2, 10, QLatin1Char('0'))});
    }
    for (int g = 1; g <= GoodsCount; ++g) {
        db.exec(QStringLiteral("INSERT INTO goods (id_goods, id_business, id_ctg_goods, name, "
                               "id_measure) VALUES (?, 1, 1, ?, 1)"),
                {g, QStringLiteral("Товар %1").arg(g)});
        // Every goods item gets a second measure, 2, with koef 12. The issues in runMovements that
        // use measure 2 depend on this row.
        db.exec(QStringLiteral("INSERT INTO goods_measure (id_goods, id_measure, koef) "
                               "VALUES (?, 2, ?)"),
                {g, QVariant::fromValue(Decimal::fromInt(12))});
    }
    db.commit();
}

// Random receipts, issues (some in packs) and reserves; goods 1 gets its share like any other.
void runMovements(Database &db, qint64 count)
{
    // The fixed seed 42 makes every call produce the same sequence of movements, so runs can be
    // compared.
    QRandomGenerator random(42);
    QElapsedTimer timer;
    timer.start();
    // done only advances in the inner loop. Each pass of the outer loop opens one transaction that
    // ends at min(count, done + Batch).
    for (qint64 done = 0; done < count;) {
        db.begin();
        const qint64 batchEnd = std::min(count, done + Batch);
        for (; done < batchEnd; ++done) {
            StockMovement movement;
            movement.goods = 1 + random.bounded(GoodsCount);
            movement.warehouse = 1 + random.bounded(WarehouseCount);
            // kind is 0..9. Values 0-4 are receipts (half), 5-8 are issues with 8 in measure 2,
            // and 9 is a reserve (one in ten).
            const int kind = random.bounded(10);
            movement.quantity = Decimal::fromInt(1 + random.bounded(50));
            if (kind < 5) {
                // A receipt is valued at quantity times a unit price of 100..149, since
                // bounded(50) yields 0..49. For example, 3 units at 120 give 360.
                movement.value = movement.quantity * Decimal::fromInt(100 + random.bounded(50));
                StockLedger::move(db, movement);
            } else if (kind < 9) {
                if (kind == 8)
                    movement.measure = 2;
                // An issue is a negative quantity with no value set.
                movement.quantity = -movement.quantity;
                StockLedger::move(db, movement);
            } else {
                StockLedger::reserve(db, movement);
            }
        }
        db.commit();
        // Progress only shows for runs longer than one batch. The \r rewrites the same console
        // line each time.
        if (count > Batch)
            out() << "\r  " << done << " movements" << Qt::flush;
    }
    if (count > Batch)
        out() << "\r";
    out() << "  " << count << " movements in " << timer.elapsed() << " ms ("
          << qint64(count * 1000.0 / std::max<qint64>(1, timer.elapsed())) << " per second)\n";
}

// Microseconds per opening of the remainders of goods 1: the best of several rounds, so that
// other work on the machine does not count.
double remaindersMicroseconds(InProcessConnection &connection)
{
    const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                              {QStringLiteral("@id_Goods"), FieldType::Integer, 1}};
    // This first opening is not timed, so the later openings do not pay for first-use setup.
    connection.openProvider(QStringLiteral("dsPriceList_G"), params); // warm the caches
    double best = 0;
    int rows = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Opens; ++i) {
            // rows keeps the count from the last opening, which is reported as the number of
            // warehouses.
            rows =
                int(connection.openProvider(QStringLiteral("dsPriceList_G"), params).rows.size());
        }
        // Nanoseconds become microseconds per opening. For example, 2,500,000 ns over 50 openings
        // gives 50.0 us.
        const double micro = timer.nsecsElapsed() / 1000.0 / Opens;
        // The first round sets best, and each later round can only lower it.
        best = round == 0 ? micro : std::min(best, micro);
    }
    out() << "  dsPriceList_G for one goods item: " << QString::number(best, 'f', 1)
          << " us per opening, " << rows << " warehouses\n";
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 from toLongLong. That falls below FirstRun and ends with
    // usage and exit code 2.
    const qint64 total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    if (total < FirstRun) {
        out() << "usage: bench_stock [movements >= " << FirstRun << "]\n";
        return 2;
    }
    // The database file lives in a temporary directory that is removed when dir goes out of scope.
    QTemporaryDir dir;
    ServerConfig config;
    initServerResources();
    config.databases.append(
        {QString::fromLatin1(ServerConfig::DefaultName),
         DatabaseUrl::parse(u"sqlite:"_qs + dir.filePath(QStringLiteral("stock.db")))});
    Database db(config.defaultDatabase());
    // The schema must exist before createCatalogue inserts rows.
    Migrator(db).migrate();
    createCatalogue(db);
    UserStore users(db);
    users.add(QStringLiteral("bench"), QStringLiteral("Bench"), false,
              QStringLiteral("bench-password"));
    // The remainders answer users who may work with the goods item's business.
    users.grant(QStringLiteral("bench"), 1, 1);

    ServiceRegistry registry;
    registerAllServices(registry);
    LoginThrottle throttle;
    ServerEngine engine(registry, config, throttle, QStringLiteral("127.0.0.1"));
    InProcessConnection connection(engine);
    QVariantList login{QStringLiteral("bench"), QStringLiteral("bench-password")};
    // The login result is not checked. If it fails, the timings measure whatever the provider
    // answers.
    connection.call(QStringLiteral("DoLogin"), login);

    out() << GoodsCount << " goods, " << WarehouseCount << " warehouses, SQLite\n";
    // Goods 1 is in every warehouse from the start, so both measurements answer as many rows.
    db.begin();
    for (int w = 1; w <= WarehouseCount; ++w)
        StockLedger::move(db, {1, w, Decimal::fromInt(10), std::nullopt, Decimal::fromInt(1000)});
    db.commit();
    // 1000 - 20 = 980, so the small measurement sees exactly FirstRun movements.
    runMovements(db, FirstRun - WarehouseCount);
    const double small = remaindersMicroseconds(connection);
    // runMovements reseeds with 42, so this second run starts by repeating the first run's
    // sequence. With the default total it adds 999,000 movements.
    runMovements(db, total - FirstRun);
    const double large = remaindersMicroseconds(connection);
    // A ratio near 1.00 means the time to open the remainders does not grow with the number of
    // movements.
    out() << "after " << total << " movements the remainders take "
          << QString::number(large / small, 'f', 2) << " times as long as after " << FirstRun
          << "\n";
    return 0;
}
