#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

class QWidget;

namespace vesk {

// A field of a properties dialog as the change confirmation names it.
struct PropLabel
{
    QString field;
    QString label;
    bool withValue = true;
};

// The lines "изменено label: old -> new" (or just "изменено label") of the fields whose value
// differs.
QStringList ChangedProps(const QList<PropLabel> &labels, const QVariantMap &before,
                         const QVariantMap &after);
// Asks the user to confirm the listed changes; true for Yes (and for no changes at all).
bool ConfirmChanges(QWidget *parent, const QStringList &changes);
// The record's change stamp ("LastUpdated") as the server holds it now, read through the
// dialog's provider with its id parameter. An edit sends back the stamp it read, so that a
// change someone else saved meanwhile is refused instead of overwritten.
QVariant StoredVersion(const QString &provider, const QString &idParam, const QVariant &id);

} // namespace vesk
