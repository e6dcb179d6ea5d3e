#include "OperFixture.h"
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
    QString payBasic, payAssignment, contract, comment;
};

template <typename Frame>
Frame *frameOf(QDialog &dialog)
{
    return static_cast<Frame *>(static_cast<TOperVeskDialog &>(dialog).frame());
}

int pressOk(QDialog &dialog)
{
    static_cast<TOperVeskDialog &>(dialog).okButton()->click();
    return dialog.result();
}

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
    auto *frame = frameOf<TfOperVeskBase>(dialog);
    frame->cbDirection->setCurrentIndex(1);
    if (kind == 2) {
        auto *fin = static_cast<TfOperVeskFin *>(frame);
        dialogs.dialogScripts.prepend(pick(KindAccounts, North, SberAccount));
        fin->btnSrc->click();
        dialogs.dialogScripts.prepend(pick(KindRepresentatives, North, Romashka));
        fin->btnRepr->click();
        fin->curOper->SetCurrency(Rouble);
        fin->edSum->setText(QStringLiteral("1500"));
    } else if (kind == 4) {
        auto *offset = static_cast<TfOperVeskOffset *>(frame);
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
        ware->aAddWare->trigger();
        typeIntoCell(ware->grdWare(), 0, TfOperVeskWare::ColAmount, QStringLiteral("2"));
        typeIntoCell(ware->grdWare(), 0, TfOperVeskWare::ColPrice, QStringLiteral("85"));
        // A header sum in the record must not reach the server for goods operations.
        frame->cdsVeskProp()->edit();
        frame->cdsVeskProp()->fieldByName(QStringLiteral("PriceOper"))->setValue(999.0);
        frame->cdsVeskProp()->post();
    }
}

bool create(ScriptedDialogs &dialogs, int kind, int &id, const Texts &texts)
{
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
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    void newOperationReadsBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("headerSum");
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
        QVERIFY2(create(dialogs, kind, id, texts), qPrintable(dialogs.texts().join('|')));
        QVERIFY(id > 0);
        const QVariantMap saved = savedOperation(id);
        QCOMPARE(saved.value("OperVid").toInt(), kind);
        QCOMPARE(saved.value("id_business").toInt(), demo::North);
        QCOMPARE(saved.value("OperTypeIn").toBool(), false);
        QCOMPARE(saved.value("Id_CurrencyOper").toInt(), demo::Rouble);
        QCOMPARE(isNullValue(saved.value("PriceOper")), isNullValue(headerSum));
        if (!isNullValue(headerSum))
            QCOMPARE(saved.value("PriceOper").toDouble(), headerSum.toDouble());
        QCOMPARE(saved.value("Imp_PayBasic").toString(), texts.payBasic);
        QCOMPARE(saved.value("AccInv_PayAssignment").toString(), texts.payAssignment);
        QCOMPARE(saved.value("Contract").toString(), texts.contract);
        QCOMPARE(saved.value("OpComment").toString(), texts.comment);
        QCOMPARE(saved.value("Koeff").toInt(), 0);
        if (kind == 1 || kind == 201) {
            const QList<QVariantMap> lines = savedLines(id);
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].value("AmountOper").toDouble(), 2.0);
            QCOMPARE(lines[0].value("PriceOper").toDouble(), 85.0);
        }
    }

private:
    LoggedInSession m_session;
};

QTEST_MAIN(TestE2eOperSave)
#include "tst_e2e_OperSave.moc"
