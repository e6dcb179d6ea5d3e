/*
 * Wraps a contractors navigator in a dialog. The OK button and the "chosen" label follow the
 * focused contractor whenever the contractor data or the group node changes. Double-clicks on the
 * contractors grid are intercepted and act as OK. SelectContractor opens the navigator on the
 * record's object or on a business, and after OK copies the contractor's id and name. It also
 * copies the contractor's own business, taken from the contractors data set.
 */
#include "CASelector.h"

#include "ClientDataSet.h"
#include "DialogButtons.h"
#include "Dialogs.h"
#include "VeskGrid.h"
#include "fCAGroupList.h"
#include "fCaNavigator.h"
#include "fCntrAgentList.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TCASelector::TCASelector(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCASelector"));
    setWindowTitle(QStringLiteral("Выбор контрагента"));
    m_navigator = new TfCaNavigator(this);
    m_chosen = new QLabel(this);
    m_chosen->setObjectName(QStringLiteral("lbChosen"));
    auto *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_navigator->contractors(), &TfCntrAgentList::dataChanged, this,
            &TCASelector::contractorChanged);
    // The representative nodes hide the contractors: nothing is chosen there.
    connect(m_navigator->groupTree(), &TfCAGroupList::nodeChanged, this,
            &TCASelector::contractorChanged);
    // A double-click in the contractors grid chooses instead of opening the editor.
    m_navigator->contractors()->grid()->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите контрагента"), this));
    layout->addWidget(m_navigator);
    layout->addWidget(m_chosen);
    layout->addWidget(buttons);
    // This call aligns OK and the label with the navigator's state before anything is opened.
    contractorChanged();
    m_layout = KeepFormLayout(this);
}

void TCASelector::contractorChanged()
{
    const QVariant id = m_navigator->focusedContractorId();
    // A Null focused id, such as the one seen on a representative node, disables OK and clears the
    // label.
    m_ok->setEnabled(!id.isNull());
    m_chosen->setText(id.isNull() ? QString()
                                  : QStringLiteral("Выбран контрагент ") +
                                        m_navigator->focusedContractorName());
}

bool TCASelector::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched == m_navigator->contractors()->grid()->viewport()) {
        if (m_ok->isEnabled())
            accept();
        // The double-click is consumed even when OK is disabled, so it never reaches the grid.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool SelectContractor(TSelectedObj &selected, const QVariant &business, const QVariant &funcCode,
                      const QVariant &disabled, QWidget *parent)
{
    TCASelector dialog(parent);
    // Only a non-Null, positive id counts as a located object. For example, ObjId 0 or -1 falls
    // back to opening on the business.
    const bool located = !selected.ObjId.isNull() && selected.ObjId.toLongLong() > 0;
    // -13 is the same value as TfVeskEntFrame::AllBusinesses and is used when no business is
    // given.
    const QVariant shown = business.isNull() ? QVariant(-13) : business;
    // Given an object, the server finds its business.
    dialog.navigator()->OpenNavigator(selected.ObjId, located ? QVariant() : shown, false, funcCode,
                                      true, false, QVariant(), disabled);
    // This check rejects an accept that happens while no contractor is focused.
    if (Dialogs::exec(dialog) != QDialog::Accepted ||
        dialog.navigator()->focusedContractorId().isNull()) {
        return false;
    }
    selected.ObjId = dialog.navigator()->focusedContractorId();
    selected.ObjName = dialog.navigator()->focusedContractorName();
    // The tree may show several businesses; the contractor's own one is the answer.
    ClientDataSet *rows = dialog.navigator()->contractors()->dataSet();
    // The business comes from the contractor's own row, not from the tree node, so it is correct
    // when several businesses are shown.
    selected.BsnId = rows->fieldByName(QStringLiteral("id_business"))->value();
    selected.BsnName = rows->fieldByName(QStringLiteral("BusinessName"))->asString();
    selected.Kind = KindContractors;
    return true;
}

} // namespace vesk
