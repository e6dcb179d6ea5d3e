/*
 * End-to-end tests of the representative dialogs (TReprProp and TReprPropVesk) and the
 * representative lists, run against a live server through one session logged in by initTestCase.
 * Dialogs opened by EditRepresentative, EditRepresentativeVesk or a list's actions are answered by
 * scripts queued in ScriptedDialogs, which also records messages, answers and beeps. Some slots
 * drive a TfReprProp frame directly by loading it and typing into its edits. Stored values are
 * read back through the dsReprProp provider, and temporary rows are created with the ReprAdd call.
 */
#include "ClientDataSet.h"
#include "ReprProp.h"
#include "ReprPropVesk.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGrid.h"
#include "fReprList.h"
#include "fReprListVesk.h"
#include "fReprProp.h"
#include "fUnGroup.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

using Names = QMap<QString, QString>; // field -> text typed into its edit

// The stored values of a representative's fields.
QVariantMap storedRepr(int id, const QStringList &fields)
{
    // Opens the provider for one representative and copies only the requested fields from its
    // current row, so two reads with the same field list compare directly as maps.
    ClientDataSet row;
    row.setConnection(&DM->connection());
    row.setProviderName("dsReprProp");
    row.addParam("@id_Repr", FieldType::Integer, id);
    row.open();
    QVariantMap values;
    for (const QString &field : fields)
        values[field] = row.fieldByName(field)->value();
    return values;
}

// A new legal representative of the contractor; its id.
QVariant addRepr(int contractor, const QString &name)
{
    // ReprAdd takes its arguments by position: the contractor, true, the name, and fixed values
    // elsewhere. Whatever the call returns is used as the new row's id, which
    // deleteGoesOnPastARefusal locates rows by.
    const QVariant null;
    QVariantList args{contractor, true, name, null, null, null, 1,    false, null, null,
                      null,       true, null, null, null, null, null, null,  null};
    return DM->connection().call("ReprAdd", args);
}

// Names are trimmed before sorting, so padding in the provider's Name column does not affect the
// comparison.
QStringList listedNames(TfReprList &list)
{
    QStringList names;
    ClientDataSet *rows = list.dataSet();
    for (rows->first(); !rows->eof(); rows->next())
        names << rows->fieldByName("Name")->asString().trimmed();
    names.sort();
    return names;
}

} // namespace

// The representative windows against a real server.
class TestContractorsRepr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    // Representative 1 loads as legal. Type index 0 means legal and 1 natural: legal enables only
    // Name, natural enables only the three person-name edits. The loop switches to natural first
    // and then back, so both directions are checked.
    void typeSwitchEnablesTheNames()
    {
        TfReprProp frame;
        frame.load(1, QVariant(), QVariant());
        QVERIFY(frame.isLegal());
        for (bool legal : {false, true}) {
            frame.typeBox()->setCurrentIndex(legal ? 0 : 1);
            QCOMPARE(frame.edit("Name")->isEnabled(), legal);
            for (const char *name : {"FirstName", "MiddleName", "LastName"})
                QCOMPARE(frame.edit(name)->isEnabled(), !legal);
        }
    }

    // On a switch to natural, Name is stored as null, and so are person-name edits left empty. A
    // single space counts as empty: "natural without names" and "legal without name" are refused
    // with the given message. Refused rows carry an empty stored map, because the test compares
    // against the values read before.
    void personKindIsSaved_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<Names>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QVariantMap>("stored");
        const QStringList names{"Name", "FirstName", "MiddleName", "LastName"};
        QTest::newRow("legal to natural, middle name only")
            << 5 << false << Names{{"MiddleName", "Ильич"}} << QString()
            << QVariantMap{{"isJur", false},
                           {"Name", QVariant()},
                           {"FirstName", QVariant()},
                           {"MiddleName", "Ильич"},
                           {"LastName", QVariant()}};
        QTest::newRow("natural to legal") << 6 << true << Names{{"Name", "ИП Орлова"}} << QString()
                                          << QVariantMap{{"isJur", true},
                                                         {"Name", "ИП Орлова"},
                                                         {"FirstName", QVariant()},
                                                         {"MiddleName", QVariant()},
                                                         {"LastName", QVariant()}};
        QTest::newRow("natural without names")
            << 5 << false << Names{{"FirstName", " "}, {"MiddleName", ""}, {"LastName", ""}}
            << "Не введены фамилия, имя и отчество. Заполните хотя бы одно из этих полей."
            << QVariantMap{};
        QTest::newRow("legal without name")
            << 3 << true << Names{{"Name", "  "}} << "Не введено наименование" << QVariantMap{};
    }
    // The script sets the type, types each text and presses OK. If the dialog refuses to close, it
    // returns Rejected so the call ends; otherwise it passes the dialog's own result on.
    void personKindIsSaved()
    {
        QFETCH(int, id);
        QFETCH(bool, legal);
        QFETCH(Names, typed);
        QFETCH(QString, refusal);
        QFETCH(QVariantMap, stored);
        const QVariantMap before =
            storedRepr(id, {"isJur", "Name", "FirstName", "MiddleName", "LastName"});
        ScriptedDialogs dialogs;
        bool keptOpen = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &prop = static_cast<TReprProp &>(dialog);
            prop.frame()->typeBox()->setCurrentIndex(legal ? 0 : 1);
            for (auto it = typed.begin(); it != typed.end(); ++it)
                prop.frame()->edit(it.key())->setText(it.value());
            prop.accept();
            keptOpen = prop.result() != QDialog::Accepted;
            return keptOpen ? int(QDialog::Rejected) : prop.result();
        });
        QVariant repr = id;
        QVariant contractor;
        const bool saved = EditRepresentative(repr, contractor, 1);
        QCOMPARE(saved, refusal.isEmpty());
        QCOMPARE(keptOpen, !refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{refusal});
            // A refused save must leave every field exactly as it was read before.
            QCOMPARE(storedRepr(id, before.keys()), before);
            return;
        }
        // Only the fields named in the row's expectation are compared.
        QCOMPARE(storedRepr(id, stored.keys()), stored);
    }

    void bankFieldsTakeDigitsOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::newRow("INN") << "INN"
                             << "77a0-1"
                             << "7701" << 2;
        QTest::newRow("BIK") << "BIK"
                             << "04 45"
                             << "0445" << 1;
        QTest::newRow("KPP limited") << "KPP"
                                     << "12345678901"
                                     << "1234567890" << 0;
        QTest::newRow("bank takes letters") << "Bank"
                                            << "Bank 1"
                                            << "Bank 1" << 0;
    }
    // A frame for a new representative (-1) takes keys typed one by one. Rejected keys beep:
    // "77a0-1" keeps "7701" with 2 beeps for the letter and the dash, "04 45" keeps "0445" with 1
    // beep. KPP stops at 10 of 11 digits without a beep, and Bank takes letters. Backspace must
    // still delete the last character.
    void bankFieldsTakeDigitsOnly()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        ScriptedDialogs dialogs;
        TfReprProp frame;
        frame.load(-1, QVariant(), 1);
        QLineEdit *edit = frame.edit(field);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), text);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text.chopped(1));
        QCOMPARE(dialogs.beeps, beeps);
    }

    void selectionModeHidesEditAndDelete_data()
    {
        QTest::addColumn<bool>("selectionMode");
        QTest::newRow("browsing") << false;
        QTest::newRow("selecting") << true;
    }
    // The non-empty check rules out actions being disabled merely because there is no row; only
    // the selection mode should switch Property and Delete.
    void selectionModeHidesEditAndDelete()
    {
        QFETCH(bool, selectionMode);
        TfReprList list;
        QAbstractItemModelTester tester(list.grid()->model());
        list.OpenReprList(QVariant(), 1, true, selectionMode, QVariant(), false);
        QVERIFY(!list.dataSet()->isEmpty());
        QCOMPARE(list.aProperty->isEnabled(), !selectionMode);
        QCOMPARE(list.aDelete->isEnabled(), !selectionMode);
        QVERIFY(list.aNew->isEnabled());
    }

    void deleteGoesOnPastARefusal_data()
    {
        QTest::addColumn<bool>("withUsed");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one used in operations")
            << true
            << QStringList{"Удалить 3 представителей?",
                           "Не удалось удалить представителя:\nООО \"Бумпром\": "
                           "Представитель используется в операциях и не может быть удален"};
        QTest::newRow("none used") << false << QStringList{"Удалить 2 представителей?"};
    }
    // Two temporary representatives of contractor 1 are added, and representative 1, which the
    // server refuses to delete, is placed first when withUsed is set. A single confirmation names
    // the count (3 or 2). The refusal is reported and the deletion goes on to the remaining rows,
    // so only the two seeded names remain.
    void deleteGoesOnPastARefusal()
    {
        QFETCH(bool, withUsed);
        QFETCH(QStringList, messages);
        QList<QVariant> marked{addRepr(1, "ООО \"Временный 1\""),
                               addRepr(1, "ООО \"Временный 2\"")};
        if (withUsed)
            marked.prepend(1); // the supplier's own representative, used in operations
        TfReprList list;
        list.OpenReprList(QVariant(), 1, true, false, QVariant(), QVariant());
        // Positioning moves the grid's selection, so the rows are marked afterwards.
        QList<int> rowsToMark;
        for (const QVariant &id : marked) {
            QVERIFY(list.dataSet()->locate("id_Repr", id));
            // recNo is 1-based and grid rows are 0-based.
            rowsToMark << list.dataSet()->recNo() - 1;
        }
        for (int row : rowsToMark) {
            list.grid()->selectionModel()->select(list.grid()->model()->index(row, 0),
                                                  QItemSelectionModel::Select |
                                                      QItemSelectionModel::Rows);
        }
        ScriptedDialogs dialogs;
        // A single Yes is queued, for the deletion question.
        dialogs.answers.append(QMessageBox::Yes);
        list.aDelete->trigger();
        QCOMPARE(dialogs.texts(), messages);
        QCOMPARE(listedNames(list), (QStringList{"ООО \"Бумпром\"", "Смирнов Алексей Петрович"}));
    }

    void shortDialogSavesIntoTheGroup_data()
    {
        QTest::addColumn<bool>("legal");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("listed");
        QTest::newRow("legal person") << true << "Name"
                                      << "ООО \"Новый посредник\""
                                      << "ООО \"Новый посредник\"";
        QTest::newRow("natural person") << false << "LastName"
                                        << "Петров"
                                        << "Петров";
    }
    // With group 2 chosen in the list's group tree, New opens TReprPropVesk with that group
    // already selected. The script records it, sets the type and one name edit, and accepts. The
    // new row becomes current and is stored in group 2, with the chosen kind and no contractor.
    void shortDialogSavesIntoTheGroup()
    {
        QFETCH(bool, legal);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, listed);
        ScriptedDialogs dialogs;
        QVariant preselected;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &prop = static_cast<TReprPropVesk &>(dialog);
            preselected = prop.frame()->groupBox()->currentData();
            prop.frame()->typeBox()->setCurrentIndex(legal ? 0 : 1);
            prop.frame()->edit(field)->setText(name);
            prop.accept();
            return prop.result();
        });
        TfReprListVesk list;
        QAbstractItemModelTester tester(list.grid()->model());
        list.OpenReprListVesk(QVariant(), false, true, false, 1);
        list.groupTree()->SelectGroup(2);
        list.aNew->trigger();
        QCOMPARE(dialogs.dialogsRun, QStringList{"TReprPropVesk"});
        QCOMPARE(preselected.toInt(), 2);
        QCOMPARE(list.currentName().trimmed(), listed);
        const QVariantMap stored =
            storedRepr(list.currentId().toInt(), {"id_Repr_Group", "isJur", "id_ContrAgent"});
        QCOMPARE(stored.value("id_Repr_Group").toInt(), 2);
        QCOMPARE(stored.value("isJur").toBool(), legal);
        QVERIFY(stored.value("id_ContrAgent").isNull());
    }

    // Same pattern as the contractor test: the first dialog, still open, runs a nested edit of
    // representative 2 that takes the second script and saves first. The first accept is then
    // refused with a critical message, and a later reopen saves over the second name.
    void changeSavedMeanwhileIsNotOverwritten()
    {
        // Two managers open the same representative; the second one saves first, so the save
        // of the first is refused and its dialog stays open with what was typed.
        ScriptedDialogs dialogs;
        QVariant id = 2;
        // Types the last name and returns the dialog as TReprPropVesk; the unchecked cast assumes
        // every script here is run by that dialog.
        const auto rename = [](QDialog &dialog, const QString &name) -> TReprPropVesk & {
            auto &prop = static_cast<TReprPropVesk &>(dialog);
            prop.frame()->edit("LastName")->setText(name);
            return prop;
        };
        bool firstStaysOpen = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            TReprPropVesk &prop = rename(dialog, "Смирнов-первый");
            QVariant same = id;
            // The nested call gets its own copy of the id, so it shares no variable with the outer
            // call. The void lambda lets QVERIFY return from it inside a script that must return
            // an int.
            [&] { QVERIFY(EditRepresentativeVesk(same, QVariant(), 1)); }();
            prop.accept();
            firstStaysOpen = prop.result() != QDialog::Accepted &&
                             prop.frame()->edit("LastName")->text() == "Смирнов-первый";
            return int(QDialog::Rejected);
        });
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            TReprPropVesk &prop = rename(dialog, "Смирнов-второй");
            prop.accept();
            return prop.result();
        });
        // False because the first script returns Rejected once its accept is refused.
        QVERIFY(!EditRepresentativeVesk(id, QVariant(), 1));
        QVERIFY(firstStaysOpen);
        QCOMPARE(dialogs.messages.last().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messages.last().text, QString("Запись изменена другим пользователем"));
        QCOMPARE(storedRepr(2, {"LastName"}).value("LastName").toString(),
                 QString("Смирнов-второй"));
        // Opened again, the representative saves over what the other manager saved.
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            TReprPropVesk &prop = rename(dialog, "Смирнов");
            prop.accept();
            return prop.result();
        });
        QVERIFY(EditRepresentativeVesk(id, QVariant(), 1));
        QCOMPARE(storedRepr(2, {"LastName"}).value("LastName").toString(), QString("Смирнов"));
    }

private:
    // Shared by every slot and kept alive for the lifetime of the test object.
    LoggedInSession m_session;
};

QTEST_MAIN(TestContractorsRepr)
#include "tst_e2e_ContractorsRepr.moc"
