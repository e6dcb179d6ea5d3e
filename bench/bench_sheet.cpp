// Fills a document template with a 1,000-line table in one run and compares the time with
// libxlsxwriter writing the same 1,000 rows plainly. Prints both figures and their ratio.
#include "ClientDataSet.h"
#include "Field.h"
#include "ExcelMarkers.h"
#include "TemplateWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <xlsxwriter.h>

using namespace vesk;

namespace {

// The number of rows written by each of the two paths; the line dataset and the plain workbook get
// the same count.
constexpr int kLines = 1000;
// Runs per measurement; with five runs, the median is the third-smallest time.
constexpr int kRuns = 5;

// Used both as the line dataset's field names and, with ^ in front, as the template's line
// markers. The order is the column order in both workbooks.
const QStringList kFields = {"Numb",     "WareName", "Measure", "Amount",  "Price",
                             "SummWare", "VAT",      "VatVal",  "Country", "GTD"};

QString lineText(int line, int field)
{
    return QStringLiteral("%1-%2").arg(kFields[field]).arg(line);
}

// Writes a small template with libxlsxwriter: a document number marker in row 0, headings in row
// 2, one line marker per field in row 3 and a total marker in row 4. It returns the file's bytes
// so every run opens from memory and reading the file is not timed.
QByteArray makeTemplate(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "Накладная №", nullptr);
    worksheet_write_string(sheet, 0, 2, "^Doc_Num", nullptr);
    for (int c = 0; c < kFields.size(); ++c) {
        worksheet_write_string(sheet, 2, lxw_col_t(c), kFields[c].toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, 3, lxw_col_t(c), ("^" + kFields[c]).toUtf8().constData(),
                               nullptr);
    }
    worksheet_write_string(sheet, 4, 0, "Итого", nullptr);
    worksheet_write_string(sheet, 4, 5, "^Total", nullptr);
    // workbook_close writes the file and frees the workbook; the file has nothing to read before
    // this call.
    workbook_close(book);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The milliseconds spent on each step of one template fill.
struct Phases
{
    double open = 0;
    double fill = 0;
    double save = 0;
    double total() const { return open + fill + save; }
};

// Times the three steps of one fill separately: open the template bytes, fill the header and
// lines, and save to a byte array.
Phases fillTemplate(const QByteArray &templateData, ClientDataSet &header, ClientDataSet &lines)
{
    Phases phases;
    QElapsedTimer timer;
    timer.start();
    sheet::TemplateWorkbook book;
    book.openData(templateData, QStringLiteral("bench.xltx"));
    // Dividing nsecsElapsed by 1e6 keeps fractions of a millisecond.
    phases.open = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    // ^Numb names the template row that repeats once per record of lines.
    ExcelFillDocument(header, &lines, book, QStringLiteral("^Numb"));
    phases.fill = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const QByteArray result = book.saveData();
    // An empty result means the save failed; aborting keeps a failed run from being reported as a
    // fast one.
    if (result.isEmpty())
        std::abort();
    phases.save = double(timer.nsecsElapsed()) / 1e6;
    return phases;
}

// Times a plain libxlsxwriter workbook with the same rows, written to disk on close. Column 0
// holds r + 1 as a number, like the Integer Numb field; the other columns hold the same texts as
// the dataset.
double writePlain(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < kLines; ++r) {
        for (int c = 0; c < kFields.size(); ++c) {
            if (c == 0)
                worksheet_write_number(sheet, lxw_row_t(r), 0, r + 1, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       lineText(r, c).toUtf8().constData(), nullptr);
        }
    }
    workbook_close(book);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts its own copy; with an even count it takes the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the row heights are measured with screen fonts
    QTemporaryDir dir;
    const QByteArray templateData = makeTemplate(dir.filePath(QStringLiteral("t.xlsx")));

    // One header record whose Doc_Num fills the ^Doc_Num marker.
    ClientDataSet header;
    header.addField({QStringLiteral("Doc_Num"), FieldType::String, 50});
    header.createDataSet();
    header.append();
    header.field(0)->setValue(QStringLiteral("1"));
    header.post();
    ClientDataSet lines;
    // Numb is an integer and every other field a string of up to 100 characters, matching what
    // writePlain writes.
    lines.addField({kFields[0], FieldType::Integer});
    for (int c = 1; c < kFields.size(); ++c)
        lines.addField({kFields[c], FieldType::String, 100});
    lines.createDataSet();
    for (int r = 0; r < kLines; ++r) {
        lines.append();
        lines.field(0)->setValue(r + 1);
        for (int c = 1; c < kFields.size(); ++c)
            lines.field(c)->setValue(lineText(r, c));
        lines.post();
    }

    std::vector<double> filled;
    std::vector<double> plain;
    Phases last;
    // Each run does one template fill and one plain write, so a slowdown during the benchmark
    // affects both series.
    for (int run = 0; run < kRuns; ++run) {
        // Only the last run's steps are kept, for the breakdown printed below.
        last = fillTemplate(templateData, header, lines);
        filled.push_back(last.total());
        plain.push_back(writePlain(dir.filePath(QStringLiteral("plain%1.xlsx").arg(run))));
    }
    const double f = median(filled);
    const double p = median(plain);
    std::printf("template fill, %d lines x %d fields: %.1f ms\n", kLines, int(kFields.size()), f);
    std::printf("  (last run: open %.1f, fill %.1f, save %.1f ms)\n", last.open, last.fill,
                last.save);
    std::printf("libxlsxwriter plain, same rows:     %.1f ms\n", p);
    // With 30 ms against 20 ms the ratio is 1.50, right at the target.
    std::printf("ratio: %.2f (target: within 1.5)\n", f / p);

    // The real transport waybill template with 1,000 goods lines, against libxlsxwriter
    // writing the same 1,000 rows of 13 cells plainly.
    const QString wayBill =
        QDir(qEnvironmentVariable("VESK_TEMPLATES_DIR",
                                  QDir(QCoreApplication::applicationDirPath())
                                      .filePath(QStringLiteral("docs_templ"))))
            .filePath(QStringLiteral("WayBill.xltx"));
    // Without the waybill template, the second comparison is skipped and the first still stands,
    // with exit code 0.
    QFile templateFile(wayBill);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        std::printf("waybill: no template at %s\n", qPrintable(wayBill));
        return 0;
    }
    const QByteArray wayBillData = templateFile.readAll();
    ClientDataSet billHeader;
    // Six header fields, filled with "Значение 0" to "Значение 5".
    for (const char *name : {"Doc_Num", "OrgName", "RC_Name", "Payer_Name", "OKPO", "Buh"})
        billHeader.addField({QString::fromLatin1(name), FieldType::String, 255});
    billHeader.createDataSet();
    billHeader.append();
    for (int c = 0; c < billHeader.fieldCount(); ++c)
        billHeader.field(c)->setValue(QStringLiteral("Значение %1").arg(c));
    billHeader.post();
    const QStringList billFields = {"Code",  "PRCNum",  "Articul",  "Amount",   "Price",
                                    "WareName", "MesName", "PackType", "PalaceCount", "Brutto",
                                    "SummWare", "VatVal",  "CardNum"};
    ClientDataSet billLines;
    for (const QString &name : billFields) {
        // Six numeric fields become Float; the rest are strings of up to 100 characters.
        const bool number = name == u"Amount" || name == u"Price" || name == u"PalaceCount" ||
                            name == u"Brutto" || name == u"SummWare" || name == u"VatVal";
        billLines.addField({name, number ? FieldType::Float : FieldType::String, 100});
    }
    billLines.createDataSet();
    for (int r = 0; r < kLines; ++r) {
        billLines.append();
        for (int c = 0; c < billFields.size(); ++c) {
            Field *field = billLines.field(c);
            if (field->dataType() == FieldType::Float)
                field->setValue(r * 1.25 + c);
            else
                field->setValue(QStringLiteral("%1 %2").arg(billFields[c]).arg(r));
        }
        billLines.post();
    }
    std::vector<double> bills;
    std::vector<double> billsPlain;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        // The timer covers opening, filling, continuation sheets and saving to memory.
        timer.start();
        sheet::TemplateWorkbook book;
        book.openData(wayBillData, QStringLiteral("WayBill.xltx"));
        // ^Code marks the repeating line row of this template.
        ExcelFillDocument(billHeader, &billLines, book, QStringLiteral("^Code"));
        // Runs after the fill, on the filled workbook.
        ContinuationSheets(book);
        if (book.saveData().isEmpty())
            std::abort();
        bills.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        lxw_workbook *plainBook = workbook_new(
            QFile::encodeName(dir.filePath(QStringLiteral("bill%1.xlsx").arg(run))).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(plainBook, nullptr);
        for (int r = 0; r < kLines; ++r) {
            for (int c = 0; c < billFields.size(); ++c) {
                // fieldCount() is 13 here, so the test comes down to the field name. Only Amount
                // is written as a number, r * 1.25; the other twelve cells are text.
                if (billLines.fieldCount() && billFields[c] == u"Amount")
                    worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 1.25, nullptr);
                else
                    worksheet_write_string(
                        sheet, lxw_row_t(r), lxw_col_t(c),
                        QStringLiteral("%1 %2").arg(billFields[c]).arg(r).toUtf8().constData(),
                        nullptr);
            }
        }
        workbook_close(plainBook);
        billsPlain.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double b = median(bills);
    const double bp = median(billsPlain);
    // The same median-of-five comparison as above, with 2 as the target.
    std::printf("waybill template, %d lines: %.1f ms; plain: %.1f ms; ratio %.2f (target: "
                "within 2)\n",
                kLines, b, bp, b / bp);
    return 0;
}
