/*
 * Builds the standard OK/"Отмена" button box wired to a dialog's accept and reject. For dialogs
 * whose OK writes data, AcceptWhenSaved runs the save under runGuarded, turns a plain false into a
 * VeskError and closes the dialog only when no error came through.
 */
#include "DialogButtons.h"

#include "VeskApplication.h"
#include "VeskError.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace vesk {

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

bool AcceptWhenSaved(QDialog *dialog, const std::function<bool()> &save)
{
    const bool saved = runGuarded([&save] {
        if (!save())
            throw VeskError(QStringLiteral("Ошибка при сохранении"));
    });
    if (saved)
        dialog->done(QDialog::Accepted); // not accept(): a dialog's own accept() may call here
    return saved;
}

} // namespace vesk
