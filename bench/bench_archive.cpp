// The archive of one business over a year: 100,000 operations (about 250,000 goods lines) in
// a demo database, opened through a real vesk-server into the grid's model, then filtered by
// kind and visa, sorted by a text column and a column's selection summed. The same SELECT run
// by the sqlite3 command-line tool on the same file into /dev/null is the yardstick.
// Prints each step, the ratio to the tool and the memory both sides took.
// Usage: bench_archive [operations]   (400000 operations make about a million rows)
//        bench_archive --goods COUNT  (one category of COUNT goods opened through dsGoods)

#include "ArchiveServices.h"
#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "Decimal.h"
#include "LocalTimeZone.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "VeskError.h"
#include "VeskGridEh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

constexpr int DefaultOperations = 100000;

// Operations of business 1 spread evenly over 2026: eight in ten move goods (three lines each),
// the rest are financial and offset operations; a third carry a visa.
const char *const FillSql = R"(
BEGIN;
CREATE TEMP TABLE bench_goods AS
  SELECT row_number() OVER (ORDER BY id_goods) - 1 AS rn, id_goods, id_measure
  FROM goods WHERE id_business = 1;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO vesk_oper (id_vesk_oper, oper_vid, id_business, date_local, id_user_creator,
  correct, oper_type_in, id_cur_oper, rate_oper, price_oper, summ_oper, id_warehouse, id_repr,
  koeff, id_formal_distrib, id_func_distrib, op_comment, check_date, deleted, sended)
SELECT 100000 + i,
  CASE i % 10 WHEN 0 THEN 2 WHEN 1 THEN 201 WHEN 2 THEN 4 ELSE 1 END, 1,
  strftime('%Y-%m-%d %H:%M:%S.000', '2026-01-01', '+' || (i * %2) || ' seconds'), 1, 0,
  i % 2, 1, 10000, CASE WHEN i % 10 IN (0, 2) THEN (i % 500 + 1) * 10000 END,
  (i % 1000 + 1) * 10000, 1 + i % 2,
  CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 4 ELSE 6 END, 0, 1, 1,
  'Операция ' || i,
  CASE WHEN i % 3 = 0 THEN strftime('%Y-%m-%d %H:%M:%S.000', '2026-01-01',
    '+' || (i * %2 + 3600) || ' seconds') END, 0, i % 7 = 0
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1),
  k(j) AS (SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3)
INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure, amount_oper, real_koef,
  amount_base, price_oper, summ_oper)
SELECT 100000 + i, g.id_goods, g.id_measure, (i % 50 + 1) * 10000, 10000,
  (i % 50 + 1) * 10000, (i % 700 + 10) * 10000, (i % 50 + 1) * (i % 700 + 10) * 10000
FROM n JOIN k JOIN bench_goods g ON g.rn = (i * 3 + j) % (SELECT COUNT(*) FROM bench_goods)
WHERE i % 10 NOT IN (0, 2);
COMMIT;
ANALYZE;
)";

QString sqlitePath(const QString &url)
{
    return url.mid(QStringLiteral("sqlite:").size());
}

bool runSqlite(const QString &path, const QByteArray &script, QByteArray *error = nullptr)
{
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    sqlite.write(script);
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    if (error)
        *error = sqlite.readAllStandardError();
    return sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
}

// A memory figure of /proc/<pid>/status in KiB: "VmRSS" now, "VmHWM" the peak so far.
qint64 memoryKb(const QString &process, const char *key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// CPU time a process has used so far (user and system), in milliseconds.
qint64 cpuMs(const QString &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Lets "VmHWM" count from the present resident size again.
void resetPeak(const QString &process)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(process));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "the memory peak of %s could not be reset\n", qPrintable(process));
}

QList<DataSetColumn> gridColumns()
{
    QList<DataSetColumn> columns;
    for (const char *field : {"id_Vesk_Oper", "OperVid", "TypeName", "DateLocal", "WareName",
                              "AmountOper", "MeasureName", "PriceOper", "SummOper",
                              "CurrencyOperShortName", "SrcName", "ReprName", "ContrAgentName",
                              "OpComment", "KoeffName", "FormalDistribName"}) {
        DataSetColumn c;
        c.fieldName = QString::fromLatin1(field);
        if (c.fieldName.startsWith(QStringLiteral("Amount"))
            || c.fieldName.startsWith(QStringLiteral("Summ")))
            c.footer = DataSetColumn::Footer::Sum;
        columns << c;
    }
    return columns;
}

const char *const GoodsFillSql = R"(
BEGIN;
CREATE TEMP TABLE bench_place AS
  SELECT (SELECT MIN(id_ctg_goods) FROM ctg_goods WHERE id_business = 1) AS ctg,
         (SELECT MIN(id_measure) FROM measure) AS measure;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO goods (id_business, id_ctg_goods, name, short_name, bar_code, id_measure, price,
  disabled, last_updated)
SELECT 1, p.ctg, 'Товар для стенда № ' || i, 'Товар ' || i, 'B' || (100000000 + i), p.measure,
  (i % 5000 + 1) * 1234, 0,
  strftime('%Y-%m-%d %H:%M:%S.000', '2026-01-01', '+' || (i % 100000) || ' seconds')
FROM n, bench_place p;
COMMIT;
ANALYZE;
)";

// One vesk-server on a demo database with a logged-in workstation connection, and the
// figures of a provider's open through it.
struct Bench
{
    test::ServerProcess server;
    wire::RemoteConnection connection;
    QString path; // the database file

    Bench()
    {
        server.start();
        path = sqlitePath(server.database().url());
    }

    // Logs the workstation in and points the dataset at the provider; the caller adds the
    // provider's own parameters.
    void prepare(ClientDataSet &data, const QString &provider)
    {
        connection.setHost(server.host());
        connection.setPort(server.port());
        connection.open();
        QVariantList login{QStringLiteral("manager"), server.password()};
        connection.call(QStringLiteral("DoLogin"), login);
        data.setConnection(&connection);
        data.setProviderName(provider);
        data.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    }

    // Fills the file by the command-line tool and prints its size.
    bool fill(const QString &script, const QString &what)
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray error;
        if (!runSqlite(path, script.toUtf8(), &error)) {
            std::fprintf(stderr, "filling the database failed: %s\n", error.constData());
            return false;
        }
        std::printf("database: %s, %lld KiB, filled in %lld ms\n", qPrintable(what), fileKb(),
                    timer.elapsed());
        return true;
    }

    qint64 fileKb() const { return QFileInfo(path).size() / 1024; }

    // What the command-line tool prints for a query, trimmed.
    QByteArray toolAnswer(const QString &sql) const
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {path, sql});
        tool.waitForFinished(-1);
        return tool.readAllStandardOutput().trimmed();
    }

    // The yardstick: the select run by the command-line tool, rows into /dev/null; -1 failed.
    qint64 toolMs(const QString &select) const
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray error;
        if (!runSqlite(path, (select + u';').toUtf8(), &error)) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", error.constData());
            return -1;
        }
        return timer.elapsed();
    }

    // Opens the dataset and prints the time, the ratio to the tool and both sides' memory;
    // false when the open failed.
    bool open(ClientDataSet &data, qint64 toolMs)
    {
        const QString serverPid = QString::number(server.processId());
        // The peaks start from now: the server's login, for one, hashed a password in 64 MiB.
        resetPeak(serverPid);
        resetPeak(QStringLiteral("self"));
        const qint64 serverBefore = memoryKb(serverPid, "VmHWM");
        const qint64 clientBefore = memoryKb(QStringLiteral("self"), "VmHWM");
        const qint64 serverCpuBefore = cpuMs(serverPid);
        const qint64 clientCpuBefore = cpuMs(QStringLiteral("self"));
        QElapsedTimer timer;
        timer.start();
        try {
            data.open();
        } catch (const VeskError &e) {
            std::printf("open through server failed after %lld ms: %s\n", timer.elapsed(),
                        qPrintable(e.message()));
            return false;
        }
        const qint64 openMs = timer.elapsed();
        const qint64 serverCpu = cpuMs(serverPid) - serverCpuBefore;
        const qint64 clientCpu = cpuMs(QStringLiteral("self")) - clientCpuBefore;
        const qint64 clientPeak = memoryKb(QStringLiteral("self"), "VmHWM") - clientBefore;
        const qint64 serverPeak = memoryKb(serverPid, "VmHWM") - serverBefore;
        const qint64 storeKb = data.storeByteSize() / 1024;
        const int rows = data.recordCount();
        std::printf("sqlite3 tool, same SELECT:       %6lld ms\n", toolMs);
        std::printf("open through server into dataset:%6lld ms  (%d rows; ratio to the tool "
                    "%.2f, goal 2)\n",
                    openMs, rows, toolMs > 0 ? double(openMs) / double(toolMs) : 0.0);
        std::printf("CPU time of the server, workstation: %lld ms, %lld ms (the two run side by "
                    "side)\n",
                    serverCpu, clientCpu);
        std::printf("column store of the dataset:     %6lld KiB (%.2f x the database file)\n",
                    storeKb, fileKb() > 0 ? double(storeKb) / double(fileKb()) : 0.0);
        std::printf("workstation peak during the open:%6lld KiB (%.2f x the column store, goal "
                    "2; %.2f x the file, goal 3)\n",
                    clientPeak, storeKb > 0 ? double(clientPeak) / double(storeKb) : 0.0,
                    fileKb() > 0 ? double(clientPeak) / double(fileKb()) : 0.0);
        std::printf("server peak growth during it:    %6lld KiB (%.0f bytes per row)\n",
                    serverPeak, rows > 0 ? double(serverPeak) * 1024.0 / rows : 0.0);
        return true;
    }
};

int archive(int operations)
{
    Bench bench;
    const int spacing = std::max(1, 31536000 / operations); // seconds between operations
    if (!bench.fill(QString::fromUtf8(FillSql).arg(operations).arg(spacing),
                    QStringLiteral("%1 operations").arg(operations)))
        return 1;
    QString select = server::veskListSelect();
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("1"));
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("'2026-01-01 00:00:00.000'"));
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("'2026-12-31 23:59:59.999'"));
    const qint64 toolMs = bench.toolMs(select);
    if (toolMs < 0)
        return 1;
    ClientDataSet list;
    bench.prepare(list, QStringLiteral("dsVeskList"));
    list.addParam(QStringLiteral("@id_business"), FieldType::Integer, 1);
    list.addParam(QStringLiteral("@DateFrom"), FieldType::DateTime,
                  QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    list.addParam(QStringLiteral("@DateTo"), FieldType::DateTime,
                  QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
    list.addParam(QStringLiteral("@id_user"), FieldType::Integer);
    VeskGridEh grid;
    grid.setDataSet(&list, gridColumns());
    grid.setFooterVisible(true);
    grid.setRangeSelect(true);
    grid.resize(1200, 700);

    QElapsedTimer timer;
    timer.start();
    if (!bench.open(list, toolMs))
        return 2;
    const QString footer = grid.footerText(8);
    const qint64 openMs = timer.elapsed();

    timer.restart();
    list.disableControls();
    list.setFilterCaseInsensitive(true);
    list.setFilter(QStringLiteral("1=1 and ((1=1) AND (OperVid<>201) AND (CheckDate IS NULL OR "
                                  "OperVid=201))"));
    list.setFiltered(true);
    list.enableControls();
    const int filtered = list.recordCount();
    const qint64 filterMs = timer.elapsed();

    timer.restart();
    SortClientDataSet(list, QStringLiteral("WareName"));
    const qint64 sortMs = timer.elapsed();

    timer.restart();
    const QModelIndex top = grid.model()->index(1, 8);
    const QModelIndex bottom = grid.model()->index(grid.model()->rowCount() - 1, 8);
    grid.selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
    const double selectionSum = grid.selectionSum().value_or(0);
    const qint64 sumMs = timer.elapsed();

    std::printf("... and the grid's footer sums:  %6lld ms  (footer %s; ratio %.2f, goal 3)\n",
                openMs, qPrintable(footer), toolMs > 0 ? double(openMs) / double(toolMs) : 0.0);
    std::printf("filter by kind and visa:         %6lld ms  (%d rows)\n", filterMs, filtered);
    std::printf("sort by goods name:              %6lld ms\n", sortMs);
    std::printf("sum of a selected column:        %6lld ms  (%.2f)\n", sumMs, selectionSum);
    return 0;
}

// The goods of one category through dsGoods: an answer that could not be sent at all once it
// passed 64 MiB (about 800,000 goods).
int goods(int count)
{
    Bench bench;
    if (!bench.fill(QString::fromUtf8(GoodsFillSql).arg(count),
                    QStringLiteral("%1 goods in one category").arg(count)))
        return 1;
    const qint64 category =
        bench.toolAnswer(QStringLiteral("SELECT MIN(id_ctg_goods) FROM ctg_goods "
                                        "WHERE id_business = 1;"))
            .toLongLong();
    const qint64 toolMs = bench.toolMs(
        QStringLiteral("SELECT id_goods, id_ctg_goods, name, short_name, bar_code, price, "
                       "disabled, last_updated, id_main FROM goods WHERE id_ctg_goods = %1 "
                       "AND id_business = 1 AND disabled = 0 ORDER BY name, 1")
            .arg(category));
    if (toolMs < 0)
        return 1;
    ClientDataSet list;
    bench.prepare(list, QStringLiteral("dsGoods"));
    list.addParam(QStringLiteral("@id_Ctg_Goods"), FieldType::Integer, category);
    list.addParam(QStringLiteral("@id_business"), FieldType::Integer, 1);
    return bench.open(list, toolMs) ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    cacheLocalTimeZone();
    QApplication app(argc, argv);
    registerDecimalType();
    if (qEnvironmentVariableIsEmpty("VESK_SERVER_BIN")) {
        qputenv("VESK_SERVER_BIN",
                (QCoreApplication::applicationDirPath() + QStringLiteral("/vesk-server")).toUtf8());
    }
    if (argc > 2 && QByteArray(argv[1]) == "--goods")
        return goods(std::max(1, atoi(argv[2])));
    return archive(argc > 1 ? std::max(1, atoi(argv[1])) : DefaultOperations);
}
