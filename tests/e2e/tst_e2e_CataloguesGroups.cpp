/*
 * End-to-end tests of the group trees for accounts, warehouses, manufacturing units and
 * representatives, against the demo data of a server session started once for the run. Trees are
 * compared as caption lists indented by depth, with greyed nodes marked; captions carry member
 * counts in brackets. Group editing goes through scripted name boxes and confirmations, and the
 * checks look at which actions end up enabled. Cases that change server data either undo the
 * change or work in the second business, so the remaining rows still see the demo data of the
 * first.
 */
#include "ClientDataSet.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "UnGroupSelect.h"
#include "VeskGrid.h"
#include "fAccGroup.h"
#include "fMNGroup.h"
#include "fReprGroup.h"
#include "fWHGroup.h"
#include "uDM.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace vesk;
using namespace vesk::test;

// Lets the enum be a QTest data column and pass through QVariant.
Q_DECLARE_METATYPE(vesk::GroupTreeKind)

namespace {

// The tree as text: one caption per node, indented by depth, greyed nodes marked with '~'.
QStringList treeText(const TfUnGroup &tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree.tree()); *it; ++it) {
        int depth = 0;
        // Depth is the number of ancestors, so each level adds two spaces.
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        const TNodeObj *node = tree.nodeObject(*it);
        // Items without a node object get no mark.
        const QString mark = node && node->Greyed ? QStringLiteral("~") : QString();
        lines << QString(depth * 2, QLatin1Char(' ')) + mark + (*it)->text(0);
    }
    return lines;
}

std::unique_ptr<TfUnGroup> makeTree(GroupTreeKind kind)
{
    // Each kind maps to its own tree type; representatives and any unlisted value both leave the
    // switch and get the representatives tree.
    switch (kind) {
    case GroupTreeKind::Accounts:
        return std::make_unique<TfAccGroup>();
    case GroupTreeKind::Warehouses:
        return std::make_unique<TfWHGroup>();
    case GroupTreeKind::Manufacts:
        return std::make_unique<TfMNGroup>();
    case GroupTreeKind::Representatives:
        break;
    }
    return std::make_unique<TfReprGroup>();
}

// Types a name into the group box and presses OK.
ScriptedDialogs::DialogScript typeName(const QString &name)
{
    return [name](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(name);
        // When the box refuses the name, accept() leaves it open and result() reports Rejected,
        // which is what the script hands back.
        dialog.accept();
        return dialog.result();
    };
}

} // namespace

// The group trees of accounts, warehouses, manufacturing units and representatives against
// the demo data of a real server.
class TestCataloguesGroups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The failure text is printed if the session cannot start.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    void treeOfOneBusiness_data()
    {
        QTest::addColumn<GroupTreeKind>("kind");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("accounts nest")
            << GroupTreeKind::Accounts
            << QStringList{"Без группы", "Валютные счета (1)", "Основные счета (1)", "  Кассы (1)",
                           "Полный список"};
        QTest::newRow("warehouses")
            << GroupTreeKind::Warehouses
            << QStringList{"Без группы", "Магазины (1)", "Центральные склады (2)", "Полный список"};
        QTest::newRow("manufacturing units")
            << GroupTreeKind::Manufacts << QStringList{"Без группы", "Цеха (2)", "Полный список"};
    }
    void treeOfOneBusiness()
    {
        QFETCH(GroupTreeKind, kind);
        QFETCH(QStringList, nodes);
        auto tree = makeTree(kind);
        // Business 1 with no group asked for.
        tree->OpenGroupTree(nullptr, 1, -1, true, true, true, false, QVariant());
        QCOMPARE(treeText(*tree), nodes);
        // Nothing asked for: the objects without a group are shown.
        QCOMPARE(tree->SelectedGroupId(), -1);
        // The node for objects without a group can be neither edited nor deleted.
        QVERIFY(!tree->aEdit->isEnabled());
        QVERIFY(!tree->aDelete->isEnabled());
    }

    void severalBusinessesGetANodeEach()
    {
        TfMNGroup tree;
        // The third business has no units, so its node has no children.
        tree.OpenGroupTree(nullptr, -13, -1, false, false, true, false, 2);
        QCOMPARE(treeText(tree),
                 (QStringList{"ООО \"Север\"", "  Цеха (2)", "ТОО \"Восток\"", "  Цеха (1)",
                              "Типография \"Оттиск\""}));
        QCOMPARE(tree.SelectedGroupId(), 2);
        // The selected group lies under the second business, which becomes the current one.
        QCOMPARE(tree.CurrentBusiness().toInt(), 2);
    }

    void reopeningForTheSameBusinessOnlySelects()
    {
        TfWHGroup tree;
        tree.OpenGroupTree(nullptr, 1, -1, true, true, true, false, QVariant());
        QTreeWidgetItem *first = tree.tree()->topLevelItem(0);
        // Same business again with group 2: the first node is still the same object, so the tree
        // was not rebuilt and only the selection moved.
        tree.OpenGroupTree(nullptr, 1, -1, true, true, true, false, 2);
        QCOMPARE(tree.tree()->topLevelItem(0), first);
        QCOMPARE(tree.SelectedGroupName(), QStringLiteral("Магазины"));
        QVERIFY(tree.aEdit->isEnabled());
        QVERIFY(!tree.aDelete->isEnabled()); // it has a member
    }

    void createRenameDelete_data()
    {
        QTest::addColumn<GroupTreeKind>("kind");
        QTest::addColumn<QString>("taken");
        QTest::newRow("warehouses") << GroupTreeKind::Warehouses << "Магазины";
        QTest::newRow("manufacturing units") << GroupTreeKind::Manufacts << "Цеха";
        // Each row's taken name is an existing group of business 1 for that kind.
        QTest::newRow("representatives") << GroupTreeKind::Representatives << "Поставщики";
        QTest::newRow("accounts") << GroupTreeKind::Accounts << "Валютные счета";
    }
    void createRenameDelete()
    {
        QFETCH(GroupTreeKind, kind);
        QFETCH(QString, taken);
        auto tree = makeTree(kind);
        tree->OpenGroupTree(nullptr, 1, -1, true, true, true, false, QVariant());
        ScriptedDialogs dialogs;

        // Two boxes in turn: the blank name for the first trigger, then a real name for the
        // second.
        dialogs.dialogScripts << typeName("  ") << typeName("Новая группа");
        tree->aCreate->trigger(); // the empty name is refused, the box stays open
        QCOMPARE(dialogs.texts(), QStringList{"Не введено название"});
        tree->aCreate->trigger();
        QCOMPARE(tree->SelectedGroupName(), QStringLiteral("Новая группа"));
        // A new, empty group can be deleted.
        QVERIFY(tree->aDelete->isEnabled());

        // A taken name is refused by the server: the box stays open with the name typed, and
        // the user corrects it there.
        dialogs.messages.clear();
        int refusedResult = -1;
        QString keptName;
        // One box, two attempts: the taken name is refused, leaving Rejected and the typed name in
        // the box; the second name is accepted in the same box.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edName"));
            name->setText(taken);
            dialog.accept();
            refusedResult = dialog.result();
            keptName = name->text();
            name->setText(QStringLiteral("Переименованная"));
            dialog.accept();
            return dialog.result();
        };
        tree->aEdit->trigger();
        // The message text is checked as shown, word for word.
        QCOMPARE(dialogs.texts(), QStringList{"Группа с таким название уже существует"});
        QCOMPARE(refusedResult, int(QDialog::Rejected));
        QCOMPARE(keptName, taken);
        QCOMPARE(tree->SelectedGroupName(), QStringLiteral("Переименованная"));
        QVERIFY(treeText(*tree).contains("Переименованная"));

        dialogs.messages.clear();
        // Confirms the deletion question below.
        dialogs.answers << QMessageBox::Yes;
        tree->aDelete->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Подтвердите удаление"));
        QCOMPARE(dialogs.messages.first().text,
                 QStringLiteral("Удалить группу \"Переименованная\"?"));
        QVERIFY(!treeText(*tree).contains("Переименованная"));
    }

    void specialNodesAndGroupsWithMembersStayPut_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("editable");
        // -1 and -2 are the nodes for objects without a group and the full list; only a real group
        // can be renamed, and none of the three can be deleted.
        QTest::newRow("group with members") << 1 << true;
        QTest::newRow("without group") << -1 << false;
        QTest::newRow("full list") << -2 << false;
    }
    void specialNodesAndGroupsWithMembersStayPut()
    {
        QFETCH(int, group);
        QFETCH(bool, editable);
        TfMNGroup tree;
        tree.OpenGroupTree(nullptr, 1, -1, true, true, true, false, group);
        QCOMPARE(tree.SelectedGroupId(), group);
        QCOMPARE(tree.aEdit->isEnabled(), editable);
        QVERIFY(!tree.aDelete->isEnabled());
        ScriptedDialogs dialogs;
        dialogs.answers << QMessageBox::Yes;
        // With the action off, no confirmation is asked and nothing is deleted.
        tree.aDelete->trigger();
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(treeText(tree).contains("Цеха (2)"));
    }

    // The tree was read before another window put a unit into the group: the server keeps the
    // group, the user hears why, and the tree shows the count that was missing.
    void staleEmptyGroupRefusedWithItsReason()
    {
        // The second business: the cases after this one read the first one's groups.
        TfMNGroup tree;
        // Business 2, no group asked for.
        tree.OpenGroupTree(nullptr, 2, -1, true, true, true, false, QVariant());
        ScriptedDialogs dialogs;
        dialogs.dialogScripts << typeName("Участки");
        tree.aCreate->trigger();
        const int group = tree.SelectedGroupId();
        QVERIFY(group > 0);
        // The new group is empty, so deletion is on.
        QVERIFY(tree.aDelete->isEnabled());
        QVariantList add{QStringLiteral("Участок сборки"), 2, group};
        // Adds a unit named "Участок сборки" to business 2 in the new group, straight through the
        // server and not through the tree; a positive id means it was added.
        QVERIFY(m_session.dm().connection().call(QStringLiteral("Vesk_MN_Add"), add).toInt() > 0);

        dialogs.answers << QMessageBox::Yes;
        tree.aDelete->trigger();
        // The server's refusal is shown after the confirmation, as the last message.
        QCOMPARE(dialogs.texts().last(),
                 QStringLiteral("Ошибка при удалении\nГруппа не пуста или уже удалена: удалить "
                                "можно только пустую группу."));
        QCOMPARE(tree.SelectedGroupName(), QStringLiteral("Участки"));
        QVERIFY(treeText(tree).contains("Участки (1)"));
        // With the member now counted, deletion is off.
        QVERIFY(!tree.aDelete->isEnabled());
    }

    void accountGroupCannotMoveUnderItsOwnSubGroup()
    {
        TUnGroupSelect dialog(10);
        TfUnGroup *tree = dialog.groupTree();
        tree->setExcludedGroup(1);
        // Group 1 and its subgroup are greyed as an excluded branch, and no full-list node is
        // built.
        tree->OpenGroupTree(nullptr, 1, -1, true, false, true, false, 2);
        QCOMPARE(treeText(*tree), (QStringList{"Без группы", "Валютные счета (1)",
                                               "~Основные счета (1)", "  ~Кассы (1)"}));
        // OK is off on the group the dialog opens with, and on for group 3 and for the node
        // without a group.
        QVERIFY(!dialog.okButton()->isEnabled());
        tree->SelectGroup(3);
        QVERIFY(dialog.okButton()->isEnabled());
        tree->SelectGroup(-1);
        QVERIFY(dialog.okButton()->isEnabled());
    }

    void dropsOntoGroups_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("without group")
            << -1 << true << QStringList{"Без группы", "Цеха (1)", "Полный список"};
        QTest::newRow("full list is refused")
            << -2 << false << QStringList{"Без группы", "Цеха (2)", "Полный список"};
    }
    void dropsOntoGroups()
    {
        QFETCH(int, target);
        QFETCH(bool, accepted);
        QFETCH(QStringList, after);
        // The units of business 1 in group 1, which hold the one that will be dragged.
        ClientDataSet units;
        units.setConnection(&m_session.dm().connection());
        units.setProviderName("dsMNList");
        units.addParam("@ID_Business", FieldType::Integer, 1);
        units.addParam("@id_Group", FieldType::Integer, 1);
        units.open();
        VeskGrid grid;
        grid.setDataSet(&units);
        // The located row is the current row of the grid, and the tree drops that row.
        QVERIFY(units.locate("Name", QStringLiteral("Цех ламинации")));

        TfMNGroup tree;
        // The grid is given to the tree as the source of dropped rows.
        tree.OpenGroupTree(&grid, 1, -1, true, true, true, false, QVariant());
        QTreeWidgetItem *node = tree.findGroupNode(target);
        // Whether a drop is allowed depends on the node and on the business of the dragged row.
        QCOMPARE(tree.canDropOn(node, units.fieldByName("id_business")->value()), accepted);
        QVERIFY(!tree.canDropOn(node, 2)); // a group of another business never takes the row
        // Dropped even on the refused node; the tree then stays as it was.
        tree.dropOn(node);
        QCOMPARE(treeText(tree), after);

        // Back into its group, so that every row starts from the demo data.
        if (accepted) {
            // The unit now sits without a group, so the list is reopened on that node to find it
            // again.
            units.close();
            units.setParamValue("@id_Group", -1);
            units.open();
            QVERIFY(units.locate("Name", QStringLiteral("Цех ламинации")));
            // Group 1 is back at two units, as the other rows expect.
            tree.dropOn(tree.findGroupNode(1));
            QVERIFY(treeText(tree).contains("Цеха (2)"));
        }
    }

private:
    // One logged-in session shared by every case, so data changes made by one case are seen by the
    // cases after it.
    LoggedInSession m_session;
};

QTEST_MAIN(TestCataloguesGroups)
#include "tst_e2e_CataloguesGroups.moc"
