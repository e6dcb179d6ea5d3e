// Saves per second of 10-line warehouse operations through the wire: a real vesk-server on a
// fresh database with the demo data, workstations speaking the protocol over sockets, each save
// the workstation's transaction (header, ten goods lines with their stock effect, commit).
// One session, then 8 at once, on SQLite and, given a PostgreSQL server, on PostgreSQL. Beside
// each, the yardstick: the same save written by hand as one transaction of eight prepared
// statements on the same database (SQLite in process, PostgreSQL through its driver), and the
// ratio of the two; the statements one save sends, counted by the server's own connection; and
// whether the balances still equal a recount of the operations.
// Usage: bench_operations [postgresql://user@host:port/db] [saves per session]
//        (the URL may also come from VESK_TEST_PG_URL; vesk-server is looked for beside this
//        program unless VESK_SERVER_BIN names it)
#include "Database.h"
#include "InProcessServer.h"
#include "OperationScript.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <functional>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

constexpr int Lines = 10;
constexpr int Sessions = 8;
// The modulo keeps every goods id between 1 and GoodsCount, whatever the save number.
constexpr int GoodsCount = 20; // goods 1-20 belong to business 1

// One stream on stdout for every report, built on first use; reports are written only from the
// main thread, after the worker threads have been joined.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Takes the argument list by value so ServerConnection::call, which takes a non-const list
// reference, always gets an lvalue, even for the empty default.
QVariant call(ServerConnection &connection, const char *method, QVariantList args = {})
{
    return connection.call(QString::fromLatin1(method), args);
}

// Runs one save as the workstation does: open a transaction, add the header through
// Vesk_OP_OperAdd_v2 to get its id, send the goods lines through dsVeskWare, then commit. Even
// numbers make an incoming operation on warehouse 1 and odd ones an outgoing operation on
// warehouse 2; number 3, for instance, sends goods 4 to 13.
void saveOne(ServerConnection &connection, int number)
{
    const bool incoming = number % 2 == 0;
    // Sent before the try, so if opening the transaction fails there is nothing to roll back.
    call(connection, "BeginTruns");
    try {
        QVariantList args =
            test::warehouseSaveArgs(incoming, 1 + number % 2,
                                    QStringLiteral("Замер скорости сохранения"));
        const qint64 id = connection.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args).toLongLong();
        QList<DeltaRow> delta;
        for (int line = 0; line < Lines; ++line) {
            DeltaRow row;
            // The lines carry amounts 1 to 10 and prices 10.5 to 19.5. The goods id wraps at
            // GoodsCount, so number 17 gives goods 18, 19, 20 and then 1 to 7.
            row.newValues = {{QStringLiteral("id_Vesk_Oper"), id},
                             {QStringLiteral("id_Goods"), 1 + (number + line) % GoodsCount},
                             {QStringLiteral("AmountOper"), 1.0 + line},
                             {QStringLiteral("PriceOper"), 10.5 + line}};
            delta.append(row);
        }
        const ApplyResult result =
            connection.applyUpdates(QStringLiteral("dsVeskWare"), test::operationParam(id), delta);
        // Row errors come back in the result rather than as an exception; the first one is thrown
        // so the catch below rolls the transaction back.
        if (result.errorCount > 0)
            throw VeskError(result.errors.value(0).message);
        // Inside the try, so a failed commit is rolled back too.
        call(connection, "CommitTrans");
    } catch (const VeskError &) {
        // Rolls back, then rethrows so the session that ran this save counts as failed.
        call(connection, "RollbackTrans");
        throw;
    }
}

// Saves per second of `sessions` threads doing `saves` saves each at once; each thread runs
// work(thread, number) with what open(thread) made for it.
template <typename Opened>
double perSecond(int sessions, int saves, const std::function<Opened()> &open,
                 const std::function<void(Opened &, int)> &work)
{
    // Shared by all threads. The post-increment hands 0 to exactly one failing thread, and only
    // that thread writes firstError. Both values are read only after every thread has been joined.
    std::atomic<int> failures{0};
    QString firstError;
    QList<QThread *> threads;
    // Started before the threads, so each session's open (connecting and logging in, or opening
    // the database) is part of the measured time.
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < sessions; ++s) {
        // Everything but s is captured by reference, which holds because every thread is waited
        // for before returning. Save numbers never overlap between sessions: with 40 saves each,
        // session 2 numbers its saves 80 to 119.
        threads.append(QThread::create([&, s] {
            try {
                Opened opened = open();
                for (int i = 0; i < saves; ++i)
                    work(opened, s * saves + i);
            } catch (const VeskError &error) {
                if (failures++ == 0)
                    firstError = error.message();
            }
        }));
        threads.last()->start();
    }
    // The threads have no parent, so each one is deleted here once it has finished.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    // At least one millisecond, so a run too fast to time does not divide by zero.
    const double seconds = std::max<qint64>(1, timer.elapsed()) / 1000.0;
    // A single failed session fails the whole measurement, so no rate is ever reported from
    // partial work.
    if (failures > 0) {
        out() << "  " << failures << " session(s) failed: " << firstError << Qt::endl;
        throw VeskError(firstError);
    }
    // For example, 8 sessions of 40 saves in 4 seconds give 80 saves per second.
    return sessions * saves / seconds;
}

// Each session gets its own socket connection to the server process and logs in as manager with
// the server's password. The connection is held by shared_ptr so open can hand it back by value.
double serverSaves(const ServerProcess &server, int sessions, int saves)
{
    using Connection = std::shared_ptr<wire::RemoteConnection>;
    return perSecond<Connection>(
        sessions, saves,
        [&server] {
            auto connection = std::make_shared<wire::RemoteConnection>();
            connection->setHost(server.host());
            connection->setPort(server.port());
            connection->open();
            QVariantList login{QStringLiteral("manager"), server.password()};
            connection->call(QStringLiteral("DoLogin"), login);
            return connection;
        },
        [](Connection &connection, int number) { saveOne(*connection, number); });
}

// The same save by hand: the references and the right checked and the header written, the
// balances of the lines' goods locked in goods order, the lines, the balances and the history
// each written by one statement. Incoming lines only, so no average cost is read.
void yardstickSave(server::Database &db, qint64 user, int number)
{
    // Decides below whether the lock query ends in FOR UPDATE.
    const bool sqlite = db.dialect().isSqlite();
    // The same warehouse that saveOne picks for this number.
    const qint64 warehouse = 1 + number % 2;
    const QDateTime now = QDateTime::currentDateTime();
    db.begin();
    try {
        // Checks the warehouse of business 1, repr 1 and the user's right uid 1 in one round trip.
        // Each count is 1 when its row exists, so a sum below 3 means at least one is missing; a
        // warehouse of another business, for example, gives 2.
        if (db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM warehouse WHERE "
                                     "id_warehouse = ? AND id_business = 1) + (SELECT COUNT(*) "
                                     "FROM repr WHERE id_repr = 1) + (SELECT COUNT(*) FROM "
                                     "user_rights WHERE id_user = ? AND uid = 1)"),
                      {warehouse, user})
                .toInt() < 3)
            throw VeskError(QStringLiteral("yardstick: references not found"));
        // RETURNING gives the new header id in the same statement, without a second query.
        const qint64 id = db.insert(
            QStringLiteral("INSERT INTO vesk_oper (oper_vid, id_business, date_local, "
                           "id_user_creator, oper_type_in, id_cur_oper, rate_oper, id_warehouse, "
                           "id_repr, summ_oper, op_comment, last_updated) VALUES (1, 1, ?, ?, 1, "
                           "1, 1, ?, 1, ?, 'Замер скорости сохранения', ?) "
                           "RETURNING id_vesk_oper"),
            {now, user, warehouse, QVariant::fromValue(Decimal::fromInt(1000)), now});
        QList<qint64> goods;
        for (int line = 0; line < Lines; ++line)
            goods.append(1 + (number + line) % GoodsCount);
        // Sorting makes every session lock balance rows in ascending goods order, so two saves
        // touching the same goods wait for each other instead of deadlocking.
        std::sort(goods.begin(), goods.end());
        // Placeholders and values are built side by side so the lines, the balances and the
        // history each go to the database as one multi-row statement.
        QStringList marks, lineRows, balanceRows, auditRows;
        // Starts with the warehouse because the lock query's first placeholder is id_warehouse.
        QVariantList lockValues{warehouse}, lineValues, balanceValues, auditValues;
        for (int line = 0; line < Lines; ++line) {
            const Decimal amount = Decimal::fromInt(1 + line);
            const Decimal sum = amount * Decimal::fromInt(10);
            marks.append(QStringLiteral("?"));
            lockValues.append(goods[line]);
            // Six placeholders per line: operation, goods, amount, base amount, sum and stock
            // value. id_measure 2, real_koef 1 and price 10 are fixed in the text.
            lineRows.append(QStringLiteral("(?, ?, 2, ?, 1, ?, 10, ?, ?)"));
            lineValues += {id, goods[line], QVariant::fromValue(amount), QVariant::fromValue(amount),
                           QVariant::fromValue(sum), QVariant::fromValue(sum)};
            balanceRows.append(QStringLiteral("(?, ?, ?, ?)"));
            balanceValues += {goods[line], warehouse, QVariant::fromValue(amount),
                              QVariant::fromValue(sum)};
            auditRows.append(QStringLiteral("(?, ?, ?, 'Товары', 'кол-во', NULL, ?)"));
            auditValues += {id, user, now, amount.toString()};
        }
        // Locks the balance rows that already exist for these goods; the selected rows themselves
        // are not used. SQLite has no FOR UPDATE and locks the whole database for writing, so it
        // gets no suffix. Rows not yet present are not locked here; the upsert below creates them.
        db.rows(QStringLiteral("SELECT id_goods FROM stock_balance WHERE id_warehouse = ? AND "
                               "id_goods IN (%1) ORDER BY id_goods%2")
                    .arg(marks.join(u','), sqlite ? QString() : QStringLiteral(" FOR UPDATE")),
                lockValues, {FieldType::Integer})
            .toList();
        db.run(QStringLiteral("INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure, "
                              "amount_oper, real_koef, amount_base, price_oper, summ_oper, "
                              "stock_value) VALUES ") +
                   lineRows.join(u','),
               lineValues);
        // Goods repeat in a save (20 goods, 10 lines): one row per goods item.
        QStringList uniqueRows;
        QVariantList uniqueValues;
        // Maps a goods id to its position among the unique rows. With four values per row,
        // position 1 keeps its amount at index 6 and its sum at index 7.
        QHash<qint64, int> at;
        for (int line = 0; line < Lines; ++line) {
            // A later line with the same goods adds its amount and sum to the first row instead of
            // adding a row, since one INSERT ... ON CONFLICT DO UPDATE on PostgreSQL cannot change
            // the same row twice.
            if (at.contains(goods[line])) {
                const int i = at[goods[line]] * 4;
                uniqueValues[i + 2] = QVariant::fromValue(uniqueValues[i + 2].value<Decimal>() +
                                                          balanceValues[line * 4 + 2].value<Decimal>());
                uniqueValues[i + 3] = QVariant::fromValue(uniqueValues[i + 3].value<Decimal>() +
                                                          balanceValues[line * 4 + 3].value<Decimal>());
                continue;
            }
            at.insert(goods[line], int(uniqueRows.size()));
            uniqueRows.append(balanceRows[line]);
            // Copies the line's four balance values: goods, warehouse, amount and sum.
            uniqueValues += balanceValues.mid(line * 4, 4);
        }
        // Adds the save's amounts and sums to the existing balances, or creates the rows. ON
        // CONFLICT needs a unique key on id_goods and id_warehouse to match.
        db.run(QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse, total_amount, "
                              "total_sum) VALUES %1 ON CONFLICT (id_goods, id_warehouse) DO "
                              "UPDATE SET total_amount = stock_balance.total_amount + "
                              "excluded.total_amount, total_sum = stock_balance.total_sum + "
                              "excluded.total_sum")
                   .arg(uniqueRows.join(u',')),
               uniqueValues);
        db.run(QStringLiteral("INSERT INTO oper_audit (id_vesk_oper, id_user, changed_at, action, "
                              "field, old_value, new_value) VALUES ") +
                   auditRows.join(u','),
               auditValues);
        // Begin, the reference check, the header, the lock, the lines, the balances, the history
        // and the commit make the eight statements that the report names.
        db.commit();
    } catch (const VeskError &) {
        db.rollback();
        throw;
    }
}

double yardstickSaves(const QString &url, int sessions, int saves)
{
    using Connection = std::shared_ptr<server::Database>;
    return perSecond<Connection>(
        sessions, saves,
        [&url] { return std::make_shared<server::Database>(server::DatabaseUrl::parse(url)); },
        [](Connection &db, int number) {
            // Looked up on every save, outside the transaction, so the measured time includes this
            // query too.
            const qint64 user =
                db->scalar(QStringLiteral("SELECT id_user FROM users WHERE login = 'manager'"))
                    .toLongLong();
            yardstickSave(*db, user, number);
        });
}

// Statements one 10-line save sends to the database, counted in this process on the same
// services (the second save, once the statements are prepared).
quint64 statementsPerSave(TestDatabase::Backend backend)
{
    // A separate in-process server on the same backend, not the server process that run starts.
    test::InProcessServer server(backend);
    test::InProcessSession session = server.logIn(QStringLiteral("manager"));
    // The first save prepares the statements; only the second one is counted.
    saveOne(*session.connection, 0);
    // The counter is read through the class, not one connection, so the difference holds every
    // statement the second save ran in this process.
    const quint64 before = server::Database::statementsRun();
    saveOne(*session.connection, 1);
    return server::Database::statementsRun() - before;
}

bool run(TestDatabase::Backend backend, int saves)
{
    const QString engine = TestDatabase::backendName(backend);
    // Starts vesk-server on a fresh database of this backend; both rounds of server saves go to
    // it.
    ServerProcess server(backend);
    server.start();
    QMap<int, double> rates;
    // One session first, then Sessions at once; the saves accumulate in the same database.
    for (const int sessions : {1, Sessions})
        rates[sessions] = serverSaves(server, sessions, saves);
    // The balances are checked here, after the server's saves and before the hand-written ones, so
    // the check judges only what went through the server.
    server::Database db(server::DatabaseUrl::parse(server.database().url()));
    const QString mismatches = test::balanceMismatches(db);
    for (const int sessions : {1, Sessions}) {
        // The hand-written saves run on the same database, with its balances already raised by the
        // server's saves.
        const double yardstick = yardstickSaves(server.database().url(), sessions, saves);
        // The ratio is the server rate over the hand rate: 120 saves/s against 300/s prints 0.40.
        out() << QStringLiteral("%1, %2 session(s): %3 saves/s (%4 lines each); by hand %5/s; "
                                "ratio %6")
                     .arg(engine)
                     .arg(sessions)
                     .arg(rates[sessions], 0, 'f', 1)
                     .arg(Lines)
                     .arg(yardstick, 0, 'f', 1)
                     .arg(rates[sessions] / yardstick, 0, 'f', 2)
              << Qt::endl;
    }
    out() << QStringLiteral("%1: %2 statements per %3-line save (by hand: 8)")
                 .arg(engine)
                 .arg(statementsPerSave(backend))
                 .arg(Lines)
          << Qt::endl;
    // A mismatch makes this backend's result false, but only after all its figures are printed.
    if (!mismatches.isEmpty()) {
        out() << engine << ": balances differ from a recount:\n" << mismatches << Qt::endl;
        return false;
    }
    out() << engine << ": balances equal a recount" << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QString url = qEnvironmentVariable("VESK_TEST_PG_URL");
    int saves = 40;
    // Arguments are read in any order. A positive number sets the saves per session, anything else
    // is ignored, and of two URLs or two numbers the last one wins.
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QStringLiteral("postgresql://")))
            url = argument;
        else if (argument.toInt() > 0)
            saves = argument.toInt();
    }
    // Only when unset; the server binary is then expected beside this program.
    if (qEnvironmentVariableIsEmpty("VESK_SERVER_BIN")) {
        qputenv("VESK_SERVER_BIN",
                QDir(app.applicationDirPath()).filePath(QStringLiteral("vesk-server")).toLocal8Bit());
    }
    // Written back before any server starts, so processes started later inherit the URL chosen on
    // the command line.
    qputenv("VESK_TEST_PG_URL", url.toLocal8Bit());
    try {
        // SQLite always runs; PostgreSQL runs only when a URL is given.
        bool sound = run(TestDatabase::Backend::Sqlite, saves);
        if (url.isEmpty())
            out() << "PostgreSQL: no URL given, skipped" << Qt::endl;
        else
            sound = run(TestDatabase::Backend::Postgres, saves) && sound;
        // Exit 0 only when every backend's balances matched; a thrown error ends with 1 below.
        return sound ? 0 : 1;
    } catch (const VeskError &error) {
        out() << "failed: " << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
    }
    return 1;
}
