/*
 * Turns before-and-after value maps into readable change lines, and asks the user to confirm them
 * when there are any.
 */
#include "PropChanges.h"

#include "Dialogs.h"
#include "FormatTools.h"

namespace vesk {

QStringList ChangedProps(const QList<PropLabel> &labels, const QVariantMap &before,
                         const QVariantMap &after)
{
    QStringList lines;
    // Only fields named in labels are compared. A field missing from either map reads as an
    // invalid QVariant.
    for (const PropLabel &each : labels) {
        ListValueChange(before.value(each.field), after.value(each.field), each.label,
                        QStringLiteral("0.##"), each.withValue, lines);
    }
    return lines;
}

bool ConfirmChanges(QWidget *parent, const QStringList &changes)
{
    // No changes means nothing to confirm, so no question is shown.
    if (changes.isEmpty())
        return true;
    return Dialogs::question(parent, QStringLiteral("Подтвердите изменения"),
                             QStringLiteral("Были изменены следующие данные:\n") +
                                 changes.join(QLatin1Char('\n')));
}

} // namespace vesk
