/*
 * End-to-end test that opens each of three catalogue lists (contractors, representatives, the
 * goods of one category) in a logged-in session, triggers its Excel export action and checks the
 * result. A SpreadsheetDesk collects the files the export publishes, and ScriptedDialogs records
 * the message texts shown to the user. When initTestCase finds a python with openpyxl, a short
 * script reads the workbook back. Its printed lines are compared with the expected title, header
 * and row count.
 */
#include "ClientDataSet.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "TemplateMaker.h"
#include "fCntrAgentList.h"
#include "fReprList.h"
#include "fWare.h"
#include "fWareCtgTree.h"

#include <QAction>
#include <QDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// "Экспортировать в Excel" of the catalogue lists: the list as a workbook under its title.
class TestCatalogueExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        // An empty result only skips the workbook read-back later; the file and message checks
        // still run before that skip.
        m_python = testkit::openpyxlPython();
    }

    // Each row gives the list to open, the title that the file name, sheet name and cell A1 must
    // carry, and the header row as cells joined by '|', the same way the script joins them.
    void listsExportUnderTheirTitle_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::newRow("contractors") << "contractors"
                                     << "Контрагенты"
                                     << "Наименование|Группа";
        QTest::newRow("representatives") << "representatives"
                                         << "Представители"
                                         << "Наименование|Контрагент";
        QTest::newRow("goods of a category") << "goods"
                                             << "Офсетная бумага"
                                             << "Наименование|Код";
    }
    // All three windows are constructed, but only the one the row names is opened; the others stay
    // empty.
    void listsExportUnderTheirTitle()
    {
        QFETCH(QString, list);
        QFETCH(QString, title);
        QFETCH(QString, header);
        testkit::SpreadsheetDesk desk;
        TfCntrAgentList contractors;
        TfReprList representatives;
        TfWare goods;
        QAction *exportAction = nullptr;
        ClientDataSet *rows = nullptr;
        if (list == "contractors") {
            // The export action starts disabled and must become enabled once the list holds rows.
            QVERIFY(!contractors.aExcelExp->isEnabled());
            contractors.OpenCaList({}, 1, true, false, {}, {}, false);
            exportAction = contractors.aExcelExp;
            rows = contractors.dataSet();
        } else if (list == "representatives") {
            representatives.OpenReprList({}, {}, true, false, 1, false);
            exportAction = representatives.aExcelExp;
            rows = representatives.dataSet();
        } else {
            goods.OpenGoods({}, 1, false);
            // For goods the action is still disabled after OpenGoods, because no category is
            // located yet; locating category 3 fills the list that the row's title names.
            QVERIFY(!goods.aGreedToExcel->isEnabled());
            QVERIFY(goods.categoryTree()->LocateCategory(3));
            exportAction = goods.aGreedToExcel;
            rows = goods.goods();
        }
        // Both checks run before the export, so an empty list or a still-disabled action fails
        // here rather than in the file checks.
        QVERIFY(rows->recordCount() > 0);
        QVERIFY(exportAction->isEnabled());
        // Created just before the trigger, so the message the export shows is captured in
        // dialogs.texts().
        ScriptedDialogs dialogs;
        exportAction->trigger();

        const QStringList files = desk.published();
        // Exactly one file must be published per export, and its name must begin with the list
        // title.
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].startsWith(title), qPrintable(files[0]));
        // Opening is off on this desk: the user is told where the workbook is.
        QCOMPARE(dialogs.texts(), QStringList(QStringLiteral("Книга сохранена в файле\n") +
                                              QDir::toNativeSeparators(desk.path(files[0]))));
        if (m_python.isEmpty())
            QSKIP("python3 with openpyxl is not installed");
        // The sheet's name, the title, the header row and one line per row of the list.
        const QString sheet =
            testkit::openpyxlRun(m_python, desk.path(files[0]),
                                 QStringLiteral("print(book.title)\n"
                                                "print(book['A1'].value)\n"
                                                "print('|'.join(str(c.value) for c in book[3]))\n"
                                                "print(book.max_row - 3)\n"));
        // The script prints four lines: the sheet title, cell A1, row 3 joined by '|', and max_row
        // minus the three head rows. For example, a list of 5 records must give max_row 8 so that
        // the last line reads 5.
        QCOMPARE(sheet.split('\n'),
                 (QStringList{title, title, header, QString::number(rows->recordCount())}));
    }

private:
    LoggedInSession m_session;
    QString m_python;
};

QTEST_MAIN(TestCatalogueExport)
#include "tst_e2e_CatalogueExport.moc"
