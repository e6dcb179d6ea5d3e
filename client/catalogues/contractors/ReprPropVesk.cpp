/*
 * A representative dialog that hosts TfReprPropVesk through the protected base constructor, with
 * EditRepresentativeVesk to run it.
 */
#include "ReprPropVesk.h"

#include "Dialogs.h"
#include "fReprPropVesk.h"

namespace vesk {

TReprPropVesk::TReprPropVesk(QWidget *parent) : TReprProp(new TfReprPropVesk, parent)
{
    setObjectName(QStringLiteral("TReprPropVesk"));
    frame()->setObjectName(QStringLiteral("fReprPropVesk1"));
}

bool EditRepresentativeVesk(QVariant &id, const QVariant &group, const QVariant &business,
                            QWidget *parent)
{
    TReprPropVesk dialog(parent);
    // No contractor is passed; the group goes in as the frame's fourth load argument.
    dialog.frame()->load(id, QVariant(), business, group);
    dialog.setWindowTitle(dialog.frame()->caption());
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    id = dialog.frame()->representativeId();
    return true;
}

} // namespace vesk
