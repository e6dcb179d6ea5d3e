/*
 * Hosts the contractor property frame in an OK/Cancel dialog. OK first runs the frame's checks and
 * then closes only through AcceptWhenSaved with the frame's save. EditContractor checks right 10,
 * loads the frame, runs the dialog and writes the resulting id and business back.
 */
#include "CntrAgentProp.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "fCntrAgentProp.h"
#include "uDM.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

TCntrAgentProp::TCntrAgentProp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCntrAgentProp"));
    setWindowTitle(QStringLiteral("Контрагент"));
    setMinimumSize(430, 398);
    m_frame = new TfCntrAgentProp(this);
    m_frame->setObjectName(QStringLiteral("fCntrAgentProp1"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCntrAgentProp::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addWidget(buttons);
}

void TCntrAgentProp::accept()
{
    // Saved while the dialog is open: a refusal is shown and the user's input stays.
    if (m_frame->validate())
        AcceptWhenSaved(this, [this] { return m_frame->save(); });
}

bool EditContractor(QVariant &id, QVariant &business, bool isOwn, const QVariant &group,
                    QWidget *parent)
{
    // The right check runs before any dialog is built or any data is loaded.
    DM->RequireRight(10, QVariant());
    TCntrAgentProp dialog(parent);
    dialog.frame()->load(id, business, isOwn, group);
    // The title is set after load because the caption comes from the loaded contractor.
    dialog.setWindowTitle(dialog.frame()->caption());
    // Every run opens on the first page with the name field focused.
    dialog.frame()->tabs()->setCurrentIndex(0);
    dialog.frame()->nameEdit()->setFocus();
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // These values are read after the save, so a new contractor (id -1) returns whatever id and
    // business the frame holds after saving.
    id = dialog.frame()->contractorId();
    business = dialog.frame()->business();
    return true;
}

} // namespace vesk
