// The warehouse state window against a real server with the demo data: how quantities and
// shortages show, the window without a warehouse, refresh keeping the focused goods, the
// branch export read back and the print preview's pages.
#include "Database.h"
#include "DatabaseUrl.h"
#include "Decimal.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "TemplateMaker.h"
#include "VeskError.h"
#include "VeskTreeList.h"
#include "WareFinder.h"
#include "fMov_GoodsVesk.h"
#include "uMovWHVesk.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace vesk;
using namespace vesk::test;

namespace {

using Frame = TfMov_GoodsVesk;

// Warehouse 2 "Склад готовой продукции" of business 1, category 10 "Этикетки".
constexpr int Warehouse = 2;
// Passed as the business to every Open call and used by goodsHolding as the owner of the goods it
// adds.
constexpr int Business = 1;

} // namespace

// Tests drive Frame directly, or through the window that OpenMovWH returns. goodsHolding writes
// rows through a direct database handle before a frame is opened, so the frame's first load
// already sees them.
class TestMovWH : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The session must start first, because the database handle is built from the URL of the
    // server it launched. An empty m_python does not fail the run; it makes the export read-back
    // skip later.
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        m_db = std::make_unique<server::Database>(
            server::DatabaseUrl::parse(m_session.server().database().url()));
        m_python = testkit::openpyxlPython();
    }
    // Releases the direct database handle at the end of the run, while the session member is still
    // alive.
    void cleanupTestCase() { m_db.reset(); }

    void goodsRowsShow_data();
    void goodsRowsShow();
    void withoutWarehouseTheTreeIsEmpty();
    void refreshKeepsTheFocusedGoods();
    void searchFocusesTheFoundGoods();
    void branchExportReadsBack();
    void previewRendersPages();

private:
    // A new goods item of category 10 holding the amount in the warehouse with the reserve.
    qint64 goodsHolding(const QString &name, const QVariant &amount, const QVariant &reserve);

    // Started once in initTestCase; its server's database URL is what m_db connects to.
    LoggedInSession m_session;
    // Handle to the database the server reads; only goodsHolding writes through it.
    std::unique_ptr<server::Database> m_db;
    // Path of a Python with openpyxl, or empty when none is available; branchExportReadsBack then
    // skips its read-back.
    QString m_python;
};

// Returns the new goods id whether or not a balance row was added, so callers can always focus it.
qint64 TestMovWH::goodsHolding(const QString &name, const QVariant &amount, const QVariant &reserve)
{
    // The goods is always created, in category 10 with measure 1; RETURNING hands back its new id.
    const qint64 goods =
        m_db->insert(QStringLiteral("INSERT INTO goods (id_business, id_ctg_goods, name, "
                                    "id_measure) VALUES (?, 10, ?, 1) RETURNING id_goods"),
                     {Business, name});
    // An invalid amount means the goods was never held: no stock_balance row is written, so the
    // frame has no values for its quantity cells.
    if (amount.isValid()) {
        // Turns a text amount into a Decimal value for the numeric columns; an invalid reserve
        // becomes a default Decimal. Every text given must parse, since the parsed result is
        // dereferenced directly.
        const auto decimal = [](const QVariant &value) {
            return QVariant::fromValue(value.isValid() ? *Decimal::fromString(value.toString())
                                                       : Decimal());
        };
        // Each sum equals its amount, so average price = sum / amount = 1 whenever the amount is
        // non-zero, which is the 1.00 the data rows expect; with amount 0 the price cell is
        // expected empty.
        m_db->run(QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse, "
                                 "total_amount, total_sum, amount_rez, sum_rez) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {goods, Warehouse, decimal(amount), decimal(amount), decimal(reserve),
                   decimal(reserve)});
    }
    return goods;
}

// One row per edge: what a goods row's "Кол-во" and "Разница" read and whether it is red.
void TestMovWH::goodsRowsShow_data()
{
    QTest::addColumn<QVariant>("amount"); // invalid: never held
    QTest::addColumn<QVariant>("reserve");
    QTest::addColumn<QString>("shown"); // Кол-во|Сред. цена|Разница
    QTest::addColumn<bool>("red");
    // "||" is three empty cells joined by "|".
    QTest::newRow("never held: empty cells") << QVariant() << QVariant() << "||" << false;
    // Amount 2.5, reserve 0 and sum 2.5 give price 1.00 and difference 2.50; the quantity cell
    // keeps only the decimals it needs, so 3 shows as "3".
    QTest::newRow("two and a half: one decimal")
        << QVariant("2.5") << QVariant("0") << "2.5|1.00|2.50" << false;
    QTest::newRow("three: no decimals") << QVariant("3") << QVariant("0") << "3|1.00|3.00" << false;
    // Amount 0 with reserve 50 gives -50.00, which stays normal, while reserve 50.5 turns the row
    // red; the pair pins the red threshold between -50 and -50.5.
    QTest::newRow("difference -50: normal")
        << QVariant("0") << QVariant("50") << "0||-50.00" << false;
    QTest::newRow("difference -50.5: red")
        << QVariant("0") << QVariant("50.5") << "0||-50.50" << true;
}

void TestMovWH::goodsRowsShow()
{
    QFETCH(QVariant, amount);
    QFETCH(QVariant, reserve);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    // The data tag doubles as the goods name, so each row adds a distinctly named goods item.
    const qint64 goods = goodsHolding(QString::fromUtf8(QTest::currentDataTag()), amount, reserve);
    Frame frame;
    // Opened after seeding so the new goods is in the tree.
    frame.Open(Warehouse, Business, true);
    // Fails the test if the new goods has no row the frame can focus.
    QVERIFY(frame.FocusRow(goods, Frame::NoId));
    const QTreeWidgetItem *node = frame.dxDBTreeList1->currentItem();
    QCOMPARE(Frame::goodsOf(node), goods);
    // Joins the three cells so a single comparison covers quantity, average price and difference.
    QCOMPARE(QStringList({node->text(Frame::colAmount), node->text(Frame::colAvgPrice),
                          node->text(Frame::colDelta)})
                 .join(u'|'),
             shown);
    // The colour must match on every column, so a row painted on only some columns fails as well.
    for (int column = 0; column < Frame::ColumnCount; ++column) {
        const bool isRed = node->background(column).color() == QColor(255, 90, 90);
        QCOMPARE(isRed, red);
    }
    // Every goods row sits under its category, which is bold and carries no quantity.
    QVERIFY(node->parent());
    QCOMPARE(node->parent()->text(Frame::colName), QStringLiteral("Этикетки"));
    QVERIFY(node->parent()->font(0).bold());
    QVERIFY(node->parent()->text(Frame::colAmount).isEmpty());
}

void TestMovWH::withoutWarehouseTheTreeIsEmpty()
{
    // No warehouse is remembered yet at this point, so the window opens with an empty tree and the
    // export disabled.
    auto *window = OpenMovWH(QVariant(), true);
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Состояние склада - последнее "
                                                            "обновление ")));
    QVERIFY(window->edWH->text().isEmpty());
    QCOMPARE(window->frame->dxDBTreeList1->topLevelItemCount(), 0);
    QVERIFY(!window->frame->aExcel->isEnabled());
    // A warehouse given replaces the remembered one and names it business/warehouse.
    window->Init(Warehouse, true);
    QCOMPARE(window->edWH->text(), QStringLiteral("ООО \"Север\"/Склад готовой продукции"));
    QVERIFY(window->frame->dxDBTreeList1->topLevelItemCount() > 0);
    // The QPointer turns null once the window is deleted, which tells deletion apart from merely
    // hiding.
    QPointer<TMovWH> closed(window);
    window->close();
    // Delivers posted deferred deletions, so a window that deletes itself on close is gone by the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull()); // the window frees itself when closed
    // The next window starts on the remembered warehouse.
    auto *next = OpenMovWH(QVariant(), true);
    QCOMPARE(next->edWH->text(), QStringLiteral("ООО \"Север\"/Склад готовой продукции"));
    next->close();
}

void TestMovWH::refreshKeepsTheFocusedGoods()
{
    Frame frame;
    // Opens warehouse 1, whose tree must hold at least one goods row.
    frame.Open(1, Business, false);
    // The last goods row of the tree, deep in a branch that starts collapsed.
    QTreeWidgetItem *last = nullptr;
    // Walks every row in tree order, so the last goods row seen is the final one. Category rows
    // give NoId from goodsOf and are passed over.
    for (QTreeWidgetItemIterator it(frame.dxDBTreeList1); *it; ++it) {
        if (Frame::goodsOf(*it) != Frame::NoId)
            last = *it;
    }
    QVERIFY(last);
    const qint64 goods = Frame::goodsOf(last);
    frame.dxDBTreeList1->setCurrentItem(last);
    // Refreshing through the action must rebuild the tree, yet put the cursor back on the same
    // goods and expand its category.
    frame.aRefresh->trigger();
    QTreeWidgetItem *current = frame.dxDBTreeList1->currentItem();
    QVERIFY(current != last); // the tree was built anew
    QCOMPARE(Frame::goodsOf(current), goods);
    QVERIFY(current->parent()->isExpanded());
    // A category row is found again by its key.
    QTreeWidgetItem *category = current->parent();
    // Category rows have no goods id, so they are matched again by keyOf instead.
    const qint64 key = Frame::keyOf(category);
    frame.dxDBTreeList1->setCurrentItem(category);
    // Calls Refresh directly this time, so both the action and the method are covered.
    frame.Refresh();
    QCOMPARE(Frame::keyOf(frame.dxDBTreeList1->currentItem()), key);
}

// "Поиск": the goods finder of the business; the goods chosen there is focused in the tree.
void TestMovWH::searchFocusesTheFoundGoods()
{
    Frame frame;
    frame.Open(1, Business, true);
    // The finder opened by Find is reached through TWareFinder::instance, not through the frame.
    frame.aFind->trigger();
    TWareFinder *finder = TWareFinder::instance();
    QVERIFY(finder);
    // Switches to the first tab before its name box is filled.
    finder->tabs()->setCurrentIndex(0);
    finder->goodsName()->setEditText(QStringLiteral("Пленка матовая"));
    ScriptedDialogs dialogs;
    // Return in the name box runs the search; choosing needs a result, which enables btnChoose.
    QTest::keyClick(finder->goodsName(), Qt::Key_Return);
    QVERIFY(finder->btnChoose->isEnabled());
    // Choosing hands the goods back to the frame, which must focus its row and expand the branch
    // above it. The typed text is only the start of the full name the row shows.
    finder->btnChoose->click();
    QTreeWidgetItem *current = frame.dxDBTreeList1->currentItem();
    QVERIFY(current);
    QCOMPARE(current->text(Frame::colName), QStringLiteral("Пленка матовая 25 мкм"));
    QVERIFY(current->parent()->isExpanded());
}

void TestMovWH::branchExportReadsBack()
{
    // The desk collects the workbooks published while it lives; its list is read after the export.
    testkit::SpreadsheetDesk desk;
    Frame frame;
    // This text must reappear after the report title in cell A1.
    frame.setInfo(QStringLiteral("Склад: Север/Главный склад"));
    frame.Open(1, Business, false);
    // The first top-level row is the branch exported; it needs children for the row count to mean
    // anything.
    QTreeWidgetItem *branch = frame.dxDBTreeList1->topLevelItem(0);
    QVERIFY(branch && branch->childCount() > 0);
    frame.dxDBTreeList1->setCurrentItem(branch);
    QVERIFY(frame.aExportBranch->isEnabled());
    // Counts the branch and every row below it. The iterator runs on past the branch, so each
    // row's parents are walked up, and counting stops at the first row not under the branch; a
    // following top-level row also ends the loop through the parent() test.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(branch); *it && (*it == branch || (*it)->parent()); ++it) {
        const QTreeWidgetItem *up = *it;
        while (up && up != branch)
            up = up->parent();
        if (up != branch)
            break;
        ++nodes;
    }
    ScriptedDialogs dialogs;
    frame.aExportBranch->trigger();
    const QStringList files = desk.published();
    // Exactly one workbook for one export. It is checked before the skip, so the export itself is
    // tested even without openpyxl.
    QCOMPARE(files.size(), 1);
    if (m_python.isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    // Title, bands, column titles, the branch's rows and the totals of the footer.
    const QString sheet = testkit::openpyxlRun(
        m_python, desk.path(files[0]),
        QStringLiteral("print(book['A1'].value)\n"
                       "print('|'.join(str(c.value) for c in book[3] if c.value is not None))\n"
                       "print('|'.join(str(c.value) for c in book[4]))\n"
                       "print(book.cell(5, 1).value)\n"
                       "print(book.max_row - 4)\n"
                       "print(book.cell(book.max_row, 1).value)\n"));
    QCOMPARE(sheet.split('\n'),
             (QStringList{QStringLiteral("Состояние склада Склад: Север/Главный склад"),
                          QStringLiteral("Название|Состояние"),
                          QStringLiteral("Название|Валюта|Ед. измерения|Кол-во|Сумма|Сред. "
                                         "цена|Кол-во рез.|Сумма рез.|Разница"),
                          branch->text(0), QString::number(nodes + 1), QStringLiteral("Итого")}));
}

// The preview lays out A4 landscape pages; more rows than one page holds take more pages.
void TestMovWH::previewRendersPages()
{
    Frame frame;
    frame.setInfo(QStringLiteral("Склад: Север/Главный склад"));
    frame.Open(1, Business, true);
    int pages = 0;
    ScriptedDialogs dialogs;
    // Answers the preview dialog: it forces a layout so pageCount is current, then accepts.
    // Without a preview widget it rejects and pages stays 0, which fails the check below.
    dialogs.dialogScripts.append([&pages](QDialog &dialog) {
        auto *preview = dialog.findChild<QPrintPreviewWidget *>();
        if (!preview)
            return int(QDialog::Rejected);
        preview->updatePreview();
        pages = preview->pageCount();
        return int(QDialog::Accepted);
    });
    frame.aPreview->trigger();
    QVERIFY(pages >= 1);

    // Prints into a PDF with the same A4 landscape layout as the preview; PrintTo must return the
    // same page count the preview showed.
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("report.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    QCOMPARE(frame.PrintTo(pdf), pages);
    // Counts every tree row, category rows included.
    const int rows = [&frame] {
        int count = 0;
        for (QTreeWidgetItemIterator it(frame.dxDBTreeList1); *it; ++it)
            ++count;
        return count;
    }();
    // Over 40 rows the report must spill onto further pages, and 40 or fewer must fit on one; the
    // row count is printed on failure.
    QVERIFY2(rows > 40 ? pages > 1 : pages == 1, qPrintable(QString::number(rows)));
}

QTEST_MAIN(TestMovWH)
#include "tst_e2e_MovWH.moc"
