#include "PropChanges.h"

#include "Dialogs.h"

namespace vesk {

namespace {

QString shown(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    return value.toString();
}

bool same(const QVariant &a, const QVariant &b)
{
    // An empty text and a Null stand for the same thing in the edits.
    return shown(a) == shown(b);
}

} // namespace

QStringList ChangedProps(const QList<PropLabel> &labels, const QVariantMap &before,
                         const QVariantMap &after)
{
    QStringList lines;
    for (const PropLabel &each : labels) {
        const QVariant now = after.value(each.field);
        if (same(before.value(each.field), now))
            continue;
        lines << (each.withValue ? each.label + QStringLiteral(": ") + shown(now) : each.label);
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

} // namespace vesk
