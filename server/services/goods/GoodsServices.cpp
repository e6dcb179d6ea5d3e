/*
 * Reads, trims and checks the category ids, texts and names that the goods services receive, and
 * registers the category, goods and stock services together.
 */
#include "GoodsServices.h"

#include "Database.h"
#include "MethodArgs.h"
#include "GoodsServices_p.h"
#include "VeskError.h"

#include <QDateTime>

namespace vesk::server {

std::optional<qint64> categoryArgument(const QVariant &value)
{
    return vesk::server::positiveId(value, QStringLiteral(" категории"));
}

QVariant optionalText(const QVariant &value, int maxLength, const QString &label)
{
    // Trimming comes first, so surrounding spaces neither count toward maxLength nor stop a blank
    // value from becoming Null.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    if (text.size() > maxLength) {
        throw VeskError(
            QStringLiteral("Значение поля \"%1\" длиннее %2 символов").arg(label).arg(maxLength));
    }
    return text;
}

QString requiredName(const QVariant &value, int maxLength, const QString &emptyMessage)
{
    const QVariant name = optionalText(value, maxLength, QStringLiteral("Название"));
    if (name.isNull())
        throw VeskError(emptyMessage);
    return name.toString();
}

bool containsText(const QString &text, const QString &part)
{
    return text.contains(part.trimmed(), Qt::CaseInsensitive);
}

void registerGoodsServices(ServiceRegistry &registry)
{
    registerCategoryServices(registry);
    registerWareServices(registry);
    registerStockServices(registry);
}

} // namespace vesk::server
