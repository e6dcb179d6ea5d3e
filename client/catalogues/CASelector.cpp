/*
 * A dialog that wraps the contractor navigator so the user can pick one contractor, and
 * SelectContractor, which runs it and copies the choice into a TSelectedObj. The navigator's
 * contractor list drives the dialog: each dataChanged re-runs contractorChanged, which enables OK
 * and fills the lower label only while a contractor is focused. A double-click accepts under the
 * same condition. SelectContractor opens the navigator before exec, then reads the focused
 * contractor and the business of the selected group node.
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
    // A double-click on a row with no contractor focused is ignored rather than closing with
    // nothing chosen.
    connect(m_navigator->contractors()->grid(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите контрагента"), this));
    layout->addWidget(m_navigator);
    layout->addWidget(m_chosen);
    layout->addWidget(buttons);
    // Sets the first state by hand, because no dataChanged has arrived yet when the dialog is
    // built.
    contractorChanged();
    // Created last, after every child exists, so that it can restore and save the layout of the
    // whole form.
    m_layout = KeepFormLayout(this);
}

void TCASelector::contractorChanged()
{
    const QVariant id = m_navigator->focusedContractorId();
    m_ok->setEnabled(!id.isNull());
    m_chosen->setText(id.isNull() ? QString()
                                  : QStringLiteral("Выбран контрагент ") +
                                        m_navigator->focusedContractorName());
}

bool SelectContractor(TSelectedObj &selected, const QVariant &business, const QVariant &funcCode,
                      const QVariant &disabled, QWidget *parent)
{
    TCASelector dialog(parent);
    // Only a positive id counts as an object to locate; a null, zero or negative id opens on the
    // business instead.
    const bool located = !selected.ObjId.isNull() && selected.ObjId.toLongLong() > 0;
    // A null business is passed on as -13. The TVeskEnt::Open comment gives -13 as every business
    // open to the user.
    const QVariant shown = business.isNull() ? QVariant(-13) : business;
    // Given an object, the server finds its business.
    dialog.navigator()->OpenNavigator(selected.ObjId, located ? QVariant() : shown, false, funcCode,
                                      true, false, QVariant(), disabled);
    // The focused id is checked again after exec, so an accepted dialog with no focused contractor
    // still returns false and leaves the record untouched.
    if (Dialogs::exec(dialog) != QDialog::Accepted ||
        dialog.navigator()->focusedContractorId().isNull()) {
        return false;
    }
    selected.ObjId = dialog.navigator()->focusedContractorId();
    selected.ObjName = dialog.navigator()->focusedContractorName();
    const TNodeObj *node = dialog.navigator()->groupTree()->selectedNode();
    // The business comes from the group tree's selected node, so with no selected node BsnId
    // becomes null.
    selected.BsnId = node ? node->BsnId : QVariant();
    selected.Kind = KindContractors;
    return true;
}

} // namespace vesk
