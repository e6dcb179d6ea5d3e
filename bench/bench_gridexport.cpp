// Exports an enhanced grid of 100,000 operations (eight columns, a summing footer) and prints
// how long reading the grid, and the whole export with writing the workbook, take.
#include "ClientDataSet.h"
#include "GridExport.h"
#include "VeskGridEh.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace vesk;

namespace {

constexpr int kRows = 100000;

void loadOperations(ClientDataSet &data)
{
    DataPacket packet;
    packet.fields = {{QStringLiteral("id"), FieldType::Integer},
                     {QStringLiteral("Name"), FieldType::String, 60},
                     {QStringLiteral("Dt"), FieldType::DateTime},
                     {QStringLiteral("Amount"), FieldType::Float},
                     {QStringLiteral("Price"), FieldType::Float},
                     {QStringLiteral("Summ"), FieldType::Float},
                     {QStringLiteral("Visa"), FieldType::Boolean},
                     {QStringLiteral("Note"), FieldType::Memo}};
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < kRows; ++i) {
        packet.rows << QVariantList{i,
                                    QStringLiteral("Контрагент %1").arg(i % 977),
                                    start.addDays(i % 365),
                                    double(i % 50) + 0.5,
                                    double(i % 1000) / 7,
                                    double(i) * 1.1,
                                    i % 3 == 0,
                                    QStringLiteral("строка\r\nвторая")};
    }
    data.loadPacket(packet);
    data.first();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    QFile list(QDir(work.path()).filePath(QStringLiteral("mimeapps.list")));
    list.open(QIODevice::WriteOnly);
    list.write("[Default Applications]\napplication/vnd.openxmlformats-officedocument."
               "spreadsheetml.sheet=bench.desktop\n");
    list.close();
    qputenv("XDG_CONFIG_HOME", work.path().toUtf8());
    qputenv("VESK_DOCUMENTS_DIR", QDir(work.path()).filePath(QStringLiteral("out")).toUtf8());
    qputenv("VESK_NO_OPEN", "1");
    QApplication app(argc, argv);

    ClientDataSet data;
    loadOperations(data);
    VeskGridEh grid;
    grid.setDataSet(&data);
    grid.setFooterVisible(true);
    grid.show();

    QElapsedTimer timer;
    timer.start();
    const sheet::GridSheet sheet = sheetOfGridEh(grid, QStringLiteral("Архив операций"));
    const double read = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    ExportGridEhToExcel(&grid, QStringLiteral("Архив операций"));
    const double total = double(timer.nsecsElapsed()) / 1e6;
    const int rows = int(sheet.rows.size());
    std::printf("%d rows: reading the grid %.0f ms, whole export %.0f ms\n", rows, read, total);
    return 0;
}
