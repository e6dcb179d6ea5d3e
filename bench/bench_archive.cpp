// The archive of one business over a year: 100,000 operations (about 250,000 goods lines) in
// a demo database, opened through a real vesk-server into the grid's model, then filtered by
// kind and visa, sorted by a text column and a column's selection summed. The same SELECT run
// by the sqlite3 command-line tool on the same file into /dev/null is the yardstick.
// Prints each step, the ratio to the tool and the memory the workstation side took.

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
#include <QTemporaryDir>
#include <cstdio>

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

    // The number of operations may be given as the first argument.
    const int Operations = argc > 1 ? std::max(1, atoi(argv[1])) : DefaultOperations;
    test::ServerProcess server;
    server.start();
    const QString path = sqlitePath(server.database().url());
    QElapsedTimer timer;
    timer.start();
    QByteArray error;
    const int spacing = std::max(1, 31536000 / Operations); // seconds between operations
    if (!runSqlite(path, QString::fromUtf8(FillSql).arg(Operations).arg(spacing).toUtf8(),
                   &error)) {
        std::fprintf(stderr, "filling the database failed: %s\n", error.constData());
        return 1;
    }
    const qint64 fileKb = QFileInfo(path).size() / 1024;
    std::printf("database: %d operations, %lld KiB, filled in %lld ms\n", Operations, fileKb,
                timer.elapsed());

    // The yardstick: the provider's SELECT by the command-line tool, rows into /dev/null.
    QString select = server::veskListSelect();
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("1"));
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("'2026-01-01 00:00:00.000'"));
    select.replace(select.indexOf(u'?'), 1, QStringLiteral("'2026-12-31 23:59:59.999'"));
    timer.restart();
    if (!runSqlite(path, (select + u';').toUtf8(), &error)) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", error.constData());
        return 1;
    }
    const qint64 toolMs = timer.elapsed();

    wire::RemoteConnection connection;
    connection.setHost(server.host());
    connection.setPort(server.port());
    connection.open();
    QVariantList login{QStringLiteral("manager"), server.password()};
    connection.call(QStringLiteral("DoLogin"), login);

    const QString serverPid = QString::number(server.processId());
    const qint64 serverBefore = memoryKb(serverPid, "VmRSS");
    const qint64 clientBefore = memoryKb(QStringLiteral("self"), "VmHWM");
    ClientDataSet list;
    list.setConnection(&connection);
    list.setProviderName(QStringLiteral("dsVeskList"));
    list.addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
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

    timer.restart();
    try {
        list.open();
    } catch (const VeskError &e) {
        std::printf("open through server failed after %lld ms: %s\n", timer.elapsed(),
                    qPrintable(e.message()));
        return 2;
    }
    const qint64 datasetMs = timer.elapsed();
    const qint64 clientPeak = memoryKb(QStringLiteral("self"), "VmHWM") - clientBefore;
    const qint64 serverPeak = memoryKb(serverPid, "VmHWM") - serverBefore;
    const qint64 storeKb = list.storeByteSize() / 1024;
    const int rows = list.recordCount();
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

    std::printf("sqlite3 tool, same SELECT:       %6lld ms\n", toolMs);
    std::printf("open through server into dataset:%6lld ms  (%d rows; ratio to the tool %.2f, "
                "goal 2)\n",
                datasetMs, rows, toolMs > 0 ? double(datasetMs) / double(toolMs) : 0.0);
    std::printf("... and the grid's footer sums:  %6lld ms  (footer %s; ratio %.2f, goal 3)\n",
                openMs, qPrintable(footer), toolMs > 0 ? double(openMs) / double(toolMs) : 0.0);
    std::printf("filter by kind and visa:         %6lld ms  (%d rows)\n", filterMs, filtered);
    std::printf("sort by goods name:              %6lld ms\n", sortMs);
    std::printf("sum of a selected column:        %6lld ms  (%.2f)\n", sumMs, selectionSum);
    std::printf("column store of the dataset:     %6lld KiB (%.2f x the database file)\n",
                storeKb, fileKb > 0 ? double(storeKb) / double(fileKb) : 0.0);
    std::printf("workstation peak during the open:%6lld KiB (%.2f x the column store, goal 2; "
                "%.2f x the file, goal 3)\n",
                clientPeak, storeKb > 0 ? double(clientPeak) / double(storeKb) : 0.0,
                fileKb > 0 ? double(clientPeak) / double(fileKb) : 0.0);
    std::printf("server peak growth during it:    %6lld KiB (%.0f bytes per row)\n", serverPeak,
                rows > 0 ? double(serverPeak) * 1024.0 / rows : 0.0);
    return 0;
}
