#pragma once

class QDialog;
class QDialogButtonBox;

namespace vesk {

// The "OK" and "Отмена" buttons of a workstation dialog: OK accepts the dialog (through its own
// accept(), so checks there still run), "Отмена" rejects it. The box is the dialog's child; the
// caller places it and may add further buttons. OK is button(QDialogButtonBox::Ok).
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

} // namespace vesk
