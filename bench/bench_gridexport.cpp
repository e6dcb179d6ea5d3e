// Exports an enhanced grid of 100,000 operations (eight columns, a summing footer) and prints
// how long reading the grid, and the whole export with writing the workbook, take.
// Usage: bench_gridexport [ROWS]   (default 100000)
#include "ClientDataSet.h"
#include "Dialogs.h"
#include "GridExport.h"
#include "VeskGridEh.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vesk;

namespace {

constexpr int kRows = 100000;

// Answers the message boxes the export shows (with opening off: "Книга сохранена в файле")
// by printing them: no one is at the screen to close them.
class PrintedDialogs : public DialogHandler
{
public:
    // The caption and text are printed and counted; the box's default button is returned, or Ok
    // when it has none.
    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon, const QString &caption,
                                        const QString &text, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        std::printf("%s: %s\n", qPrintable(caption), qPrintable(text));
        ++shown;
        return defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : defaultButton;
    }
    // main expects exactly one message from a finished export.
    int shown = 0;
};

// All values come from i; the Memo field holds the same two-line text, split by CR LF, in every
// row, and first() moves the dataset to the first record.
void loadOperations(ClientDataSet &data, int rowCount)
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
    for (int i = 0; i < rowCount; ++i) {
        // Names repeat every 977 rows, dates stay within 365 days of 2026-01-01, and Visa is true
        // for every third row.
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
    // The mimeapps.list maps the workbook MIME type to bench.desktop, and XDG_CONFIG_HOME points
    // at this directory, so lookups read it instead of the user's settings.
    QTemporaryDir work;
    QFile list(QDir(work.path()).filePath(QStringLiteral("mimeapps.list")));
    list.open(QIODevice::WriteOnly);
    list.write("[Default Applications]\napplication/vnd.openxmlformats-officedocument."
               "spreadsheetml.sheet=bench.desktop\n");
    list.close();
    qputenv("XDG_CONFIG_HOME", work.path().toUtf8());
    // These variables are set before the QApplication exists; both paths lie inside the temporary
    // directory, which is removed when it goes out of scope.
    qputenv("VESK_DOCUMENTS_DIR", QDir(work.path()).filePath(QStringLiteral("out")).toUtf8());
    qputenv("VESK_NO_OPEN", "1");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : kRows;
    PrintedDialogs dialogs;
    // The handler is cleared before main returns, while dialogs still exists.
    Dialogs::setHandler(&dialogs);

    ClientDataSet data;
    loadOperations(data, rowCount);
    VeskGridEh grid;
    grid.setDataSet(&data);
    grid.setFooterVisible(true);
    grid.show();

    QElapsedTimer timer;
    timer.start();
    // Reading the grid into a sheet is timed alone, in fractional milliseconds from nanoseconds.
    const sheet::GridSheet sheet = sheetOfGridEh(grid, QStringLiteral("Архив операций"));
    const double read = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    // The full export is timed separately and includes its own read of the grid.
    ExportGridEhToExcel(&grid, QStringLiteral("Архив операций"));
    const double total = double(timer.nsecsElapsed()) / 1e6;
    const int rows = int(sheet.rows.size());
    std::printf("%d rows: reading the grid %.0f ms, whole export %.0f ms\n", rows, read, total);
    Dialogs::setHandler(nullptr);
    // Success needs exactly one message and at least as many sheet rows as rows loaded.
    if (dialogs.shown != 1 || rows < rowCount) {
        std::printf("the export did not finish as expected\n");
        return 1;
    }
    return 0;
}
