// Saves per second of 10-line warehouse operations through the wire: a real vesk-server on a
// fresh database with the demo data, workstations speaking the protocol over sockets, each save
// the workstation's transaction (header, ten goods lines with their stock effect, commit).
// One session, then 8 at once; on SQLite and, given a PostgreSQL server, on PostgreSQL beside
// pgbench (TPC-B, 8 clients) on the same server, with the ratio of the two.
// Usage: bench_operations [postgresql://user@host:port/db] [saves per session]
//        (the URL may also come from VESK_TEST_PG_URL; vesk-server is looked for beside this
//        program unless VESK_SERVER_BIN names it)
#include "OperationScript.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <atomic>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

constexpr int Lines = 10;
constexpr int Sessions = 8;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void saveOne(wire::RemoteConnection &connection, int number)
{
    const bool incoming = number % 2 == 0;
    connection.beginTrans();
    try {
        QVariantList args =
            test::warehouseSaveArgs(incoming, 1 + number % 2,
                                    QStringLiteral("Замер скорости сохранения"));
        const qint64 id = connection.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args).toLongLong();
        QList<DeltaRow> delta;
        for (int line = 0; line < Lines; ++line) {
            DeltaRow row;
            row.newValues = {{QStringLiteral("id_Vesk_Oper"), id},
                             {QStringLiteral("id_Goods"), 1 + (number + line) % 20},
                             {QStringLiteral("AmountOper"), 1.0 + line},
                             {QStringLiteral("PriceOper"), 10.5 + line}};
            delta.append(row);
        }
        const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                                  {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id}};
        const ApplyResult result =
            connection.applyUpdates(QStringLiteral("dsVeskWare"), params, delta);
        if (result.errorCount > 0)
            throw VeskError(result.errors.value(0).message);
        connection.commitTrans();
    } catch (const VeskError &) {
        connection.rollbackTrans();
        throw;
    }
}

// Saves per second of `sessions` workstations saving `saves` operations each at once.
double savesPerSecond(const ServerProcess &server, int sessions, int saves)
{
    std::atomic<int> failures{0};
    QString firstError;
    QList<QThread *> threads;
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < sessions; ++s) {
        threads.append(QThread::create([&, s] {
            try {
                wire::RemoteConnection connection;
                connection.setHost(server.host());
                connection.setPort(server.port());
                connection.open();
                QVariantList login{QStringLiteral("manager"), server.password()};
                connection.call(QStringLiteral("DoLogin"), login);
                for (int i = 0; i < saves; ++i)
                    saveOne(connection, s * saves + i);
            } catch (const VeskError &error) {
                if (failures++ == 0)
                    firstError = error.message();
            }
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    const double seconds = timer.elapsed() / 1000.0;
    if (failures > 0)
        out() << "  " << failures << " session(s) failed: " << firstError << Qt::endl;
    return sessions * saves / seconds;
}

QMap<int, double> run(TestDatabase::Backend backend, int saves)
{
    ServerProcess server(backend);
    server.start();
    QMap<int, double> rates;
    for (const int sessions : {1, Sessions}) {
        rates[sessions] = savesPerSecond(server, sessions, saves);
        out() << QStringLiteral("%1, %2 session(s): %3 saves/s (%4 lines each)")
                     .arg(TestDatabase::backendName(backend))
                     .arg(sessions)
                     .arg(rates[sessions], 0, 'f', 1)
                     .arg(Lines)
              << Qt::endl;
    }
    return rates;
}

// pgbench's TPC-B transactions per second with 8 clients, in a database of its own on the
// same server; 0 when pgbench cannot run.
double pgbenchTps()
{
    TestDatabase database(TestDatabase::Backend::Postgres);
    const QString target = database.url();
    const auto pgbench = [&](const QStringList &arguments, QString *output) {
        QProcess process;
        process.start(QStringLiteral("pgbench"), arguments + QStringList{target});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            out() << "pgbench failed: " << process.readAllStandardError() << Qt::endl;
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    };
    QString report;
    if (!pgbench({QStringLiteral("-i"), QStringLiteral("-q"), QStringLiteral("-s"),
                  QStringLiteral("8")},
                 nullptr) ||
        !pgbench({QStringLiteral("-c"), QString::number(Sessions), QStringLiteral("-j"),
                  QStringLiteral("2"), QStringLiteral("-T"), QStringLiteral("15")},
                 &report)) {
        return 0;
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("tps = ([0-9.]+)")).match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QString url = qEnvironmentVariable("VESK_TEST_PG_URL");
    int saves = 40;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QStringLiteral("postgresql://")))
            url = argument;
        else if (argument.toInt() > 0)
            saves = argument.toInt();
    }
    if (qEnvironmentVariableIsEmpty("VESK_SERVER_BIN")) {
        qputenv("VESK_SERVER_BIN",
                QDir(app.applicationDirPath()).filePath(QStringLiteral("vesk-server")).toLocal8Bit());
    }
    qputenv("VESK_TEST_PG_URL", url.toLocal8Bit());
    try {
        run(TestDatabase::Backend::Sqlite, saves);
        if (url.isEmpty()) {
            out() << "PostgreSQL: no URL given, skipped" << Qt::endl;
            return 0;
        }
        const QMap<int, double> rates = run(TestDatabase::Backend::Postgres, saves);
        const double tps = pgbenchTps();
        out() << QStringLiteral("pgbench TPC-B, %1 clients: %2 tps").arg(Sessions).arg(tps, 0, 'f', 1)
              << Qt::endl;
        if (tps > 0) {
            out() << QStringLiteral("ratio, %1 sessions: %2% of pgbench (goal: at least 30%)")
                         .arg(Sessions)
                         .arg(100.0 * rates[Sessions] / tps, 0, 'f', 1)
                  << Qt::endl;
        }
    } catch (const VeskError &error) {
        out() << "failed: " << error.message() << Qt::endl;
        return 1;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
