/*
 * Drives the contractors navigator, its group tree, the group and contractor selector dialogs and
 * the saved layout against a logged-in server session. TfCaNavigator pairs a group tree
 * (TfCAGroupList) with a contractors list and a representatives list, and the selected tree node
 * decides which list is shown and which rows it holds. SelectCaGroup and SelectContractor run
 * dialogs driven by ScriptedDialogs scripts, which capture what the dialog shows and return accept
 * or reject. Tests that change server data either create their own group or put a moved contractor
 * back, so later tests still see the demo data. The helpers turn rows and tree captions into
 * string lists for comparison.
 */
#include "CAGroupSelect.h"
#include "CASelector.h"
#include "ClientDataSet.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGrid.h"
#include "fCAGroupList.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"
#include "fReprList.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

using namespace vesk;
using namespace vesk::test;

namespace {

// Sorted, trimmed Name values of every row; an inactive dataset gives an empty list. The dataset's
// cursor is left at eof.
QStringList names(ClientDataSet *rows)
{
    QStringList result;
    if (!rows->isActive())
        return result;
    for (rows->first(); !rows->eof(); rows->next())
        result << rows->fieldByName("Name")->asString().trimmed();
    result.sort();
    return result;
}

// Captions of the top-level nodes only, in tree order and unsorted, so every comparison also
// checks the order.
QStringList nodeCaptions(const TfCAGroupList &tree)
{
    QStringList captions;
    for (int i = 0; i < tree.tree()->topLevelItemCount(); ++i)
        captions << tree.tree()->topLevelItem(i)->text(0);
    return captions;
}

// Every node of the tree, a child indented under its parent.
QStringList treeText(const TfCAGroupList &tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree.tree()); *it; ++it)
        lines << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
    return lines;
}

// The first item findItems returns anywhere in the tree, or null; with namesakes under several
// businesses only one of them is returned.
QTreeWidgetItem *nodeNamed(const TfCAGroupList &tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> found =
        tree.tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The contractors navigator against a real server.
class TestContractorsNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    void treeShowsGroupsThenSpecialNodes()
    {
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        // Groups come first with their member counts in brackets, then the special nodes in a
        // fixed order.
        QCOMPARE(nodeCaptions(*navigator.groupTree()),
                 (QStringList{"Без группы", "Покупатели (2)", "Поставщики (2)",
                              "Полный список контрагентов", "Все представители",
                              "Контрагент не определен"}));
    }

    // node is the id to select; representatives tells whether that node shows the representatives
    // list instead of the contractors.
    void specialNodesChooseTheRows_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("representatives");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("full list hides blocked")
            << -2 << false
            << QStringList{"АО \"КраскаСнаб\"", "ИП Кузнецов", "ООО \"Бумпром\"",
                           "ООО \"Ромашка\""};
        QTest::newRow("without group") << -1 << false << QStringList{};
        QTest::newRow("a group") << 1 << false
                                 << QStringList{"АО \"КраскаСнаб\"", "ООО \"Бумпром\""};
        QTest::newRow("all representatives")
            << -3 << true << QStringList{"АО \"КраскаСнаб\"",       "Кузнецов Игорь Николаевич",
                                         "ООО \"Бумпром\"",         "ООО \"Разовый покупатель\"",
                                         "ООО \"Ромашка\"",         "Орлова Мария",
                                         "Смирнов Алексей Петрович"};
        QTest::newRow("contractor not defined")
            << -13 << true << QStringList{"ООО \"Разовый покупатель\"", "Орлова Мария"};
    }
    void specialNodesChooseTheRows()
    {
        QFETCH(int, node);
        QFETCH(bool, representatives);
        QFETCH(QStringList, rows);
        TfCaNavigator navigator;
        QAbstractItemModelTester tester(navigator.contractors()->grid()->model());
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        navigator.groupTree()->SelectGroup(node);
        // The navigator reports the selected node as its current group.
        QCOMPARE(navigator.currentGroupId(), node);
        // The contractors list is hidden exactly on representative nodes, while the
        // representatives list stays shown on every node.
        QCOMPARE(navigator.contractors()->isHidden(), representatives);
        QCOMPARE(navigator.representativesShown(), true);
        ClientDataSet *shown = representatives ? navigator.representatives()->dataSet()
                                               : navigator.contractors()->dataSet();
        QCOMPARE(names(shown), rows);
        // No contractor is focused when the contractors list is hidden or has no rows.
        QCOMPARE(navigator.focusedContractorId().isNull(), representatives || rows.isEmpty());
    }

    void focusedContractorShowsItsRepresentatives()
    {
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        navigator.groupTree()->SelectGroup(TfCAGroupList::FullList);
        // Moves the focus to contractor 1 in the full list; the representatives list then holds
        // that contractor's rows, including one that bears the contractor's own name.
        navigator.LocateContractor(1);
        QCOMPARE(navigator.focusedContractorName(), QString("ООО \"Бумпром\""));
        QCOMPARE(names(navigator.representatives()->dataSet()),
                 (QStringList{"ООО \"Бумпром\"", "Смирнов Алексей Петрович"}));
    }

    // flags is passed to all three node switches of SelectCaGroup; true offers every special node,
    // false leaves the groups and the all-representatives node.
    void groupSelectorOffersTheFlaggedNodes_data()
    {
        QTest::addColumn<bool>("flags");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("all special nodes")
            << true << QVariant(-13)
            << QStringList{"Без группы",        "Покупатели (2)",
                           "Поставщики (2)",    "Полный список контрагентов",
                           "Все представители", "Контрагент не определен"}
            << "Контрагент не определен";
        QTest::newRow("groups and all representatives")
            << false << QVariant(2)
            << QStringList{"Покупатели (2)", "Поставщики (2)", "Все представители"} << "Покупатели";
    }
    void groupSelectorOffersTheFlaggedNodes()
    {
        QFETCH(bool, flags);
        QFETCH(QVariant, start);
        QFETCH(QStringList, captions);
        QFETCH(QString, chosen);
        ScriptedDialogs dialogs;
        QStringList shown;
        dialogs.dialogScripts.append([&shown](QDialog &dialog) {
            auto &select = static_cast<TCAGroupSelect &>(dialog);
            shown = nodeCaptions(*select.groupTree());
            // Accepts only while OK is enabled for the starting node, so an unselectable start
            // makes SelectCaGroup fail.
            return select.okButton()->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        QVariant group = start;
        QString name;
        QVERIFY(SelectCaGroup(1, group, name, flags, flags, flags));
        QCOMPARE(shown, captions);
        // The group comes back unchanged, and the name is the node's caption without its member
        // count, as in start 2 giving a name without "(2)".
        QCOMPARE(group, start);
        QCOMPARE(name, chosen);
    }

    void contractorSelectorStartsOnTheObject()
    {
        ScriptedDialogs dialogs;
        bool okEnabled = false;
        dialogs.dialogScripts.append([&okEnabled](QDialog &dialog) {
            okEnabled = static_cast<TCASelector &>(dialog).okButton()->isEnabled();
            return int(QDialog::Accepted);
        });
        TSelectedObj selected;
        // Only ObjId is set; the selector opens on that contractor and fills in the name, business
        // and kind.
        selected.ObjId = 3;
        QVERIFY(SelectContractor(selected, QVariant(), -1, false));
        // OK is enabled on opening because a contractor is already focused.
        QVERIFY(okEnabled);
        QCOMPARE(selected.ObjId.toInt(), 3);
        QCOMPARE(selected.ObjName, QString("ООО \"Ромашка\""));
        QCOMPARE(selected.BsnId.toInt(), 1);
        QCOMPARE(int(selected.Kind), int(KindContractors));
    }

    void selectorDoubleClickChoosesWithoutEditor()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([](QDialog &dialog) {
            auto &selector = static_cast<TCASelector &>(dialog);
            // The dialog must be shown and exposed before mouse events reach the grid viewport; if
            // it isn't, the script rejects.
            selector.show();
            if (!QTest::qWaitForWindowExposed(&selector))
                return int(QDialog::Rejected);
            VeskGrid *grid = selector.navigator()->contractors()->grid();
            const QRect cell = grid->visualRect(grid->model()->index(0, 0));
            // The first click of a double-click focuses the row, the second chooses it.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // The double-click has already closed the selector with a choice, so its own result is
            // returned.
            return selector.result();
        });
        TSelectedObj selected;
        selected.ObjId = 3; // in "Покупатели", whose first row is "ИП Кузнецов"
        QVERIFY(SelectContractor(selected, QVariant(), -1, false));
        // Only the selector ran, so the double-click opened no editor.
        QCOMPARE(dialogs.dialogsRun, QStringList{"TCASelector"});
        QCOMPARE(selected.ObjName, QString("ИП Кузнецов"));
    }

    // The representative nodes hide the contractors: the selector has nothing to choose there.
    void selectorChoosesNothingOnRepresentativeNodes()
    {
        TCASelector selector;
        selector.navigator()->OpenNavigator(3, QVariant(), false, -1, true, false, QVariant(),
                                            false);
        auto *ok = selector.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        auto *chosen = selector.findChild<QLabel *>(QStringLiteral("lbChosen"));
        // OK starts enabled; selecting the no-contractor node must disable it and clear the chosen
        // label.
        QVERIFY(ok->isEnabled());
        selector.navigator()->groupTree()->SelectGroup(TfCAGroupList::NoContractor);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(chosen->text(), QString());
    }

    // Expected enabled states of edit, delete and movement per node; create is checked as enabled
    // on every node.
    void groupCommandsFollowTheNode_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("movement");
        // A group that has members can be edited but not deleted.
        QTest::newRow("group with members") << 1 << true << false << true;
        QTest::newRow("without group") << -1 << false << false << false;
        QTest::newRow("full list") << -2 << false << false << false;
        QTest::newRow("contractor not defined") << -13 << false << false << true;
    }
    void groupCommandsFollowTheNode()
    {
        QFETCH(int, node);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        QFETCH(bool, movement);
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        TfCAGroupList *tree = navigator.groupTree();
        tree->SelectGroup(node);
        QCOMPARE(tree->aEdit->isEnabled(), edit);
        QCOMPARE(tree->aDelete->isEnabled(), remove);
        QCOMPARE(tree->aMovement->isEnabled(), movement);
        QVERIFY(tree->aCreate->isEnabled());
        // The popup holds the same actions and one separator (empty text) in a fixed order on
        // every node; only their enabled states change.
        QStringList popup;
        for (QAction *action : tree->popupMenu()->actions())
            popup << action->text();
        QCOMPARE(popup,
                 (QStringList{"Создать", "Удалить", "", "Редактировать", "Движение товаров"}));
    }

    void emptyGroupIsDeleted()
    {
        QVariantList args{1, "Пустая", false};
        // Creates its own empty group through a direct server call, so the deletion touches no
        // demo group; a positive id means it was added.
        const int group = DM->connection().call("CAGroup_Add", args).toInt();
        QVERIFY(group > 0);
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        TfCAGroupList *tree = navigator.groupTree();
        tree->SelectGroup(group);
        QVERIFY(tree->aDelete->isEnabled());
        ScriptedDialogs dialogs;
        // The queued Yes answers the confirmation question.
        dialogs.answers.append(QMessageBox::Yes);
        tree->aDelete->trigger();
        QCOMPARE(dialogs.texts(), QStringList{"Удалить группу \"Пустая\"?"});
        // The node is gone from the tree after deletion.
        QVERIFY(!tree->findNode(group));
    }

    void severalBusinessesGetANodeEach()
    {
        TfCaNavigator navigator;
        // Opened this way, the tree has one top-level node per business, each holding its own
        // groups and special nodes; no all-representatives node appears.
        navigator.OpenNavigator(QVariant(), -13, false, -1, true, false, QVariant(), false);
        const QStringList special{"Полный список контрагентов", "Контрагент не определен"};
        QCOMPARE(treeText(*navigator.groupTree()),
                 (QStringList{"ООО \"Север\"", "  Без группы", "  Покупатели (2)",
                              "  Поставщики (2)", "  " + special[0], "  " + special[1],
                              "ТОО \"Восток\"", "  Без группы", "  Покупатели (1)",
                              "  Поставщики (1)", "  " + special[0], "  " + special[1],
                              "Типография \"Оттиск\"", "  Без группы", "  " + special[0],
                              "  " + special[1]}));
        // A business node lists the contractors of every business.
        navigator.groupTree()->tree()->setCurrentItem(
            nodeNamed(*navigator.groupTree(), "ТОО \"Восток\""));
        // The business node itself is selected, and its list holds the contractors of every
        // business.
        QVERIFY(navigator.groupTree()->businessSelected());
        QCOMPARE(names(navigator.contractors()->dataSet()),
                 (QStringList{"АО \"КраскаСнаб\"", "ИП Ахметов", "ИП Кузнецов", "ООО \"Бумпром\"",
                              "ООО \"Ромашка\"", "ООО \"ФлексоСнаб\"", "ТОО \"Алтын\"",
                              "ТОО \"Жулдыз\""}));
        // Adding a contractor is disabled while a business node is selected.
        QVERIFY(!navigator.contractors()->aNew->isEnabled());
        // Refreshing keeps the second business's node, not its namesake in the first.
        TfCAGroupList *tree = navigator.groupTree();
        // child(3) is this business's full-list node, after its without-group node and its two
        // groups; the third business has no groups, so the index holds only here.
        QTreeWidgetItem *fullList = nodeNamed(*tree, "ТОО \"Восток\"")->child(3);
        QCOMPARE(fullList->text(0), special[0]);
        tree->tree()->setCurrentItem(fullList);
        // Refresh rebuilds the tree; the selection must return to the same business's node,
        // checked by both node id and business id 2.
        tree->Refresh();
        QCOMPARE(tree->SelectedGroupId(), int(TfCAGroupList::FullList));
        QCOMPARE(tree->CurrentBusiness().toInt(), 2);
    }

    void contractorOfAnyBusinessIsChosen()
    {
        ScriptedDialogs dialogs;
        QStringList businesses;
        dialogs.dialogScripts.append([&businesses](QDialog &dialog) {
            TfCaNavigator *navigator = static_cast<TCASelector &>(dialog).navigator();
            businesses = nodeCaptions(*navigator->groupTree());
            navigator->groupTree()->SelectGroup(3); // "Поставщики" of the second business
            navigator->LocateContractor(6);
            return int(QDialog::Accepted);
        });
        TSelectedObj selected;
        QVERIFY(SelectContractor(selected, QVariant(), -1, false));
        // With no object given, the selector's top level lists the businesses.
        QCOMPARE(businesses,
                 (QStringList{"ООО \"Север\"", "ТОО \"Восток\"", "Типография \"Оттиск\""}));
        QCOMPARE(selected.ObjName, QString("ТОО \"Алтын\""));
        // The chosen contractor carries the business it was found under.
        QCOMPARE(selected.BsnId.toInt(), 2);
        QCOMPARE(selected.BsnName, QString("ТОО \"Восток\""));
    }

    void layoutIsRememberedBetweenPages()
    {
        // Seeds the saved splitter sizes under the navigator's registry key before the navigator
        // is created.
        const QString key = RegistryKey::root() + "TfCaNavigator";
        WriteRegVariant(150, key, "fCAGroupList1Width");
        WriteRegVariant(220, key, "fCntrAgentList1Height");
        {
            // The inner scope destroys the navigator before the values are read back, so the sizes
            // are saved by then.
            TfCaNavigator navigator;
            navigator.resize(800, 600);
            navigator.show();
            QVERIFY(QTest::qWaitForWindowExposed(&navigator));
            QCOMPARE(navigator.groupTree()->width(), 150);
            QCOMPARE(navigator.contractors()->height(), 220);
            auto *splitter = qobject_cast<QSplitter *>(navigator.groupTree()->parentWidget());
            QVERIFY(splitter);
            // Moves the splitter between tree and lists to 200; the contractors height must stay
            // saved as 220.
            splitter->setSizes({200, 590});
        }
        QCOMPARE(ReadRegVariant(key, "fCAGroupList1Width").toInt(), 200);
        QCOMPARE(ReadRegVariant(key, "fCntrAgentList1Height").toInt(), 220);
    }

    void droppedRowMovesToTheGroup_data()
    {
        // target is the node dropped on; group is the contractor's id_CAGroup afterwards, where
        // null means no group and 2 means unchanged.
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QVariant>("group");
        QTest::newRow("full list takes nothing") << -2 << false << QVariant(2);
        QTest::newRow("all representatives takes nothing") << -3 << false << QVariant(2);
        QTest::newRow("another group") << 1 << true << QVariant(1);
        QTest::newRow("without group") << -1 << true << QVariant();
    }
    void droppedRowMovesToTheGroup()
    {
        QFETCH(int, target);
        QFETCH(bool, moved);
        QFETCH(QVariant, group);
        TfCaNavigator navigator;
        navigator.OpenNavigator(QVariant(), 1, true, -1, true, false, QVariant(), false);
        navigator.groupTree()->SelectGroup(TfCAGroupList::FullList);
        // Contractor 4 starts in group 2.
        navigator.LocateContractor(4);
        TfCAGroupList *tree = navigator.groupTree();
        QCOMPARE(tree->dropOn(tree->findNode(target)), moved);
        // The drop keeps the full list selected and contractor 4 focused, so its id_CAGroup is
        // read from the current row.
        QCOMPARE(navigator.currentGroupId(), int(TfCAGroupList::FullList));
        QCOMPARE(navigator.focusedContractorId().toInt(), 4);
        const Field *groupField = navigator.contractors()->dataSet()->fieldByName("id_CAGroup");
        QCOMPARE(groupField->value().isNull(), group.isNull());
        QCOMPARE(groupField->value().toInt(), group.toInt());
        if (moved) { // back where it was, for the next row
            tree->SelectGroup(TfCAGroupList::FullList);
            navigator.LocateContractor(4);
            // Dropping on group 2 restores the contractor's starting group.
            QVERIFY(tree->dropOn(tree->findNode(2)));
        }
    }

private:
    // Started in initTestCase and shared by every test of this object.
    LoggedInSession m_session;
};

QTEST_MAIN(TestContractorsNavigator)
#include "tst_e2e_ContractorsNavigator.moc"
