/*
 * End-to-end save tests that open operation editors through the launch functions against a live
 * server, type into their frames via ScriptedDialogs scripts, and read back the stored record and
 * goods lines. The helpers in the anonymous namespace fill a new operation's header for a kind and
 * press OK. fillNew prepends selector scripts so each button click it makes meets its own pick.
 * main runs the whole class once per available database backend, and each run gets its own
 * LoggedInSession.
 */
#include "OperFixture.h"
#include "DataSetTools.h"
#include "OperLaunch.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "frOperVeskEmpty.h"
#include "frOperVeskFin.h"
#include "frOperVeskOffset.h"
#include "frOperVeskWare.h"
#include "fBsnSelector.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// The four texts of an operation, each with a value of its own so that a text sent in
// another's place shows.
struct Texts
{
    // Brace-initialised in this order (payBasic, payAssignment, contract, comment), which
    // textsLandInTheirFields relies on when it builds one from typed[0..3].
    QString payBasic, payAssignment, contract, comment;
};

// Unchecked static casts: the dialog must be a TOperVeskDialog whose frame really is a Frame, or
// the result is undefined.
template <typename Frame>
Frame *frameOf(QDialog &dialog)
{
    return static_cast<Frame *>(static_cast<TOperVeskDialog &>(dialog).frame());
}

// Returns the dialog's result right after the click; it stays Rejected when the save is refused
// and the editor is left open.
int pressOk(QDialog &dialog)
{
    static_cast<TOperVeskDialog &>(dialog).okButton()->click();
    return dialog.result();
}

// Fills the four text inputs that every frame derived from TfOperVeskBase has.
void typeTexts(TfOperVeskBase *frame, const Texts &texts)
{
    frame->edPayBasic->setText(texts.payBasic);
    frame->edPayAssignment->setText(texts.payAssignment);
    frame->edContract->setText(texts.contract);
    frame->memComment->setPlainText(texts.comment);
}

// The header every new operation of a kind needs, chosen through its selectors.
void fillNew(ScriptedDialogs &dialogs, int kind, QDialog &dialog)
{
    using namespace demo;
    // Kind 2 is financial, 4 is offset, and anything else is treated as a goods frame (warehouse
    // 1, reservation 201).
    auto *frame = frameOf<TfOperVeskBase>(dialog);
    // Index 1 is the direction that newOperationReadsBack expects to read back as OperTypeIn
    // false.
    frame->cbDirection->setCurrentIndex(1);
    if (kind == 2) {
        auto *fin = static_cast<TfOperVeskFin *>(frame);
        // Prepended rather than appended, so the selector dialog opened by the click on the next
        // line takes this pick ahead of scripts already queued.
        dialogs.dialogScripts.prepend(pick(KindAccounts, North, SberAccount));
        fin->btnSrc->click();
        dialogs.dialogScripts.prepend(pick(KindRepresentatives, North, Romashka));
        fin->btnRepr->click();
        fin->curOper->SetCurrency(Rouble);
        fin->edSum->setText(QStringLiteral("1500"));
    } else if (kind == 4) {
        auto *offset = static_cast<TfOperVeskOffset *>(frame);
        // An offset needs only a representative, with no source selector.
        dialogs.dialogScripts.prepend(pick(KindRepresentatives, North, Romashka));
        offset->btnRepr->click();
        offset->curOper->SetCurrency(Rouble);
        offset->edSum->setText(QStringLiteral("700"));
    } else {
        auto *ware = static_cast<TfOperVeskWare *>(frame);
        dialogs.dialogScripts.prepend(pick(KindWarehouses, North, MainWarehouse));
        ware->btnSrc->click();
        dialogs.dialogScripts.prepend(pick(KindRepresentatives, North, Kuznetsov));
        ware->btnRepr->click();
        ware->curOper->SetCurrency(Rouble);
        dialogs.dialogScripts.prepend(pick(KindGoods, North, OffsetPaper65));
        // Adding a goods line opens a goods selector, which the pick prepended above answers; the
        // new line is row 0 of the grid.
        ware->aAddWare->trigger();
        typeIntoCell(ware->grdWare(), 0, TfOperVeskWare::ColAmount, QStringLiteral("2"));
        typeIntoCell(ware->grdWare(), 0, TfOperVeskWare::ColPrice, QStringLiteral("85"));
        // A header sum in the record must not reach the server for goods operations.
        frame->cdsVeskProp()->edit();
        frame->cdsVeskProp()->fieldByName(QStringLiteral("PriceOper"))->setValue(999.0);
        frame->cdsVeskProp()->post();
    }
}

// Queues one script that fills a new operation of the kind, types the texts and presses OK, then
// calls the matching launch function with id -1 to ask for a new operation. The result is the
// launch's return value, and id holds the saved id on success. Kind 201 is the only one passed to
// EditWareOperation with its last flag true.
bool create(ScriptedDialogs &dialogs, int kind, int &id, const Texts &texts)
{
    // texts is captured by value because the script runs inside the launch call; dialogs is
    // captured by reference because fillNew queues more scripts on it.
    dialogs.dialogScripts << [&dialogs, kind, texts](QDialog &dialog) {
        fillNew(dialogs, kind, dialog);
        typeTexts(frameOf<TfOperVeskBase>(dialog), texts);
        return pressOk(dialog);
    };
    id = -1;
    switch (kind) {
    case 2:
        return EditFinOperation(id, false, false, false, false);
    case 4:
        return EditOffsetOperation(id, false, false, false);
    default:
        return EditWareOperation(id, false, false, false, false, kind == 201);
    }
}

} // namespace

// Saving operations through the launch functions against a real server: what each argument
// carries, what an unchanged or refused save does, copies, corrections and the visa.
class TestE2eOperSave : public QObject
{
    Q_OBJECT
public:
    // Each instance is bound to one backend; main builds one per available engine.
    explicit TestE2eOperSave(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestDatabase::backendName(m_backend)));
        // The session is tied to this instance's backend, so each engine gets its own login.
        QVERIFY2(m_session.start(QStringLiteral("manager"), m_backend),
                 qPrintable(m_session.failure()));
    }

    void newOperationReadsBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("headerSum");
        // The header sums match the values fillNew types for each kind: 1500 for financial, 700
        // for offset.
        QTest::newRow("financial") << 2 << QVariant(1500.0);
        QTest::newRow("offset") << 4 << QVariant(700.0);
        QTest::newRow("warehouse: no header sum") << 1 << QVariant();
        QTest::newRow("reservation: no header sum") << 201 << QVariant();
    }
    void newOperationReadsBack()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, headerSum);
        ScriptedDialogs dialogs;
        int id = -1;
        const Texts texts{QStringLiteral("Накладная 1"), QStringLiteral("Поручение 2"),
                          QStringLiteral("Договор 3"), QStringLiteral("Комментарий 4")};
        // On failure the message is every dialog text joined with '|', which shows why the save
        // failed.
        QVERIFY2(create(dialogs, kind, id, texts), qPrintable(dialogs.texts().join('|')));
        QVERIFY(id > 0);
        const QVariantMap saved = savedOperation(id);
        QCOMPARE(saved.value("OperVid").toInt(), kind);
        QCOMPARE(saved.value("id_business").toInt(), demo::North);
        QCOMPARE(saved.value("OperTypeIn").toBool(), false);
        QCOMPARE(saved.value("Id_CurrencyOper").toInt(), demo::Rouble);
        // Compares only whether each value is null first, so goods kinds must store no header sum
        // despite the 999 that fillNew wrote.
        QCOMPARE(isNullValue(saved.value("PriceOper")), isNullValue(headerSum));
        if (!isNullValue(headerSum))
            QCOMPARE(saved.value("PriceOper").toDouble(), headerSum.toDouble());
        QCOMPARE(saved.value("Imp_PayBasic").toString(), texts.payBasic);
        QCOMPARE(saved.value("AccInv_PayAssignment").toString(), texts.payAssignment);
        QCOMPARE(saved.value("Contract").toString(), texts.contract);
        QCOMPARE(saved.value("OpComment").toString(), texts.comment);
        QCOMPARE(saved.value("Koeff").toInt(), 0);
        // Only the goods kinds get a line from fillNew: amount 2 at price 85.
        if (kind == 1 || kind == 201) {
            const QList<QVariantMap> lines = savedLines(id);
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].value("AmountOper").toDouble(), 2.0);
            QCOMPARE(lines[0].value("PriceOper").toDouble(), 85.0);
        }
    }

    // The texts travel in three argument orders (add, edit, empty operation): each one must
    // land in its own field, and blanks go as Null.
    void textsLandInTheirFields_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("saved");
        const QStringList distinct{"Накладная 11", "Поручение 12", "Договор 13", "Описание 14"};
        // Whitespace-only and empty texts must be saved as Null, and the comment is kept as typed.
        const QStringList blanks{"   ", "", " ", "Описание 15"};
        const QStringList blanksSaved{"<null>", "<null>", "<null>", "Описание 15"};
        QTest::newRow("edited offset") << "offset" << demo::OpenOffset << distinct << distinct;
        QTest::newRow("edited offset, blanks") << "offset" << demo::OpenOffset << blanks
                                               << blanksSaved;
        QTest::newRow("new empty") << "empty" << -1 << distinct << distinct;
        QTest::newRow("edited empty") << "empty" << demo::OpenEmpty << distinct << distinct;
    }
    void textsLandInTheirFields()
    {
        QFETCH(QString, editor);
        QFETCH(int, id);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, saved);
        ScriptedDialogs dialogs;
        // Captures the row's data by reference; the script runs within the launch call below,
        // while those locals are still alive.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            if (editor == "empty") {
                auto *frame = frameOf<TfOperVeskEmpty>(dialog);
                // A new empty operation needs a business; an edited one keeps its stored one,
                // which the last check expects to be East.
                if (id == -1)
                    frame->fBsnSelector->setBusinessId(demo::North);
                frame->edPayBasic->setText(typed[0]);
                frame->edPayAssignment->setText(typed[1]);
                frame->edContract->setText(typed[2]);
                frame->memComment->setPlainText(typed[3]);
            } else {
                typeTexts(frameOf<TfOperVeskBase>(dialog),
                          {typed[0], typed[1], typed[2], typed[3]});
            }
            return pressOk(dialog);
        };
        // Answers the list of changes shown before an edited operation is saved.
        dialogs.answers << QMessageBox::Yes; // the change list of an edited operation
        int saving = id;
        const bool ok = editor == "empty" ? EditEmptyOperation(saving, false)
                                          : EditOffsetOperation(saving, false, false, false);
        QVERIFY2(ok, qPrintable(dialogs.texts().join('|')));
        QVERIFY(saving > 0);
        if (id != -1)
            QCOMPARE(saving, id);
        const QVariantMap record = savedOperation(saving);
        QStringList read;
        for (const char *field :
             {"Imp_PayBasic", "AccInv_PayAssignment", "Contract", "OpComment"}) {
            const QVariant value = record.value(QString::fromLatin1(field));
            // Null is mapped to the literal "<null>" so the read values can be compared with the
            // row's saved list as a whole.
            read << (isNullValue(value) ? QStringLiteral("<null>") : value.toString());
        }
        QCOMPARE(read, saved);
        if (editor == "empty")
            QCOMPARE(record.value("id_business").toInt(), id == -1 ? demo::North : demo::East);
    }

    // OK on an unchanged operation saves nothing: the visa that refuses every change of the
    // operation does not come into play. A change is refused, and the dialog stays open with
    // what was typed, its id unchanged.
    void visaedOperationKeepsDialogOnRefusal()
    {
        ScriptedDialogs dialogs;
        int id = demo::VisaedFin;
        // The first pass presses OK without changing anything.
        dialogs.dialogScripts << [](QDialog &dialog) { return pressOk(dialog); };
        // With nothing changed, the save succeeds without reaching the visa check, shows no
        // message and keeps the id.
        QVERIFY2(EditFinOperation(id, false, false, false, false),
                 qPrintable(dialogs.texts().join('|')));
        QCOMPARE(id, demo::VisaedFin);
        QVERIFY(dialogs.messages.isEmpty());

        QString kept;
        int result = -1;
        int idInDialog = 0;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto *frame = frameOf<TfOperVeskFin>(dialog);
            frame->memComment->setPlainText(QStringLiteral("Новый комментарий"));
            // The refused save leaves the editor open, so the frame can still be read after the
            // click and then cancelled.
            result = pressOk(dialog);
            kept = frame->memComment->toPlainText();
            idInDialog = frame->CurrentId();
            static_cast<TOperVeskDialog &>(dialog).cancelButton()->click();
            return dialog.result();
        };
        // Answers are used in order: Ok dismisses the refusal, then No declines saving on cancel,
        // which makes the launch return false.
        dialogs.answers << QMessageBox::Ok  // the refusal
                        << QMessageBox::No; // "Сохранить операцию?" on closing
        QVERIFY(!EditFinOperation(id, false, false, false, false));
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(kept, QStringLiteral("Новый комментарий"));
        QCOMPARE(idInDialog, demo::VisaedFin);
        QCOMPARE(id, demo::VisaedFin);
        const QStringList texts = dialogs.texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Ошибка при сохранении операции ")),
                 qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("завизирована")), qPrintable(texts[0]));
        QCOMPARE(texts[1], QStringLiteral("Сохранить операцию?"));
        // The stored comment is still the seeded value, so the refused change never reached the
        // server.
        QCOMPARE(savedOperation(id).value("OpComment").toString(),
                 QStringLiteral("Оплата бумаги"));
    }

    // Two managers open the same operation; the second one saves first, so the first one's save
    // is refused and the dialog stays open with what was typed.
    void changeSavedMeanwhileIsNotOverwritten()
    {
        ScriptedDialogs dialogs;
        int id = demo::OpenOffset;
        QString kept;
        int firstResult = -1;
        bool secondSaved = false;
        // The first manager's script edits the comment, then opens a second editor on the same id
        // before pressing OK. That nested call consumes the second script, so the second save
        // lands first.
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto *frame = frameOf<TfOperVeskBase>(dialog);
            frame->memComment->setPlainText(QStringLiteral("Комментарий первого"));
            int same = id;
            // A separate copy of the id, so the nested launch cannot change the id the outer call
            // is using.
            secondSaved = EditOffsetOperation(same, false, false, false);
            firstResult = pressOk(dialog);
            kept = frame->memComment->toPlainText();
            static_cast<TOperVeskDialog &>(dialog).cancelButton()->click();
            return dialog.result();
        };
        dialogs.dialogScripts << [&](QDialog &dialog) {
            frameOf<TfOperVeskBase>(dialog)->memComment->setPlainText(
                QStringLiteral("Комментарий второго"));
            return pressOk(dialog);
        };
        // Four answers in the order the dialogs show them. The nested save's change list comes
        // before the first manager's own because the nested call finishes first.
        dialogs.answers << QMessageBox::Yes // the second one's change list
                        << QMessageBox::Yes // the first one's
                        << QMessageBox::Ok  // the refusal
                        << QMessageBox::No; // "Сохранить операцию?" on closing
        QVERIFY(!EditOffsetOperation(id, false, false, false));
        QVERIFY2(secondSaved, qPrintable(dialogs.texts().join('|')));
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(kept, QStringLiteral("Комментарий первого"));
        QVERIFY2(dialogs.texts().contains(QStringLiteral("Ошибка при сохранении операции "
                                                         "Запись изменена другим пользователем")),
                 qPrintable(dialogs.texts().join('|')));
        // The server keeps the second manager's comment; the first manager's save did not
        // overwrite it.
        QCOMPARE(savedOperation(id).value("OpComment").toString(),
                 QStringLiteral("Комментарий второго"));
    }

    // One record saved twice: the second save sends the stamp the first one left, so it is
    // not taken for someone else's change.
    void recordSavedTwice()
    {
        ClientDataSet record;
        record.setConnection(&DM->connection());
        record.setProviderName(QStringLiteral("dsVeskProp"));
        // The parameters load the seeded offset's header directly, without an editor, for the
        // mirror flag false.
        record.setParams({{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                          {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, demo::OpenOffset},
                          {QStringLiteral("@is_Mirr"), FieldType::Boolean, false}});
        record.open();
        int id = demo::OpenOffset;
        for (const QString &comment : {QStringLiteral("Первое"), QStringLiteral("Второе")}) {
            record.edit();
            record.fieldByName(QStringLiteral("OpComment"))->setValue(comment);
            record.post();
            QVERIFY(SaveVeskOperation(id, record, nullptr, nullptr));
            // Merging after each save clears the change log, so the second pass sends only its own
            // change, along with the LastUpdated value the first save put in the record.
            record.mergeChangeLog();
            QCOMPARE(savedOperation(id).value("OpComment").toString(), comment);
            // The record's stamp must match the server's after each save; the second pass would be
            // refused if the first had left a stale stamp.
            QCOMPARE(record.fieldByName(QStringLiteral("LastUpdated"))->value(),
                     savedOperation(id).value("LastUpdated"));
        }
    }

    // A new operation whose save the server refuses stays new (id -1) with its goods lines
    // still to be saved; once mended, the same dialog saves it with exactly those lines.
    void refusedNewOperationKeepsLines()
    {
        ScriptedDialogs dialogs;
        QString refusal;
        int idAfterRefusal = 0;
        int pendingAfterRefusal = 0;
        QVariant stampedAfterRefusal;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            fillNew(dialogs, 1, dialog);
            auto *frame = frameOf<TfOperVeskWare>(dialog);
            ClientDataSet *lines = frame->cdsVeskWare();
            // A second line naming goods of the other business: the server refuses it.
            lines->append();
            // Goods id 21 belongs to the other business, which is why the server refuses the save.
            lines->fieldByName(QStringLiteral("id_Goods"))->setValue(21);
            lines->fieldByName(QStringLiteral("WareName"))->setValue(QStringLiteral("Чужой"));
            lines->fieldByName(QStringLiteral("AmountOper"))->setValue(1.0);
            lines->fieldByName(QStringLiteral("PriceOper"))->setValue(1.0);
            lines->post();
            // Queued before OK is pressed because the question comes up during that save.
            dialogs.answers << QMessageBox::Yes; // none of the foreign goods is held: save
            // If the first save were accepted, the script returns here and the refusal checks
            // below fail, since refusal would stay empty.
            if (pressOk(dialog) == QDialog::Accepted)
                return int(QDialog::Accepted);
            refusal = dialogs.texts().value(dialogs.texts().size() - 1);
            idAfterRefusal = frame->CurrentId();
            // Both lines are still pending in the change log after the refusal.
            pendingAfterRefusal = lines->changeCount();
            lines->first();
            // The first line's operation id must still be null: a refused save may not leave a
            // server id on the lines.
            stampedAfterRefusal = lines->fieldByName(QStringLiteral("id_Vesk_Oper"))->value();
            // The foreign line is the last one, so deleting the current line removes only it
            // before the second OK.
            lines->last();
            dialogs.answers << QMessageBox::Yes; // "Удалить товар ...?"
            frame->aDelWare->trigger();
            return pressOk(dialog);
        };
        int id = -1;
        QVERIFY2(EditWareOperation(id, false, false, false, false, false),
                 qPrintable(dialogs.texts().join('|')));
        QVERIFY2(refusal.startsWith(QStringLiteral("Ошибка при сохранении операции ")),
                 qPrintable(refusal));
        QCOMPARE(idAfterRefusal, -1);
        // Two pending changes are the line fillNew added and the foreign line.
        QCOMPARE(pendingAfterRefusal, 2);
        QVERIFY(isNullValue(stampedAfterRefusal));
        QVERIFY(id > 0);
        const QList<QVariantMap> lines = savedLines(id);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value("id_Goods").toInt(), demo::OffsetPaper65);
    }

    void copiesAndCorrections_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("correction");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("copy of a financial operation")
            << demo::VisaedFin << false << 2 << "Создание финансовой операции";
        QTest::newRow("correction of a financial operation")
            << demo::VisaedFin << true << 2 << "Создание финансовой операции";
        QTest::newRow("copy of a warehouse operation")
            << demo::OpenWare << false << 1 << "Создание складской операции";
        // The copy of a shipment must come out with a null id_Vesk_Oper_Ext, like every other row.
        QTest::newRow("copy of a shipment derives from nothing")
            << 9 << false << 1 << "Создание складской операции";
        QTest::newRow("copy of an offset") << demo::OpenOffset << false << 4
                                           << "Создание взаимозачета";
    }
    void copiesAndCorrections()
    {
        QFETCH(int, source);
        QFETCH(bool, correction);
        QFETCH(int, kind);
        QFETCH(QString, title);
        ScriptedDialogs dialogs;
        QString shownTitle;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            shownTitle = dialog.windowTitle();
            return pressOk(dialog);
        };
        int id = source;
        bool saved = false;
        // The correction and copy flags are always opposite here: a correction row passes (true,
        // false) and a copy row (false, true) as the third and fourth arguments.
        if (kind == 2)
            saved = EditFinOperation(id, false, correction, !correction, false);
        else if (kind == 4)
            saved = EditOffsetOperation(id, false, correction, !correction);
        else
            saved = EditWareOperation(id, false, correction, !correction, false, false);
        QVERIFY2(saved, qPrintable(dialogs.texts().join('|')));
        QCOMPARE(shownTitle, title);
        // Both kinds of derivation create a new operation, so the id changes from the source.
        QVERIFY(id > 0 && id != source);
        const QVariantMap from = savedOperation(source);
        const QVariantMap copy = savedOperation(id);
        QCOMPARE(copy.value("OperVid").toInt(), kind);
        QCOMPARE(copy.value("Correct").toBool(), correction);
        // The creator is the session's user, not the source's creator.
        QCOMPARE(copy.value("id_UserCreator"), m_session.dm().id_User);
        QVERIFY(isNullValue(copy.value("id_Vesk_Oper_Ext")));
        for (const char *field : {"id_business", "OperTypeIn", "Id_CurrencyOper", "ReprName",
                                  "SrcName", "Contract", "OpComment"})
            QCOMPARE(copy.value(field).toString(), from.value(field).toString());
        if (kind == 1)
            QVERIFY(isNullValue(copy.value("PriceOper")));
        else
            QCOMPARE(copy.value("PriceOper").toDouble(), from.value("PriceOper").toDouble());
        const QList<QVariantMap> fromLines = savedLines(source);
        const QList<QVariantMap> copyLines = savedLines(id);
        QCOMPARE(copyLines.size(), fromLines.size());
        // Lines are compared pairwise by position, so the copy must keep the source's line order.
        for (int i = 0; i < copyLines.size(); ++i) {
            for (const char *field : {"id_Goods", "AmountOper", "PriceOper", "id_Measure"})
                QCOMPARE(copyLines[i].value(field).toString(),
                         fromLines[i].value(field).toString());
        }
    }

    // Shipping a reservation: the archive opens it as a copy without the reserve flag.
    void shippingReservation()
    {
        ScriptedDialogs dialogs;
        QString title;
        bool directionEnabled = true;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            title = dialog.windowTitle();
            directionEnabled = frameOf<TfOperVeskWare>(dialog)->cbDirection->isEnabled();
            return pressOk(dialog);
        };
        int id = demo::OpenReservation;
        // The copy flag is set, so the reservation opens as a new warehouse operation derived from
        // it.
        QVERIFY2(EditWareOperation(id, false, false, true, false, false),
                 qPrintable(dialogs.texts().join('|')));
        QCOMPARE(title, QStringLiteral("Создание складской операции"));
        QVERIFY(!directionEnabled); // a shipment goes out of the warehouse, nothing else
        const QVariantMap shipment = savedOperation(id);
        QCOMPARE(shipment.value("OperVid").toInt(), 1);
        // The shipment points back to the reservation it was made from.
        QCOMPARE(shipment.value("id_Vesk_Oper_Ext").toInt(), demo::OpenReservation);
        QVERIFY(isNullValue(shipment.value("PriceOper")));
        QCOMPARE(savedLines(id).size(), savedLines(demo::OpenReservation).size());
    }

    // A save the server refuses after its transaction was lost: the user reads first why the
    // save failed, and under it that the undo on the server failed too.
    void failedRollbackFollowsTheFirstError()
    {
        ScriptedDialogs dialogs;
        QString shown;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            fillNew(dialogs, 2, dialog);
            auto *frame = frameOf<TfOperVeskBase>(dialog);
            ClientDataSet *record = frame->cdsVeskProp();
            record->edit();
            // No business has this id, so the server refuses the save.
            record->fieldByName(QStringLiteral("id_business"))->setValue(999); // no such one
            // The extra values are posted once the save has begun its transaction: there the
            // server's side of it ends.
            ClientDataSet *extra = frame->fExtDataVal1->cdsExtData();
            // Without an extra-values record the scenario cannot be set up; returning Rejected
            // here makes the checks below fail, since shown stays empty.
            if (!extra->isActive() || extra->isEmpty())
                return int(QDialog::Rejected);
            extra->edit();
            // The single-shot handler rolls the server transaction back as soon as the extra
            // values are posted. The save's own rollback after the refusal then finds no
            // transaction open and adds a second line to the error.
            QObject::connect(
                extra, &ClientDataSet::stateChanged, extra,
                [extra] {
                    if (extra->state() == ClientDataSet::State::Browse)
                        ServerRollbackTrans(DM->connection());
                },
                Qt::SingleShotConnection);
            pressOk(dialog);
            shown = dialogs.texts().value(dialogs.texts().size() - 1);
            // The editor stays open after the refusal, so it is closed with Rejected here; the
            // launch returns false and the id stays -1.
            return int(QDialog::Rejected);
        };
        int id = -1;
        QVERIFY(!EditFinOperation(id, false, false, false, false));
        QCOMPARE(id, -1);
        // The two failures are joined by a newline: the save error first, then the failed undo.
        const QStringList lines = shown.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Ошибка при сохранении операции ")),
                 qPrintable(shown));
        QCOMPARE(lines[1], QStringLiteral("Отмена изменений на сервере не удалась: Транзакция не "
                                          "открыта"));
    }

private:
    TestDatabase::Backend m_backend;
    LoggedInSession m_session;
};

// Every case on each engine the environment offers.
int main(int argc, char *argv[])
{
    // A QApplication is needed because the editors are widgets.
    QApplication app(argc, argv);
    int failures = 0;
    for (TestDatabase::Backend backend : TestDatabase::availableBackends()) {
        TestE2eOperSave test(backend);
        // The same arguments are passed to each run; failures from every backend are added up and
        // returned as the exit status, so zero means all passed.
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
#include "tst_e2e_OperSave.moc"
