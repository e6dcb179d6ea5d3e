/*
 * Drives the account, warehouse and manufacturing-unit list forms against a logged-in server
 * session and checks which rows, commands and dialogs they show. One LoggedInSession is started in
 * initTestCase and shared by every test. Each test builds its own form, opens it with
 * OpenObjectList and selects a group node before reading rows back through names, so the expected
 * values depend on the server's demo data. Dialogs raised by commands are answered by
 * ScriptedDialogs scripts, which must be queued before the command is triggered. The one test that
 * changes server data restores it with a direct server call before it asserts.
 */
#include "ClientDataSet.h"
#include "ShellFixture.h"
#include "ServerConnection.h"
#include "UnGroupSelect.h"
#include "fAccList.h"
#include "fManufactList.h"
#include "fUnGroup.h"
#include "fWHList.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

using namespace vesk;
using namespace vesk::test;

Q_DECLARE_METATYPE(vesk::ObjectListKind)

namespace {

// Maps each ObjectListKind to its form. Manufacts breaks out of the switch to the final return, so
// any value outside the switched cases also yields a TfManufactList.
std::unique_ptr<TfObjList> makeList(ObjectListKind kind)
{
    switch (kind) {
    case ObjectListKind::Accounts:
        return std::make_unique<TfAccList>();
    case ObjectListKind::Warehouses:
        return std::make_unique<TfWHList>();
    case ObjectListKind::Manufacts:
        break;
    }
    return std::make_unique<TfManufactList>();
}

// Returns the Name of every dataset row, sorted so that comparisons don't depend on the server's
// row order.
QStringList names(const TfObjList &list)
{
    QStringList result;
    ClientDataSet *rows = list.dataSet();
    // An inactive dataset yields an empty list and is never read.
    if (!rows->isActive())
        return result;
    // Walks the dataset's own cursor to eof, so the call moves the list's current row.
    for (rows->first(); !rows->eof(); rows->next())
        result << rows->fieldByName("Name")->asString();
    result.sort();
    return result;
}

} // namespace

// The lists of accounts, warehouses and manufacturing units against a real server.
class TestCataloguesLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Starts the shared session once; a failure stops the run and reports the session's message.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    // Each row gives the form kind, the group node to select and the sorted names expected under
    // it; the row names show that -1 is the without-group node and -2 the all node.
    void groupsChooseTheRows_data()
    {
        QTest::addColumn<ObjectListKind>("kind");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("accounts without group")
            << ObjectListKind::Accounts << -1 << QStringList{"Подотчетные суммы"};
        QTest::newRow("all accounts")
            << ObjectListKind::Accounts << -2
            << QStringList{"Валютный счет USD", "Касса офиса", "Подотчетные суммы",
                           "Расчетный счет в Сбербанке"};
        QTest::newRow("warehouses of a group")
            << ObjectListKind::Warehouses << 1
            << QStringList{"Главный склад", "Склад готовой продукции"};
        QTest::newRow("units without group")
            << ObjectListKind::Manufacts << -1 << QStringList{"Участок резки"};
    }
    void groupsChooseTheRows()
    {
        QFETCH(ObjectListKind, kind);
        QFETCH(int, group);
        QFETCH(QStringList, rows);
        auto list = makeList(kind);
        // The tester checks the grid model's consistency on every change made while the list opens
        // and switches groups.
        QAbstractItemModelTester tester(list->grid()->model());
        list->OpenObjectList(1, false, true, false);
        // A freshly opened list starts on node -1 before any group is selected.
        QCOMPARE(list->groupTree()->SelectedGroupId(), -1);
        list->groupTree()->SelectGroup(group);
        QCOMPARE(names(*list), rows);
        // Column 2 stays hidden whatever the kind or the group.
        QVERIFY(list->grid()->isColumnHidden(2));
    }

    // "Поместить в группу" moves the focused row when none is marked, else the marked rows.
    void moveToGroupTakesMarkedRows_data()
    {
        QTest::addColumn<QList<int>>("marked"); // rows of the full list; the focus is on row 0
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("none marked") << QList<int>{} << QStringList{"Главный склад"};
        QTest::newRow("one other marked")
            << QList<int>{2} << QStringList{"Склад готовой продукции"};
    }
    void moveToGroupTakesMarkedRows()
    {
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, moved);
        auto list = makeList(ObjectListKind::Warehouses);
        list->OpenObjectList(1, false, true, false);
        // Selects the full list and puts the cursor on its first row, which is the focused row
        // used when nothing is marked.
        list->groupTree()->SelectGroup(-2);
        list->dataSet()->first();
        // Ctrl+clicks can leave the focused row unmarked.
        list->grid()->selectionModel()->clearSelection();
        // Marks whole rows by model index; with marked {2}, row 2 should move and the focused row
        // 0 should stay.
        for (int row : marked) {
            list->grid()->selectionModel()->select(
                list->grid()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // The script picks node -1 in the group selector and accepts, so the chosen rows leave
        // their group.
        ScriptedDialogs dialogs;
        dialogs.dialogScripts << [](QDialog &dialog) {
            static_cast<TUnGroupSelect &>(dialog).groupTree()->SelectGroup(-1);
            return int(QDialog::Accepted);
        };
        list->aSetGrp->trigger();
        // Rows without a group are read before the restore below changes the server again.
        list->groupTree()->SelectGroup(-1);
        const QStringList withoutGroup = names(*list);
        // Both demo warehouses go back to their group for the other cases.
        for (int id : {1, 2}) {
            // Puts warehouses 1 and 2 back through a direct server call, with the argument order
            // passed as the procedure expects.
            QVariantList args{3, id, 1};
            DM->connection().call(QStringLiteral("xxx_SetGrp"), args);
        }
        // Compared only after the restore, so a failure leaves no warehouse moved for the next
        // row.
        QCOMPARE(withoutGroup, moved);
    }

    // The expected state is a four-digit string with one digit per action, in the order of the
    // loop below.
    void selectionModeRules_data()
    {
        QTest::addColumn<ObjectListKind>("kind");
        QTest::addColumn<bool>("selectionMode");
        QTest::addColumn<QString>("enabled"); // add, edit, delete, move into group
        QTest::newRow("accounts editing") << ObjectListKind::Accounts << false << "1111";
        QTest::newRow("accounts selecting") << ObjectListKind::Accounts << true << "0001";
        QTest::newRow("warehouses selecting") << ObjectListKind::Warehouses << true << "0001";
        QTest::newRow("units editing") << ObjectListKind::Manufacts << false << "1111";
        // Units in selection mode disable even move-into-group, unlike accounts and warehouses.
        QTest::newRow("units selecting") << ObjectListKind::Manufacts << true << "0000";
    }
    void selectionModeRules()
    {
        QFETCH(ObjectListKind, kind);
        QFETCH(bool, selectionMode);
        QFETCH(QString, enabled);
        auto list = makeList(kind);
        // The third and fourth arguments are always opposite, so each row opens the list either
        // for editing or for selecting.
        list->OpenObjectList(1, false, !selectionMode, selectionMode);
        list->groupTree()->SelectGroup(-2);
        // The list must have rows, so the action states are checked against a populated list.
        QVERIFY(!list->dataSet()->isEmpty());
        QString state;
        for (QAction *action : {list->aAdd, list->aEdit, list->aDel, list->aSetGrp})
            state += action->isEnabled() ? '1' : '0';
        QCOMPARE(state, enabled);
        // The toolbar is hidden exactly in selection mode.
        QCOMPARE(list->toolBar()->isHidden(), selectionMode);
    }

    void restrictedUserAddsOnlyIntoAGroup()
    {
        TfAccList list;
        list.OpenObjectList(1, false, true, false);
        ScriptedDialogs dialogs;
        // isPPP is set only around the trigger and reset straight after, so the shared session
        // doesn't carry it into later tests.
        m_session.dm().isPPP = true;
        list.aAdd->trigger();
        m_session.dm().isPPP = false;
        QCOMPARE(dialogs.texts(),
                 QStringList{"Вы можете создавать счета только в доступных вам группах."});
        // The refusal comes as a message alone; no dialog is run.
        QVERIFY(dialogs.dialogsRun.isEmpty());
    }

    void addAndEditThroughTheNameBox()
    {
        TfWHList list;
        list.OpenObjectList(2, false, true, false);
        list.groupTree()->SelectGroup(3);
        // The member count of group 3 is kept to check that adding and moving a member update it
        // at once.
        const int members = list.groupTree()->selectedNode()->Cnt;
        ScriptedDialogs dialogs;
        QString caption;
        QString group;
        // The script first accepts with an empty name to draw the refusal message, then fills the
        // name and accepts again; caption and group are read as the box opened.
        dialogs.dialogScripts << [&](QDialog &box) {
            caption = box.windowTitle();
            group = box.findChild<QComboBox *>("cbGroup")->currentText();
            box.accept(); // no name yet: refused, the box stays open
            box.findChild<QLineEdit *>("edName")->setText("Склад Шымкент");
            box.accept();
            // Returns the result set by the second accept.
            return box.result();
        };
        list.aAdd->trigger();
        QCOMPARE(caption, QStringLiteral("Новый склад - бизнес \"ТОО \"Восток\"\""));
        QCOMPARE(group, QStringLiteral("Склады"));
        QCOMPARE(dialogs.texts(), QStringList{"Не введено значение"});
        QCOMPARE(list.currentName(), QStringLiteral("Склад Шымкент"));
        // The group counts its new member at once and is no longer offered for deletion.
        QCOMPARE(list.groupTree()->selectedNode()->Cnt, members + 1);
        QVERIFY(!list.groupTree()->aDelete->isEnabled());

        dialogs.dialogScripts << [](QDialog &box) {
            box.findChild<QLineEdit *>("edName")->setText("Склад Шымкент-2");
            box.findChild<QComboBox *>("cbGroup")->setCurrentIndex(0);
            box.accept();
            return box.result();
        };
        // The edit script renames the row and picks combo index 0, which the checks below show is
        // outside group 3.
        list.aEdit->trigger();
        // Moved out of the group, so the group's list no longer shows it.
        QVERIFY(!names(list).contains("Склад Шымкент-2"));
        // Group 3's node is looked up by id; its count is back to the value it had before the add.
        QCOMPARE(list.groupTree()->nodeObject(list.groupTree()->findGroupNode(3))->Cnt, members);
        list.groupTree()->SelectGroup(-1);
        QVERIFY(names(list).contains("Склад Шымкент-2"));
    }

    void filterIgnoresLetterCase()
    {
        TfAccList list;
        list.OpenObjectList(1, false, true, false);
        list.groupTree()->SelectGroup(-2);
        // Types lowercase letters one key event at a time; the edit shows them upper-cased and the
        // filter still matches names written in lowercase.
        for (const QChar letter : QStringLiteral("счет")) {
            QTest::sendKeyEvent(QTest::Click, list.filterEdit(), Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
        }
        QCOMPARE(list.filterEdit()->text(), QStringLiteral("СЧЕТ"));
        QCOMPARE(names(list), (QStringList{"Валютный счет USD", "Расчетный счет в Сбербанке"}));
        list.filterEdit()->clear();
        // Clearing the filter brings back all four accounts.
        QCOMPARE(names(list).size(), 4);
    }

    // The found row expects that object's name; the unknown row uses an id with no match and
    // expects an empty name.
    void openingOnAnObject_data()
    {
        QTest::addColumn<int>("object");
        QTest::addColumn<QString>("name");
        QTest::newRow("found") << 6 << "Касса Алматы";
        QTest::newRow("unknown") << 999 << "";
    }
    void openingOnAnObject()
    {
        QFETCH(int, object);
        QFETCH(QString, name);
        TfAccList list;
        // Opens with no first argument and the object id as the fifth, so the list starts on that
        // object.
        list.OpenObjectList(QVariant(), false, false, false, object);
        QCOMPARE(list.currentName(), name);
        // The dataset stays inactive when the object is not found.
        QCOMPARE(list.dataSet()->isActive(), !name.isEmpty());
    }

private:
    // Started in initTestCase and shared by every test of this object.
    LoggedInSession m_session;
};

QTEST_MAIN(TestCataloguesLists)
#include "tst_e2e_CataloguesLists.moc"
