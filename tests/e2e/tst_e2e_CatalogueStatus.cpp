/*
 * Checks the counts that catalogue lists write to the main form's status panels: contractors or
 * goods on panel 1, representatives on panel 2, and the user on panel 0. init() gives each case a
 * new TMainForm and cleanup() destroys it. openPage hosts a frame in a plain widget added to the
 * form's MDI area, as the browser does. Expected texts are built from the data sets' recordCount,
 * so filtering, changing category, closing or activating a subwindow can each be traced to the
 * panel text.
 */
#include "CASelector.h"
#include "ClientDataSet.h"
#include "MainStatus.h"
#include "ShellFixture.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"
#include "fReprList.h"
#include "fWare.h"
#include "fWareCtgTree.h"
#include "uMainForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int North = 1; // the demo business the cases use

// A catalogue window the way the browser hosts its pages: a form in the main window's MDI area.
template <typename Frame> Frame *openPage(TMainForm &form)
{
    // The host widget has no parent until addChildWindow takes it; the frame and the layout belong
    // to the host.
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("CatalogueWindow"));
    auto *frame = new Frame(window);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(frame);
    form.addChildWindow(window);
    return frame;
}

// For example, "Всего товаров: " with 5 records gives "Всего товаров: 5".
QString counted(const QString &text, const ClientDataSet *rows)
{
    return text + QString::number(rows->recordCount());
}

} // namespace

// The counts the catalogue lists put on the main window's status bar.
class TestE2eCatalogueStatus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }
    void init() { m_form = std::make_unique<TMainForm>(m_session.dm()); }
    void cleanup() { m_form.reset(); }

    void contractorAndRepresentativeCountsFollowTheLists()
    {
        auto *navigator = openPage<TfCaNavigator>(*m_form);
        navigator->OpenNavigator(QVariant(), North, true, -1, true, false, QVariant(), false);
        ClientDataSet *contractors = navigator->contractors()->dataSet();
        ClientDataSet *representatives = navigator->representatives()->dataSet();
        QVERIFY(contractors->recordCount() > 2);
        QCOMPARE(panel(1), counted("Всего контрагентов: ", contractors));
        QCOMPARE(panel(2), counted("Всего представителей: ", representatives));

        // The filter "ооо" leaves exactly two contractors, and panel 1 must follow at once.
        navigator->contractors()->filterEdit()->setText(QStringLiteral("ооо"));
        QCOMPARE(contractors->recordCount(), 2);
        QCOMPARE(panel(1), QStringLiteral("Всего контрагентов: 2"));
        // The focused contractor changed with the filter; its representatives follow.
        QCOMPARE(panel(2), counted("Всего представителей: ", representatives));

        // A filter that matches nothing must give 0, not an empty panel, while panel 0 keeps the
        // user.
        navigator->contractors()->filterEdit()->setText(QStringLiteral("нет такого"));
        QCOMPARE(panel(1), QStringLiteral("Всего контрагентов: 0"));
        QVERIFY(panel(0).startsWith(QStringLiteral("Пользователь: ")));
    }

    void goodsCountFollowsTheCategory()
    {
        auto *goods = openPage<TfWare>(*m_form);
        goods->OpenGoods({}, North, false);
        QVERIFY(goods->categoryTree()->LocateCategory(3));
        QCOMPARE(goods->goods()->recordCount(), 5);
        QCOMPARE(panel(1), QStringLiteral("Всего товаров: 5"));
    }

    // The status bar speaks only of a list the user sees.
    void goodsCountLeavesWithItsList()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *goods = openPage<TfWare>(*m_form);
        goods->OpenGoods({}, North, false);
        QVERIFY(goods->categoryTree()->LocateCategory(3));
        QCOMPARE(panel(1), QStringLiteral("Всего товаров: 5"));
        // A category with sub-categories lists those, not goods.
        QVERIFY(goods->categoryTree()->LocateCategory(8));
        // Panel 1 must be emptied, not left at the last goods count.
        QCOMPARE(panel(1), QString());
        QVERIFY(goods->categoryTree()->LocateCategory(3));
        QCOMPARE(panel(1), QStringLiteral("Всего товаров: 5"));
        // The goods window closed: its count goes with it.
        qobject_cast<QMdiSubWindow *>(goods->parentWidget()->parentWidget())->close();
        QCOMPARE(panel(1), QString());
        auto *navigator = openPage<TfCaNavigator>(*m_form);
        navigator->OpenNavigator(QVariant(), North, true, -1, true, false, QVariant(), false);
        const QString contractors = panel(1);
        QVERIFY(contractors.startsWith(QStringLiteral("Всего контрагентов: ")));
        // Goods shown over the contractors and closed again: the goods count goes, the
        // contractors' window back in front shows its count again, the representatives' count
        // on a panel the goods never used stays.
        auto *other = openPage<TfWare>(*m_form);
        other->OpenGoods({}, North, false);
        QVERIFY(other->categoryTree()->LocateCategory(3));
        qobject_cast<QMdiSubWindow *>(other->parentWidget()->parentWidget())->close();
        QCOMPARE(panel(1), contractors);
        QCOMPARE(panel(2),
                 counted("Всего представителей: ", navigator->representatives()->dataSet()));
    }

    // Another window in front (the archive, a document) takes the panel; the goods window back
    // in front brings its count back.
    void goodsCountGivesWayToAnotherWindow()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *goods = openPage<TfWare>(*m_form);
        goods->OpenGoods({}, North, false);
        QVERIFY(goods->categoryTree()->LocateCategory(3));
        QCOMPARE(panel(1), QStringLiteral("Всего товаров: 5"));
        // A QLabel page writes no count, so bringing it to the front must clear panel 1.
        auto *other = openPage<QLabel>(*m_form);
        auto *area = m_form->findChild<QMdiArea *>();
        QCOMPARE(area->activeSubWindow()->widget(), other->parentWidget());
        QCOMPARE(panel(1), QString());
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(goods->parentWidget()->parentWidget()));
        QCOMPARE(panel(1), QStringLiteral("Всего товаров: 5"));
    }

    void selectorListsLeaveTheMainPanelsAlone()
    {
        // Seeds panels 1 and 2, then fills a navigator inside the selector dialog; its lists must
        // leave both texts as they were.
        ShowMainStatus(1, QStringLiteral("Всего контрагентов: 7"));
        ShowMainStatus(2, QStringLiteral("Всего представителей: 9"));
        TCASelector dialog(m_form.get());
        dialog.navigator()->OpenNavigator(QVariant(), North, true, -1, true, false, QVariant(),
                                          false);
        QVERIFY(dialog.navigator()->contractors()->dataSet()->recordCount() > 0);
        QCOMPARE(panel(1), QStringLiteral("Всего контрагентов: 7"));
        QCOMPARE(panel(2), QStringLiteral("Всего представителей: 9"));
    }

    void aPanelGrowsToFitItsText_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("designed");
        QTest::addColumn<QString>("text");
        // designed is the panel's width before any text: 90 for panel 1 and 200 for panel 3 in
        // these rows. Short text keeps exactly that width, while long text must widen the label to
        // at least its text width.
        QTest::newRow("short text keeps the width") << 1 << 90 << QStringLiteral("1");
        QTest::newRow("long text widens")
            << 1 << 90 << QStringLiteral("Всего контрагентов: 1234567890");
        QTest::newRow("last panel") << 3 << 200 << QStringLiteral("x");
    }
    void aPanelGrowsToFitItsText()
    {
        QFETCH(int, panel);
        QFETCH(int, designed);
        QFETCH(QString, text);
        m_form->show();
        ShowMainStatus(panel, text);
        QLabel *label = m_form->statusPanels.at(panel);
        // Activating the layout applies the size now, and QTRY_VERIFY still retries while further
        // events arrive.
        m_form->statusBar()->layout()->activate();
        const int needed = label->fontMetrics().horizontalAdvance(text);
        QTRY_VERIFY(label->width() >= std::max(designed, needed));
        if (needed < designed)
            QCOMPARE(label->width(), designed);
    }

    void withoutMainWindowTextsGoNowhere()
    {
        // The main form is destroyed first, so ShowMainStatus has no window to write to and the
        // navigator must still open and fill.
        m_form.reset();
        ShowMainStatus(1, QStringLiteral("nobody listens")); // must not reach a deleted window
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), North, true, -1, true, false, QVariant(), false);
        QVERIFY(navigator.contractors()->dataSet()->recordCount() > 0);
    }

private:
    // Valid only while m_form exists.
    QString panel(int index) const { return m_form->statusPanels.at(index)->text(); }

    LoggedInSession m_session;
    std::unique_ptr<TMainForm> m_form;
};

QTEST_MAIN(TestE2eCatalogueStatus)
#include "tst_e2e_CatalogueStatus.moc"
