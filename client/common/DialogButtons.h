#pragma once

#include <functional>

class QDialog;
class QDialogButtonBox;

namespace vesk {

// The "OK" and "Отмена" buttons of a workstation dialog: OK accepts the dialog (through its own
// accept(), so checks there still run), "Отмена" rejects it. The box is the dialog's child; the
// caller places it and may add further buttons. OK is button(QDialogButtonBox::Ok).
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

// The OK of a dialog that saves what it shows: runs the save and closes the dialog as accepted
// when it succeeded. A refusal (the server's message; "Ошибка при сохранении" when the save
// only returns false; a lost connection) is shown and the dialog stays open with everything
// the user typed. True when saved.
bool AcceptWhenSaved(QDialog *dialog, const std::function<bool()> &save);

} // namespace vesk
