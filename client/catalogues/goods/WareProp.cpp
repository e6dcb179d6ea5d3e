/*
 * Wraps the TfWareProp frame in a dialog with OK, Cancel and a "Код" button; the frame loads the
 * item, gives the window title, makes the code, and checks, confirms and saves when OK is pressed.
 * EditGoods first calls DM->RequireRight, then shows the dialog modally and writes the frame's
 * goods id back into the caller's id only when the dialog was accepted.
 */
#include "WareProp.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "VeskApplication.h"
#include "WindowSizing.h"
#include "fWareProp.h"
#include "uDM.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TWareProp::TWareProp(const QVariant &category, const QVariant &id, const QVariant &business,
                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TWareProp"));
    setMaximumHeight(335);
    SetFirstRunSize(this, QSize(600, 335));
    m_frame = new TfWareProp(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnCode = buttons->addButton(QStringLiteral("Код"), QDialogButtonBox::ResetRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK is tied to clicked, not to the box's accepted signal, so pressing it never closes the
    // dialog by itself; onOk decides.
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { onOk(); }); });
    connect(btnCode, &QPushButton::clicked, this,
            [this] { runGuarded([this] { m_frame->MakeCode(); }); });
    // Load has to run before the "Код" check and the title below, since both read what the frame
    // has just loaded.
    m_frame->Load(category, id, business);
    // A new item has no id for the code to be made of yet.
    btnCode->setEnabled(m_frame->goodsId().toInt() >= 1);
    setWindowTitle(m_frame->caption());
}

void TWareProp::onOk()
{
    // ConfirmChanges is asked only when Validate passed; a false from either leaves the dialog
    // open with the edits kept.
    if (!m_frame->Validate() || !m_frame->ConfirmChanges())
        return;
    AcceptWhenSaved(this, [this] { return m_frame->Save(); });
}

bool EditGoods(const QVariant &category, QVariant &id, const QVariant &business, QWidget *owner)
{
    DM->RequireRight(10, QVariant());
    // The dialog's parent is the owner's top-level window, or the active window when no owner is
    // given.
    TWareProp dialog(category, id, business,
                     owner ? owner->window() : QApplication::activeWindow());
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // For a new item, passed in as -1, this is the id the frame holds after saving.
    id = dialog.frame()->goodsId();
    return true;
}

} // namespace vesk
