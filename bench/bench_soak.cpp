// Soak: many workstations at once against a real vesk-server over loopback. Each session
// creates, renames and deletes units of measure, saves pairs in one transaction (committed or
// rolled back), sends saves that must fail as a whole and saves warehouse operations with
// their goods lines (some rolled back at the end), for a fixed number of cycles. Afterwards
// every acknowledged change must be there, nothing refused, rolled back or half-saved may be,
// and the stock balances must equal a recount from the operations. Prints throughput,
// latencies, refusals and the server's peak memory.
//
// Usage: bench_soak [SESSIONS [CYCLES]]   (default 50 sessions x 40 cycles, SQLite; also
// PostgreSQL when VESK_TEST_PG_URL names a server). Exit code 1 when a check fails.
#include "DatabaseUrl.h"
#include "OperationScript.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <thread>
#include <vector>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// The provider for units of measure; every save here goes through it except the warehouse
// operations.
const QString Provider = QStringLiteral("dsMeasureGetList");
// Every name this soak writes starts with this, so the final check compares only its own rows;
// session 3 in cycle 10 writes "soak 3-10".
const QString Prefix = QStringLiteral("soak ");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// What one session expects of the database at the end, and what it measured on the way.
struct SessionResult
{
    QSet<QString> present;   // acknowledged and not deleted since
    QSet<QString> absent;    // refused, rolled back, failed as a whole or deleted
    QSet<QString> uncertain; // the connection broke before the answer
    // One entry per request that returned, in microseconds; requests that threw are not timed.
    QList<qint64> latenciesUs;
    // Keyed by message; a key starting with BROKEN fails the run.
    QMap<QString, int> refusals;
    // Counts saves, not rows: a committed pair, or a rename with a delete, counts once.
    int acknowledged = 0;
    // Operations by their description (ids of rolled back ones may be given out again).
    QHash<QString, int> operations;     // acknowledged -> its goods lines
    QSet<QString> rolledBackOperations; // saved up to the commit, then rolled back
};

// Goods lines in each soak operation; the final check expects this many lines for every
// acknowledged operation.
constexpr int OperationLines = 3;

// An Insert row with the given name and a fixed short name; an empty name gives the row that
// failingAsWhole needs refused.
DeltaRow insertRow(const QString &name)
{
    DeltaRow row;
    row.kind = DeltaRow::Kind::Insert;
    row.newValues = {{QStringLiteral("Name"), name}, {QStringLiteral("ShortName"), "сок"}};
    return row;
}

// Models one workstation: the constructor connects and logs in, run performs the cycles, and
// result is read afterwards. A failure in the constructor, or a reconnect that fails, escapes to
// the thread in soak.
class Session
{
public:
    Session(const ServerProcess &server, int number) : m_number(number)
    {
        m_connection.setHost(server.host());
        m_connection.setPort(server.port());
        m_connection.open();
        QVariantList args{QStringLiteral("manager"), server.password()};
        m_connection.call(QStringLiteral("DoLogin"), args);
    }

    void run(int cycles)
    {
        // Cycles rotate through five kinds: cycle 0 a single insert, 1 a pair, 2 a save that must
        // fail, 3 a rename with a delete, 4 an operation, then again from 5.
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const QString name = QStringLiteral("%1%2-%3").arg(Prefix).arg(m_number).arg(cycle);
            switch (cycle % 5) {
            case 0:
                single(name);
                break;
            case 1:
                // Pairs fall on cycles 1, 6, 11 and so on, and cycle % 8 == 1 picks only those 40
                // apart. With 40 cycles, only cycle 1 commits and every other pair rolls back.
                pair(name, cycle % 8 == 1);
                break;
            case 2:
                failingAsWhole(name);
                break;
            case 3:
                renameAndDelete(name);
                break;
            default:
                operation(cycle);
                break;
            }
        }
    }

    SessionResult result;

private:
    // Times one request and records it only when it returns. The void requests pass lambdas that
    // return 0, because auto value needs a value.
    template <typename Call> auto timed(Call call)
    {
        QElapsedTimer timer;
        timer.start();
        auto value = call();
        result.latenciesUs.append(timer.nsecsElapsed() / 1000);
        return value;
    }

    ApplyResult apply(const QList<DeltaRow> &delta)
    {
        return timed([&] { return m_connection.applyUpdates(Provider, {}, delta); });
    }

    // A refusal by the server leaves the names out; a broken connection leaves them unknown.
    void failed(const VeskError &error, const QStringList &names)
    {
        // A closed connection means the answer was lost. The names may or may not be stored, so
        // they go to uncertain and the connection is opened again.
        if (!m_connection.isOpen()) {
            for (const QString &name : names)
                result.uncertain.insert(name);
            m_connection.open();
            return;
        }
        // An open connection means the server answered with a refusal; the message is counted and
        // the names must be absent.
        result.refusals[error.message()] += 1;
        for (const QString &name : names)
            result.absent.insert(name);
    }

    void single(const QString &name)
    {
        try {
            if (apply({insertRow(name)}).errorCount == 0) {
                result.present.insert(name);
                result.acknowledged += 1;
                m_singles.append(name);
            } else {
                // A row error in the result is a refusal too, even without an exception.
                result.absent.insert(name);
            }
        } catch (const VeskError &error) {
            failed(error, {name});
        }
    }

    void pair(const QString &name, bool commit)
    {
        const QStringList names{name + QStringLiteral("a"), name + QStringLiteral("b")};
        try {
            timed([&] {
                m_connection.beginTrans();
                return 0;
            });
            bool saved = true;
            for (const QString &one : names)
                saved = saved && apply({insertRow(one)}).errorCount == 0;
            if (commit && saved) {
                timed([&] {
                    m_connection.commitTrans();
                    return 0;
                });
                for (const QString &one : names)
                    result.present.insert(one);
                // A committed pair counts as one acknowledged save.
                result.acknowledged += 1;
                return;
            }
            timed([&] {
                m_connection.rollbackTrans();
                return 0;
            });
            for (const QString &one : names)
                result.absent.insert(one);
        } catch (const VeskError &error) {
            // After an error, a still-open connection may still hold the transaction. It is rolled
            // back, and an error saying it has already ended is ignored.
            if (m_connection.isOpen()) {
                try {
                    m_connection.rollbackTrans();
                } catch (const VeskError &) {
                    // Already ended by the server.
                }
            }
            failed(error, names);
        }
    }

    void failingAsWhole(const QString &name)
    {
        // A row without a name, which the server is expected to refuse.
        DeltaRow nameless = insertRow(QString());
        try {
            // Both rows go in one delta. Exactly one row error is expected, for the nameless row;
            // any other count is recorded as broken.
            const ApplyResult applied = apply({insertRow(name + QStringLiteral("x")), nameless});
            if (applied.errorCount != 1)
                result.refusals[QStringLiteral("BROKEN: a row without a name was saved")] += 1;
        } catch (const VeskError &error) {
            failed(error, {});
        }
        // Marked absent whatever came back, so a stored named row shows up as left over in the
        // final check.
        result.absent.insert(name + QStringLiteral("x"));
    }

    void renameAndDelete(const QString &name)
    {
        // Needs two acknowledged singles; until then, this cycle inserts one instead.
        if (m_singles.size() < 2)
            return single(name);
        // Takes the two oldest acknowledged names: the first is renamed and the second deleted.
        const QString renamed = m_singles.takeFirst();
        const QString deleted = m_singles.takeFirst();
        QHash<QString, QVariant> ids;
        try {
            const DataPacket packet =
                timed([&] { return m_connection.openProvider(Provider, {}); });
            for (const QVariantList &row : packet.rows)
                ids.insert(row.value(1).toString(), row.value(0));
        } catch (const VeskError &error) {
            failed(error, {});
            return;
        }
        DeltaRow update;
        update.kind = DeltaRow::Kind::Update;
        // The old id and name identify the row to rename; a name not in the list gives an empty
        // id.
        update.oldValues = {{QStringLiteral("id_Measure"), ids.value(renamed)},
                            {QStringLiteral("Name"), renamed}};
        update.newValues = {{QStringLiteral("Name"), name + QStringLiteral("r")}};
        DeltaRow remove;
        remove.kind = DeltaRow::Kind::Delete;
        remove.oldValues = {{QStringLiteral("id_Measure"), ids.value(deleted)}};
        try {
            if (apply({update, remove}).errorCount == 0) {
                result.acknowledged += 1;
                result.present.remove(renamed);
                result.present.remove(deleted);
                // After the acknowledged save, both old names must be gone and only the new one
                // present.
                result.absent += {renamed, deleted};
                result.present.insert(name + QStringLiteral("r"));
            } else {
                result.absent.insert(name + QStringLiteral("r"));
            }
        } catch (const VeskError &error) {
            // A broken connection leaves the old names unknown, as well as the new one.
            if (!m_connection.isOpen())
                result.uncertain += {renamed, deleted};
            failed(error, {name + QStringLiteral("r")});
        }
    }

    // A warehouse operation with its lines in the workstation's transaction; every other one
    // is rolled back after its lines went in.
    void operation(int cycle)
    {
        // Of the operation cycles 4, 9, 14, 19 and so on, those with cycle % 10 == 4 commit (4,
        // 14, 24, 34) and the rest roll back.
        const bool commit = cycle % 10 == 4;
        // Cycles 14 and 34 make sales; all the others are incoming.
        const bool incoming = cycle % 20 != 14; // now and then a sale
        const QString description = QStringLiteral("Нагрузка %1-%2").arg(m_number).arg(cycle);
        // Set once the transaction is open, so a failure before it is not recorded as a rolled
        // back operation.
        bool begun = false;
        try {
            timed([&] {
                m_connection.beginTrans();
                return 0;
            });
            begun = true;
            // Warehouse 1 for even session numbers, 2 for odd ones.
            QVariantList args = test::warehouseSaveArgs(incoming, 1 + m_number % 2, description);
            const qint64 id = timed([&] {
                return m_connection.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args).toLongLong();
            });
            QList<DeltaRow> lines;
            for (int line = 0; line < OperationLines; ++line) {
                DeltaRow row;
                // Goods ids wrap at 20; session 3 in cycle 4 gives goods 8, 9 and 10.
                row.newValues = {{QStringLiteral("id_Vesk_Oper"), id},
                                 {QStringLiteral("id_Goods"), 1 + (m_number + cycle + line) % 20},
                                 {QStringLiteral("AmountOper"), 1.0 + line},
                                 {QStringLiteral("PriceOper"), 10.5 + line}};
                lines.append(row);
            }
            // The operation's id goes in as @id_Vesk_Oper, beside an empty @RETURN_VALUE.
            const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                                      {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id}};
            const ApplyResult applied = timed([&] {
                return m_connection.applyUpdates(QStringLiteral("dsVeskWare"), params, lines);
            });
            // Row errors are thrown so they take the rollback path below.
            if (applied.errorCount > 0)
                throw VeskError(applied.errors.value(0).message);
            if (commit) {
                timed([&] {
                    m_connection.commitTrans();
                    return 0;
                });
                // Keyed by description, which carries the session and the cycle, so keys do not
                // collide between sessions.
                result.operations.insert(description, OperationLines);
                result.acknowledged += 1;
            } else {
                timed([&] {
                    m_connection.rollbackTrans();
                    return 0;
                });
                result.rolledBackOperations.insert(description);
            }
        } catch (const VeskError &error) {
            if (m_connection.isOpen()) {
                try {
                    m_connection.rollbackTrans();
                } catch (const VeskError &) {
                    // Already ended by the server.
                }
            }
            // Recorded as rolled back only when a transaction was begun and the connection is
            // still open. After a break, the operation's fate is unknown and it is left out of
            // both checks.
            if (begun && m_connection.isOpen())
                result.rolledBackOperations.insert(description);
            failed(error, {});
        }
    }

    int m_number;
    wire::RemoteConnection m_connection;
    QStringList m_singles; // acknowledged single inserts not yet renamed or deleted
};

// Reads the peak resident size of the server process from /proc, in kB, or returns -1 when the
// status file cannot be opened.
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression peak(QStringLiteral(R"(VmHWM:\s+(\d+))"));
    return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// The caller must sort first. The index is p times the count, capped at the last entry: 200
// latencies at p 0.95 give index 190.
qint64 percentile(QList<qint64> &sorted, double p)
{
    if (sorted.isEmpty())
        return 0;
    return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(p * sorted.size())));
}

bool soak(TestDatabase::Backend backend, int sessions, int cycles)
{
    ServerProcess server(backend);
    // Raises the server's per-address connection limit to the sessions plus five, since every
    // session and the check connection come from the same loopback address.
    server.start({QStringLiteral("--max-connections-per-address"), QString::number(sessions + 5)});
    out() << "=== " << TestDatabase::backendName(backend) << ": " << sessions << " sessions x "
          << cycles << " cycles" << Qt::endl;
    // Each session lives on its thread, as a workstation's connection lives in its process;
    // the login is part of the soak.
    std::vector<SessionResult> results(static_cast<size_t>(sessions));
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int s = 0; s < sessions; ++s) {
        threads.emplace_back([&server, &results, s, cycles] {
            try {
                Session session(server, s);
                session.run(cycles);
                // Copied only after all cycles have run. A lost session keeps only its "session
                // lost" refusal, and nothing it saved is expected.
                results[size_t(s)] = session.result;
            } catch (const VeskError &error) {
                results[size_t(s)].refusals[QStringLiteral("session lost: ") + error.message()] +=
                    1;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Includes connecting and logging in every session.
    const qint64 elapsedMs = timer.elapsed();

    SessionResult total;
    for (const SessionResult &result : results) {
        total.present += result.present;
        total.absent += result.absent;
        total.uncertain += result.uncertain;
        total.latenciesUs += result.latenciesUs;
        total.acknowledged += result.acknowledged;
        for (auto it = result.refusals.cbegin(); it != result.refusals.cend(); ++it)
            total.refusals[it.key()] += it.value();
        // Descriptions carry the session number, so merging the hashes loses nothing.
        total.operations.insert(result.operations);
        total.rolledBackOperations += result.rolledBackOperations;
    }

    // A fresh connection, opened after every session has finished.
    wire::RemoteConnection check;
    check.setHost(server.host());
    check.setPort(server.port());
    check.open();
    QVariantList args{QStringLiteral("manager"), server.password()};
    check.call(QStringLiteral("DoLogin"), args);
    QSet<QString> stored;
    // Only names starting with Prefix count, so only rows named by this soak are compared.
    for (const QVariantList &row : check.openProvider(Provider, {}).rows) {
        if (row.value(1).toString().startsWith(Prefix))
            stored.insert(row.value(1).toString());
    }
    // Acknowledged and not deleted since, yet not stored.
    int missing = 0;
    for (const QString &name : std::as_const(total.present))
        missing += stored.contains(name) ? 0 : 1;
    int leftOver = 0;
    // Stored but not expected; names left unknown by a broken connection are excused.
    for (const QString &name : std::as_const(stored)) {
        if (!total.present.contains(name) && !total.uncertain.contains(name))
            leftOver += 1;
    }

    // Operations straight from the database: acknowledged ones whole, rolled back ones gone,
    // balances equal to a recount.
    server::Database db(server::DatabaseUrl::parse(server.database().url()));
    QHash<QString, int> storedLines;
    // Counts lines per undeleted operation, keyed by its description. The LEFT JOIN gives 0 for a
    // header stored without lines.
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT o.op_comment, COUNT(w.id_vesk_oper) FROM vesk_oper o "
                                "LEFT JOIN vesk_oper_ware w ON w.id_vesk_oper = o.id_vesk_oper "
                                "WHERE o.deleted = 0 GROUP BY o.id_vesk_oper, o.op_comment"),
                 {}, {FieldType::String, FieldType::Integer}))
        storedLines.insert(row[0].toString(), row[1].toInt());
    int operationsMissing = 0;
    // A missing description reads as -1, so it counts like an operation with the wrong number of
    // lines.
    for (auto it = total.operations.cbegin(); it != total.operations.cend(); ++it)
        operationsMissing += storedLines.value(it.key(), -1) == it.value() ? 0 : 1;
    int operationsLeftOver = 0;
    for (const QString &description : std::as_const(total.rolledBackOperations))
        operationsLeftOver += storedLines.contains(description) ? 1 : 0;
    const QString mismatches = test::balanceMismatches(db);

    // Sorted once here; percentile relies on this order, and the maximum is the last entry.
    std::sort(total.latenciesUs.begin(), total.latenciesUs.end());
    const qsizetype requests = total.latenciesUs.size();
    // Guarded against an elapsed time of 0 ms.
    out() << "requests " << requests << " in " << elapsedMs << " ms ("
          << (elapsedMs > 0 ? requests * 1000 / elapsedMs : 0) << "/s), acknowledged saves "
          << total.acknowledged << Qt::endl;
    out() << "latency ms: p50 " << percentile(total.latenciesUs, 0.5) / 1000.0 << ", p95 "
          << percentile(total.latenciesUs, 0.95) / 1000.0 << ", p99 "
          << percentile(total.latenciesUs, 0.99) / 1000.0 << ", max "
          << (requests ? total.latenciesUs.constLast() / 1000.0 : 0) << Qt::endl;
    for (auto it = total.refusals.cbegin(); it != total.refusals.cend(); ++it)
        out() << "refused x" << it.value() << ": " << it.key() << Qt::endl;
    // Integer division by 1024 turns kB into MiB.
    out() << "server peak memory " << peakMemoryKb(server.processId()) / 1024 << " MiB" << Qt::endl;
    out() << "stored " << stored.size() << ", expected " << total.present.size()
          << ", unknown after a broken connection " << total.uncertain.size() << Qt::endl;
    out() << "acknowledged but missing: " << missing
          << "; refused, rolled back or half-saved but stored: " << leftOver << Qt::endl;
    out() << "operations: " << total.operations.size() << " acknowledged, "
          << total.rolledBackOperations.size() << " rolled back; missing or incomplete "
          << operationsMissing << ", rolled back but stored " << operationsLeftOver
          << "; balances unlike a recount: "
          << (mismatches.isEmpty() ? 0 : mismatches.count(u'\n') + 1) << Qt::endl;
    if (!mismatches.isEmpty())
        out() << mismatches.left(2000) << Qt::endl;
    const bool broken = std::any_of(total.refusals.keyBegin(), total.refusals.keyEnd(),
                                    [](const QString &k) { return k.startsWith(u"BROKEN"); });
    // Passes only with nothing missing or left over, among units and operations alike, no broken
    // refusal, and balances equal to a recount. Ordinary refusals and unknown names do not fail
    // it.
    return missing == 0 && leftOver == 0 && !broken && operationsMissing == 0 &&
           operationsLeftOver == 0 && mismatches.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The default path is fixed when the program is built.
    if (qEnvironmentVariableIsEmpty("VESK_SERVER_BIN"))
        qputenv("VESK_SERVER_BIN", VESK_SERVER_BIN_DEFAULT);
    const QStringList args = QCoreApplication::arguments();
    // A non-number reads as 0 and ends in the usage message with exit code 2.
    const int sessions = args.size() > 1 ? args.at(1).toInt() : 50;
    const int cycles = args.size() > 2 ? args.at(2).toInt() : 40;
    if (sessions <= 0 || cycles <= 0) {
        out() << "usage: bench_soak [SESSIONS [CYCLES]]" << Qt::endl;
        return 2;
    }
    bool ok = true;
    // soak comes before &&, so every backend runs even after one has failed.
    for (const auto backend : TestDatabase::availableBackends())
        ok = soak(backend, sessions, cycles) && ok;
    return ok ? 0 : 1;
}
