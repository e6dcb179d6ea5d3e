/*
 * Checks the grid exporter by writing GridSheets to one xlsx file per test function and reading
 * them back with TemplateWorkbook, comparing texts, values, merges, fonts, widths and heights; one
 * test also has openpyxl read an export. init names the file after the current test function, and
 * written writes the grid and reopens m_book on that file, so each check reads what the same test
 * wrote. Rows are compared as cell texts joined with |, and merges as sorted top,left-bottom,right
 * strings, which keeps the expected values in the data tables plain strings.
 */
#include "GridWorkbookWriter.h"
#include "TemplateMaker.h"
#include "TemplateWorkbook.h"
#include "VeskError.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace vesk::sheet;

namespace {

GridColumn column(const QString &title, FieldType type = FieldType::String,
                  const QString &name = QString())
{
    GridColumn c;
    c.title = title;
    c.type = type;
    c.fieldName = name;
    return c;
}

GridRow row(const QVariantList &values)
{
    GridRow r;
    for (const QVariant &value : values)
        r.cells << GridCell{value, value.toString()};
    return r;
}

QString rangesText(const QList<CellRange> &ranges)
{
    // Sorted so the comparison does not depend on the order in which the book lists its merges. A
    // range from row 1, column 1 to row 1, column 2 reads 1,1-1,2.
    QStringList parts;
    for (const auto &r : ranges)
        parts << QStringLiteral("%1,%2-%3,%4").arg(r.top).arg(r.left).arg(r.bottom).arg(r.right);
    parts.sort();
    return parts.join(QLatin1Char(' '));
}

// The cells of one row as "a|b|c" (empty cells as "").
QString rowText(const TemplateWorkbook &book, int row, int columns)
{
    QStringList cells;
    for (int c = 1; c <= columns; ++c)
        cells << book.cellText({row, c});
    return cells.join(QLatin1Char('|'));
}

} // namespace

class TestGridWorkbookWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void mergesHeaders_data();
    void mergesHeaders();
    void convertsValues_data();
    void convertsValues();
    void writesTitleTotalsAndWidths();
    void writesStringGridSpans();
    void writesTreeList();
    void otherProgramsReadExport();

private:
    TemplateWorkbook &written(const GridSheet &grid);
    QTemporaryDir m_dir;
    QString m_path;
    TemplateWorkbook m_book;
};

void TestGridWorkbookWriter::init()
{
    // init runs before each test function and each data row, so all rows of one data-driven test
    // write to the same file name.
    m_path = m_dir.filePath(QStringLiteral("%1.xlsx").arg(QTest::currentTestFunction()));
}

TemplateWorkbook &TestGridWorkbookWriter::written(const GridSheet &grid)
{
    // Always returns the one shared m_book, so a reference from an earlier call sees the file of
    // the latest call.
    GridWorkbookWriter::write(grid, m_path);
    m_book.open(m_path);
    return m_book;
}

void TestGridWorkbookWriter::mergesHeaders_data()
{
    // A title uses | between caption levels: "Сумма|Цена" is the group Сумма over the caption
    // Цена.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("header"); // header rows, "/" between rows
    QTest::addColumn<QString>("merges");

    // Row 1 holds Сумма once, with the second cell empty and merged 1,1-1,2. Row 2 holds Цена, and
    // Сумма again where the lower caption repeats the group.
    QTest::newRow("group caption over two") << QStringList{"Сумма|Цена", "Сумма|Сумма"} << ""
                                            << "Сумма|/Цена|Сумма"
                                            << "1,1-1,2";
    // Дата has a single level, so its cell spans both header rows: text in row 1, empty in row 2,
    // merged 1,3-2,3.
    QTest::newRow("single line merged down")
        << QStringList{"Сумма|Цена", "Сумма|Сумма", "Дата"} << ""
        << "Сумма||Дата/Цена|Сумма|"
        << "1,1-1,2 1,3-2,3";
    // The title takes row 1 and row 2 stays empty, so the header starts at row 3 and the merge
    // becomes 3,1-3,2.
    QTest::newRow("title moves header to row 3")
        << QStringList{"Сумма|Цена", "Сумма|Сумма"} << "Архив операций"
        << "Архив операций|/|/Сумма|/Цена|Сумма"
        << "3,1-3,2";
    // Only equal neighbouring groups merge: А, Б, А stay three separate cells with nothing merged.
    QTest::newRow("different captions stop the walk") << QStringList{"А|x", "Б|y", "А|z"} << ""
                                                      << "А|Б|А/x|y|z"
                                                      << "";
    QTest::newRow("three equal captions")
        << QStringList{"Вес|брутто", "Вес|нетто", "Вес|тара"} << ""
        << "Вес||/брутто|нетто|тара"
        << "1,1-1,3";
    // A title of spaces counts as none, so the header stays in row 1.
    QTest::newRow("blank title is no title") << QStringList{"Имя"} << "   "
                                             << "Имя"
                                             << "";
}

void TestGridWorkbookWriter::mergesHeaders()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, title);
    QFETCH(QString, header);
    QFETCH(QString, merges);

    GridSheet grid;
    grid.title = title;
    for (const QString &t : titles)
        grid.columns << column(t);
    const TemplateWorkbook &book = written(grid);
    QStringList rows;
    // The number of header rows to read is the count of / in the expected text plus one; for
    // example, "Сумма|/Цена|Сумма" gives 2.
    const int count = int(header.count(QLatin1Char('/'))) + 1;
    for (int r = 1; r <= count; ++r)
        rows << rowText(book, r, int(titles.size()));
    QCOMPARE(rows.join(QLatin1Char('/')), header);
    QCOMPARE(rangesText(book.mergedRanges()), merges);
    // The first header cell must be bold: row 3 after a non-blank title, row 1 otherwise.
    QVERIFY(book.cellFont({title.trimmed().isEmpty() ? 1 : 3, 1}).bold);
}

void TestGridWorkbookWriter::convertsValues_data()
{
    // The kind and the field type travel as int and are cast back to their enums in
    // convertsValues.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    const int enhanced = int(GridKind::Enhanced);
    const int plain = int(GridKind::Plain);
    const int strings = int(GridKind::StringGrid);
    const int tree = int(GridKind::TreeList);
    // Enhanced grids round floats to two decimals: 1.256 gives 1.26, and 1.005 gives 1.01, not
    // 1.00.
    QTest::newRow("float rounded through 0.##")
        << enhanced << int(FieldType::Float) << "Price" << QVariant(1.256) << "" << QVariant(1.26);
    QTest::newRow("half rounds up")
        << enhanced << int(FieldType::Float) << "Price" << QVariant(1.005) << "" << QVariant(1.01);
    QTest::newRow("empty float stays empty")
        << enhanced << int(FieldType::Float) << "Price" << QVariant() << "" << QVariant();
    // WorkSum keeps eight decimals instead of two: 0.123456789 becomes 0.12345679.
    QTest::newRow("worksum keeps eight decimals")
        << enhanced << int(FieldType::Float) << "WorkSum" << QVariant(0.123456789) << ""
        << QVariant(0.12345679);
    QTest::newRow("boolean true") << enhanced << int(FieldType::Boolean) << "Flag"
                                  << QVariant(true) << "" << QVariant("Да");
    QTest::newRow("boolean false") << enhanced << int(FieldType::Boolean) << "Flag"
                                   << QVariant(false) << "" << QVariant("Нет");
    // For a memo the display text wins over the value. It is trimmed and its line break replaced,
    // so "  first\r\nsecond  " becomes "first; second", and the value a\r\nb is not used.
    QTest::newRow("line break to semicolon")
        << enhanced << int(FieldType::Memo) << "Note" << QVariant("a\r\nb")
        << "  first\r\nsecond  " << QVariant("first; second");
    // A decimal is exported as its number 1234.5, not as its formatted text "1 234,50".
    QTest::newRow("decimal as number") << enhanced << int(FieldType::Decimal) << "Summ"
                                       << QVariant(1234.5) << "1 234,50" << QVariant(1234.5);
    QTest::newRow("date") << enhanced << int(FieldType::DateTime) << "Dt"
                          << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0))) << ""
                          << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    // Amount gets the display format #,##0.000 in convertsValues, so a plain grid rounds 2.34567
    // to 2.346 while a tree list keeps the value as it is.
    QTest::newRow("plain float with its format") << plain << int(FieldType::Float) << "Amount"
                                                 << QVariant(2.34567) << "" << QVariant(2.346);
    QTest::newRow("tree float unrounded") << tree << int(FieldType::Float) << "Amount"
                                          << QVariant(2.34567) << "" << QVariant(2.34567);
    // A string grid holds only texts: " 3,14159 " is trimmed, read with a decimal comma and stored
    // as 3.14, and a \r becomes a space.
    QTest::newRow("string grid number text")
        << strings << int(FieldType::String) << "" << QVariant() << " 3,14159 " << QVariant(3.14);
    QTest::newRow("string grid text") << strings << int(FieldType::String) << "" << QVariant()
                                      << "abc\rdef" << QVariant("abc def");
}

void TestGridWorkbookWriter::convertsValues()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QString, fieldName);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    GridSheet grid;
    grid.kind = GridKind(kind);
    grid.columns << column(QStringLiteral("Поле"), FieldType(type), fieldName);
    if (fieldName == QLatin1String("Amount"))
        grid.columns[0].displayFormat = QStringLiteral("#,##0.000");
    GridRow r;
    // The display text falls back to the value's toString only when no text is given and the value
    // is valid; with an invalid value an empty text stays empty.
    r.cells << GridCell{value, text.isEmpty() && value.isValid() ? value.toString() : text};
    grid.rows << r;
    const TemplateWorkbook &book = written(grid);
    // A string grid writes no header, so its data starts in row 1; the other kinds put the header
    // in row 1 and data in row 2.
    const int dataRow = grid.kind == GridKind::StringGrid ? 1 : 2;
    QCOMPARE(book.cellValue({dataRow, 1}), expected);
}

void TestGridWorkbookWriter::writesTitleTotalsAndWidths()
{
    GridSheet grid;
    grid.title = QStringLiteral("Архив операций");
    grid.columns << column(QStringLiteral("Контрагент"))
                 << column(QStringLiteral("Сумма"), FieldType::Float);
    grid.columns[1].footerSum = 30.5;
    grid.totalsRow = true;
    grid.rows << row({QStringLiteral("Ромашка"), 10.25}) << row({QString(200, u'Ж'), 20.25});
    const TemplateWorkbook &book = written(grid);
    // Row 1 holds the title and row 2 stays empty, so the header is row 3, the data rows are 4 and
    // 5, and the totals row is 6 with Итого and the column's footerSum 30.5.
    QCOMPARE(book.cellText({1, 1}), grid.title);
    QCOMPARE(book.cellFont({1, 1}).size, 14.0);
    QVERIFY(book.cellFont({1, 1}).bold);
    QCOMPARE(rowText(book, 4, 2), QStringLiteral("Ромашка|10.25"));
    QCOMPARE(rowText(book, 6, 2), QStringLiteral("Итого|30.5"));
    QVERIFY(book.cellFont({6, 2}).bold);
    // A column as wide as its 200-letter text is capped at 100 characters (and the cell
    // padding of 5 pixels).
    QCOMPARE(book.columnWidth(1), (100 * 7 + 5) * 0.75);
    // The second column's short texts give it less width than the capped first column, which works
    // out to 528.75 points.
    QVERIFY(book.columnWidth(2) < book.columnWidth(1));
}

void TestGridWorkbookWriter::writesStringGridSpans()
{
    GridSheet grid;
    grid.kind = GridKind::StringGrid;
    grid.columns << column(QString()) << column(QString()) << column(QString());
    GridRow head;
    // The first head cell spans two columns, as the merge 1,1-1,2 shows, and the empty GridCell
    // after it fills the covered place, which reads back as empty.
    head.cells << GridCell{{}, QStringLiteral("Затраты"), true, 1, 2} << GridCell{}
               << GridCell{{}, QStringLiteral("Итог")};
    head.height = 30;
    // Texts that read as numbers are stored as numbers: "1.5" stays 1.5, "2,25" becomes 2.25, and
    // the bool true shows as Да.
    grid.rows << head << row({QStringLiteral("1.5"), QStringLiteral("2,25"), true});
    const TemplateWorkbook &book = written(grid);
    QCOMPARE(rangesText(book.mergedRanges()), QStringLiteral("1,1-1,2"));
    QCOMPARE(rowText(book, 1, 3), QStringLiteral("Затраты||Итог"));
    QCOMPARE(rowText(book, 2, 3), QStringLiteral("1.5|2.25|Да"));
    // head.height 30 reaches the sheet as the height of row 1 in points.
    QCOMPARE(book.rowHeight(1), 30.0);
}

void TestGridWorkbookWriter::writesTreeList()
{
    GridSheet grid;
    grid.kind = GridKind::TreeList;
    grid.columns << column(QStringLiteral("Товар")) << column(QStringLiteral("Ед."))
                 << column(QStringLiteral("Остаток"), FieldType::Float);
    grid.columns[2].masked = true;
    grid.columns[2].footerSum = 12.5;
    grid.totalsRow = true;
    // The bands form a row above the column header. Номенклатура covers two columns and is merged
    // 1,1-1,2; Склад covers one and is not merged.
    grid.bands << GridBand{QStringLiteral("Номенклатура"), 2, QColor(Qt::yellow)}
               << GridBand{QStringLiteral("Склад"), 1, QColor()};
    GridRow group = row({QStringLiteral("Крепёж"), QString(), 12.5});
    GridRow item = row({QStringLiteral("Болт"), QStringLiteral("шт"), 12.5});
    // Level 1 makes Болт a child of the level-0 group Крепёж above it. Only its second cell is
    // marked bold.
    item.level = 1;
    item.cells[1].bold = true;
    grid.rows << group << item;
    const TemplateWorkbook &book = written(grid);
    QCOMPARE(rowText(book, 1, 3), QStringLiteral("Номенклатура||Склад"));
    QCOMPARE(rangesText(book.mergedRanges()), QStringLiteral("1,1-1,2"));
    QCOMPARE(rowText(book, 2, 3), QStringLiteral("Товар|Ед.|Остаток"));
    // The row layout is bands 1, header 2, group 3, child 4, totals 5; the group's empty unit cell
    // stays empty.
    QCOMPARE(rowText(book, 3, 3), QStringLiteral("Крепёж||12.5"));
    QCOMPARE(rowText(book, 5, 3), QStringLiteral("Итого||12.5"));
    // Nodes without a parent are bold; a child only where the tree draws it bold.
    QVERIFY(book.cellFont({3, 1}).bold);
    QVERIFY(!book.cellFont({4, 1}).bold);
    QVERIFY(book.cellFont({4, 2}).bold);
}

void TestGridWorkbookWriter::otherProgramsReadExport()
{
    const QString python = testkit::openpyxlPython();
    // Without python3 and openpyxl the test is skipped rather than failed.
    if (python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    GridSheet grid;
    grid.title = QStringLiteral("Товары");
    grid.columns << column(QStringLiteral("Сумма|Цена"), FieldType::Float)
                 << column(QStringLiteral("Сумма|Сумма"), FieldType::Float)
                 << column(QStringLiteral("Дата"), FieldType::DateTime);
    // A vertical title reads back through openpyxl as a text rotation of 90 in C3.
    grid.columns[2].verticalTitle = true;
    grid.rows << row({1.256, QVariant(), QDateTime(QDate(2026, 12, 12), QTime(0, 0))});
    GridWorkbookWriter::write(grid, m_path);
    const QString out = testkit::openpyxlRun(
        python, m_path,
        QStringLiteral("print(book['A1'].value, book['A3'].value, book['A4'].value,"
                       " book['A5'].value, book['B5'].value, book['C5'].value.date(),"
                       " book['C3'].alignment.textRotation,"
                       " sorted(str(m) for m in book.merged_cells.ranges))"));
    // A1 is the title, A3 and A4 the group and the caption, A5 is 1.256 rounded to 1.26, the empty
    // B5 is None, and C5 is the date. The merges are A3:B3 for the group and C3:C4 for the
    // single-level Дата.
    QCOMPARE(out, QStringLiteral("Товары Сумма Цена 1.26 None 2026-12-12 90 ['A3:B3', 'C3:C4']"));
}

QTEST_GUILESS_MAIN(TestGridWorkbookWriter)
#include "tst_GridWorkbookWriter.moc"
