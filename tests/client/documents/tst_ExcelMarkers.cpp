/*
 * Tests how caret markers such as ^Doc_Num in spreadsheet templates are filled from ClientDataSet
 * records. Each test builds a workbook in memory from a TemplateLayout with testkit::makeWorkbook
 * and opens it as a TemplateWorkbook. ExcelFillRecord fills single-record markers, while
 * ExcelFillDocument also repeats the anchor row once per table line. ExcelPutMarker grows row
 * heights using text measured by a MarkerCanvas, and TemplateFill::run finds a template, fills it
 * and stores the result. Many tests save and reopen the workbook before checking, so the
 * assertions see what the file holds rather than the in-memory cells.
 */
#include "ClientDataSet.h"
#include "ExcelMarkers.h"
#include "MarkerCanvas.h"
#include "TemplateFill.h"
#include "TemplateMaker.h"
#include "TemplateWorkbook.h"
#include "VeskError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace vesk::sheet;
using vesk::testkit::TemplateCell;
using vesk::testkit::TemplateLayout;

namespace {

// A dataset with the given fields holding the given rows (values in field order).
std::unique_ptr<ClientDataSet> dataSet(const QList<FieldDef> &fields,
                                       const QList<QVariantList> &rows)
{
    // All fields must be added before createDataSet; each row is then appended, filled by field
    // index and posted, and a row shorter than the field list leaves the remaining fields unset.
    auto ds = std::make_unique<ClientDataSet>();
    for (const auto &def : fields)
        ds->addField(def);
    ds->createDataSet();
    for (const auto &row : rows) {
        ds->append();
        for (int i = 0; i < row.size(); ++i)
            ds->field(i)->setValue(row[i]);
        ds->post();
    }
    // Posting leaves the cursor on the last row; rewinding means fills start from the first
    // record.
    ds->first();
    return ds;
}

TemplateWorkbook opened(const TemplateLayout &layout)
{
    TemplateWorkbook book;
    book.openData(testkit::makeWorkbook(layout), QStringLiteral("test.xltx"));
    return book;
}

// Joins columns 1 to columns of one row with '|', an empty cell giving an empty part, e.g.
// "1|Гвозди||20||^WareName".
QString rowText(const TemplateWorkbook &book, int row, int columns)
{
    QStringList cells;
    for (int c = 1; c <= columns; ++c)
        cells << book.cellText({row, c});
    return cells.join(QLatin1Char('|'));
}

// The document of the table tests: a header line, the column titles, the anchor row with a
// merged name cell and the header's VAT, and a totals line below. The table row ends at the
// first empty cell, so the marker after the gap in column 6 is not part of it.
TemplateLayout documentTemplate()
{
    TemplateLayout layout;
    // Cells are {row, column, text}; the merge {3, 2, 3, 3} joins B3:C3, the name cell that every
    // filled line row must copy.
    layout.cells = {{1, 1, QStringLiteral("Счет №")},    {1, 2, QStringLiteral("^Doc_Num")},
                  {2, 1, QStringLiteral("№")},         {2, 2, QStringLiteral("Товар")},
                  {2, 4, QStringLiteral("НДС")},       {3, 1, QStringLiteral("^Numb")},
                  {3, 2, QStringLiteral("^WareName")}, {3, 4, QStringLiteral("^VAT")},
                  {3, 6, QStringLiteral("^WareName")}, {4, 1, QStringLiteral("Итого")},
                  {4, 4, QStringLiteral("^Total")}};
    layout.merges = {{3, 2, 3, 3}};
    layout.columnWidths = {{2, 10}, {3, 10}};
    return layout;
}

} // namespace

class TestExcelMarkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberedMarkerForms_data();
    void numberedMarkerForms();
    void fieldValues_data();
    void fieldValues();
    void fillsTables_data();
    void fillsTables();
    void rowsGrowOnly_data();
    void rowsGrowOnly();
    void requisitesLine_data();
    void requisitesLine();
    void continuationSheets_data();
    void continuationSheets();
    void fillRunStoresOrFails_data();
    void fillRunStoresOrFails();
    void otherProgramsReadFilledDocument();
};

void TestExcelMarkers::numberedMarkerForms_data()
{
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("plain form only") << QStringList{"^Name"} << QStringList{"Иванов"};
    QTest::newRow("second form") << QStringList{"^Name", "^Name2"}
                                 << QStringList{"Иванов", "Иванов"};
    QTest::newRow("first, second and third")
        << QStringList{"^Name", "^Name2", "^Name3"} << QStringList{"Иванов", "Иванов", "Иванов"};
    // Numbered forms are filled only in sequence: ^Name3 is left because ^Name2 is absent, and
    // ^Name2 alone is left because ^Name is absent.
    QTest::newRow("third without second stays")
        << QStringList{"^Name", "^Name3"} << QStringList{"Иванов", "^Name3"};
    QTest::newRow("second without first stays") << QStringList{"^Name2"} << QStringList{"^Name2"};
    // A marker inside longer text is not replaced; only a cell holding exactly the marker is.
    QTest::newRow("inside a longer text")
        << QStringList{"ФИО: ^Name", "^Name"} << QStringList{"ФИО: ^Name", "Иванов"};
    QTest::newRow("unknown field") << QStringList{"^Other"} << QStringList{"^Other"};
    // A numbered slot that names a field of its own is that field's.
    QTest::newRow("slot of a field of its own")
        << QStringList{"^Name", "^Name2", "^Name3"} << QStringList{"Иванов", "Петров", "Иванов"};
}

void TestExcelMarkers::numberedMarkerForms()
{
    QFETCH(QStringList, markers);
    QFETCH(QStringList, after);

    TemplateLayout layout;
    // Marker i goes to row i + 1, column 2, so the read-back below is in the same order.
    for (int i = 0; i < markers.size(); ++i)
        layout.cells << TemplateCell{i + 1, 2, markers[i]};
    TemplateWorkbook book = opened(layout);
    // Only this row uses a header that also has a Name2 field, whose value "Петров" then fills
    // ^Name2.
    const bool own = QByteArray(QTest::currentDataTag()) == "slot of a field of its own";
    const auto header =
        own ? dataSet({{QStringLiteral("Name"), FieldType::String, 50},
                       {QStringLiteral("Name2"), FieldType::String, 50}},
                      {{QStringLiteral("Иванов"), QStringLiteral("Петров")}})
            : dataSet({{QStringLiteral("Name"), FieldType::String, 50}},
                      {{QStringLiteral("Иванов")}});
    ExcelFillRecord(*header, book, std::nullopt);
    QStringList cells;
    for (int i = 0; i < markers.size(); ++i)
        cells << book.cellText({i + 1, 2});
    QCOMPARE(cells, after);
}

void TestExcelMarkers::fieldValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("cell");

    const auto decimal = [](const char *text) {
        return QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(text)));
    };
    // The rows show padding only for a Decimal field named exactly BIK: 44525000 becomes
    // 044525000, while RC_BIK and Payer_BIK keep eight digits; an RC_BIK stored as text is padded
    // to 044525974, as a later row shows.
    QTest::newRow("BIK padded to nine digits")
        << "BIK" << int(FieldType::Decimal) << decimal("44525000") << QVariant("044525000");
    QTest::newRow("BIK of nine digits")
        << "BIK" << int(FieldType::Decimal) << decimal("044525225") << QVariant("044525225");
    QTest::newRow("RC_BIK not padded")
        << "RC_BIK" << int(FieldType::Decimal) << decimal("44525000") << QVariant("44525000");
    QTest::newRow("Payer_BIK not padded")
        << "Payer_BIK" << int(FieldType::Decimal) << decimal("44525000") << QVariant("44525000");
    QTest::newRow("INN as text") << "INN" << int(FieldType::Decimal) << decimal("770123456789")
                                 << QVariant("770123456789");
    QTest::newRow("empty BIK stays empty")
        << "BIK" << int(FieldType::Decimal) << QVariant() << QVariant();
    // Money stays numeric in the saved file, whereas identifiers such as INN are written as text.
    QTest::newRow("money as number")
        << "SummAll" << int(FieldType::Decimal) << decimal("1234.5") << QVariant(1234.5);
    QTest::newRow("digits of a text stay text")
        << "Code" << int(FieldType::String) << QVariant("00123") << QVariant("00123");
    QTest::newRow("date") << "Doc_Date" << int(FieldType::DateTime)
                          << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0)))
                          << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    QTest::newRow("empty date") << "Doc_Date" << int(FieldType::DateTime) << QVariant()
                                << QVariant();
    // An integer reads back as the double 7.0 once saved and reopened.
    QTest::newRow("integer") << "Numb" << int(FieldType::Integer) << QVariant(7) << QVariant(7.0);
    // Booleans are written as the words "Да" and "Нет".
    QTest::newRow("boolean yes") << "Disabled" << int(FieldType::Boolean) << QVariant(true)
                                 << QVariant("Да");
    QTest::newRow("boolean no") << "Disabled" << int(FieldType::Boolean) << QVariant(false)
                                << QVariant("Нет");
    QTest::newRow("bank code stored as digits keeps its zeros")
        << "RC_BIK" << int(FieldType::String) << QVariant("44525974") << QVariant("044525974");
    QTest::newRow("code shown with zeros") << "OKPO" << int(FieldType::Decimal)
                                           << decimal("123456") << QVariant("123456");
}

void TestExcelMarkers::fieldValues()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, cell);

    TemplateLayout layout;
    layout.cells = {{1, 1, QLatin1Char('^') + name}};
    TemplateWorkbook book = opened(layout);
    const auto header = dataSet({{name, FieldType(type), 50}}, {{value}});
    // Only the OKPO row gets a display format, so every other row checks the default conversion.
    if (name == QLatin1String("OKPO"))
        header->field(0)->setDisplayFormat(QStringLiteral("00000000"));
    ExcelFillRecord(*header, book, std::nullopt);
    // Saving and reopening makes cellValue report the stored cell type: number, text, date or
    // empty.
    book.openData(book.saveData(), QStringLiteral("filled.xlsx"));
    QCOMPARE(book.cellValue({1, 1}), cell);
}

void TestExcelMarkers::fillsTables_data()
{
    QTest::addColumn<QStringList>("wares");
    QTest::addColumn<QStringList>("rows"); // rows 3 onwards, columns 1 to 4

    // Each line carries VAT 10, but the anchor row's ^VAT shows the header's 20. The ^WareName in
    // column 6, past the empty column 5, stays a marker. The totals line moves below the last
    // line, to row 6 for three lines.
    QTest::newRow("three lines") << QStringList{"Гвозди", "Шурупы", "Болты"}
                                 << QStringList{"1|Гвозди||20||^WareName",
                                                "2|Шурупы||20||^WareName",
                                                "3|Болты||20||^WareName", "Итого|||^Total||"};
    QTest::newRow("one line") << QStringList{"Гвозди"}
                              << QStringList{"1|Гвозди||20||^WareName", "Итого|||^Total||"};
    // With no lines the anchor row stays, its line markers emptied and the header's VAT still
    // filled, and the totals keep row 4.
    QTest::newRow("no lines") << QStringList{}
                              << QStringList{"|||20||^WareName", "Итого|||^Total||"};
}

void TestExcelMarkers::fillsTables()
{
    QFETCH(QStringList, wares);
    QFETCH(QStringList, rows);

    TemplateWorkbook book = opened(documentTemplate());
    const auto header = dataSet({{QStringLiteral("Doc_Num"), FieldType::String, 50},
                                 {QStringLiteral("VAT"), FieldType::Integer}},
                                {{QStringLiteral("15"), 20}});
    QList<QVariantList> lines;
    for (int i = 0; i < wares.size(); ++i)
        lines << QVariantList{i + 1, wares[i], 10};
    const auto table = dataSet({{QStringLiteral("Numb"), FieldType::Integer},
                                {QStringLiteral("WareName"), FieldType::String, 100},
                                {QStringLiteral("VAT"), FieldType::Integer}},
                               lines);
    // "^Numb" names the marker of the anchor row that is repeated once per line of table.
    ExcelFillDocument(*header, table.get(), book, QStringLiteral("^Numb"));
    book.openData(book.saveData(), QStringLiteral("filled.xlsx"));

    QCOMPARE(book.cellText({1, 2}), QStringLiteral("15"));
    QStringList actual;
    for (int r = 3; r < 3 + rows.size(); ++r)
        actual << rowText(book, r, 6);
    QCOMPARE(actual, rows);
    // The anchor row exists even for an empty table, so at least one row is checked for the B:C
    // merge; the height is checked only when lines were written.
    const int lineRows = std::max(int(wares.size()), 1);
    for (int r = 3; r < 3 + lineRows; ++r) {
        QCOMPARE(*book.mergeArea({r, 2}), (CellRange{r, 2, r, 3}));
        if (!wares.isEmpty())
            QCOMPARE(book.rowHeight(r), 12.75);
    }
}

void TestExcelMarkers::rowsGrowOnly_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("result"); // "grows" or "stays"

    const QString longText = QStringLiteral("Очень длинное наименование товара, которое "
                                            "никак не помещается в одну строку ячейки");
    QTest::newRow("long text grows a merged cell") << 12.75 << longText << true << "grows";
    QTest::newRow("long text grows a single cell") << 12.75 << longText << false << "grows";
    QTest::newRow("short text keeps the height") << 12.75 << "Болт" << true << "stays";
    QTest::newRow("short text never shrinks") << 80.0 << "Болт" << false << "stays";
    // The row is already taller than the long text needs, so it must keep its 400 points.
    QTest::newRow("long text never shrinks a taller row") << 400.0 << longText << true << "stays";
}

void TestExcelMarkers::rowsGrowOnly()
{
    QFETCH(double, height);
    QFETCH(QString, text);
    QFETCH(bool, merged);
    QFETCH(QString, result);

    TemplateLayout layout;
    layout.cells = {{2, 1, QStringLiteral("^WareName")}};
    layout.rowHeights = {{2, height}};
    layout.columnWidths = {{1, 12}, {2, 12}};
    if (merged)
        layout.merges = {{2, 1, 2, 2}};
    TemplateWorkbook book = opened(layout);
    // The canvas measures the text that decides the new height, and the test requires it to be
    // usable.
    const MarkerCanvas canvas;
    QVERIFY(canvas.isValid());
    QVERIFY(ExcelPutMarker(book, std::nullopt, QStringLiteral("^WareName"),
                           QString(QLatin1Char('\'') + text), &canvas));
    // The outcome is judged only by comparing the new height with the starting one.
    QCOMPARE(book.rowHeight(2) > height ? QStringLiteral("grows") : QStringLiteral("stays"),
             result);
    // In every row the height may grow but never fall below the template's.
    QVERIFY(book.rowHeight(2) >= height);
}

void TestExcelMarkers::requisitesLine_data()
{
    QTest::addColumn<QStringList>("parts"); // name, address, account, bank, BIK, corr. account
    QTest::addColumn<QString>("line");

    // Parts join as name, address, "р/с" account, "в" bank, "БИК" code and "корр/с" account, with
    // commas between them and empty parts dropped.
    QTest::newRow("all parts")
        << QStringList{"ООО Ромашка", "Москва", "40702810", "Сбербанк", "044525225", "30101810"}
        << "ООО Ромашка, Москва, р/с 40702810 в Сбербанк, БИК 044525225, корр/с 30101810";
    QTest::newRow("name only") << QStringList{"ООО Ромашка", "", "", "", "", ""} << "ООО Ромашка";
    // Without an account the bank attaches straight to the name, and the BIK is printed as given,
    // without padding.
    QTest::newRow("bank without account")
        << QStringList{"ИП Петров", "", "", "Сбербанк", "44525225", ""}
        << "ИП Петров в Сбербанк, БИК 44525225";
}

void TestExcelMarkers::requisitesLine()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, line);
    QCOMPARE(RequisitesLine(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]), line);
}

void TestExcelMarkers::continuationSheets_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");

    // 48 rows of 15 points fill one A4 page.
    QTest::newRow("one page") << 40 << "-----------";
    // 60 rows need two pages, one continuation, giving "Один"; 100 rows need three pages and give
    // "Два"; 40 rows fit one page and give dashes.
    QTest::newRow("two pages") << 60 << "Один";
    QTest::newRow("three pages") << 100 << "Два";
}

void TestExcelMarkers::continuationSheets()
{
    QFETCH(int, rows);
    QFETCH(QString, text);

    TemplateLayout layout;
    layout.cells = {{1, 1, QStringLiteral("^PageCount")}};
    for (int r = 2; r <= rows; ++r) {
        layout.cells << TemplateCell{r, 1, QStringLiteral("строка")};
        // Every row, row 1 included below, is 15 points high, so the page count depends only on
        // the number of rows.
        layout.rowHeights[r] = 15;
    }
    layout.rowHeights[1] = 15;
    TemplateWorkbook book = opened(layout);
    ContinuationSheets(book);
    QCOMPARE(book.cellText({1, 1}), text);
}

void TestExcelMarkers::fillRunStoresOrFails_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("failure"); // empty: the run succeeds
    QTest::addColumn<QString>("error");

    // The template file is always written as DAcc.xltx, so asking for Missing.xltx exercises the
    // not-found path.
    QTest::newRow("filled and stored") << "DAcc.xltx"
                                       << ""
                                       << "";
    QTest::newRow("missing template") << "Missing.xltx"
                                      << ""
                                      << "не найден";
    QTest::newRow("failure while filling") << "DAcc.xltx"
                                           << "Ошибка сервера"
                                           << "Ошибка сервера";
}

void TestExcelMarkers::fillRunStoresOrFails()
{
    QFETCH(QString, templateName);
    QFETCH(QString, failure);
    QFETCH(QString, error);

    QTemporaryDir templates;
    QTemporaryDir documents;
    QFile file(QDir(templates.path()).filePath(QStringLiteral("DAcc.xltx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    TemplateLayout layout = documentTemplate();
    layout.asTemplate = true;
    // The layout is written as a template file into the directory the run reads templates from.
    file.write(testkit::makeWorkbook(layout));
    file.close();
    // The environment is set before the run, which the test expects to look up templates and store
    // documents through these variables.
    qputenv("VESK_TEMPLATES_DIR", templates.path().toUtf8());
    qputenv("VESK_DOCUMENTS_DIR", documents.path().toUtf8());
    qputenv("VESK_NO_OPEN", "1");

    const auto header =
        dataSet({{QStringLiteral("Doc_Num"), FieldType::String, 50}}, {{QStringLiteral("77")}});
    QString stored;
    QString raised;
    try {
        // The callback fills the opened template; a throw from it is expected to reach this catch
        // and leave no file stored.
        stored = TemplateFill::run(TemplateFill::templatePath(templateName),
                                   QStringLiteral("Счет 77"), [&](TemplateWorkbook &book) {
                                       ExcelFillRecord(*header, book, std::nullopt);
                                       if (!failure.isEmpty())
                                           throw VeskError(failure);
                                   });
    } catch (const VeskError &e) {
        raised = e.message();
    }
    const QStringList files = QDir(documents.path()).entryList(QDir::Files);
    if (error.isEmpty()) {
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(files.size(), 1);
        // The stored name begins with the given title and a space, followed by more text.
        QVERIFY(QFileInfo(stored).fileName().startsWith(QStringLiteral("Счет 77 ")));
        TemplateWorkbook book;
        // Reading the stored file back confirms that ^Doc_Num in B1 was filled with "77".
        book.open(stored);
        QCOMPARE(book.cellText({1, 2}), QStringLiteral("77"));
    } else {
        QVERIFY2(raised.contains(error), qPrintable(raised));
        // A failed run, whether the template was missing or the fill threw, must leave the
        // documents directory empty.
        QVERIFY(files.isEmpty());
    }
}

void TestExcelMarkers::otherProgramsReadFilledDocument()
{
    const QString python = testkit::openpyxlPython();
    // Without a Python that has openpyxl the check cannot run, so it is skipped, not failed.
    if (python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    TemplateLayout layout = documentTemplate();
    layout.asTemplate = true;
    TemplateWorkbook book = opened(layout);
    const auto header = dataSet({{QStringLiteral("Doc_Num"), FieldType::String, 50},
                                 {QStringLiteral("VAT"), FieldType::Integer}},
                                {{QStringLiteral("15"), 20}});
    const auto table = dataSet({{QStringLiteral("Numb"), FieldType::Integer},
                                {QStringLiteral("WareName"), FieldType::String, 100}},
                               {{1, QStringLiteral("Гвозди")}, {2, QStringLiteral("Шурупы")}});
    ExcelFillDocument(*header, table.get(), book, QStringLiteral("^Numb"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xlsx"));
    book.save(path);
    // openpyxl reads rows 3 to 5 in columns A, B and D plus the merged ranges, independently of
    // TemplateWorkbook.
    const QString out = testkit::openpyxlRun(
        python, path,
        QStringLiteral("print([[book.cell(r, c).value for c in (1, 2, 4)] for r in (3, 4, 5)],"
                       " sorted(str(m) for m in book.merged_cells.ranges))"));
    // Two lines push the totals to row 5, each line row keeps its own B:C merge, and column D
    // shows the header's VAT 20.
    QCOMPARE(out, QStringLiteral("[[1, 'Гвозди', 20], [2, 'Шурупы', 20], ['Итого', None, "
                                 "'^Total']] ['B3:C3', 'B4:C4']"));
}

QTEST_MAIN(TestExcelMarkers)
#include "tst_ExcelMarkers.moc"
