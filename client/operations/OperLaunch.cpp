#include "OperLaunch.h"

#include "Dialogs.h"
#include "ServerConnection.h"
#include "VeskError.h"
#include "frOperVeskEmpty.h"
#include "frOperVeskFin.h"
#include "frOperVeskOffset.h"
#include "frOperVeskWare.h"
#include "uDM.h"

#include <QApplication>

namespace vesk {

namespace {

// The kind's right opens the editor; without it, a user of the archive (right 7) may still
// look at an existing operation, read-only. Anyone else gets the missing right's error.
OperFlags allowedFlags(int right, int id, OperFlags flags)
{
    if (right == 0 || DM->CheckRight(right, QVariant()))
        return flags;
    if (id != -1 && !flags.copy && !flags.correction && DM->CheckRight(7, QVariant())) {
        flags.readOnly = true;
        return flags;
    }
    DM->RequireRight(right, QVariant());
    return flags;
}

// The visa is a call of its own once the operation is saved; a refusal is told, never
// passed over as done.
void setVisa(int id)
{
    QVariantList args{id};
    QVariant result;
    try {
        result = DM->connection().call(QStringLiteral("Vesk_OP_OperSetCheckDate"), args);
    } catch (const VeskError &error) {
        Dialogs::showError(QStringLiteral("Операция не завизирована: ")
                           + error.message());
        return;
    }
    if (!result.isValid() || result.isNull() || result.toLongLong() != 1)
        Dialogs::showError(QStringLiteral("Операция не завизирована"));
}

template <typename Dialog>
bool launch(int right, int &id, OperFlags flags, QWidget *owner)
{
    flags = allowedFlags(right, id, flags);
    Dialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.Init(id, flags);
    const int result = Dialogs::exec(dialog);
    if (result != QDialog::Accepted && result != TOperVeskDialog::VisaResult)
        return false;
    id = dialog.CurrentId();
    if (result == TOperVeskDialog::VisaResult)
        setVisa(id);
    return true;
}

} // namespace

bool EditFinOperation(int &id, bool readOnly, bool correction, bool copy, bool mirror,
                      QWidget *owner)
{
    return launch<TOperFinVesk>(2, id, {readOnly, correction, copy, mirror, false}, owner);
}

bool EditWareOperation(int &id, bool readOnly, bool correction, bool copy, bool mirror,
                       bool reserve, QWidget *owner)
{
    return launch<TWareOperVesk>(1, id, {readOnly, correction, copy, mirror, reserve}, owner);
}

bool EditOffsetOperation(int &id, bool readOnly, bool correction, bool copy, QWidget *owner)
{
    return launch<TOffsetOperVesk>(4, id, {readOnly, correction, copy, false, false}, owner);
}

bool EditEmptyOperation(int &id, bool readOnly, QWidget *owner)
{
    return launch<TEmptyOperVesk>(0, id, {readOnly, false, false, false, false}, owner);
}

} // namespace vesk
