/*
 * Checks that layout state written to the registry store survives reopening a window: grid column
 * widths, list heights set through the navigator's splitter, and dialog placement. init() points
 * RegistryKey at a fresh JSON file in a new temporary directory for every case, so no value
 * carries over from one case to the next. The local Form helper builds a window named LayoutForm
 * that holds either the accounts list or the contractor navigator. Each case lets a first window
 * go out of scope, reads the store through RegistryKey, then opens a second window and compares.
 */
#include "BsnSelector.h"
#include "ClientDataSet.h"
#include "CntrAgentProp.h"
#include "DetailPages.h"
#include "RegistryKey.h"
#include "ShellFixture.h"
#include "VeskEnt.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "WareFinder.h"
#include "fAccList.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"
#include "fCntrAgentProp.h"
#include "fReprList.h"
#include "frVeskEntFrame.h"

#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int North = 1; // the demo business the cases use
// Object name of the outer window; each list's values are stored under root plus FormName, a
// backslash and the list's class name.
const QString FormName = QStringLiteral("LayoutForm");

// A form holding one catalogue frame, shown as the user would see it.
class Form
{
public:
    // "TfAccList" puts the accounts list directly in the window. Any other name opens the
    // navigator and takes its contractors list for "TfCntrAgentList", or its representatives list
    // otherwise. For the navigator lists, the grid is the first VeskGrid found under the chosen
    // list.
    explicit Form(const QString &list)
    {
        m_window.setObjectName(FormName);
        m_window.resize(700, 600);
        auto *layout = new QVBoxLayout(&m_window);
        if (list == QLatin1String("TfAccList")) {
            auto *accounts = new TfAccList(&m_window);
            accounts->OpenObjectList(North, true, true, false);
            m_grid = accounts->grid();
            layout->addWidget(accounts);
        } else {
            auto *navigator = new TfCaNavigator(&m_window);
            navigator->OpenNavigator(QVariant(), North, true, -1, true, false, QVariant(), false);
            layout->addWidget(navigator);
            m_list = list == QLatin1String("TfCntrAgentList")
                         ? static_cast<QWidget *>(navigator->contractors())
                         : navigator->representatives();
            m_grid = m_list->findChild<VeskGrid *>();
        }
        // Shown so the lists have on-screen geometry before a case resizes them and reads their
        // height.
        m_window.show();
    }

    VeskGrid *grid() const { return m_grid; }
    // The contractors or representatives list; nullptr for the accounts.
    QWidget *list() const { return m_list; }
    // Gives the contractors pane of the navigator the height.
    void setContractorsHeight(int height)
    {
        // The contractors list's parent widget is taken as the navigator's splitter, and only its
        // first two panes are resized.
        auto *splitter = m_window.findChild<TfCaNavigator *>()->contractors()->parentWidget();
        auto *panes = qobject_cast<QSplitter *>(splitter);
        const QList<int> sizes = panes->sizes();
        // The sum of the first two panes is kept, so the second pane takes what the first gives
        // up. For example, sizes 300 and 260 with height 140 become 140 and 420.
        panes->setSizes({height, sizes[0] + sizes[1] - height});
    }

private:
    QWidget m_window;
    VeskGrid *m_grid = nullptr;
    QWidget *m_list = nullptr;
};

// Callers pass paths with backslash separators, such as FormName plus a backslash plus a class
// name.
QString key(const QString &below)
{
    return RegistryKey::root() + below;
}

} // namespace

// Grid columns, list heights and dialog placements kept between two openings of a window.
class TestE2eCatalogueLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }
    void init()
    {
        // Reassigning the unique_ptr deletes the previous directory and its store before the new
        // one is made.
        m_store = std::make_unique<QTemporaryDir>();
        RegistryKey::setStoreFile(m_store->filePath(QStringLiteral("store.json")));
    }

    void listLayoutSurvivesReopening_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("keepsHeight");
        // keepsHeight marks the two navigator lists, whose height the splitter sets; the accounts
        // row expects no Height value at all.
        QTest::newRow("contractors") << QStringLiteral("TfCntrAgentList") << true;
        QTest::newRow("representatives") << QStringLiteral("TfReprList") << true;
        QTest::newRow("accounts") << QStringLiteral("TfAccList") << false;
    }
    void listLayoutSurvivesReopening()
    {
        QFETCH(QString, list);
        QFETCH(bool, keepsHeight);
        int height = 0;
        {
            Form form(list);
            form.grid()->setColumnWidth(0, 173);
            if (keepsHeight) {
                // For representatives the contractors pane is set to 360, so the representatives
                // pane gets the rest. In both rows the height measured here is what the store must
                // hold.
                form.setContractorsHeight(list == QLatin1String("TfCntrAgentList") ? 140 : 360);
                height = form.list()->height();
            }
        }
        // The first Form was destroyed at the end of the block above, so these values come from
        // that window.
        const auto stored = RegistryKey::open(key(FormName + u'\\' + list), false);
        QVERIFY(stored);
        // Column 0 of these grids is stored under the name Column_Name.
        QCOMPARE(stored->readInteger(QStringLiteral("Column_Name")), 173);
        QCOMPARE(stored->valueExists(QStringLiteral("Height")), keepsHeight);
        if (keepsHeight) {
            QCOMPARE(stored->readInteger(QStringLiteral("Height")), height);
            // The navigator keeps the contractors' height too; the list's own value must do.
            RegistryKey::open(key(QStringLiteral("TfCaNavigator")), true)
                ->deleteValue(QStringLiteral("fCntrAgentList1Height"));
        }

        // A new Form must read the stored values back: the width 173, and the same height even
        // though the navigator's own copy was deleted above.
        Form again(list);
        QCOMPARE(again.grid()->columnWidth(0), 173);
        if (keepsHeight)
            QCOMPARE(again.list()->height(), height);
    }

    // The browser's tree width and the goods grid are written by a window the user saw, and
    // left alone by one that failed to open.
    void browserLayoutOnlyFromAnOpenedWindow_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opening failed") << false;
        QTest::newRow("opened and shown") << true;
    }
    void browserLayoutOnlyFromAnOpenedWindow()
    {
        QFETCH(bool, opens);
        const QString frameKey = TfVeskEntFrame::registryPath();
        // Both values are seeded before the window exists, so the checks can tell whether closing
        // the window overwrote them.
        RegistryKey::open(frameKey, true)->writeInteger(QStringLiteral("TreeView1Width"), 300);
        RegistryKey::open(TfVeskEntFrame::goodsGridKey(), true)
            ->writeInteger(QStringLiteral("Column_Name"), 211);
        {
            TVeskEnt window;
            window.resize(900, 600);
            if (opens) {
                window.Open(TfVeskEntFrame::AllBusinesses, 0);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // Dragging the tree pane to 260 must reach the store as TreeView1Width once the
                // shown window is destroyed.
                window.frame()->findChild<QSplitter *>()->setSizes({260, 640});
            } else {
                // No business grants this right: the window never opens.
                QVERIFY_THROWS_EXCEPTION(
                    VeskError,
                    window.frame()->OpenForFunction({}, 987654, 0, TVeskEnt::WindowKinds, false));
            }
        }
        // After destruction, an opened window leaves width 260 and an ObjType value, while a
        // failed one leaves 300 and no ObjType. The goods column stays 211 in both rows, because
        // that grid was never resized.
        const auto stored = RegistryKey::open(frameKey, false);
        QCOMPARE(stored->readInteger(QStringLiteral("TreeView1Width")), opens ? 260 : 300);
        QCOMPARE(stored->valueExists(QStringLiteral("ObjType")), opens);
        QCOMPARE(RegistryKey::open(TfVeskEntFrame::goodsGridKey(), false)
                     ->readInteger(QStringLiteral("Column_Name")),
                 211);
    }

    // Text is written where numbers are expected: the column must fall back to its designed width,
    // the list must still get a positive height, and the selector must still show.
    void damagedValuesLeaveTheDesign()
    {
        int designed = 0;
        {
            Form form(QStringLiteral("TfCntrAgentList"));
            designed = form.grid()->columnWidth(0);
            // Widening by 40 makes the first window store a real width, which the next block then
            // overwrites with text.
            form.grid()->setColumnWidth(0, designed + 40);
        }
        {
            auto stored =
                RegistryKey::open(key(FormName + QStringLiteral("\\TfCntrAgentList")), true);
            stored->writeString(QStringLiteral("Column_Name"), QStringLiteral("широко"));
            stored->writeString(QStringLiteral("Height"), QStringLiteral("высоко"));
            auto placement = RegistryKey::open(key(QStringLiteral("BsnSelector")), true);
            placement->writeString(QStringLiteral("Width"), QStringLiteral("широко"));
        }
        Form form(QStringLiteral("TfCntrAgentList"));
        QCOMPARE(form.grid()->columnWidth(0), designed);
        QVERIFY(form.list()->height() > 0);
        TBsnSelector selector(true);
        selector.show();
        QVERIFY(selector.isVisible());
    }

    void selectorPlacementAndGridSurviveReopening()
    {
        {
            TBsnSelector selector(true);
            selector.show();
            // The geometry is set after show, so the placement stored on destruction is this exact
            // rectangle.
            selector.setGeometry(120, 80, 420, 310);
            selector.grid()->setColumnWidth(0, 201);
        }
        // The selector keeps its placement under its own key BsnSelector, not under a form name.
        QVERIFY(RegistryKey::keyExists(key(QStringLiteral("BsnSelector"))));
        TBsnSelector selector(true);
        selector.show();
        QCOMPARE(selector.geometry(), QRect(120, 80, 420, 310));
        QCOMPARE(selector.grid()->columnWidth(0), 201);
    }

    void dialogGridsSurviveReopening_data()
    {
        QTest::addColumn<QString>("storedUnder");
        QTest::addColumn<QString>("firstField");
        QTest::newRow("contractor contacts")
            << QStringLiteral("TCntrAgentProp\\TfCntrAgentPropdbgContact") << QStringLiteral("FIO");
        QTest::newRow("goods finder") << QStringLiteral("grdList") << QStringLiteral("Name");
    }
    void dialogGridsSurviveReopening()
    {
        QFETCH(QString, storedUnder);
        QFETCH(QString, firstField);
        // storedUnder tells the two rows apart: the contractor dialog keeps its contact grid under
        // TCntrAgentProp\TfCntrAgentPropdbgContact, and the goods finder keeps its grid under
        // grdList.
        const bool contacts = storedUnder.startsWith(QLatin1String("TCntrAgentProp"));
        // Builds the dialog on the stack, hands its grid to use, and destroys the dialog on
        // return, before the store is read.
        auto open = [contacts](const std::function<void(QWidget &, VeskGrid *)> &use) {
            if (contacts) {
                TCntrAgentProp dialog;
                dialog.show();
                use(dialog, dialog.frame()->details()->contactGrid());
            } else {
                TWareFinder finder;
                finder.show();
                use(finder, finder.goodsGrid());
            }
        };
        open([](QWidget &, VeskGrid *grid) { grid->setColumnWidth(0, 187); });
        const auto stored = RegistryKey::open(key(storedUnder), false);
        QVERIFY(stored);
        // The key is Column_ plus the first field, so Column_FIO for contacts and Column_Name for
        // the finder.
        QCOMPARE(stored->readInteger(QStringLiteral("Column_") + firstField), 187);
        open([](QWidget &, VeskGrid *grid) { QCOMPARE(grid->columnWidth(0), 187); });
    }

private:
    LoggedInSession m_session;
    std::unique_ptr<QTemporaryDir> m_store;
};

QTEST_MAIN(TestE2eCatalogueLayouts)
#include "tst_e2e_CatalogueLayouts.moc"
