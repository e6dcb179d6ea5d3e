/*
 * Builds the goods category dialog around the category frame and opens it through EditCategory.
 * The frame is loaded in the constructor, and the window title and the OK button's state both come
 * from it, so they are set only after Load.
 */
#include "WareCtgProp.h"

#include "DialogButtons.h"
#include "Dialogs.h"
#include "VeskApplication.h"
#include "fWareCtgProp.h"
#include "uDM.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TWareCtgProp::TWareCtgProp(const QVariant &id, const QVariant &business, const QVariant &parentId,
                           QWidget *parent)
    : QDialog(parent)
{
    m_frame = new TfWareCtgProp(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { onOk(); }); });
    m_frame->Load(id, business, parentId);
    setWindowTitle(m_frame->caption());
    btnOk->setEnabled(m_frame->editable());
}

void TWareCtgProp::onOk()
{
    // Short-circuiting means the confirmation is shown only for input that passed validation.
    if (!m_frame->Validate() || !m_frame->ConfirmChanges())
        return;
    AcceptWhenSaved(this, [this] { return m_frame->Save(); });
}

bool EditCategory(QVariant &id, const QVariant &business, const QVariant &parentId, QWidget *owner)
{
    // The right is checked before the dialog is created and its frame loaded.
    DM->RequireRight(10, QVariant());
    TWareCtgProp dialog(id, business, parentId,
                        owner ? owner->window() : QApplication::activeWindow());
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    id = dialog.frame()->categoryId();
    return true;
}

} // namespace vesk
