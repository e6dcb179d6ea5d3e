/*
 * End-to-end tests of the financial, warehouse, offset and empty operation editors against the
 * server the session starts. newEditor builds an editor for a new operation. takeSteps plays a
 * list of user steps into that editor's frame, queuing a selector answer in ScriptedDialogs before
 * each click that opens a selector. Each case then presses OK, Escape or a command and compares
 * the messages shown, the dialog result and what the server saved. Demo ids for businesses,
 * accounts, goods, currencies and operations come from the demo namespace.
 */
#include "InputBoxBase.h"
#include "OperFixture.h"
#include "OperLaunch.h"
#include "RegistryKey.h"
#include "fBsnSelector.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "frOperVeskEmpty.h"
#include "frOperVeskFin.h"
#include "frOperVeskOffset.h"
#include "frOperVeskWare.h"
#include "uMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// The steps a user takes in a new operation, in the order the checks ask for them; a case
// stops after some of them.
enum Step { Direction, Own, Foreign, Currency, Goods, Tick, OffsetSum };

// Applies the steps in the given order. The frame is cast to each editor type once; Goods is only
// listed for the warehouse editor and OffsetSum for the financial and offset editors, whose casts
// those steps use.
void takeSteps(ScriptedDialogs &dialogs, TfOperVeskBase *frame, const QList<Step> &steps)
{
    using namespace demo;
    auto *fin = qobject_cast<TfOperVeskFin *>(frame);
    auto *ware = qobject_cast<TfOperVeskWare *>(frame);
    auto *offset = qobject_cast<TfOperVeskOffset *>(frame);
    for (Step step : steps) {
        switch (step) {
        case Direction:
            // Moves the direction off its first entry, which the "nothing" case leaves in place
            // and the check rejects.
            frame->cbDirection->setCurrentIndex(1);
            break;
        case Own:
            // prepend puts this answer first, so the selector opened by the next click takes it
            // ahead of any scripts already queued. Warehouse editors choose a warehouse here, the
            // others an account.
            dialogs.dialogScripts.prepend(ware ? pick(KindWarehouses, North, MainWarehouse)
                                               : pick(KindAccounts, North, SberAccount));
            frame->btnSrc->click();
            break;
        case Foreign:
            // The representative is chosen in the same business as the own object.
            dialogs.dialogScripts.prepend(pick(KindRepresentatives, North, Romashka));
            frame->btnRepr->click();
            break;
        case Currency:
            frame->curOper->SetCurrency(Rouble);
            break;
        case Goods:
            // The chosen goods becomes row 0 of the grid, and a price of 5 is typed into its price
            // cell.
            dialogs.dialogScripts.prepend(pick(KindGoods, North, OffsetPaper65));
            ware->aAddWare->trigger();
            typeIntoCell(ware->grdWare(), 0, TfOperVeskWare::ColPrice, QStringLiteral("5"));
            break;
        case Tick:
            // Ticks the other-currency option; the data rows show this makes the offset sum and
            // its currency required.
            frame->cbOtherCurrency->setChecked(true);
            break;
        case OffsetSum:
            (fin ? fin->edSummSys : offset->edSum)->setText(QStringLiteral("40"));
            break;
        }
    }
}

// Any name other than fin, ware or offset gives the empty-operation editor. Init with -1 starts a
// new operation without showing the dialog.
std::unique_ptr<TOperVeskDialog> newEditor(const QString &editor)
{
    std::unique_ptr<TOperVeskDialog> dialog;
    if (editor == "fin")
        dialog = std::make_unique<TOperFinVesk>();
    else if (editor == "ware")
        dialog = std::make_unique<TWareOperVesk>();
    else if (editor == "offset")
        dialog = std::make_unique<TOffsetOperVesk>();
    else
        dialog = std::make_unique<TEmptyOperVesk>();
    dialog->Init(-1, {});
    return dialog;
}

} // namespace

// Lets QList<Step> be used in a Qt Test data column.
Q_DECLARE_METATYPE(QList<Step>)

// The editors' own rules against a real server: checks, extra values, the visa, the closing
// prompt, the essence list and the main window's commands.
class TestE2eOperEditors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    // Each row gives the steps done and the single message OK must then show. The checks run in a
    // fixed order and stop at the first gap, so each row goes one step past the failure of the row
    // before it.
    void checksStopAtFirstMissingInput_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("message");
        QTest::newRow("fin: nothing") << "fin" << QList<Step>{} << "Не выбран тип операции";
        QTest::newRow("fin: no account") << "fin" << QList<Step>{Direction} << "Не введен счет";
        QTest::newRow("fin: no receiver")
            << "fin" << QList<Step>{Direction, Own} << "Не введен получатель";
        QTest::newRow("fin: no currency")
            << "fin" << QList<Step>{Direction, Own, Foreign} << "Не выбрана валюта расчета";
        // With the tick but no offset sum, the sum is reported before the offset currency.
        QTest::newRow("fin: offsetting without its sum")
            << "fin" << QList<Step>{Direction, Own, Foreign, Currency, Tick} << "Не введена сумма";
        QTest::newRow("fin: offsetting without its currency")
            << "fin" << QList<Step>{Direction, Own, Foreign, Currency, Tick, OffsetSum}
            << "Не выбрана зачетная валюта";
        // The offset editor has no own object to choose, so right after the direction it asks for
        // the receiver.
        QTest::newRow("offset: no receiver")
            << "offset" << QList<Step>{Direction} << "Не введен получатель";
        QTest::newRow("offset: neither sum nor currency")
            << "offset" << QList<Step>{Direction, Foreign} << "Не выбрана валюта расчета";
        // A sum on its own still leaves the settlement currency missing.
        QTest::newRow("offset: a sum without currency")
            << "offset" << QList<Step>{Direction, Foreign, OffsetSum}
            << "Не выбрана валюта расчета";
        QTest::newRow("ware: no warehouse")
            << "ware" << QList<Step>{Direction} << "Не введен склад";
        // Without a currency, the warehouse editor reports the missing goods first.
        QTest::newRow("ware: no goods")
            << "ware" << QList<Step>{Direction, Own, Foreign} << "Не выбраны товары";
        // Goods priced and the tick set, but no offset sum on the line, so the message names the
        // offset sum.
        QTest::newRow("ware: offsetting line without its sum")
            << "ware" << QList<Step>{Direction, Own, Foreign, Currency, Goods, Tick}
            << "Не введена сумма зачета";
    }
    // The foreign object is chosen within the own object's business: before that the button
    // says what to choose first instead of opening an empty selector.
    void foreignObjectNeedsOwnFirst_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("fin") << "fin" << "Сначала выберите счет" << "Не введен счет";
        QTest::newRow("ware") << "ware" << "Сначала выберите склад" << "Не введен склад";
    }
    void foreignObjectNeedsOwnFirst()
    {
        QFETCH(QString, editor);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        auto dialog = newEditor(editor);
        auto *frame = static_cast<TfOperVeskBase *>(dialog->frame());
        takeSteps(dialogs, frame, {Direction});
        // Clicking before an own object is chosen shows one message and opens no selector; its
        // caption says what to choose first.
        frame->btnRepr->click();
        QCOMPARE(dialogs.dialogsRun, QStringList{});
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(dialogs.messages[0].caption, caption);
    }

    // A stored reservation is titled as one; its shipment goes out of the warehouse and can
    // not be turned into an incoming operation.
    void reservationTitleAndShipment_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("directionEnabled");
        // Opened as stored, the reservation's title carries its number; as a copy it becomes a new
        // warehouse operation. In both cases the direction stays outgoing and cannot be changed.
        QTest::newRow("reservation") << false
                                     << QString("Резервирование №%1").arg(demo::OpenReservation)
                                     << false;
        QTest::newRow("its shipment") << true << "Создание складской операции" << false;
    }
    void reservationTitleAndShipment()
    {
        QFETCH(bool, copy);
        QFETCH(QString, title);
        QFETCH(bool, directionEnabled);
        ScriptedDialogs dialogs;
        TWareOperVesk dialog;
        OperFlags flags;
        flags.copy = copy;
        dialog.Init(demo::OpenReservation, flags);
        auto *frame = static_cast<TfOperVeskWare *>(dialog.frame());
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(frame->cbDirection->currentText(), QStringLiteral("Расходная операция"));
        QCOMPARE(frame->cbDirection->isEnabled(), directionEnabled);
    }

    // The change list names the old and the new currency the same way, by full name.
    void changedCurrencyNamedAlike()
    {
        // CurByID fills its output arguments in place; slots 1 and 2 hold the two names compared
        // below, and slot 0 of the result is the one the change list must use.
        const auto names = [](int currency) {
            QVariantList args{currency, QVariant(), QVariant(), QVariant()};
            DM->connection().call(QStringLiteral("CurByID"), args);
            return QStringList{args.value(1).toString(), args.value(2).toString()};
        };
        const QStringList rouble = names(demo::Rouble);
        const QStringList dollar = names(demo::Dollar);
        // The names must differ, or the check that the second name is absent would prove nothing.
        QVERIFY(rouble[0] != rouble[1]);
        ScriptedDialogs dialogs;
        TWareOperVesk dialog;
        dialog.Init(demo::OpenWare, {});
        static_cast<TfOperVeskWare *>(dialog.frame())->curOper->SetCurrency(demo::Dollar);
        // Answers No to the change confirmation; only its text is read.
        dialogs.answers << QMessageBox::No;
        // OK on a changed stored operation lists the changes before saving.
        dialog.okButton()->click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Подтвердите изменения"));
        QString line;
        // Keeps the last line of the list that mentions "Валюта".
        for (const QString &each : dialogs.messages[0].text.split('\n')) {
            if (each.contains(QStringLiteral("Валюта")))
                line = each;
        }
        QVERIFY2(line.contains(rouble[0]) && line.contains(dollar[0]), qPrintable(line));
        QVERIFY2(!line.contains(dollar[1]), qPrintable(line));
    }

    void checksStopAtFirstMissingInput()
    {
        QFETCH(QString, editor);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        auto dialog = newEditor(editor);
        takeSteps(dialogs, static_cast<TfOperVeskBase *>(dialog->frame()), steps);
        // Messages raised by the steps are dropped, so only those from OK are compared.
        dialogs.messages.clear();
        dialog->okButton()->click();
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Введены не все данные"));
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::Critical);
        // A failed check leaves the dialog rejected and the operation unsaved, so CurrentId stays
        // -1.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dialog->CurrentId(), -1);
    }

    // Required inputs turn light yellow once a check has run, and back when filled.
    void requiredInputsPaintedOnceChecked()
    {
        ScriptedDialogs dialogs;
        auto dialog = newEditor("fin");
        auto *frame = static_cast<TfOperVeskFin *>(dialog->frame());
        auto base = [](QWidget *w) { return w->palette().color(QPalette::Base); };
        const QColor required = TfOperFrame::RequiredColour();
        // Before any check has run, nothing is painted.
        QVERIFY(base(frame->edSrc) != required);
        takeSteps(dialogs, frame, {Direction});
        // The first OK paints every missing required input, not only the one the message names.
        dialog->okButton()->click();
        QCOMPARE(dialogs.texts(), QStringList{"Не введен счет"});
        QCOMPARE(base(frame->edSrc), required);
        QCOMPARE(base(frame->edRepr), required);
        QCOMPARE(base(frame->edContract), required);
        // The direction is already chosen, so it stays unpainted.
        QVERIFY(base(frame->cbDirection) != required);
        takeSteps(dialogs, frame, {Own});
        // Choosing the account clears its paint at once, without another OK.
        QVERIFY(base(frame->edSrc) != required);
        frame->edPayBasic->setText(QStringLiteral("Счет 5"));
        QVERIFY(base(frame->edContract) != required); // one document reference is enough
        // The receiver is still missing and keeps its paint.
        QCOMPARE(base(frame->edRepr), required);
    }

    void emptyOperationChecks_data()
    {
        QTest::addColumn<bool>("business");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("messages");
        // Without a business, the empty operation fails on that; a description of spaces counts as
        // blank.
        QTest::newRow("no business") << false << "Описание" << QStringList{"Не выбран бизнес"};
        QTest::newRow("blank description") << true << "   " << QStringList{"Не введено описание"};
        QTest::newRow("complete") << true << "Описание" << QStringList{};
    }
    void emptyOperationChecks()
    {
        QFETCH(bool, business);
        QFETCH(QString, description);
        QFETCH(QStringList, messages);
        ScriptedDialogs dialogs;
        auto dialog = newEditor("empty");
        auto *frame = static_cast<TfOperVeskEmpty *>(dialog->frame());
        // The empty editor hides its visa button.
        QVERIFY(!dialog->visaButton()->isVisibleTo(dialog.get()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Создание пустой операции"));
        if (business)
            frame->fBsnSelector->setBusinessId(demo::East);
        frame->memComment->setPlainText(description);
        dialog->okButton()->click();
        QCOMPARE(dialogs.texts(), messages);
        // Accepted exactly when no message was shown.
        QCOMPARE(dialog->result() == QDialog::Accepted, messages.isEmpty());
        if (messages.isEmpty()) {
            const QVariantMap saved = savedOperation(dialog->CurrentId());
            // The saved empty operation has OperVid 0 and the business chosen in the selector.
            QCOMPARE(saved.value("OperVid").toInt(), 0);
            QCOMPARE(saved.value("id_business").toInt(), demo::East);
        }
    }

    // The comment box and the extra values' panel come back at the heights the user left
    // them; the empty operation's dialog keeps its size.
    void lowerPanelHeightsKept()
    {
        // Two fresh empty editors with equal minimum and maximum sizes: that dialog cannot be
        // resized.
        QCOMPARE(newEditor("empty")->minimumSize(), newEditor("empty")->maximumSize());
        auto dialog = newEditor("fin");
        dialog->show();
        auto *lower = dialog->findChild<QSplitter *>(QStringLiteral("splLower"));
        QVERIFY(lower);
        // Keeps the total height and gives the first pane 90 pixels, so the stored pair differs
        // from the default.
        const int total = lower->sizes().value(0) + lower->sizes().value(1);
        lower->setSizes({90, total - 90});
        const QList<int> left = lower->sizes();
        // The sizes must be stored by the time the editor is destroyed, because the next editor
        // reads them back.
        dialog.reset();

        auto again = newEditor("fin");
        again->show();
        QCOMPARE(again->findChild<QSplitter *>(QStringLiteral("splLower"))->sizes(), left);
        // The heights are read from the key named after the frame and dialog classes.
        const auto key = RegistryKey::open(
            RegistryKey::root() + QStringLiteral("2TfOperVeskFinTOperFinVesk"), false);
        QVERIFY(key);
        QCOMPARE(key->readInteger(QStringLiteral("GroupBox4Height5")), left.value(0));
        QCOMPARE(key->readInteger(QStringLiteral("fExtDataVal1Height5")), left.value(1));
    }

    // The extra values are edited in their frame and saved with the operation; editing a
    // value of one type clears the others of the row.
    void extraValuesSaved()
    {
        ScriptedDialogs dialogs;
        auto dialog = newEditor("fin");
        auto *frame = static_cast<TfOperVeskFin *>(dialog->frame());
        // Fills every required input up to the currency, so the final OK can save.
        takeSteps(dialogs, frame, {Direction, Own, Foreign, Currency});
        ClientDataSet *extra = frame->fExtDataVal1->cdsExtData();
        QVERIFY(extra->isActive());
        // The "Проект" row is first given a number value.
        QVERIFY(extra->locate(QStringLiteral("ParName"), QStringLiteral("Проект")));
        extra->edit();
        extra->fieldByName(QStringLiteral("DigVal"))->setValue(7.0);
        extra->post();
        QString caption;
        // The edit action asks for the value in an input box; the script records its caption and
        // types a text value.
        dialogs.dialogScripts << [&caption](QDialog &box) {
            caption = box.windowTitle();
            box.findChild<QLineEdit *>()->setText(QStringLiteral("Выставка"));
            return int(QDialog::Accepted);
        };
        frame->fExtDataVal1->aEdit->trigger();
        QCOMPARE(caption, QStringLiteral("Значение параметра Проект"));
        // Setting the text value cleared the number on the same row.
        QVERIFY(extra->fieldByName(QStringLiteral("DigVal"))->isNull());
        QCOMPARE(TfExtDataValVesk::valueText(*extra), QStringLiteral("Выставка"));
        // Opening again for the same business keeps what was entered.
        frame->fExtDataVal1->Open(-1, demo::North);
        QCOMPARE(extra->changeCount(), 1);

        dialog->okButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QStringList saved;
        // Only rows with a text value are collected, and that must be just the edited one.
        for (const QVariantMap &row : savedExtraValues(dialog->CurrentId())) {
            if (!isNullValue(row.value("StrVal")))
                saved << row.value("ParName").toString() + "=" + row.value("StrVal").toString();
        }
        QCOMPARE(saved, QStringList{"Проект=Выставка"});
    }

    // The distribution lists arrive with the business, after the editor is shown; each
    // combo then shows its longest text whole.
    void distributionCombosFitTheirTexts()
    {
        ScriptedDialogs dialogs;
        auto dialog = newEditor("offset");
        // Shown and exposed first: the lists arrive after the foreign object is chosen, when the
        // editor already has its size.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *frame = static_cast<TfOperVeskOffset *>(dialog->frame());
        takeSteps(dialogs, frame, {Direction, Foreign});
        // Greater than 0: each text is in the list and is not its first entry.
        QVERIFY(frame->cbFormal->findText(QStringLiteral("Основная деятельность")) > 0);
        QVERIFY(frame->cbFunc->findText(QStringLiteral("Администрация")) > 0);
        for (QComboBox *combo : {frame->cbFormal, frame->cbFunc}) {
            int longest = 0;
            // Width of the widest item text in the combo's own font.
            for (int i = 0; i < combo->count(); ++i)
                longest = qMax(longest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
            // The room the combo leaves for its text, once the layouts have followed it.
            const auto room = [combo] {
                QStyleOptionComboBox option;
                option.initFrom(combo);
                option.frame = true;
                option.editable = combo->isEditable();
                option.subControls = QStyle::SC_All;
                return combo->style()
                    ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     combo)
                    .width();
            };
            // QTRY retries while layouts settle; a failure prints the combo's name, the room it
            // has and the width needed.
            QTRY_VERIFY2(room() >= longest, qPrintable(QStringLiteral("%1: %2 < %3")
                                                           .arg(combo->objectName())
                                                           .arg(room())
                                                           .arg(longest)));
        }
    }

    // "Завизировать" saves and then sets the visa; a visa the server refuses is told, and the
    // saved operation is still reported back.
    void visaAfterSave_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("messages");
        // A new offset operation is saved and visaed with no message.
        QTest::newRow("new offset") << -1 << QStringList{};
        // The server refuses a second visa on an already visaed financial operation with this
        // message, yet the save still goes through.
        QTest::newRow("visaed already")
            << demo::VisaedFin
            << QStringList{QStringLiteral("Операция не завизирована: Операция %1 уже завизирована")
                               .arg(demo::VisaedFin)};
    }
    void visaAfterSave()
    {
        QFETCH(int, id);
        QFETCH(QStringList, messages);
        ScriptedDialogs dialogs;
        const bool fresh = id == -1;
        // The editing function runs the editor as a dialog. The script fills a new one, clicks the
        // visa button and returns the dialog's own result.
        dialogs.dialogScripts << [&dialogs, fresh](QDialog &dialog) {
            auto &editor = static_cast<TOperVeskDialog &>(dialog);
            if (fresh)
                takeSteps(dialogs, static_cast<TfOperVeskBase *>(editor.frame()),
                          {Direction, Foreign, Currency, OffsetSum});
            editor.visaButton()->click();
            return dialog.result();
        };
        // In and out: -1 asks for a new operation, and the function writes back the stored id.
        int saved = id;
        const bool ok = fresh ? EditOffsetOperation(saved, false, false, false)
                              : EditFinOperation(saved, false, false, false, false);
        QVERIFY2(ok, qPrintable(dialogs.texts().join('|')));
        QVERIFY(fresh ? saved > 0 : saved == id);
        QCOMPARE(dialogs.texts(), messages);
        const QVariantMap record = savedOperation(saved);
        // In both cases the stored record has a visa and a check date.
        QVERIFY(record.value("HasViza").toBool());
        QVERIFY(!isNullValue(record.value("CheckDate")));
    }

    void closingPrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("cancel keeps the dialog") << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("no closes") << int(QMessageBox::No) << false << false;
        QTest::newRow("yes saves") << int(QMessageBox::Yes) << false << true;
    }
    void closingPrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, stillOpen);
        QFETCH(bool, saved);
        ScriptedDialogs dialogs;
        auto dialog = newEditor("offset");
        takeSteps(dialogs, static_cast<TfOperVeskBase *>(dialog->frame()),
                  {Direction, Foreign, Currency, OffsetSum});
        dialog->show();
        dialogs.answers << QMessageBox::StandardButton(answer);
        // Escape on a filled editor asks whether to save it; the queued answer decides.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialogs.texts(), QStringList{"Сохранить операцию?"});
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Данные не были сохранены"));
        QCOMPARE(dialog->isVisible(), stillOpen);
        // CurrentId is positive only when Yes saved the operation.
        QCOMPARE(dialog->CurrentId() > 0, saved);
    }

    void essenceEscapePicksSettlement()
    {
        auto dialog = newEditor("fin");
        auto *frame = static_cast<TfOperVeskFin *>(dialog->frame());
        dialog->show();
        // Starts from another entry, so the reset by Escape can be seen.
        frame->cbEssence->setCurrentIndex(2);
        frame->cbEssence->setFocus();
        // Escape in the essence combo falls back to "Расчет с контрагентом" without closing the
        // editor.
        QTest::keyClick(frame->cbEssence, Qt::Key_Escape);
        QCOMPARE(frame->cbEssence->currentText(), QStringLiteral("Расчет с контрагентом"));
        QVERIFY(dialog->isVisible());
    }

    // The main window's create commands open the editors, the reservation command too.
    void mainWindowCreates_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("warehouse") << "aNewWH" << "WareOperVesk" << "Создание складской операции";
        // The reservation command opens the same warehouse editor, titled as a new reservation.
        QTest::newRow("reservation") << "Action2" << "WareOperVesk" << "Новое резервирование";
        QTest::newRow("financial") << "aNewFin" << "OperFinVesk" << "Создание финансовой операции";
        QTest::newRow("offset") << "aNewZac" << "OffsetOperVesk" << "Создание взаимозачета";
        QTest::newRow("empty") << "aNewEmpty" << "EmptyOperVesk" << "Создание пустой операции";
    }
    void mainWindowCreates()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        TMainForm main(m_session.dm());
        ScriptedDialogs dialogs;
        QString shown;
        // Records the title and rejects, so nothing is saved.
        dialogs.dialogScripts << [&shown](QDialog &editor) {
            shown = editor.windowTitle();
            return int(QDialog::Rejected);
        };
        auto *command = main.findChild<QAction *>(action);
        QVERIFY(command && command->isEnabled());
        command->trigger();
        // Exactly one dialog ran, with the object name of the expected editor.
        QCOMPARE(dialogs.dialogsRun, QStringList{dialog});
        QCOMPARE(shown, title);
    }

private:
    // Started in initTestCase; the main-window tests build their forms on its data module.
    LoggedInSession m_session;
};

QTEST_MAIN(TestE2eOperEditors)
#include "tst_e2e_OperEditors.moc"
