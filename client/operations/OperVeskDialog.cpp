/*
 * Modal shell around a TfOperFrame, which it takes over as a child. Init must run before exec: it
 * loads the operation, locks the buttons for read-only use and sets the title. OK and
 * "Завизировать" both go through confirmAndSave and close only after a successful save. Cancel
 * asks HasChanges first and offers to save.
 */
#include "OperVeskDialog.h"

#include "Dialogs.h"
#include "VeskApplication.h"
#include "VeskError.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TOperVeskDialog::TOperVeskDialog(TfOperFrame *frame, const QString &name, const QString &caption,
                                 QWidget *parent)
    : QDialog(parent), m_frame(frame)
{
    setObjectName(name);
    setWindowTitle(caption);
    // Reparenting makes the dialog own the frame, so the frame is deleted with it.
    m_frame->setParent(this);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_visa = buttons->addButton(QStringLiteral("Завизировать"), QDialogButtonBox::ActionRole);
    m_visa->setObjectName(QStringLiteral("btnVisa"));
    m_cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setDefault(true);
    m_visa->setVisible(m_frame->OffersVisa());
    connect(m_ok, &QPushButton::clicked, this, &TOperVeskDialog::accept);
    // The visa is wrapped in runGuarded, so a failure raised on the way is handled there rather
    // than escaping the click.
    connect(m_visa, &QPushButton::clicked, this, [this] { runGuarded([this] { visa(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &TOperVeskDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(buttons);
    // The layout keeper is made last, once the frame and buttons are in the layout.
    m_layout = KeepFormLayout(this);
}

TOperVeskDialog::~TOperVeskDialog() = default;

void TOperVeskDialog::Init(int id, const OperFlags &flags)
{
    m_frame->LoadOperation(id, flags);
    // A read-only dialog hides OK, disables the visa button and makes Cancel the default, so Enter
    // closes the dialog.
    if (m_frame->readOnly()) {
        m_ok->setVisible(false);
        m_ok->setEnabled(false);
        m_visa->setEnabled(false);
        m_cancel->setDefault(true);
    }
    // The title is set after loading, because it depends on the id and flags the load settles.
    setWindowTitle(m_frame->Title());
}

bool TOperVeskDialog::Save()
{
    if (m_frame->readOnly())
        return false;
    return m_frame->SaveOperation();
}

bool TOperVeskDialog::confirmAndSave()
{
    if (m_frame->readOnly() || !m_frame->ConfirmChanges())
        return false;
    // A refused save is shown here and the dialog stays as it is: nothing typed is lost.
    return runGuarded([this] { Save(); });
}

void TOperVeskDialog::accept()
{
    if (confirmAndSave())
        done(QDialog::Accepted);
}

void TOperVeskDialog::visa()
{
    if (confirmAndSave())
        done(VisaResult);
}

void TOperVeskDialog::reject()
{
    if (!m_frame->readOnly()) {
        bool changed = false;
        // When reading the changes fails, runGuarded returns false and the dialog stays open.
        if (!runGuarded([&] { changed = m_frame->HasChanges(); }))
            return;
        if (changed) {
            switch (Dialogs::message(this, QMessageBox::Question,
                                     QStringLiteral("Данные не были сохранены"),
                                     QStringLiteral("Сохранить операцию?"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::Cancel)) {
            case QMessageBox::Yes:
                // Yes goes through accept, so a failed check or save keeps the dialog open.
                accept();
                return;
            case QMessageBox::No:
                break;
            // Cancel, or closing the question box, leaves the dialog open.
            default:
                return;
            }
        }
    }
    done(QDialog::Rejected);
}

} // namespace vesk
