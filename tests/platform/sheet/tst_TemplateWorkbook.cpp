/*
 * Tests the template workbook against workbooks that the test kit builds in memory. Each case
 * describes a layout, opens its package with openData and changes it through setValue, setText,
 * setDate or insertRowCopy. Most cases then save and reopen it before reading back, so the checks
 * see what the saved package holds. The cases cover finding marker cells, how values are stored,
 * keeping cell fonts, copying rows with their merges, heights, print area and page breaks, cell
 * geometry, the page-break count, turning a template into a workbook, refusing broken files, and
 * reading a filled file with openpyxl in Python.
 */
#include "TemplateMaker.h"
#include "TemplateWorkbook.h"
#include "VeskError.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace vesk::sheet;
using vesk::testkit::TemplateCell;
using vesk::testkit::TemplateLayout;

// Registers the layout type with the meta-type system so countsPageBreaks_data can use it as a
// QTest column and QFETCH can copy it out.
Q_DECLARE_METATYPE(vesk::testkit::TemplateLayout)

namespace {

// Builds the package for the layout with the test kit and opens it from memory; the name given is
// the one an error message would show.
TemplateWorkbook opened(const TemplateLayout &layout)
{
    TemplateWorkbook book;
    book.openData(testkit::makeWorkbook(layout), QStringLiteral("test.xlsx"));
    return book;
}

// Saves to bytes and opens those bytes in the same object, so later reads see only what survived
// the saved package, not state kept in memory.
void reopen(TemplateWorkbook &book)
{
    const QByteArray saved = book.saveData();
    book.openData(saved, QStringLiteral("saved.xlsx"));
}

// Writes each range as top,left-bottom,right and sorts them, so the comparison does not depend on
// the order mergedRanges returns; the range from row 3 column 2 to row 3 column 4 becomes 3,2-3,4.
QString rangesText(const QList<CellRange> &ranges)
{
    QStringList parts;
    for (const auto &r : ranges)
        parts << QStringLiteral("%1,%2-%3,%4").arg(r.top).arg(r.left).arg(r.bottom).arg(r.right);
    parts.sort();
    return parts.join(QLatin1Char(' '));
}

// A sheet of `rows` rows of text, each `height` points high.
TemplateLayout tallSheet(int rows, double height)
{
    TemplateLayout layout;
    for (int r = 1; r <= rows; ++r) {
        layout.cells << TemplateCell{r, 1, QStringLiteral("r%1").arg(r)};
        layout.rowHeights[r] = height;
    }
    return layout;
}

} // namespace

// Each private slot is one QTest case; a slot ending in _data fills the rows of the case with the
// same name.
class TestTemplateWorkbook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsWholeCells_data();
    void findsWholeCells();
    void putsValues_data();
    void putsValues();
    void keepsStyleOfFilledCells();
    void insertsRowCopies();
    void pageBreaksMoveWithRows();
    void readsCellGeometry();
    void countsPageBreaks_data();
    void countsPageBreaks();
    void templateBecomesWorkbook();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void otherProgramsReadFilledWorkbook();
};

void TestTemplateWorkbook::findsWholeCells_data()
{
    QTest::addColumn<bool>("inlineStrings");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("expected"); // "row,column" or "-"

    // Every case runs twice, with the cells stored as shared strings and as inline strings, so
    // both ways a sheet can hold text are searched.
    for (bool inlined : {false, true}) {
        const char *kind = inlined ? "inline" : "shared";
        QTest::addRow("%s: exact", kind) << inlined << "^Name"
                                         << "2,3";
        QTest::addRow("%s: case ignored", kind) << inlined << "^NAME"
                                                << "2,3";
        // ^Addr only appears after other text in cell 1,1, so a marker must fill a whole cell to
        // be found.
        QTest::addRow("%s: inside a longer text", kind) << inlined << "^Addr"
                                                        << "-";
        // ^Sum sits in rows 3 and 4; the search goes row by row and returns the first, 3,1.
        QTest::addRow("%s: first of two, row by row", kind) << inlined << "^Sum"
                                                            << "3,1";
        QTest::addRow("%s: missing", kind) << inlined << "^None"
                                           << "-";
    }
}

void TestTemplateWorkbook::findsWholeCells()
{
    QFETCH(bool, inlineStrings);
    QFETCH(QString, marker);
    QFETCH(QString, expected);

    TemplateLayout layout;
    layout.inlineStrings = inlineStrings;
    // Row 5 holds a number, not text, among the cells searched.
    layout.cells = {{1, 1, QStringLiteral("Адрес: ^Addr")},
                  {2, 3, QStringLiteral("^Name")},
                  {3, 1, QStringLiteral("^Sum")},
                  {4, 1, QStringLiteral("^Sum")},
                  {5, 2, 42.0}};
    const TemplateWorkbook book = opened(layout);
    const auto found = book.findCell(marker);
    // A found cell prints as row,column and a miss as a dash, matching the expected column.
    QCOMPARE(found ? QStringLiteral("%1,%2").arg(found->row).arg(found->column)
                   : QStringLiteral("-"),
             expected);
}

void TestTemplateWorkbook::putsValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("number") << QVariant(1234.5) << QVariant(1234.5);
    // A leading apostrophe keeps the rest as text and is not stored; without it, text that reads
    // as a number with a comma as the decimal point, such as 12,5, is stored as the number 12.5.
    QTest::newRow("apostrophe keeps digits as text") << QVariant("'0123") << QVariant("0123");
    QTest::newRow("plain number text becomes a number") << QVariant("12,5") << QVariant(12.5);
    QTest::newRow("other text") << QVariant("ООО «Ромашка»") << QVariant("ООО «Ромашка»");
    // Empty text, an apostrophe alone and a null value all leave the cell empty, read back as an
    // invalid QVariant.
    QTest::newRow("empty text clears") << QVariant(QString()) << QVariant();
    QTest::newRow("apostrophe alone clears") << QVariant("'") << QVariant();
    QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0)))
                          << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    // An integer is stored as a number and reads back as the double 7.0.
    QTest::newRow("integer") << QVariant(qlonglong(7)) << QVariant(7.0);
    QTest::newRow("null") << QVariant() << QVariant();
    // The literal is split after \x01 because the hex escape would otherwise take the following b
    // as one more hex digit.
    QTest::newRow("control characters dropped") << QVariant("a\x01"
                                                            "b")
                                                << QVariant("ab");
}

void TestTemplateWorkbook::putsValues()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);

    TemplateLayout layout;
    layout.cells = {{2, 2, QStringLiteral("^X")}};
    TemplateWorkbook book = opened(layout);
    book.setValue({2, 2}, value);
    // Reading after a save and reopen checks the stored form; the marker check below shows that
    // writing replaced the marker text in the cell.
    reopen(book);
    QCOMPARE(book.cellValue({2, 2}), readBack);
    QVERIFY(!book.findCell(QStringLiteral("^X")));
}

void TestTemplateWorkbook::keepsStyleOfFilledCells()
{
    TemplateLayout layout;
    layout.fontName = QStringLiteral("DejaVu Serif");
    layout.fontSize = 14;
    // Cell 1,1 is bold and 1,2 is not, as the checks below read back; the font name and size apply
    // to the whole layout.
    layout.cells = {{1, 1, QStringLiteral("^Date"), true}, {1, 2, QStringLiteral("^Text"), false}};
    TemplateWorkbook book = opened(layout);
    book.setDate({1, 1}, QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
    book.setText({1, 2}, QStringLiteral("'long text"));
    // After the save the cells must still have the template's font, size and bold flag, although a
    // date and a text replaced their markers.
    reopen(book);
    QCOMPARE(book.cellFont({1, 1}).name, QStringLiteral("DejaVu Serif"));
    QCOMPARE(book.cellFont({1, 1}).size, 14.0);
    QVERIFY(book.cellFont({1, 1}).bold);
    QVERIFY(!book.cellFont({1, 2}).bold);
    QCOMPARE(book.cellValue({1, 1}).toDateTime().date(), QDate(2026, 1, 31));
}

void TestTemplateWorkbook::insertsRowCopies()
{
    TemplateLayout layout;
    layout.cells = {{1, 1, QStringLiteral("Шапка")},
                  {3, 1, QStringLiteral("^Numb")},
                  {3, 2, QStringLiteral("^Name")},
                  {5, 1, QStringLiteral("Итого")}};
    // The last merge spans rows 1 to 4 across the copied row, so it must grow rather than move;
    // the other two lie in or below the copied row.
    layout.merges = {{3, 2, 3, 4}, {5, 1, 5, 3}, {1, 5, 4, 5}};
    layout.rowHeights = {{3, 30}, {5, 20}};
    layout.printArea = {1, 1, 6, 4};
    layout.pageBreaks = {5};
    TemplateWorkbook book = opened(layout);
    // Two copies of row 3 leave three marker rows, 3 to 5, and push the total row from 5 to 7;
    // only row 3 is filled below, so rows 4 and 5 still hold the markers.
    book.insertRowCopy(3);
    book.insertRowCopy(3);
    book.setText({3, 1}, QStringLiteral("первая"));
    reopen(book);

    QCOMPARE(book.cellText({3, 1}), QStringLiteral("первая"));
    QCOMPARE(book.cellText({4, 1}), QStringLiteral("^Numb"));
    QCOMPARE(book.cellText({5, 2}), QStringLiteral("^Name"));
    QCOMPARE(book.cellText({7, 1}), QStringLiteral("Итого"));
    // Row 3 no longer holds ^Numb after being filled, so the first match row by row is the copy in
    // row 4.
    QCOMPARE(book.findCell(QStringLiteral("^Numb"))->row, 4);
    // Expected: 1,5-4,5 grows by two rows to 1,5-6,5, the row's own merge 3,2-3,4 repeats in rows
    // 4 and 5, and the total merge 5,1-5,3 moves to 7,1-7,3.
    QCOMPARE(rangesText(book.mergedRanges()),
             QStringLiteral("1,5-6,5 3,2-3,4 4,2-4,4 5,2-5,4 7,1-7,3"));
    // Copies take the copied row's height of 30, and the total row keeps its 20 after moving to
    // row 7.
    QCOMPARE(book.rowHeight(3), 30.0);
    QCOMPARE(book.rowHeight(5), 30.0);
    QCOMPARE(book.rowHeight(7), 20.0);
    // The print area's last row, 6, grows by the two inserted rows to 8.
    QCOMPARE(*book.printArea(), (CellRange{1, 1, 8, 4}));
}

void TestTemplateWorkbook::pageBreaksMoveWithRows()
{
    // A manual break above row 10 of 40 rows: two pages. Thirty rows inserted above it move
    // it to row 40, and the 39 rows before it still fit the first page; a break left behind
    // would leave 61 rows for the second page, which would need a third.
    TemplateLayout layout = tallSheet(40, 15);
    layout.pageBreaks = {10};
    TemplateWorkbook book = opened(layout);
    for (int i = 0; i < 30; ++i)
        book.insertRowCopy(5);
    reopen(book);
    // Thirty rows inserted above row 10 place its text, r10, at row 40, the row the break must
    // have moved to.
    QCOMPARE(book.cellText({40, 1}), QStringLiteral("r10"));
    QCOMPARE(book.horizontalPageBreaks(), 1);
}

void TestTemplateWorkbook::readsCellGeometry()
{
    TemplateLayout layout;
    layout.cells = {{1, 1, QStringLiteral("a")}};
    layout.columnWidths = {{1, 20}, {2, 8.43}};
    layout.merges = {{2, 1, 3, 2}};
    const TemplateWorkbook book = opened(layout);
    // 20 characters of the standard font are 145 pixels, 8.43 characters 64 pixels.
    QCOMPARE(book.columnWidth(1), 145 * 0.75);
    QCOMPARE(book.columnWidth(2), 64 * 0.75);
    // Column 9 has no width in the layout and gets the default, the same 64 pixels as 8.43
    // characters; widths come back in points, three quarters of a pixel each.
    QCOMPARE(book.columnWidth(9), 64 * 0.75);
    // Asking for any cell inside a merge, here its bottom-right corner, returns the whole range;
    // an unmerged cell gives no range.
    QCOMPARE(*book.mergeArea({3, 2}), (CellRange{2, 1, 3, 2}));
    QVERIFY(!book.mergeArea({1, 1}));
    // Row 1 has no height in the layout and reads back as 15 points.
    QCOMPARE(book.rowHeight(1), 15.0);
}

void TestTemplateWorkbook::countsPageBreaks_data()
{
    QTest::addColumn<TemplateLayout>("layout");
    QTest::addColumn<int>("breaks");

    // A4 portrait with 0.75" margins leaves 733.9 points: 48 rows of 15 points a page.
    QTest::newRow("one page") << tallSheet(48, 15) << 0;
    // 49 rows need 735 points, more than 733.9, so one row spills onto a second page; 100 rows
    // fill pages of 48, 48 and 4, which makes two breaks.
    QTest::newRow("one row more") << tallSheet(49, 15) << 1;
    QTest::newRow("three pages") << tallSheet(100, 15) << 2;
    // Rows of 30 points give 24 rows a page, since 24 × 30 = 720; 100 rows need five pages, four
    // breaks.
    TemplateLayout tall = tallSheet(100, 30);
    QTest::newRow("taller rows") << tall << 4;
    TemplateLayout half = tallSheet(100, 15);
    // At 50 percent each row takes 7.5 points, so 97 rows fit the first page and the remaining 3
    // make a second: one break.
    half.scale = 50;
    QTest::newRow("scaled to half") << half << 1;
    TemplateLayout fit = tallSheet(100, 15);
    // With a fit-to-height of one page all 100 rows are expected on one page, so no break.
    fit.fitToHeight = 1;
    QTest::newRow("fit to one page") << fit << 0;
    TemplateLayout manual = tallSheet(20, 15);
    // 20 rows would fit one page, so the only break is the manual one before row 10.
    manual.pageBreaks = {10};
    QTest::newRow("manual break") << manual << 1;
    TemplateLayout landscape = tallSheet(40, 15);
    landscape.paper = 9;
    TemplateLayout area = tallSheet(100, 15);
    // Only the 30 rows of the print area are counted, and they fit one page.
    area.printArea = {1, 1, 30, 1};
    QTest::newRow("print area") << area << 0;
}

void TestTemplateWorkbook::countsPageBreaks()
{
    QFETCH(TemplateLayout, layout);
    QFETCH(int, breaks);
    // The count is taken from the opened package without saving it first.
    QCOMPARE(opened(layout).horizontalPageBreaks(), breaks);
}

void TestTemplateWorkbook::templateBecomesWorkbook()
{
    TemplateLayout layout;
    // The layout is written as a template package, as the content-type check below confirms.
    layout.asTemplate = true;
    layout.cells = {{1, 1, QStringLiteral("^A")}};
    const QByteArray package = testkit::makeWorkbook(layout);
    QVERIFY(testkit::workbookContentType(package).contains(QLatin1String("template.main")));
    TemplateWorkbook book;
    book.openData(package, QStringLiteral("t.xltx"));
    // After a value is set, the saved package must carry the content type of an ordinary workbook
    // instead of the template one.
    book.setValue({1, 1}, QStringLiteral("'готово"));
    QCOMPARE(testkit::workbookContentType(book.saveData()),
             QStringLiteral("application/vnd.openxmlformats-officedocument."
                            "spreadsheetml.sheet.main+xml"));
}

void TestTemplateWorkbook::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("data");

    TemplateLayout layout;
    layout.cells = {{1, 1, QStringLiteral("^A")}};
    const QByteArray good = testkit::makeWorkbook(layout);
    // Each row is data that must fail to open: empty input, a zip signature followed by junk, half
    // a valid package, plain text, and a valid package with 200 bytes XORed starting a third of
    // the way in.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a zip") << QByteArray("PK\x03\x04 not really a zip file");
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("text") << QByteArray("Номер;Имя\n1;Иван\n").repeated(100);
    QByteArray corrupted = good;
    for (qsizetype i = corrupted.size() / 3; i < corrupted.size() / 3 + 200; ++i)
        corrupted[i] = char(corrupted[i] ^ 0x5A);
    QTest::newRow("corrupted") << corrupted;

    // The package relations point to a word-processing document rather than a workbook.
    const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                            "openxmlformats.org/package/2006/relationships\"><Relationship "
                            "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                            "2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                            "</Relationships>";
    const QByteArray types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas."
                             "openxmlformats.org/package/2006/content-types\"><Override "
                             "PartName=\"/word/document.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.document."
                             "main+xml\"/></Types>";
    // A well-formed package whose main part is a text document, so it holds no workbook.
    QTest::newRow("text document") << testkit::makePackage(
        {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", "<w/>"}});
    // Relations without the content-types part.
    QTest::newRow("no content types") << testkit::makePackage({{"_rels/.rels", rels}});
    // A content-types part of 65 MiB of spaces, expected to be refused as too large to unpack.
    QTest::newRow("part too large to unpack") << testkit::makePackage(
        {{"[Content_Types].xml", QByteArray(65 << 20, ' ')}, {"_rels/.rels", rels}});
    // Content types that break off in the middle of an element.
    QTest::newRow("broken xml") << testkit::makePackage(
        {{"[Content_Types].xml", "<Types><Override"}, {"_rels/.rels", rels}});
}

void TestTemplateWorkbook::refusesBadFiles()
{
    QFETCH(QByteArray, data);
    TemplateWorkbook book;
    try {
        // Opening must throw a VeskError whose message begins with the fixed wording naming the
        // file, here bad.xlsx; reaching QFAIL means the data was accepted.
        book.openData(data, QStringLiteral("bad.xlsx"));
        QFAIL("a bad file was accepted");
    } catch (const VeskError &error) {
        QVERIFY2(
            error.message().startsWith(QStringLiteral("Не удалось открыть шаблон «bad.xlsx»")),
            qPrintable(error.message()));
    }
    // A failed open leaves nothing to save, so saveData throws as well.
    QVERIFY_THROWS_EXCEPTION(VeskError, book.saveData());
}

void TestTemplateWorkbook::otherProgramsReadFilledWorkbook()
{
    // The test needs an outside reader; it is skipped, not failed, when python3 with openpyxl
    // cannot be found.
    const QString python = testkit::openpyxlPython();
    if (python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    TemplateLayout layout;
    layout.asTemplate = true;
    layout.cells = {{1, 1, QStringLiteral("^Name")},
                  {2, 1, QStringLiteral("^Numb")},
                  {2, 2, QStringLiteral("^Sum")},
                  {3, 1, QStringLiteral("Итого")}};
    layout.merges = {{2, 2, 2, 3}};
    layout.printArea = {1, 1, 3, 3};
    TemplateWorkbook book = opened(layout);
    book.setValue({1, 1}, QStringLiteral("'Накладная №1"));
    // Two copies of row 2 make rows 2 to 4 item rows, each with its B:C merge, and move the total
    // from row 3 to row 5.
    for (int i = 0; i < 2; ++i)
        book.insertRowCopy(2);
    for (int r = 2; r <= 4; ++r) {
        // Column A gets 1, 2 and 3, and column B gets 10.5 × row, so B4 = 10.5 × 4 = 42, which the
        // Python check reads back.
        book.setValue({r, 1}, double(r - 1));
        book.setValue({r, 2}, 10.5 * r);
    }
    // The date lands in B5, the total row, next to the moved total text.
    book.setDate({5, 2}, QDateTime(QDate(2026, 12, 12), QTime(15, 30)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filled.xlsx"));
    book.save(path);
    // The script prints A1 without its apostrophe, the item numbers, B4, the total text, the date
    // part of B5 and the sorted merges.
    const QString out = testkit::openpyxlRun(
        python, path,
        QStringLiteral("print(book['A1'].value, [book.cell(r, 1).value for r in range(2, 5)],"
                       " book['B4'].value, book['A5'].value, book['B5'].value.date(),"
                       " sorted(str(m) for m in book.merged_cells.ranges))"));
    QCOMPARE(out, QStringLiteral("Накладная №1 [1, 2, 3] 42 Итого 2026-12-12 "
                                 "['B2:C2', 'B3:C3', 'B4:C4']"));
}

QTEST_GUILESS_MAIN(TestTemplateWorkbook)
#include "tst_TemplateWorkbook.moc"
