/*
 * Edits a financial operation on top of TfOperVeskBase. It adds header rows for the own account
 * and the foreign object, and a middle part with the sum and currency plus an offset group with a
 * second sum and currency. The choosers write their choice straight into the record with edit and
 * post; choosing an account can also move the operation to another business. The base drives the
 * rest through LoadDetails, PushOwn, DisableInputs and PaintOwnRequired, and ValidateOperation
 * builds on ValidateObjects.
 */
#include "frOperVeskFin.h"

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "OperRows.h"
#include "SelectedObj.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskSelectorUn.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "uDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TfOperVeskFin::TfOperVeskFin(QWidget *parent) : TfOperVeskBase(parent)
{
    setObjectName(QStringLiteral("fOperVeskFin"));
    QFormLayout *header = headerLayout();
    // These two rows are added before the common ones, so the account and the foreign object lead
    // the header.
    header->addRow(QStringLiteral("Счет"), OperRow(this, {edSrc, btnSrc}));
    header->addRow(QStringLiteral("Чужой объект"), OperRow(this, {edRepr, btnRepr}));
    AddCommonHeaderRows();

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    auto *sum = new QFormLayout;
    sum->addRow(QStringLiteral("Сумма"), OperRow(middle, {SumEdit(edSum, "edSum"), curOper}));
    middleLayout->addLayout(sum);
    gbOffset = new QGroupBox(QStringLiteral("Зачетная сумма: "), middle);
    gbOffset->setObjectName(QStringLiteral("gbOffset"));
    auto *offset = new QFormLayout(gbOffset);
    offset->addRow(cbOtherCurrency);
    offset->addRow(QStringLiteral("Сумма"),
                   OperRow(gbOffset, {SumEdit(edSummSys, "edSummSys"), curSys}));
    middleLayout->addWidget(gbOffset);
    // The middle part is placed by BuildLayout between the header and the documents.
    BuildLayout(middle);

    connect(btnSrc, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseAccount(); }); });
    connect(btnRepr, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseForeignObject(); }); });
    connect(cbOtherCurrency, &QCheckBox::toggled, this, &TfOperVeskFin::followOffsetting);
    // Run once here, so the offset inputs start out matching the unchecked box.
    followOffsetting();
}

void TfOperVeskFin::LoadDetails()
{
    ShowSum(edSum, FieldValue("PriceOper"));
    ShowSum(edSummSys, FieldValue("SummSys"));
    // Run again after loading, so the offset inputs follow the checkbox as it now stands.
    followOffsetting();
}

void TfOperVeskFin::followOffsetting()
{
    // The offset sum and currency count only while offsetting in another currency.
    const bool on = cbOtherCurrency->isChecked() && !readOnly();
    // The sum edit's parent widget is switched, so everything sharing that row switches with the
    // edit.
    for (QWidget *control : std::initializer_list<QWidget *>{edSummSys->parentWidget(), curSys})
        on ? EnableControlTree(control) : DisableControlTree(control);
    PaintRequiredInputs();
}

void TfOperVeskFin::DisableInputs()
{
    // The main sum's row is disabled as a whole; followOffsetting then settles the offset inputs.
    edSum->parentWidget()->setEnabled(false);
    followOffsetting();
}

void TfOperVeskFin::ChooseAccount()
{
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    selected.ObjId = FieldValue("id_Acc");
    selected.Kind = KindAccounts;
    // Only accounts are offered. A cancelled choice leaves the record untouched.
    if (!SelectSysObject(2, selected, QVariant(), KindSet(1u << KindAccounts)))
        return;
    // Asked before the new business is written into the record.
    const bool otherBusiness = IsOtherBusiness(selected.BsnId);
    m_record->edit();
    // A move to another business clears the foreign object, which was chosen within the old
    // business.
    if (otherBusiness)
        ClearForeignObject();
    SetField("id_business", selected.BsnId);
    SetField("BusinessName", selected.BsnName);
    SetField("id_Acc", selected.ObjId);
    SetField("SrcName", selected.ObjName);
    m_record->post();
    // Called after the post, told whether the business changed.
    FollowBusiness(otherBusiness);
}

void TfOperVeskFin::ChooseForeignObject()
{
    // The foreign object is one of the own object's business: without it there is none.
    if (!OwnObjectChosen())
        return (void)Fail(btnSrc, QStringLiteral("Не введен счет"),
                          QStringLiteral("Сначала выберите счет"));
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    // When both ids are set, the representative ends up preselected, because it is assigned last.
    if (!FieldValue("id_Acc_Ext").isNull()) {
        selected.ObjId = FieldValue("id_Acc_Ext");
        selected.Kind = KindAccounts;
    }
    if (!FieldValue("id_Repr").isNull()) {
        selected.ObjId = FieldValue("id_Repr");
        selected.Kind = KindRepresentatives;
    }
    const KindSet kinds = KindSet((1u << KindAccounts) | (1u << KindRepresentatives)
                                  | (1u << KindRepresentative));
    if (!SelectSysObjectOfBsn(int(FieldValue("id_business").toLongLong()), selected, QVariant(),
                              kinds))
        return;
    // Accounts go to id_Acc_Ext, and both representative kinds go to id_Repr. Any other kind
    // throws before the record is edited.
    const char *target = selected.Kind == KindAccounts ? "id_Acc_Ext"
        : selected.Kind == KindRepresentatives || selected.Kind == KindRepresentative
        ? "id_Repr"
        : nullptr;
    if (!target)
        throw VeskError(QStringLiteral("Неверный тип возвращаемого значения"));
    m_record->edit();
    // Both ids are cleared first, so only one of them is ever set after a choice.
    SetField("id_Acc_Ext", QVariant());
    SetField("id_Repr", QVariant());
    SetField(target, selected.ObjId);
    SetField("ReprName", selected.ObjName);
    SetField("ContrAgentName", selected.ParentName.toString());
    m_record->post();
}

void TfOperVeskFin::PushOwn()
{
    SetField("PriceOper", SumOf(edSum));
    // Without offsetting, the offset sum and currency name are nulled, so no old values stay in
    // the record.
    if (Offsetting()) {
        SetField("SummSys", SumOf(edSummSys));
        SetField("CurrencySysName",
                 CurrencyFullName("CurrencySysName", "Id_CurrencySys", curSys->CurrencyId()));
    } else {
        SetField("SummSys", QVariant());
        SetField("CurrencySysName", QVariant());
    }
}

bool TfOperVeskFin::ValidateOperation()
{
    if (!ValidateObjects(QStringLiteral("Не введен счет")))
        return false;
    if (curOper->CurrencyId().isNull())
        return Fail(curOper->comboBox(), QStringLiteral("Не выбрана валюта расчета"));
    if (Offsetting()) {
        if (edSummSys->text().trimmed().isEmpty())
            return Fail(edSummSys, QStringLiteral("Не введена сумма"));
        if (curSys->CurrencyText().toString().isEmpty())
            return Fail(curSys->comboBox(), QStringLiteral("Не выбрана зачетная валюта"));
    }
    // On success the colours are repainted, so earlier red marks clear.
    PaintRequiredInputs();
    return true;
}

QStringList TfOperVeskFin::ChangeList()
{
    return SettlementChangeList();
}

void TfOperVeskFin::PaintOwnRequired()
{
    const bool paint = m_validated;
    PaintRequired(edSrc, paint && !OwnObjectChosen());
    PaintRequired(edSum, paint && edSum->text().trimmed().isEmpty());
    PaintRequired(curOper->comboBox(), paint && curOper->CurrencyId().isNull());
    // The three document references count as one input: any of them fills it.
    const bool noDocument = edPayBasic->text().isEmpty() && edPayAssignment->text().isEmpty()
        && edContract->text().isEmpty();
    for (QLineEdit *edit : {edPayBasic, edPayAssignment, edContract})
        PaintRequired(edit, paint && noDocument);
}

TOperFinVesk::TOperFinVesk(QWidget *parent)
    : TOperVeskDialog(new TfOperVeskFin, QStringLiteral("OperFinVesk"),
                      QStringLiteral("Финансовая операция"), parent)
{
    resize(760, 640);
}

} // namespace vesk
