/*
 * End-to-end tests of the catalogue browser frame, its window, the generic object selector, the
 * business, measure and currency pickers and the main window's catalogue action, run against one
 * server process started for the whole run. Each test first calls logIn, which drops any earlier
 * data module and logs in again as the named user, while init and cleanup give each test its own
 * shell fixture. Modal dialogs are answered by scripts queued on a ScriptedDialogs object, which
 * also gathers the message texts shown. Trees are checked as flattened caption lists and reached
 * by slash-separated caption paths.
 */
#include "ClientDataSet.h"
#include "RegistryKey.h"
#include "ShellFixture.h"
#include "BsnSelector.h"
#include "CurSelectorForm.h"
#include "MeasureSelector.h"
#include "VeskEnt.h"
#include "VeskSelectorUn.h"
#include "fCAGroupList.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"
#include "fWare.h"
#include "VeskGrid.h"
#include "fBsnSelector.h"
#include "fCurSelector.h"
#include "fObjList.h"
#include "fUnGroup.h"
#include "frVeskEntFrame.h"
#include "VeskError.h"
#include "uDM.h"
#include "uMainForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace vesk;
using namespace vesk::test;

namespace {

// Builds a kind mask with one bit per listed kind number, e.g. {2, 7} gives (1 << 2) | (1 << 7) =
// 4 + 128 = 132; a repeated kind sets its bit once and an empty list gives 0.
constexpr KindSet bits(std::initializer_list<int> kinds)
{
    KindSet set = 0;
    for (int kind : kinds)
        set |= KindSet(1u << kind);
    return set;
}

// Pre-order walk; every item that has a parent gets the same two-space indent whatever its depth,
// so the expected lists in these tests describe a two-level tree.
QStringList treeText(const QTreeWidget *tree)
{
    QStringList lines;
    // The iterator takes a non-const tree pointer, hence the cast; the tree is only read.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        lines << QString((*it)->parent() ? 2 : 0, QLatin1Char(' ')) + (*it)->text(0);
    return lines;
}

// Follows the path one caption per level from the top-level items down, taking the first child
// whose caption matches; e.g. "Бизнес: ТОО \"Восток\"/Склады" finds the business node, then its
// warehouses child. Any step without a match returns null, and a caption containing '/' cannot be
// reached.
QTreeWidgetItem *nodeAt(QTreeWidget *tree, const QString &path)
{
    QTreeWidgetItem *node = nullptr;
    for (const QString &step : path.split('/')) {
        QTreeWidgetItem *next = nullptr;
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        // Stops at the first match, so of two siblings with the same caption only the earlier one
        // is found.
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0) == step)
                next = child;
        }
        node = next;
        if (!node)
            return nullptr;
    }
    return node;
}

} // namespace

// The system objects browser, its window and the generic selector against a real server.
class TestCataloguesBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // One server for every test in the run; logIn points each new login at it.
        m_server = std::make_unique<ServerProcess>();
        m_server->start();
    }
    // A new fixture per test, so settings written by one test start fresh for the next.
    void init() { m_fixture = std::make_unique<ShellFixture>(); }
    void cleanup()
    {
        // The login session is dropped before the fixture it was created under.
        m_dm.reset();
        m_fixture.reset();
    }

    void oneBusinessOrSeveral_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("nodes");
        // The five kind nodes that each business shows in the catalogue window.
        const QStringList kinds{"Счета", "Склады", "Производство", "Представители", "Товар"};
        QStringList several;
        for (const QString business :
             {"ООО \"Север\"", "ТОО \"Восток\"", "Типография \"Оттиск\""}) {
            several << "Бизнес: " + business;
            for (const QString &kind : kinds)
                several << "  " + kind;
        }
        // The manager sees three business nodes with the kind nodes below them, while ppp, with
        // one business, gets the kind nodes at the top level and no business node.
        QTest::newRow("several businesses") << "manager" << several;
        QTest::newRow("one business") << "ppp" << kinds;
    }
    void oneBusinessOrSeveral()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, nodes);
        logIn(user);
        TVeskEnt window;
        // With nothing selected in the tree yet, the empty page stays current (checked below).
        window.Open(TfVeskEntFrame::AllBusinesses, 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Объекты системы"));
        QCOMPARE(treeText(window.frame()->tree()), nodes);
        QCOMPARE(window.frame()->pages()->currentWidget(), window.frame()->tsEmpty);
    }

    void rightsPerNode_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("page");
        // For ppp only the accounts node leads to the no-rights page; the others show their list,
        // named by object name.
        QTest::newRow("accounts need right 2") << "Счета"
                                               << "tsNoRights";
        QTest::newRow("warehouses") << "Склады"
                                    << "fWHList1";
        QTest::newRow("representatives") << "Представители"
                                         << "fReprListVesk1";
        QTest::newRow("goods") << "Товар"
                               << "fWareGoods";
    }
    void rightsPerNode()
    {
        QFETCH(QString, node);
        QFETCH(QString, page);
        logIn("ppp");
        TfVeskEntFrame frame;
        frame.OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
        // Changing the current item is enough to switch pages; no click is needed.
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), node));
        QCOMPARE(frame.pages()->currentWidget()->objectName(), page);
    }

    void pagesLoadOncePerBusiness()
    {
        logIn("manager");
        TfVeskEntFrame frame;
        frame.OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
        QTreeWidget *tree = frame.tree();
        // A business node shows the business page, whose properties action reports the business
        // name and code in one message.
        tree->setCurrentItem(nodeAt(tree, "Бизнес: ООО \"Север\""));
        QCOMPARE(frame.pages()->currentWidget(), frame.tsBsn);
        QCOMPARE(frame.bsnLabel()->text(), QStringLiteral("Бизнес: ООО \"Север\""));
        QVERIFY(frame.aBsnProp->isEnabled());
        {
            ScriptedDialogs dialogs;
            frame.aBsnProp->trigger();
            QCOMPARE(dialogs.texts().size(), 1);
            QVERIFY(dialogs.texts().first().startsWith("ООО \"Север\" (код 1)"));
        }

        tree->setCurrentItem(nodeAt(tree, "Бизнес: ООО \"Север\"/Счета"));
        // One accounts list serves every business; the business it was last loaded for is read
        // back from it.
        TfObjList *accounts = frame.list(KindAccounts);
        QCOMPARE(accounts->business().toInt(), 1);
        // Business properties are available only while a business node is current.
        QVERIFY(!frame.aBsnProp->isEnabled());
        // The group chosen here shows whether the list was reloaded: it stays 2 after a round trip
        // within the same business and drops back to -1 once another business is picked.
        accounts->groupTree()->SelectGroup(2);
        tree->setCurrentItem(nodeAt(tree, "Бизнес: ООО \"Север\"/Склады"));
        tree->setCurrentItem(nodeAt(tree, "Бизнес: ООО \"Север\"/Счета"));
        QCOMPARE(accounts->groupTree()->SelectedGroupId(), 2); // not reloaded
        tree->setCurrentItem(nodeAt(tree, "Бизнес: ТОО \"Восток\"/Счета"));
        QCOMPARE(accounts->business().toInt(), 2);
        QCOMPARE(accounts->groupTree()->SelectedGroupId(), -1);
    }

    void mouseClicksSwitchPages()
    {
        logIn("manager");
        TfVeskEntFrame frame;
        // The frame has to be shown and exposed so that visualItemRect gives real geometry for the
        // clicks.
        frame.resize(900, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
        QTreeWidget *tree = frame.tree();
        const auto click = [tree](const QString &path) {
            QTreeWidgetItem *node = nodeAt(tree, path);
            // The press goes to the viewport at the centre of the node's rectangle; visualItemRect
            // is empty for an item that is not visible, so these clicks hit only if the business
            // nodes are open.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(node).center());
        };
        click("Бизнес: ООО \"Север\"/Товар");
        QCOMPARE(frame.pages()->currentWidget(), frame.tsGoods);
        click("Бизнес: ООО \"Север\"/Представители");
        QCOMPARE(frame.pages()->currentWidget(), frame.tsRepr);
        click("Бизнес: ТОО \"Восток\"/Склады");
        QCOMPARE(frame.pages()->currentWidget(), frame.tsWH);
        // The click on the other business's warehouses node also reloads the warehouses list for
        // business 2.
        QCOMPARE(frame.list(KindWarehouses)->business().toInt(), 2);
    }

    void oneNodeIsShownWithoutTheTree()
    {
        logIn("manager");
        TfVeskEntFrame frame;
        // One business and one kind: the frame opens straight on that page and hides the tree.
        frame.OpenForBsn({}, 2, 0, bits({KindWarehouses}), true);
        QCOMPARE(frame.pages()->currentWidget(), frame.tsWH);
        QVERIFY(frame.tree()->isHidden());
        QVERIFY(!frame.aNewBsn->isEnabled());
        QVERIFY(!frame.aBsnProp->isEnabled());
        QVERIFY(!frame.aShowTree->isChecked());
        // With the final argument true the add action of the list is off.
        QVERIFY(!frame.list(KindWarehouses)->aAdd->isEnabled()); // selection mode
    }

    void noBusinessIsAnError()
    {
        logIn("ppp");
        TfVeskEntFrame frame;
        // No business grants right 2 to this user.
        try {
            // With no business allowed, the call throws instead of returning; reaching the next
            // line means the check failed.
            frame.OpenForFunction({}, 2, 0, bits({KindAccounts}), false);
            QFAIL("opened without a business");
        } catch (const VeskError &error) {
            QCOMPARE(error.message(), QStringLiteral("Нет прав на работу ни с одним бизнесом"));
        }
        // The failed opening leaves no node behind.
        QCOMPARE(frame.tree()->topLevelItemCount(), 0);
    }

    void prompts_data()
    {
        QTest::addColumn<int>("kinds");
        QTest::addColumn<QString>("prompt");
        // One kind gives its name alone, two are joined by "или", and three are joined by commas
        // with "или" before the last.
        QTest::newRow("accounts") << int(bits({2})) << "Выберите счет";
        QTest::newRow("accounts and representatives")
            << int(bits({2, 7})) << "Выберите счет или представителя";
        QTest::newRow("three kinds")
            << int(bits({2, 3, 4})) << "Выберите счет, склад или производство";
    }
    void prompts()
    {
        QFETCH(int, kinds);
        QFETCH(QString, prompt);
        // The prompt is built from the mask alone; no login is needed.
        QCOMPARE(TVeskSelectorUn::prompt(KindSet(kinds)), prompt);
    }

    void selectorLabelsAndResult_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("preselect");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("parentId");
        // A null QVariant: no object preselected, or no parent expected.
        const QVariant none;
        QTest::newRow("account without group")
            << int(KindAccounts) << none << "Выбран счет Подотчетные суммы"
            << "Подотчетные суммы" << none;
        QTest::newRow("preselected account")
            << int(KindAccounts) << QVariant(2) << "Выбран счет Касса офиса"
            << "Касса офиса" << none;
        QTest::newRow("manufacturing unit")
            << int(KindManufacts) << none << "Выбрано производство Участок резки"
            << "Участок резки" << none;
        QTest::newRow("preselected contractor")
            << int(KindContractors) << QVariant(3) << "Выбран контрагент ООО \"Ромашка\""
            << "ООО \"Ромашка\"" << none;
        QTest::newRow("preselected goods")
            << int(KindGoods) << QVariant(2) << "Выбран товар Бумага мелованная 150 г/м2"
            << "Бумага мелованная 150 г/м2" << none;
        QTest::newRow("preselected representative")
            << int(KindRepresentatives) << QVariant(6) << "Выбран представитель Орлова Мария"
            << "Орлова Мария" << none;
        // Among these rows only the contractor's representative carries a parent: the contractor
        // with id 1.
        QTest::newRow("contractor's representative")
            << int(KindRepresentative) << QVariant(2)
            << "Выбран представитель Смирнов Алексей Петрович"
            << "Смирнов Алексей Петрович" << QVariant(1);
        QTest::newRow("representative without a contractor")
            << int(KindRepresentative) << QVariant(5)
            << "Выбран представитель ООО \"Разовый покупатель\""
            << "ООО \"Разовый покупатель\"" << none;
    }
    void selectorLabelsAndResult()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, preselect);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(QVariant, parentId);
        logIn("manager");
        ScriptedDialogs dialogs;
        QString shown;
        QString prompt;
        // Reads the labels while the dialog is open, then accepts only if OK is enabled, so a row
        // where nothing ends up selected fails the SelectSysObjectOfBsn check.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto &selector = static_cast<TVeskSelectorUn &>(dialog);
            shown = selector.lowerLabel()->text();
            prompt = selector.upperLabel()->text();
            return selector.okButton()->isEnabled() ? int(QDialog::Accepted)
                                                    : int(QDialog::Rejected);
        };
        TSelectedObj selected;
        // The kind fits in a byte; the selector reads the start kind and object from this record
        // and writes the result back into it.
        selected.Kind = quint8(kind);
        selected.ObjId = preselect;
        // Business 1, with the mask holding just this row's kind.
        QVERIFY(SelectSysObjectOfBsn(1, selected, 0, bits({kind})));
        QCOMPARE(shown, label);
        QCOMPARE(selected.ObjName, name);
        QCOMPARE(selected.Kind, quint8(kind));
        QCOMPARE(selected.BsnId.toInt(), 1);
        QCOMPARE(selected.BsnName, QStringLiteral("ООО \"Север\""));
        QCOMPARE(selected.ParentId, parentId);
        // The parent name is set exactly when a parent id is.
        QCOMPARE(selected.ParentName.isNull(), parentId.isNull());
        if (!parentId.isNull())
            QCOMPARE(selected.ParentName.toString(), QStringLiteral("ООО \"Бумпром\""));
    }

    void contractorsNodeFollowsKindSet_data()
    {
        QTest::addColumn<int>("kinds");
        QTest::addColumn<bool>("shown");
        // The kind set of the catalogue window itself leaves the contractors node out.
        QTest::newRow("catalogue window") << int(TVeskEnt::WindowKinds) << false;
        QTest::newRow("contractors") << int(bits({KindAccounts, KindContractors})) << true;
        QTest::newRow("their representatives")
            << int(bits({KindAccounts, KindRepresentative})) << true;
    }
    void contractorsNodeFollowsKindSet()
    {
        QFETCH(int, kinds);
        QFETCH(bool, shown);
        logIn("manager");
        TfVeskEntFrame frame;
        frame.OpenForBsn({}, 1, 0, KindSet(kinds), false);
        // contains matches whole lines; the node sits at the top level of a one-business tree, so
        // its line has no indent.
        QCOMPARE(treeText(frame.tree()).contains("Контрагенты"), shown);
    }

    // The contractors node reports a representative only while the representatives are the
    // list in use and the kind set asks for representatives.
    void representativeKindNeedsFocusAndKindSet_data()
    {
        QTest::addColumn<int>("kinds");
        QTest::addColumn<int>("kind");
        QTest::newRow("asked for")
            << int(bits({KindAccounts, KindContractors, KindRepresentative}))
            << int(KindRepresentative);
        QTest::newRow("not asked for") << int(bits({KindContractors, KindAccounts}))
                                       << int(KindContractors);
    }
    void representativeKindNeedsFocusAndKindSet()
    {
        QFETCH(int, kinds);
        QFETCH(int, kind);
        logIn("manager");
        TfVeskEntFrame frame;
        frame.OpenForBsn({}, 1, 0, KindSet(kinds), false);
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Контрагенты"));
        QCOMPARE(frame.pages()->currentWidget(), frame.tsCA);
        // Makes contractor 1 current in the contractors list.
        frame.navigator()->LocateContractor(1);
        QCOMPARE(frame.CurrentKind(), quint8(KindContractors));
        QCOMPARE(frame.CurrentObjName(), QStringLiteral("ООО \"Бумпром\""));
        frame.navigator()->focusRepresentatives();
        // Focus on the representatives changes the kind only when the kind set holds the
        // representative kind, otherwise the contractor kind stays.
        QCOMPARE(frame.CurrentKind(), quint8(kind));
        // Either way an object id is reported.
        QVERIFY(!frame.CurrentObjId().isNull());
        // Coming back to the node starts on the contractors again.
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Счета"));
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Контрагенты"));
        QCOMPARE(frame.CurrentKind(), quint8(KindContractors));
    }

    // The contractors page is read again on every visit but keeps the group the user chose.
    void contractorsPageKeepsTheChosenGroup()
    {
        logIn("manager");
        TfVeskEntFrame frame;
        frame.OpenForBsn({}, 1, 0, bits({KindAccounts, KindContractors}), false);
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Контрагенты"));
        TfCAGroupList *groups = frame.navigator()->groupTree();
        // A first visit starts on the full list.
        QCOMPARE(groups->SelectedGroupId(), int(TfCAGroupList::FullList));
        groups->SelectGroup(1);
        // Row count of the group just chosen, compared after the page is read again.
        const int inGroup = frame.navigator()->contractors()->dataSet()->recordCount();
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Счета"));
        frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Контрагенты"));
        QCOMPARE(groups->SelectedGroupId(), 1);
        QCOMPARE(frame.navigator()->contractors()->dataSet()->recordCount(), inGroup);
    }

    void nothingChosenKeepsOkOff()
    {
        logIn("manager");
        // The selector and its frame are given the same kind mask.
        TVeskSelectorUn selector(bits({KindAccounts, KindWarehouses}));
        // A null business opens the tree with a node per business, as the path used below shows.
        selector.frame()->OpenForFunction({}, QVariant(), 0, bits({KindAccounts, KindWarehouses}),
                                          false);
        QCOMPARE(selector.lowerLabel()->text(), QStringLiteral("Ничего не выбрано"));
        QVERIFY(!selector.okButton()->isEnabled());
        QTreeWidget *tree = selector.frame()->tree();
        tree->setCurrentItem(nodeAt(tree, "Бизнес: ТОО \"Восток\"/Склады"));
        // Warehouses without a group; one of them becomes the current row, which turns the label
        // into its name and enables OK.
        selector.frame()->list(KindWarehouses)->groupTree()->SelectGroup(-1);
        QCOMPARE(selector.lowerLabel()->text(), QStringLiteral("Выбран склад Транзитный склад"));
        QVERIFY(selector.okButton()->isEnabled());
    }

    void selectBusiness_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("autoPick");
        QTest::addColumn<QString>("press"); // the button the user presses; empty: no dialog
        QTest::addColumn<QVariant>("business");
        QTest::addColumn<QString>("name");
        // The single business of ppp is taken without showing the dialog, so no dialog is run.
        QTest::newRow("single business is taken at once")
            << "ppp" << true << "" << QVariant(1) << "ООО \"Север\"";
        QTest::newRow("several businesses are offered")
            << "manager" << true << "OK" << QVariant(2) << "ТОО \"Восток\"";
        // Without auto-pick the manager gets the dialog; "Отцепить" clears the id to null and the
        // name to empty.
        QTest::newRow("detach") << "manager" << false << "Отцепить" << QVariant() << "";
    }
    void selectBusiness()
    {
        QFETCH(QString, user);
        QFETCH(bool, autoPick);
        QFETCH(QString, press);
        QFETCH(QVariant, business);
        QFETCH(QString, name);
        logIn(user);
        ScriptedDialogs dialogs;
        // Moves the dialog's data to business 2, then clicks every button whose caption is the one
        // asked for, and passes the dialog's own result back.
        dialogs.dialogScripts << [press](QDialog &dialog) {
            auto &selector = static_cast<TBsnSelector &>(dialog);
            selector.dataSet()->locate("id_business", 2);
            for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
                if (button->text() == press)
                    button->click();
            }
            return dialog.result();
        };
        // Starts on business 1; each row checks what the call writes back.
        QVariant chosen = 1;
        QString chosenName;
        QVERIFY(SelectBusiness(chosen, chosenName, QVariant(), nullptr, true, autoPick));
        // A row with an empty button name expects no dialog at all.
        QCOMPARE(dialogs.dialogsRun.size(), press.isEmpty() ? 0 : 1);
        QCOMPARE(chosen, business);
        QCOMPARE(chosenName, name);
    }

    void businessFieldStartsWithTheOnlyBusiness()
    {
        logIn("ppp");
        TfBsnSelector field;
        // With ppp the field fills itself with the only business.
        QCOMPARE(field.businessId().toInt(), 1);
        QCOMPARE(field.nameEdit()->text(), QStringLiteral("ООО \"Север\""));
        // An id the server does not know resets the id to -1 and empties the name.
        field.setBusinessId(999); // no such business
        QCOMPARE(field.businessId().toInt(), -1);
        QVERIFY(field.nameEdit()->text().isEmpty());
    }

    void selectMeasureStartsOnTheCurrentOne()
    {
        logIn("manager");
        ScriptedDialogs dialogs;
        QString current;
        // Records the measure the dialog opens on, then confirms it unchanged.
        dialogs.dialogScripts << [&current](QDialog &dialog) {
            auto &selector = static_cast<TMeasureSelector &>(dialog);
            current = selector.dataSet()->fieldByName("Name")->asString();
            selector.okButton()->click();
            return dialog.result();
        };
        QVariant measure = 1;
        QString name;
        // Measure 1 of business 1: the dialog opens on it and OK returns the same id and name.
        QVERIFY(SelectMeasure(1, measure, name));
        QCOMPARE(current, QStringLiteral("Штука"));
        QCOMPARE(name, current);
        QCOMPARE(measure.toInt(), 1);
    }

    void currencyList_data()
    {
        QTest::addColumn<bool>("fullList");
        QTest::addColumn<QStringList>("items");
        const QStringList quick{"руб.", "тнг.", "долл."};
        // The short form puts "Выбрать..." next to the quick currencies; the full form puts a line
        // of 20 dashes between the quick currencies and the full list.
        QTest::newRow("quick access") << false << QStringList{"Выбрать..."} + quick;
        QTest::newRow("full list")
            << true << quick + QStringList{QString(20, '-'), "руб.", "тнг.", "долл.", "евро"};
    }
    void currencyList()
    {
        QFETCH(bool, fullList);
        QFETCH(QStringList, items);
        logIn("manager");
        TfCurSelector field;
        field.FillCurrencies(1, true, fullList);
        QStringList shown;
        for (int i = 0; i < field.comboBox()->count(); ++i)
            shown << field.comboBox()->itemText(i);
        // Both sides are sorted, so only the set of entries is compared, not their order.
        shown.sort();
        items.sort();
        QCOMPARE(shown, items);
        // Filling the box selects no currency.
        QVERIFY(field.CurrencyId().isNull());
        field.SetCurrency(3);
        QCOMPARE(field.CurrencyText().toString(), QStringLiteral("долл."));
        // The rate of the chosen currency comes from the server's data.
        QVERIFY(field.CurrencyRate() > 90);
        field.SetCurrency(999); // unknown to the server: nothing selected
        QVERIFY(field.CurrencyId().isNull());
        QCOMPARE(field.CurrencyRate(), 0.0);
    }

    void currencyOutsideTheQuickListIsAdded()
    {
        logIn("manager");
        TfCurSelector field;
        field.FillCurrencies(1, false, false);
        field.SetCurrency(4);
        // Currency 4 is not in the quick list; selecting it adds an entry and lands on index 1.
        QCOMPARE(field.comboBox()->currentIndex(), 1);
        QCOMPARE(field.CurrencyText().toString(), QStringLiteral("Евро"));
    }

    // "Выбрать..." opens the dialog on the currency chosen so far; cancelling keeps it.
    void chooseItemStartsOnTheCurrentCurrency_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }
    void chooseItemStartsOnTheCurrentCurrency()
    {
        QFETCH(bool, accept);
        logIn("manager");
        TfCurSelector field;
        field.FillCurrencies(1, false, false);
        field.SetCurrency(4);
        ScriptedDialogs dialogs;
        QVariant shownId;
        // Records the currency the dialog starts on; when cancelling it returns Rejected without
        // touching the dialog.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto &selector = static_cast<TCurSelectorForm &>(dialog);
            shownId = selector.dataSet()->fieldByName("Id_Currency")->value();
            if (accept)
                selector.okButton()->click();
            return accept ? dialog.result() : int(QDialog::Rejected);
        };
        // Index 0 is the "Выбрать..." entry; setCurrentIndex does not emit activated, which Qt
        // sends only for a user's choice, so the signal is sent by hand.
        field.comboBox()->setCurrentIndex(0);
        Q_EMIT field.comboBox()->activated(0);
        QCOMPARE(shownId.toInt(), 4);
        // Both the accepted and the cancelled row end on currency 4.
        QCOMPARE(field.CurrencyId().toInt(), 4);
        QCOMPARE(field.CurrencyText().toString(), QStringLiteral("Евро"));
    }

    void selectCurrencyFromTheFullList()
    {
        logIn("manager");
        ScriptedDialogs dialogs;
        dialogs.dialogScripts << [](QDialog &dialog) {
            static_cast<TCurSelectorForm &>(dialog).okButton()->click();
            return dialog.result();
        };
        QVariant currency = 4;
        QString name;
        // The queued script confirms the dialog, which opened on currency 4.
        QVERIFY(SelectCurrency(currency, name, false, 1));
        QCOMPARE(currency.toInt(), 4);
        QCOMPARE(name, QStringLiteral("Евро"));
        QVERIFY(!SelectCurrency(currency, name, true, 1)); // nothing queued: cancelled
    }

    void lastPositionIsStored()
    {
        logIn("manager");
        {
            // Only a frame the user saw keeps its layout.
            TfVeskEntFrame frame;
            frame.resize(900, 600);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            frame.OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
            // The last node chosen, warehouses of business 2, is what is stored under ID_Bsn and
            // ObjType below.
            frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Бизнес: ТОО \"Восток\"/Товар"));
            // A goods grid column width that a new frame must bring back.
            frame.goods()->goodsGrid()->setColumnWidth(0, 321);
            frame.tree()->setCurrentItem(nodeAt(frame.tree(), "Бизнес: ТОО \"Восток\"/Склады"));
        }
        const auto key = RegistryKey::open(TfVeskEntFrame::registryPath(), false);
        QVERIFY(key);
        QCOMPARE(key->readInteger("ID_Bsn"), 2);
        QCOMPARE(key->readInteger("ObjType"), int(KindWarehouses));
        QVERIFY(key->readBool("TreeView1Visible"));
        QVERIFY(key->valueExists("TreeView1Width"));
        // The goods grid of the page comes back as it was left.
        QCOMPARE(TfVeskEntFrame::goodsGridKey(),
                 QStringLiteral("\\SOFTWARE\\Norvel\\VeskMngfWareGoods\\grdList"));
        // A new frame reads the stored width for its goods grid at once, before any OpenForBsn.
        TfVeskEntFrame again;
        QCOMPARE(again.goods()->goodsGrid()->columnWidth(0), 321);
    }

    // A goods pick opens a selector of one node whose tree is hidden; the next selector must
    // still show its tree at a width the user can read, whatever was stored.
    void treeIsNeverKeptCollapsed_data()
    {
        // A stored width is written straight to the registry; -1 instead opens a goods-only frame
        // whose tree stays hidden.
        QTest::addColumn<int>("stored"); // -1: what a hidden tree leaves behind
        QTest::newRow("after a goods pick") << -1;
        QTest::newRow("stored 0") << 0;
        QTest::newRow("stored too narrow") << 15;
    }
    void treeIsNeverKeptCollapsed()
    {
        QFETCH(int, stored);
        logIn("manager");
        // Writing with the second argument true creates the key if it is missing.
        if (stored >= 0) {
            auto key = RegistryKey::open(TfVeskEntFrame::registryPath(), true);
            key->writeInteger("TreeView1Width", stored);
        } else {
            TfVeskEntFrame goods;
            goods.resize(900, 600);
            goods.show();
            QVERIFY(QTest::qWaitForWindowExposed(&goods));
            // Same mask as bits({KindGoods}): one node, so the tree is hidden.
            goods.OpenForBsn({}, 1, 0, KindSet(1u << KindGoods), false);
            QVERIFY(!goods.tree()->isVisible());
        }
        TfVeskEntFrame frame;
        frame.resize(900, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
        QVERIFY(frame.tree()->isVisible());
        // Whatever was stored, the tree opens visible and at least 120 pixels wide; a failure
        // prints the actual width.
        QVERIFY2(frame.tree()->width() >= 120, qPrintable(QString::number(frame.tree()->width())));
    }

    void mainWindowOpensOneCatalogue()
    {
        logIn("manager");
        // Needs the data module from logIn.
        TMainForm form(*m_dm);
        QVERIFY(form.aCat->isEnabled());
        form.aCat->trigger();
        // A second trigger opens no second window.
        form.aCat->trigger();
        QCOMPARE(form.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow *sub = form.mdiArea()->subWindowList().first();
        QVERIFY(sub->isMaximized());
        auto *window = qobject_cast<TVeskEnt *>(sub->widget());
        QVERIFY(window);
        // One top-level node for each of the manager's three businesses.
        QCOMPARE(window->frame()->tree()->topLevelItemCount(), 3);
    }

private:
    void logIn(const QString &user)
    {
        // Ends the earlier session first; each test may log in as a different user.
        m_dm.reset();
        ShellFixture::writeServerIni(*m_server);
        // This ScriptedDialogs lives only during this call, so its login script cannot answer
        // dialogs of the test.
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login(user, m_server->password()));
        m_dm = std::make_unique<TDM>();
        m_dm->startUp();
        // A failed login aborts the whole run, since every later check needs a session.
        if (m_dm->LoginFailed)
            qFatal("login as %s failed", qPrintable(user));
    }

    // Lives for the whole run.
    std::unique_ptr<ServerProcess> m_server;
    // Rebuilt for each test by init and released by cleanup.
    std::unique_ptr<ShellFixture> m_fixture;
    // Null until logIn; released before the fixture in cleanup.
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(TestCataloguesBrowser)
#include "tst_e2e_CataloguesBrowser.moc"
