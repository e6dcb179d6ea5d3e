/*
 * End-to-end tests of the contractor list and the contractor property dialog, run against a live
 * server through one session logged in by initTestCase. Each slot either drives TfCntrAgentList
 * directly or calls EditContractor, whose modal dialogs are answered by scripts queued in a
 * ScriptedDialogs object; each script edits the frame, presses OK or returns a result, and the
 * fixture records which dialogs ran and which messages were shown. Results are then read back from
 * the server through the CA_CAGetProp call or the dsCAComment provider, so a check sees what was
 * stored rather than what the widgets hold. Expected names depend on the seeded data and on what
 * earlier slots, run in declaration order, have saved.
 */
#include "CAGroupSelect.h"
#include "ClientDataSet.h"
#include "CntrAgentProp.h"
#include "CommentRowsDelegate.h"
#include "DetailPages.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGrid.h"
#include "fCAGroupList.h"
#include "fCntrAgentList.h"
#include "fCntrAgentProp.h"
#include "fReprList.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vesk;
using namespace vesk::test;

namespace {

// Runs in place of the user: edits the open contractor dialog, then presses OK.
using Edit = std::function<void(TfCntrAgentProp &)>;

// Builds a dialog script that applies the edit to the dialog's frame and then accepts. Returning
// result() rather than a fixed Accepted means a save the dialog refuses is reported as refused to
// the code that opened it.
ScriptedDialogs::DialogScript pressOk(Edit edit)
{
    return [edit](QDialog &dialog) {
        // Unchecked cast: the script must only be queued for a call that opens a TCntrAgentProp.
        auto &prop = static_cast<TCntrAgentProp &>(dialog);
        edit(*prop.frame());
        prop.accept();
        return prop.result();
    };
}

void setName(TfCntrAgentProp &frame, const QString &name)
{
    frame.nameEdit()->setText(name);
}

// Appends a row to the given comments dataset, fills type, text and DM->id_User, and posts it to
// that dataset.
void addComment(ClientDataSet &comments, int type, const QString &text)
{
    comments.append();
    comments.fieldByName("CommentType")->setValue(type);
    comments.fieldByName("Comment")->setValue(text);
    comments.fieldByName("id_User")->setValue(DM->id_User);
    comments.post();
}

// The stored name and group of a contractor; an empty name when it does not exist.
std::pair<QString, QVariant> stored(const QVariant &id)
{
    // The id goes in slot 0 and the four null slots are filled by the call; slot 1 is read as the
    // name and slot 3 as the group.
    QVariantList args{id, QVariant(), QVariant(), QVariant(), QVariant()};
    // Any result other than 1 gives a default pair, an empty name and a null group, so two reads
    // of a contractor that does not exist compare equal; failedSaveLeavesNothing relies on this
    // for id -1.
    if (DM->connection().call("CA_CAGetProp", args).toInt() != 1)
        return {};
    return {args.value(1).toString(), args.value(3)};
}

// Opens the dsCAComment provider for one contractor and collects every comment text; sorting makes
// the comparison independent of the order the server returns rows in.
QStringList commentsOf(const QVariant &id)
{
    ClientDataSet rows;
    rows.setConnection(&DM->connection());
    rows.setProviderName("dsCAComment");
    rows.addParam("@id_ContrAgent", FieldType::Integer, id);
    rows.open();
    QStringList texts;
    for (rows.first(); !rows.eof(); rows.next())
        texts << rows.fieldByName("Comment")->asString();
    texts.sort();
    return texts;
}

// Reads the dataset behind the list rather than the grid, so the group, blocked and filter
// settings must already narrow that dataset; the cursor is left at the end and not restored.
QStringList listed(TfDataList &list)
{
    QStringList names;
    ClientDataSet *rows = list.dataSet();
    for (rows->first(); !rows->eof(); rows->next())
        names << rows->fieldByName("Name")->asString();
    names.sort();
    return names;
}

} // namespace

// The contractors list and dialog against a real server.
class TestContractorsProp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The session is started once for the whole class; if it cannot start, its failure text
    // becomes the reason the test stops.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    // A null group shows every group and -1 shows contractors without a group; a null disabled
    // value shows blocked contractors too, while false hides them. The filter is trimmed and
    // compared without case: "  ром " keeps both names that contain those letters, whatever their
    // case.
    void listFollowsGroupAndFilters_data()
    {
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<QVariant>("disabled");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("full list, blocked too")
            << QVariant() << QVariant() << QString()
            << QStringList{"АО \"КраскаСнаб\"", "ИП Кузнецов", "ООО \"Бумпром\"", "ООО \"Ромашка\"",
                           "ООО \"Старый партнер\""};
        QTest::newRow("without group, blocked hidden")
            << QVariant(-1) << QVariant(false) << QString() << QStringList{};
        QTest::newRow("without group")
            << QVariant(-1) << QVariant() << QString() << QStringList{"ООО \"Старый партнер\""};
        QTest::newRow("one group") << QVariant(2) << QVariant(false) << QString()
                                   << QStringList{"ИП Кузнецов", "ООО \"Ромашка\""};
        QTest::newRow("name filter ignores case")
            << QVariant() << QVariant(false) << QString("  ром ")
            << QStringList{"ООО \"Бумпром\"", "ООО \"Ромашка\""};
    }
    void listFollowsGroupAndFilters()
    {
        QFETCH(QVariant, group);
        QFETCH(QVariant, disabled);
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        TfCntrAgentList list;
        // The tester checks that the grid's model keeps the item-model contract while the list
        // loads and filters.
        QAbstractItemModelTester tester(list.grid()->model());
        // Group and disabled go in the fifth and seventh arguments; the fourth is the selection
        // mode tested by selectionModeHidesEditing.
        list.OpenCaList(QVariant(), 1, true, false, group, QVariant(), disabled);
        list.filterEdit()->setText(filter);
        QCOMPARE(listed(list), names);
    }

    void selectionModeHidesEditing_data()
    {
        QTest::addColumn<bool>("selectionMode");
        QTest::newRow("browsing") << false;
        QTest::newRow("selecting") << true;
    }
    // The list is opened positioned on contractor 3; in selection mode the property and set-group
    // actions are disabled, and New stays enabled in both modes.
    void selectionModeHidesEditing()
    {
        QFETCH(bool, selectionMode);
        TfCntrAgentList list;
        list.OpenCaList(3, 1, true, selectionMode, QVariant(), QVariant(), false);
        QCOMPARE(list.currentId().toInt(), 3);
        QCOMPARE(list.aProperty->isEnabled(), !selectionMode);
        QCOMPARE(list.aSetGrp->isEnabled(), !selectionMode);
        QVERIFY(list.aNew->isEnabled());
    }

    // A list opened on group -1 must give no group to a contractor created from it; the group is
    // then read back from the server as null.
    void newContractorWithoutGroupHasNoGroup()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(pressOk([](TfCntrAgentProp &frame) {
            QVERIFY(frame.isNew());
            setName(frame, "ООО \"Новый клиент\"");
        }));
        TfCntrAgentList list;
        list.OpenCaList(QVariant(), 1, true, false, -1, QVariant(), false);
        list.aNew->trigger();
        // Exactly one dialog, the property dialog, ran for the New action.
        QCOMPARE(dialogs.dialogsRun, QStringList{"TCntrAgentProp"});
        QCOMPARE(listed(list), QStringList{"ООО \"Новый клиент\""});
        const auto [name, group] = stored(list.currentId());
        QCOMPARE(name, QString("ООО \"Новый клиент\""));
        QVERIFY(group.isNull());
    }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another contractor's name") << "АО \"КраскаСнаб\"" << true;
        QTest::newRow("own name") << "ООО \"Бумпром\"" << false;
    }
    // The script renames contractor 1 and presses OK; keptOpen records whether the dialog refused
    // to close. It always returns Rejected, so EditContractor reports false for both rows and only
    // keptOpen and the shown messages tell the cases apart; the contractor's own name is not
    // counted as a duplicate.
    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        bool keptOpen = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &prop = static_cast<TCntrAgentProp &>(dialog);
            setName(*prop.frame(), name);
            prop.accept();
            keptOpen = prop.result() != QDialog::Accepted;
            return int(QDialog::Rejected);
        });
        QVariant id = 1;
        QVariant business = 1;
        QVERIFY(!EditContractor(id, business, false, QVariant()));
        QCOMPARE(keptOpen, refused);
        const QStringList expected =
            refused ? QStringList{"Контрагент с таким названием уже существует. Измените его"}
                    : QStringList{};
        // The duplicate name shows exactly one message; the contractor's own name shows none.
        QCOMPARE(dialogs.texts(), expected);
    }

    // Changing only one comment must bring a single confirmation that lists the comments as the
    // one change, and the server must then hold the new text next to the untouched comment.
    void commentOnlyChangeIsConfirmed()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(pressOk([](TfCntrAgentProp &frame) {
            ClientDataSet *comments = frame.details()->comments();
            // A failing QVERIFY here returns from this lambda only; the failure is still recorded
            // and pressOk still accepts the dialog.
            QVERIFY(comments->locate("Comment", "Скидка 3% при оплате вперед"));
            comments->edit();
            comments->fieldByName("Comment")->setValue("Скидка 5% при оплате вперед");
            comments->post();
        }));
        QVariant id = 1;
        QVariant business = 1;
        QVERIFY(EditContractor(id, business, false, QVariant()));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].caption, QString("Подтвердите изменения"));
        QCOMPARE(dialogs.messages[0].text,
                 QString("Были изменены следующие данные:\nизменены комментарии"));
        QCOMPARE(commentsOf(1),
                 (QStringList{"Поставки всегда в срок", "Скидка 5% при оплате вперед"}));
    }

    void failedSaveLeavesNothing_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("existing contractor") << 4 << "ИП Кузнецов А.";
        QTest::newRow("new contractor") << -1 << "ООО \"Неудачный\"";
    }
    // The save is made to fail after the contractor row itself was written; the whole save must be
    // undone, both for contractor 4 and for a new one.
    void failedSaveLeavesNothing()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        // For id -1 this is the default pair, since no such contractor exists.
        const auto before = stored(id);
        ScriptedDialogs dialogs;
        // The comment's unknown type makes the server refuse it after the contractor was saved.
        dialogs.dialogScripts.append(pressOk([name](TfCntrAgentProp &frame) {
            setName(frame, name);
            addComment(*frame.details()->comments(), 7, "Не сохранится");
        }));
        QVariant contractor = id;
        QVariant business = 1;
        QVERIFY(!EditContractor(contractor, business, false, -1));
        // The refusal was shown (after the list of changes of an existing contractor) while
        // the dialog stayed open with what was typed.
        QVERIFY(!dialogs.messages.isEmpty());
        QCOMPARE(dialogs.messages.last().icon, QMessageBox::Critical);
        QVERIFY(!dialogs.messages.last().text.isEmpty());
        // The caller's id is left as passed, so a new contractor does not receive the id of a row
        // that was rolled back.
        QCOMPARE(contractor.toInt(), id);
        QVERIFY(stored(id) == before);
        TfCntrAgentList list;
        // Every group with blocked contractors included, so the name's absence cannot come from a
        // filter.
        list.OpenCaList(QVariant(), 1, true, false, QVariant(), QVariant(), QVariant());
        QVERIFY(!listed(list).contains(name));
        QVERIFY(!commentsOf(id).contains("Не сохранится"));
    }

    void representativesTabListsTheContractors_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("existing contractor")
            << 1 << QStringList{"ООО \"Бумпром\"", "Смирнов Алексей Петрович"};
        QTest::newRow("new contractor") << -1 << QStringList{};
    }
    // The script only reads the representatives tab (its caption, its rows, whether New is
    // enabled) and cancels. A new contractor (id -1) shows no representatives, and New is enabled
    // only for an existing one.
    void representativesTabListsTheContractors()
    {
        QFETCH(int, id);
        QFETCH(QStringList, names);
        ScriptedDialogs dialogs;
        QString tab;
        QStringList shown;
        bool canCreate = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            TfCntrAgentProp *frame = static_cast<TCntrAgentProp &>(dialog).frame();
            tab = frame->tabs()->tabText(frame->tabs()->indexOf(frame->representatives()));
            shown = listed(*frame->representatives());
            canCreate = frame->representatives()->aNew->isEnabled();
            return int(QDialog::Rejected);
        });
        QVariant contractor = id;
        QVariant business = 1;
        QVERIFY(!EditContractor(contractor, business, false, QVariant()));
        QCOMPARE(tab, QString("Представители"));
        QCOMPARE(shown, names);
        QCOMPARE(canCreate, id > 0);
    }

    // A long comment, the phrase repeated 15 times, is added next to contractor 1's two comments,
    // and the dialog is shown at a fixed size so the grid lays its rows out. The header of column
    // 0, the numbering the delegate draws (1 to 3) and the row heights are then read.
    void commentRowsAreNumberedAndFitTheirText()
    {
        ScriptedDialogs dialogs;
        QStringList numbers;
        QString title;
        int shortRow = 0;
        int longRow = 0;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            TfCntrAgentProp *frame = static_cast<TCntrAgentProp &>(dialog).frame();
            addComment(*frame->details()->comments(), 0, QString("длинный текст ").repeated(15));
            VeskGrid *grid = frame->details()->commentGrid();
            frame->tabs()->setCurrentWidget(grid->parentWidget());
            dialog.resize(430, 398);
            dialog.show();
            // Row heights mean something only once the window is exposed; if it never is, the
            // script cancels and the checks below fail on their empty values.
            if (!QTest::qWaitForWindowExposed(&dialog))
                return int(QDialog::Rejected);
            title = grid->model()->headerData(0, Qt::Horizontal).toString();
            auto *delegate = qobject_cast<CommentRowsDelegate *>(grid->itemDelegate());
            // If the grid has no CommentRowsDelegate the loop does not run, and the numbering
            // check fails instead of crashing.
            for (int row = 0; delegate && row < grid->model()->rowCount(); ++row)
                numbers << delegate->cellText(grid->model()->index(row, 0));
            shortRow = grid->rowHeight(0);
            // The added comment is expected in the last row; its height must exceed twice that of
            // the first, short row, which shows the text wraps.
            longRow = grid->rowHeight(grid->model()->rowCount() - 1);
            return int(QDialog::Rejected);
        });
        QVariant id = 1;
        QVariant business = 1;
        QVERIFY(!EditContractor(id, business, false, QVariant()));
        QCOMPARE(title, QString("№№"));
        QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
        QVERIFY2(longRow > 2 * shortRow, qPrintable(QString("%1 / %2").arg(longRow).arg(shortRow)));
    }

    // Group 1 holds contractors 1 and 2. All rows are selected, and the set-group action opens
    // TCAGroupSelect, where the script picks group 2. The list, still opened on group 1, empties,
    // and both contractors are stored with group 2.
    void selectedRowsMoveToTheChosenGroup()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([](QDialog &dialog) {
            static_cast<TCAGroupSelect &>(dialog).groupTree()->SelectGroup(2);
            return int(QDialog::Accepted);
        });
        TfCntrAgentList list;
        list.OpenCaList(QVariant(), 1, true, false, 1, QVariant(), false);
        QCOMPARE(listed(list), (QStringList{"АО \"КраскаСнаб\"", "ООО \"Бумпром\""}));
        list.grid()->selectAll();
        list.aSetGrp->trigger();
        QCOMPARE(listed(list), QStringList{});
        QCOMPARE(stored(1).second.toInt(), 2);
        QCOMPARE(stored(2).second.toInt(), 2);
    }

    // Scripts are taken in the order dialogs open: the first dialog, still open, starts a nested
    // EditContractor that takes the second script and saves. The first dialog's accept is then
    // refused.
    void changeSavedMeanwhileIsNotOverwritten()
    {
        // Two managers open the same contractor; the second one saves first, so the save of
        // the first is refused and its dialog stays open with what was typed.
        ScriptedDialogs dialogs;
        bool firstStaysOpen = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &prop = static_cast<TCntrAgentProp &>(dialog);
            setName(*prop.frame(), "ИП Кузнецов (первый)");
            QVariant id = 4;
            QVariant business = 1;
            // QVERIFY expands to a plain return, which would not compile in a script that must
            // return an int, so it runs inside its own void lambda.
            [&] { QVERIFY(EditContractor(id, business, false, QVariant())); }();
            prop.accept();
            firstStaysOpen = prop.result() != QDialog::Accepted &&
                             prop.frame()->nameEdit()->text() == "ИП Кузнецов (первый)";
            return int(QDialog::Rejected);
        });
        dialogs.dialogScripts.append(
            pressOk([](TfCntrAgentProp &frame) { setName(frame, "ИП Кузнецов (второй)"); }));
        QVariant id = 4;
        QVariant business = 1;
        // The outer call reports false because its script returns Rejected after the refused
        // accept.
        QVERIFY(!EditContractor(id, business, false, QVariant()));
        QVERIFY(firstStaysOpen);
        QCOMPARE(dialogs.messages.last().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messages.last().text, QString("Запись изменена другим пользователем"));
        QCOMPARE(stored(4).first, QString("ИП Кузнецов (второй)"));
        // Opened again, the contractor saves over what the other manager saved.
        dialogs.dialogScripts.append(
            pressOk([](TfCntrAgentProp &frame) { setName(frame, "ИП Кузнецов"); }));
        // The reopened dialog loads the other manager's saved version, so this save is accepted.
        QVERIFY(EditContractor(id, business, false, QVariant()));
        QCOMPARE(stored(4).first, QString("ИП Кузнецов"));
    }

private:
    // Shared by every slot and kept alive for the lifetime of the test object.
    LoggedInSession m_session;
};

// Creates the application and runs the private slots in declaration order; the moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestContractorsProp)
#include "tst_e2e_ContractorsProp.moc"
