/*
 * Tests the Excel export of the four grid kinds inside a testkit SpreadsheetDesk, which collects
 * the published workbooks and gives their paths. init gives each case a fresh desk, a fresh
 * ScriptedDialogs and a fresh two-row dataset. Written workbooks are read back by a python with
 * openpyxl and flattened to text by dump, and cases that read sheets are skipped when no such
 * python was found. Besides sheet content, the tests check what an export must restore: the
 * dataset's record and enabled controls, the grid's row, the progress window and the override
 * cursor. A failing export must publish nothing.
 */
#include "ClientDataSet.h"
#include "DBObj.h"
#include "DataSetRows.h"
#include "GridExport.h"
#include "InputBoxes.h"
#include "ScriptedDialogs.h"
#include "SpreadsheetDesk.h"
#include "TemplateMaker.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "VeskGridEh.h"
#include "VeskStringGrid.h"
#include "VeskTreeList.h"

#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace vesk;
using test::ScriptedDialogs;

namespace {

// The exporters under test. runExport switches on these values, and data rows carry them as int.
enum Kind { Enhanced, Plain, Tree, Strings };

// Code, price, sum, date, note, flag; the second row has no price.
std::unique_ptr<ClientDataSet> operations()
{
    // The rows go in as original data, so the dataset has no pending changes. Price and Summ are
    // Float, and the Memo note holds a CRLF that exports must join.
    auto data = std::make_unique<ClientDataSet>();
    data->addField({QStringLiteral("Code"), FieldType::String, 10});
    data->addField({QStringLiteral("Price"), FieldType::Float});
    data->addField({QStringLiteral("Summ"), FieldType::Float});
    data->addField({QStringLiteral("Dt"), FieldType::DateTime});
    data->addField({QStringLiteral("Note"), FieldType::Memo});
    data->addField({QStringLiteral("Flag"), FieldType::Boolean});
    data->createDataSet();
    // The second row is one day later, so the sheets show 2026-12-12 and 2026-12-13.
    const QDateTime day(QDate(2026, 12, 12), QTime(0, 0));
    const QList<QVariantList> rows = {
        {QStringLiteral("A1"), 1.256, 10.0, day, QStringLiteral("first\r\nsecond"), true},
        {QStringLiteral("b2"), QVariant(), 20.5, day.addDays(1), QStringLiteral("x"), false}};
    vesk::test::appendOriginalRows(*data, rows);
    return data;
}

// "Field=Title" pairs to grid columns; the footer field sums.
QList<DataSetColumn> columnsOf(const QStringList &pairs, const QString &footerField)
{
    QList<DataSetColumn> columns;
    for (const QString &pair : pairs) {
        DataSetColumn column;
        // The text before the first '=' is the field name and all the rest is the title. So
        // "Price=Сумма|Цена" gives field Price with title "Сумма|Цена", and the enhanced export
        // shows the part before '|' as a group caption row.
        column.fieldName = pair.section(u'=', 0, 0);
        column.title = pair.section(u'=', 1);
        if (column.fieldName == footerField)
            column.footer = DataSetColumn::Footer::Sum;
        columns << column;
    }
    return columns;
}

// Two groups of goods; the screw is drawn bold.
void fillTree(VeskTreeList &tree)
{
    tree.setHeaderLabels({QStringLiteral("Товар"), QStringLiteral("Кол-во")});
    const auto add = [&tree](QTreeWidgetItem *parent, const QString &name, const QVariant &n) {
        QTreeWidgetItem *node = tree.addNode(parent, {name});
        node->setData(1, Qt::DisplayRole, n);
        return node;
    };
    // Top nodes hold 12.5 and 3.0. The banded case's footer sums only these two, 15.5, without the
    // children's 2.5 and 1.0.
    QTreeWidgetItem *fasteners = add(nullptr, QStringLiteral("Крепёж"), 12.5);
    add(fasteners, QStringLiteral("Болт"), 2.5);
    // The screw's count is an empty string, so its sheet cell stays blank.
    QTreeWidgetItem *screw = add(fasteners, QStringLiteral("Винт"), QString());
    QFont bold = screw->font(0);
    bold.setBold(true);
    screw->setFont(0, bold);
    QTreeWidgetItem *paint = add(nullptr, QStringLiteral("Краска"), 3.0);
    add(paint, QStringLiteral("Эмаль"), 1.0);
}

// A cost table whose first title spans two columns.
void fillStringGrid(VeskStringGrid &grid)
{
    grid.setCell(0, 0, QStringLiteral("Затраты"));
    grid.setCell(2, 0, QStringLiteral("Итог"));
    // "1,5" with a comma and " 2.256 " with spaces are expected as the numbers 1.5 and 2.26 under
    // the mask "0.##", and "abc\rdef" as "abc def".
    grid.setCell(0, 1, QStringLiteral("1,5"));
    grid.setCell(1, 1, QStringLiteral(" 2.256 "));
    grid.setCell(2, 1, QStringLiteral("abc\rdef"));
    // The title spans one row and two columns. Under the export's title row and blank row it lands
    // in row 3 as merge A3:B3, and its 40-pixel height is checked there.
    grid.setSpan(0, 0, 1, 2);
    grid.setRowHeight(0, 40);
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void exportsEnhancedGrid_data();
    void exportsEnhancedGrid();
    void reportsProgressOfColumnsThenRows();
    void exportsPlainGridWithDisplayFormats();
    void exportsTreeList_data();
    void exportsTreeList();
    void exportsStringGridWithSpans();
    void writtenWithoutASpreadsheetProgram_data();
    void writtenWithoutASpreadsheetProgram();
    void failuresLeaveNoWorkbook_data();
    void failuresLeaveNoWorkbook();

private:
    void runExport(Kind kind, const QString &title);
    QStringList published() const;
    // The sheet's rows as "a|b/c|d" ('*' before bold, '#' before filled cells) and its
    // merged ranges.
    QStringList dump(const QString &path, const QString &extra = {}) const;

    std::unique_ptr<testkit::SpreadsheetDesk> m_desk;
    // Opening is off on the desk, so every export tells where its workbook went.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Stays empty when no python with openpyxl is found; every case that reads a sheet skips on
    // that.
    QString m_python;
    std::unique_ptr<ClientDataSet> m_data;
};

void TestGridExport::initTestCase()
{
    // Looked up once for the whole run rather than before each case.
    m_python = testkit::openpyxlPython();
}

void TestGridExport::init()
{
    m_desk.reset(); // the environment of the last test goes back before the next is made
    m_desk = std::make_unique<testkit::SpreadsheetDesk>();
    // The old handler is dropped first so that it restores the previous handler before the new one
    // installs itself. In the other order, the old one's destructor would uninstall the new
    // handler and leave its saved previous handler pointing at a destroyed object.
    m_dialogs.reset();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_data = operations();
}

QStringList TestGridExport::published() const
{
    return m_desk->published();
}

QStringList TestGridExport::dump(const QString &path, const QString &extra) const
{
    // The script prints two lines: rows joined by '/' with cells joined by '|' (merged cells as
    // empty strings), then the merged ranges sorted and space-joined. extra may print more lines.
    const QString out = testkit::openpyxlRun(
        m_python, path,
        QStringLiteral("from openpyxl.cell.cell import MergedCell\n"
                       "rows = []\n"
                       "for r in book.iter_rows():\n"
                       "    cells = []\n"
                       "    for c in r:\n"
                       "        if isinstance(c, MergedCell):\n"
                       "            cells.append(''); continue\n"
                       "        s = '' if c.value is None else str(c.value)\n"
                       "        if c.fill.fill_type == 'solid': s = '#' + s\n"
                       "        if c.font.b: s = '*' + s\n"
                       "        cells.append(s)\n"
                       "    rows.append('|'.join(cells))\n"
                       "print('/'.join(rows))\n"
                       "print(' '.join(sorted(str(m) for m in book.merged_cells.ranges)))\n") +
            extra);
    QStringList lines = out.split(u'\n');
    // Padding to three lines lets callers read sheet[1] and sheet[2] even when the script printed
    // fewer.
    while (lines.size() < 3)
        lines << QString();
    return lines;
}

void TestGridExport::exportsEnhancedGrid_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<int>("moveToFront"); // visual index moved to the front; -1: none
    QTest::addColumn<QString>("footerField");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("merges");

    // Both Price and Summ captions start with "Сумма", so that group caption is merged across
    // A1:B1. "Дата" has one line, so it is merged down C1:C2. 1.256 shows as 1.26, and the second
    // row's missing price stays blank.
    QTest::newRow("group caption merged, single line merged down, no title")
        << QStringList{"Price=Сумма|Цена", "Summ=Сумма|Сумма", "Dt=Дата"} << "" << -1 << ""
        << ""
        << "*Сумма||*Дата/*Цена|*Сумма|/1.26|10|2026-12-12 00:00:00/|20.5|2026-12-13 00:00:00"
        << "A1:B1 C1:C2";
    // With a title, row 1 holds it, row 2 is blank and the header moves to row 3. The note's CRLF
    // becomes "; ".
    QTest::newRow("title puts the header in row 3, line breaks joined")
        << QStringList{"Code=Код", "Note=Примечание"} << "" << -1 << ""
        << "Архив операций"
        << "*Архив операций|/|/*Код|*Примечание/A1|first; second/b2|x"
        << "";
    // Price is hidden, and moving visual index 2 (Flag) to the front exports Flag before Code,
    // with booleans as Да and Нет.
    QTest::newRow("hidden and moved columns")
        << QStringList{"Code=Код", "Price=Цена", "Flag=Флаг"} << "Price" << 2 << ""
        << ""
        << "*Флаг|*Код/Да|A1/Нет|b2"
        << "";
    // The visible footer adds an "Итого" row with 10 + 20.5 = 30.5, both cells bold.
    QTest::newRow("one footer row gives totals")
        << QStringList{"Code=Код", "Summ=Сумма"} << "" << -1 << "Summ"
        << ""
        << "*Код|*Сумма/A1|10/b2|20.5/*Итого|*30.5"
        << "";
}

void TestGridExport::exportsEnhancedGrid()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, hidden);
    QFETCH(int, moveToFront);
    QFETCH(QString, footerField);
    QFETCH(QString, title);
    QFETCH(QString, rows);
    QFETCH(QString, merges);
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");

    VeskGridEh grid;
    grid.setDataSet(m_data.get(), columnsOf(columns, footerField));
    if (!hidden.isEmpty())
        grid.setColumnHidden(grid.dataModel()->columnOfField(hidden), true);
    if (moveToFront >= 0)
        grid.horizontalHeader()->moveSection(moveToFront, 0);
    grid.setFooterVisible(!footerField.isEmpty());
    grid.show();
    // The dataset is left on its last row so the test can check the export returns there: recNo 2
    // and grid row 1.
    m_data->last();

    ExportGridEhToExcel(&grid, title);

    const QStringList files = published();
    QCOMPARE(files.size(), 1);
    // The published file's name starts with the title, or with "Экспорт " when the title is empty.
    QVERIFY2(files[0].startsWith(title.isEmpty() ? QStringLiteral("Экспорт ") : title),
             qPrintable(files[0]));
    const QStringList sheet = dump(m_desk->path(files[0]));
    QCOMPARE(sheet[0], rows);
    QCOMPARE(sheet[1], merges);
    // Everything the export touched is back as it was.
    QCOMPARE(m_data->recNo(), 2);
    QCOMPARE(grid.currentIndex().row(), 1);
    QVERIFY(!m_data->controlsDisabled());
    QVERIFY(!ProgressWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestGridExport::reportsProgressOfColumnsThenRows()
{
    VeskGridEh grid;
    grid.setDataSet(m_data.get(), columnsOf({"Code=Код", "Summ=Сумма"}, QString()));
    QStringList steps;
    // With two columns and two rows, the progress callback reports each column and then each row
    // as position/count under its own text.
    sheetOfGridEh(grid, QString(), [&steps](const QString &text, int position, int count) {
        steps << QStringLiteral("%1 %2/%3").arg(text).arg(position).arg(count);
    });
    QCOMPARE(steps.join(u','), QStringLiteral("Создание таблицы 1/2,Создание таблицы 2/2,"
                                              "Экспорт в Excel 1/2,Экспорт в Excel 2/2"));
}

void TestGridExport::exportsPlainGridWithDisplayFormats()
{
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    // The display format "0.0" makes Price 1.256 export as 1.3 in the plain grid.
    m_data->fieldByName(QStringLiteral("Price"))->setDisplayFormat(QStringLiteral("0.0"));
    VeskGrid grid;
    grid.setDataSet(m_data.get(),
                    columnsOf({"Code=Код", "Price=Цена", "Summ=Сумма", "Flag=Флаг"}, QString()));
    ExportGridToExcel(&grid, QStringLiteral("Контрагенты"));
    const QStringList files = published();
    QCOMPARE(files.size(), 1);
    const QStringList sheet = dump(m_desk->path(files[0]));
    QCOMPARE(sheet[0], QStringLiteral("*Контрагенты|||/|||/*Код|*Цена|*Сумма|*Флаг/"
                                      "A1|1.3|10|Да/b2||20.5|Нет"));
}

void TestGridExport::exportsTreeList_data()
{
    QTest::addColumn<bool>("onlyBranch");
    QTest::addColumn<bool>("banded");
    QTest::addColumn<QString>("rows");

    // Top nodes come out bold and filled ("*#"), the screw keeps its bold, and 3.0 is written as
    // 3.
    const QString fasteners = QStringLiteral("*Товар|*Кол-во/*#Крепёж|*#12.5/Болт|2.5/*Винт|");
    QTest::newRow("the given node's branch") << true << false << fasteners;
    // With onlyBranch false the whole tree is exported, even though the first top node is passed.
    QTest::newRow("whole tree") << false << false
                                << fasteners + QStringLiteral("/*#Краска|*#3/Эмаль|1");
    // Bands over the titles, the masked column's numbers kept and the footer's sum of the top
    // nodes under them.
    QTest::newRow("bands, mask and footer")
        << false << true
        << QStringLiteral("Товары|Склад/*Товар|*Кол-во/*#Крепёж|*#12.5/Болт|2.5/*Винт|/"
                          "*#Краска|*#3/Эмаль|1/*Итого|*15.5");
}

void TestGridExport::exportsTreeList()
{
    QFETCH(bool, onlyBranch);
    QFETCH(bool, banded);
    QFETCH(QString, rows);
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");

    VeskTreeList tree;
    fillTree(tree);
    if (banded) {
        tree.setBands({{QStringLiteral("Товары"), 1, {}}, {QStringLiteral("Склад"), 1, {}}});
        tree.setColumnMask(1, QStringLiteral("0.00"));
        // Values are set again through setNodeValue after the mask, so the grid shows "12.50"
        // while the sheet keeps the number 12.5.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            tree.setNodeValue(*it, 1, (*it)->data(1, Qt::DisplayRole));
        tree.setColumnFooterSum(1, true);
        tree.setFooterVisible(true);
        QCOMPARE(tree.footerText(1), QStringLiteral("15.50"));
        QCOMPARE(tree.topLevelItem(0)->text(1), QStringLiteral("12.50"));
    }
    ExportTreeListToExcel(&tree, QString(), tree.topLevelItem(0), onlyBranch);
    const QStringList files = published();
    QCOMPARE(files.size(), 1);
    QCOMPARE(dump(m_desk->path(files[0]))[0], rows);
    QVERIFY(!ProgressWindow());
}

void TestGridExport::exportsStringGridWithSpans()
{
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    VeskStringGrid grid;
    fillStringGrid(grid);
    ExportStringGridToExcel(&grid, QStringLiteral("Заказ №5"), QStringLiteral("0.##"));
    const QStringList files = published();
    QCOMPARE(files.size(), 1);
    const QStringList sheet = dump(m_desk->path(files[0]),
                                   QStringLiteral("print(book.row_dimensions[3].height)\n"));
    QCOMPARE(sheet[0], QStringLiteral("*Заказ №5||/||/Затраты||Итог/1.5|2.26|abc def"));
    QCOMPARE(sheet[1], QStringLiteral("A3:B3"));
    QCOMPARE(sheet[2].toDouble(), 40 * 72.0 / grid.logicalDpiY());
}

void TestGridExport::runExport(Kind kind, const QString &title)
{
    switch (kind) {
    case Enhanced: {
        VeskGridEh grid;
        grid.setDataSet(m_data.get());
        ExportGridEhToExcel(&grid, title);
        break;
    }
    case Plain: {
        VeskGrid grid;
        grid.setDataSet(m_data.get());
        ExportGridToExcel(&grid, title);
        break;
    }
    case Tree: {
        VeskTreeList tree;
        fillTree(tree);
        ExportTreeListToExcel(&tree, title, nullptr, false);
        break;
    }
    case Strings: {
        VeskStringGrid grid;
        fillStringGrid(grid);
        ExportStringGridToExcel(&grid, title, QStringLiteral("0.##"));
        break;
    }
    }
}

void TestGridExport::writtenWithoutASpreadsheetProgram_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sheetName");
    QTest::newRow("enhanced") << int(Enhanced) << "Архив операций"
                              << "Архив операций";
    QTest::newRow("plain, no title: the window's caption") << int(Plain) << ""
                                                           << "Список контрагентов";
    QTest::newRow("tree, name cut and cleaned")
        << int(Tree) << "Остатки [склад 1/2] на 01.12.2026 по всем товарам"
        << "Остатки _склад 1_2_ на 01.12.20";
    QTest::newRow("string grid") << int(Strings) << "Заказ №5"
                                 << "Заказ №5";
}

void TestGridExport::writtenWithoutASpreadsheetProgram()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, sheetName);
    // No program registered for xlsx and opening on: nothing can open the workbook.
    QTemporaryDir empty;
    qputenv("XDG_CONFIG_HOME", empty.path().toUtf8());
    qunsetenv("VESK_NO_OPEN");
    // PATH is saved so it can be put back right after the export, before any QCOMPARE can leave
    // the function early.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8()); // hides the system's xdg-mime
    ScriptedDialogs dialogs;
    QString raised;
    try {
        if (kind == Plain) {
            // A list's export named by the window it sits in.
            QWidget window;
            window.setWindowTitle(QStringLiteral("Список контрагентов"));
            auto *grid = new VeskGrid(&window);
            grid->setDataSet(m_data.get());
            // With an empty title, the plain grid's sheet takes the caption of the window it sits
            // in.
            ExportGridToExcel(grid, title);
        } else {
            runExport(Kind(kind), title);
        }
    } catch (const std::exception &e) {
        raised = QString::fromUtf8(e.what());
    }
    qputenv("PATH", path);

    // Finding no program to open the workbook is not an error. The user instead gets one
    // information message with the file's native path.
    QCOMPARE(raised, QString());
    const QStringList files = published();
    QCOMPARE(files.size(), 1);
    QCOMPARE(dialogs.texts(), QStringList(QStringLiteral("Книга сохранена в файле\n") +
                                          QDir::toNativeSeparators(m_desk->path(files[0]))));
    QCOMPARE(dialogs.messages[0].icon, QMessageBox::Information);
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    QCOMPARE(testkit::openpyxlRun(m_python, m_desk->path(files[0]), "print(book.title)"),
             sheetName);
}

void TestGridExport::failuresLeaveNoWorkbook_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error"); // start of the error raised; empty: none

    const QString failed = QStringLiteral("Произошла ошибка при выгрузке данных в Excel\r\n"
                                          "Не удалось создать папку");
    const QList<std::pair<const char *, Kind>> kinds = {
        {"enhanced", Enhanced}, {"plain", Plain}, {"tree", Tree}, {"string grid", Strings}};
    // The plain grid is expected to raise nothing; each other kind must raise an error beginning
    // with the folder message.
    for (const auto &[name, kind] : kinds)
        QTest::addRow("%s, folder not made", name)
            << int(kind) << (kind == Plain ? QString() : failed);
}

void TestGridExport::failuresLeaveNoWorkbook()
{
    QFETCH(int, kind);
    QFETCH(QString, error);

    // A plain file where the output folder should go: the folder cannot be made.
    QFile blocker(QDir(m_desk->documentsFolder()).filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The output folder is set below that file, as <documents>/file/out, which cannot be created
    // because file is not a folder.
    qputenv("VESK_DOCUMENTS_DIR", (blocker.fileName() + QStringLiteral("/out")).toUtf8());

    ScriptedDialogs dialogs;
    QString raised;
    try {
        runExport(Kind(kind), QStringLiteral("Отчет"));
    } catch (const VeskError &e) {
        raised = e.message();
    }

    // No kind shows a message box here; failures reach the caller as errors. In every kind,
    // nothing is published, the dataset's controls are enabled again, and the progress window and
    // override cursor are gone.
    QCOMPARE(dialogs.texts(), QStringList{});
    QVERIFY2(error.isEmpty() ? raised.isEmpty() : raised.startsWith(error), qPrintable(raised));
    QCOMPARE(published(), QStringList{});
    QVERIFY(!m_data->controlsDisabled());
    QVERIFY(!ProgressWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestGridExport)
#include "tst_GridExport.moc"
