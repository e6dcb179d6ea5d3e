/*
 * Tests of the document journal TDocList: opening it once from the main form's menu; its date,
 * kind and text filters for a user who sees every business and for a restricted user; a reload
 * that keeps the current document; and viewing a document as a workbook published to a
 * SpreadsheetDesk. Each slot starts its own LoggedInSession, because the filter rows log in as
 * different users. initTestCase points the templates directory at docs_templ next to the test
 * binary before any journal is built.
 */
#include "ClientDataSet.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "TemplateWorkbook.h"
#include "VeskGrid.h"
#include "uDM.h"
#include "uDocList.h"
#include "uMainForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// "Номер" of every row in the order shown.
QStringList numbers(ClientDataSet &ds)
{
    // The bookmark is restored after the walk, so collecting the numbers does not move the
    // journal's current document.
    QStringList list;
    const auto saved = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next())
        list << ds.fieldByName("Doc_Num")->asString();
    ds.gotoBookmark(saved);
    return list;
}

// Clicks the centre of the item in the viewport, so the journal reacts as it would to a user's
// click. A QVERIFY failure here returns from this helper only, and the caller goes on.
void selectKind(TDocList &list, const QString &caption)
{
    const auto items = list.lbKinds->findItems(caption, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    const QRect rect = list.lbKinds->visualItemRect(items.first());
    QTest::mouseClick(list.lbKinds->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types the text into the widget key by key (QTest::keyClicks takes Latin letters only).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // Key code 0 with the character as the event text: the line edit inserts the text, and
        // that text is what the filter acts on.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

// The document journal opened from the main window of a logged-in user: its filters, the
// restricted user's businesses, a reload that keeps the row, and viewing a document.
class TestDocList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Set before any slot runs, so every journal and workbook built later reads templates from
        // this directory.
        qputenv("VESK_TEMPLATES_DIR",
                QDir(QCoreApplication::applicationDirPath()).filePath("docs_templ").toUtf8());
    }

    // Triggering the menu action twice must bring back the same maximized subwindow rather than
    // open a second one. A fresh journal spans today only, shows every kind, and queries business
    // 0 with @Doc_WHOrd set.
    void openedOnceFromTheMenu()
    {
        LoggedInSession session;
        QVERIFY2(session.start(), qPrintable(session.failure()));
        TMainForm form(session.dm());
        form.show();
        form.aDocuments->trigger();
        form.aDocuments->trigger();
        QCOMPARE(form.mdiArea()->subWindowList().size(), 1);
        auto *list = qobject_cast<TDocList *>(form.mdiArea()->activeSubWindow()->widget());
        QVERIFY(list);
        QVERIFY(form.mdiArea()->activeSubWindow()->isMaximized());
        QCOMPARE(list->windowTitle(), QStringLiteral("Документы"));
        QCOMPARE(list->dtFrom->date(), QDate::currentDate());
        QCOMPARE(list->dtTo->date(), QDate::currentDate());
        QCOMPARE(list->lbKinds->currentItem()->text(), QStringLiteral("Все документы"));
        const ClientDataSet &ds = *list->cdsDocByOper;
        // paramByName is called through a non-const reference, hence the cast on the const
        // binding.
        QCOMPARE(const_cast<ClientDataSet &>(ds).paramByName("@id_business").value.toInt(), 0);
        QCOMPARE(const_cast<ClientDataSet &>(ds).paramByName("@Doc_WHOrd").value.toBool(), true);
        // Nothing dated today in the demo: an empty list, nothing to view.
        QCOMPARE(list->stCount->text(), QStringLiteral("Всего документов: 0"));
        QVERIFY(!list->aEdit->isEnabled());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("every kind, every business")
            << "manager" << "Все документы" << ""
            << QStringList{"ПКО-112", "15", "ТТН-15", "", "ВЗ-2", "А-3", "С-38", "З-5", "16",
                           "4", "ТТН-4", "СФ-4"};
        QTest::newRow("restricted user: his business only")
            << "ppp" << "Все документы" << ""
            << QStringList{"ПКО-112", "15", "ТТН-15", "", "ВЗ-2", "А-3", "С-38", "З-5", "16"};
        QTest::newRow("one kind") << "manager" << "Накладная" << "" << QStringList{"15", "16", "4"};
        QTest::newRow("a number typed in lower case")
            << "manager" << "Все документы" << "ттн" << QStringList{"ТТН-15", "ТТН-4"};
        QTest::newRow("an organisation") << "manager" << "Все документы" << "алтын"
                                         << QStringList{"4", "ТТН-4", "СФ-4"};
    }
    // Over the same date range, the manager sees 12 documents and the restricted user "ppp" sees
    // the first 9 of them. "ттн" typed in lower case keeps the two documents numbered with "ТТН",
    // and "алтын" keeps the three documents of one organisation. The count label must always equal
    // the number of rows.
    void filters()
    {
        QFETCH(QString, login);
        QFETCH(QString, kind);
        QFETCH(QString, filter);
        QFETCH(QStringList, numbers);
        LoggedInSession session;
        QVERIFY2(session.start(login), qPrintable(session.failure()));
        TDocList list;
        list.Initialize(QVariant(), 0);
        list.show();
        list.dtFrom->setDate(QDate(2026, 11, 2));
        list.dtTo->setDate(QDate(2026, 12, 31));
        selectKind(list, kind);
        // The filter reacts to text typed into the focused edit, so the text is typed key by key
        // rather than set with setText.
        list.edFilter->setFocus();
        typeText(list.edFilter, filter);
        QCOMPARE(::numbers(*list.cdsDocByOper), numbers);
        QCOMPARE(list.stCount->text(),
                 QStringLiteral("Всего документов: %1").arg(numbers.size()));
    }

    // Reload stays on the same document; viewing it gives its workbook.
    void reloadAndView()
    {
        LoggedInSession session;
        QVERIFY2(session.start(), qPrintable(session.failure()));
        // The desk collects the workbooks the journal publishes, so the view can be checked
        // without a spreadsheet program.
        testkit::SpreadsheetDesk desk;
        TDocList list;
        list.Initialize(QVariant(), 0);
        list.show();
        list.dtFrom->setDate(QDate(2026, 11, 1));
        list.dtTo->setDate(QDate(2026, 12, 31));
        list.aRefresh->trigger();
        // The document is located after the first refresh; the second refresh must keep it as the
        // current row.
        QVERIFY(list.cdsDocByOper->locate("Doc_Num", "СФ-4"));
        list.aRefresh->trigger();
        QCOMPARE(list.cdsDocByOper->fieldByName("Doc_Num")->asString(), QStringLiteral("СФ-4"));
        QVERIFY(list.aEdit->isEnabled());
        // Viewing publishes exactly one workbook, and it must contain the header cell built from
        // the document's number.
        list.aEdit->trigger();
        QCOMPARE(desk.published().size(), 1);
        sheet::TemplateWorkbook book;
        book.open(desk.path(desk.published().first()));
        QVERIFY(book.findCell(QStringLiteral("Счет-фактура №СФ-4 от 04 Декабря 2026 г.")));
    }
};

QTEST_MAIN(TestDocList)
#include "tst_e2e_DocList.moc"
