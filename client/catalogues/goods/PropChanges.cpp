/*
 * Helpers for properties dialogs: list which labelled fields differ between two value maps, ask
 * the user to confirm that list, and read a record's current change stamp from the server.
 */
#include "PropChanges.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "FormatTools.h"
#include "uDM.h"

namespace vesk {

QStringList ChangedProps(const QList<PropLabel> &labels, const QVariantMap &before,
                         const QVariantMap &after)
{
    QStringList lines;
    // Lines follow the order of labels; a field missing from a map compares as an invalid
    // QVariant, and numbers use the "0.##" format.
    for (const PropLabel &each : labels) {
        ListValueChange(before.value(each.field), after.value(each.field), each.label,
                        QStringLiteral("0.##"), each.withValue, lines);
    }
    return lines;
}

bool ConfirmChanges(QWidget *parent, const QStringList &changes)
{
    if (changes.isEmpty())
        return true;
    return Dialogs::question(parent, QStringLiteral("Подтвердите изменения"),
                             QStringLiteral("Были изменены следующие данные:\n") +
                                 changes.join(QLatin1Char('\n')));
}

QVariant StoredVersion(const QString &provider, const QString &idParam, const QVariant &id)
{
    ClientDataSet row;
    row.setConnection(&DM->connection());
    row.setProviderName(provider);
    row.addParam(idParam, FieldType::Integer, id);
    row.open();
    // A missing record gives Null; otherwise the stamp of the opened row.
    return row.isEmpty() ? QVariant() : row.fieldByName(QStringLiteral("LastUpdated"))->value();
}

} // namespace vesk
