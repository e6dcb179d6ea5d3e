/*
 * Edits a mutual offset on top of TfOperVeskBase: a representative is the only object, with one
 * sum in one currency and no essence. It hides the base's own object, second currency and essence
 * row instead of removing them. It places its sum part in the data tab itself after BuildLayout.
 * Choosing a representative may move the operation to another business, as choosing an account
 * does in the financial editor.
 */
#include "frOperVeskOffset.h"

#include "ClientDataSet.h"
#include "OperRows.h"
#include "SelectedObj.h"
#include "VeskApplication.h"
#include "VeskSelectorUn.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vesk {

TfOperVeskOffset::TfOperVeskOffset(QWidget *parent) : TfOperVeskBase(parent)
{
    setObjectName(QStringLiteral("fOperVeskOffset"));
    // Set in the constructor, before any loading.
    m_hasEssence = false;
    QFormLayout *header = headerLayout();
    header->addRow(QStringLiteral("Представитель"), OperRow(this, {edRepr, btnRepr}));
    AddCommonHeaderRows();
    // No own object, no second currency, no essence.
    for (QWidget *unused : std::initializer_list<QWidget *>{edSrc, btnSrc, cbOtherCurrency, curSys})
        unused->hide();
    static_cast<QFormLayout *>(pnlEssence->layout())->setRowVisible(cbEssence, false);

    auto *middle = new QWidget(this);
    auto *sum = new QFormLayout(middle);
    sum->setContentsMargins(0, 0, 0, 0);
    sum->addRow(QStringLiteral("Сумма"), OperRow(middle, {SumEdit(edSum, "edSum"), curOper}));
    // No middle part is passed. The sum widget is then inserted second in the data tab's box
    // layout, right after its first item.
    BuildLayout(nullptr);
    static_cast<QBoxLayout *>(pcMain->widget(0)->layout())->insertWidget(1, middle);

    connect(btnRepr, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseRepresentative(); }); });
}

void TfOperVeskOffset::LoadDetails()
{
    // Only the main sum: an offset keeps no second sum.
    ShowSum(edSum, FieldValue("PriceOper"));
}

void TfOperVeskOffset::DisableInputs()
{
    edSum->parentWidget()->setEnabled(false);
}

void TfOperVeskOffset::ChooseRepresentative()
{
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    selected.ObjId = FieldValue("id_Repr");
    selected.Kind = KindRepresentatives;
    // Both the representatives kind and the single representative kind can be chosen.
    if (!SelectSysObject(4, selected, QVariant(),
                         KindSet((1u << KindRepresentatives) | (1u << KindRepresentative))))
        return;
    const bool otherBusiness = IsOtherBusiness(selected.BsnId);
    m_record->edit();
    if (otherBusiness)
        ClearForeignObject();
    SetField("id_business", selected.BsnId);
    SetField("BusinessName", selected.BsnName);
    SetField("id_Repr", selected.ObjId);
    SetField("ReprName", selected.ObjName);
    // The contractor name is taken from the chosen object's parent.
    SetField("ContrAgentName", selected.ParentName.toString());
    m_record->post();
    // Told whether the business changed, so the old business's distributions and extra values are
    // dropped.
    FollowBusiness(otherBusiness);
}

void TfOperVeskOffset::PushOwn()
{
    SetField("PriceOper", SumOf(edSum));
    // Koeff is always written as 0 for an offset.
    SetField("Koeff", 0);
}

bool TfOperVeskOffset::ValidateOperation()
{
    // An offset has no own object.
    if (!ValidateObjects(QString()))
        return false;
    // A sum means nothing without its currency, so the currency is asked for with or
    // without a sum.
    if (curOper->CurrencyId().isNull())
        return Fail(curOper->comboBox(), QStringLiteral("Не выбрана валюта расчета"));
    PaintRequiredInputs();
    return true;
}

QStringList TfOperVeskOffset::ChangeList()
{
    QStringList list;
    ListChanges(list, {{"Correct", QStringLiteral("Коррекция")},
                       {"BusinessName", QStringLiteral("Бизнес")},
                       {"PriceOper", QStringLiteral("Сумма")},
                       {"CurrencyOperName", QStringLiteral("Валюта")},
                       {"FormalDistribName", QStringLiteral("Формальное распределение")},
                       {"FuncDistribName", QStringLiteral("Функциональное распределение")}});
    // Koeff is listed without values: only its label appears when it changed.
    ListChanges(list, {{"Koeff", QStringLiteral("Суть операции")}}, false);
    return list;
}

void TfOperVeskOffset::PaintOwnRequired()
{
    const bool paint = m_validated;
    PaintRequired(edSum, paint && edSum->text().trimmed().isEmpty());
    // Of the document references only the contract is painted as required here, whereas the
    // financial editor accepts any of three.
    PaintRequired(edContract, paint && edContract->text().isEmpty());
}

TOffsetOperVesk::TOffsetOperVesk(QWidget *parent)
    : TOperVeskDialog(new TfOperVeskOffset, QStringLiteral("OffsetOperVesk"),
                      QStringLiteral("Взаимозачет"), parent)
{
    resize(700, 560);
}

} // namespace vesk
