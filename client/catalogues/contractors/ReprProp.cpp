/*
 * A dialog that hosts a representative frame with OK and Cancel, plus EditRepresentative to run
 * it. The public constructor makes the usual TfReprProp frame; the protected one takes any frame,
 * so a derived dialog can host another. OK validates the frame and saves it before closing.
 */
#include "ReprProp.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "fReprProp.h"
#include "uDM.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace vesk {

TReprProp::TReprProp(QWidget *parent) : TReprProp(new TfReprProp, parent)
{
    setObjectName(QStringLiteral("TReprProp"));
    m_frame->setObjectName(QStringLiteral("fReprProp1"));
}

TReprProp::TReprProp(TfReprProp *frame, QWidget *parent) : QDialog(parent), m_frame(frame)
{
    setWindowTitle(QStringLiteral("Представитель"));
    m_frame->setParent(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TReprProp::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addWidget(buttons);
}

void TReprProp::accept()
{
    // Saved while the dialog is open: a refusal is shown and the user's input stays.
    if (m_frame->validate())
        AcceptWhenSaved(this, [this] { return m_frame->save(); });
}

bool EditRepresentative(QVariant &id, QVariant &contractor, const QVariant &business,
                        QWidget *parent)
{
    // The right is required before the dialog is built; the frame then loads the record and
    // supplies the title.
    DM->RequireRight(10, QVariant());
    TReprProp dialog(parent);
    dialog.frame()->load(id, contractor, business);
    dialog.setWindowTitle(dialog.frame()->caption());
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // The id and contractor are read back from the frame only after OK.
    id = dialog.frame()->representativeId();
    contractor = dialog.frame()->contractorId();
    return true;
}

} // namespace vesk
