#include "ContractorServices.h"

#include "ContractorServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "VeskError.h"

namespace vesk::server {

namespace contractors {

void SqlFilter::add(const QString &condition, const QVariantList &conditionValues)
{
    sql += QStringLiteral(" AND ") + condition;
    values += conditionValues;
}

QVariant nullable(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant optionalText(const QVariant &value, int maxLength, const QString &caption)
{
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    if (text.size() > maxLength) {
        throw VeskError(
            QStringLiteral("Поле \"%1\" длиннее %2 символов").arg(caption).arg(maxLength));
    }
    return text;
}

QString requiredText(const QVariant &value, int maxLength, const QString &caption,
                     const QString &emptyMessage)
{
    const QVariant text = optionalText(value, maxLength, caption);
    if (text.isNull())
        throw VeskError(emptyMessage);
    return text.toString();
}

bool rowExists(Database &db, const QString &table, const QString &idColumn, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, idColumn), {id})
        .isValid();
}

bool currencyAcceptable(Database &db, const QVariant &currency)
{
    const std::optional<qint64> id = positiveId(currency);
    return !id || rowExists(db, QStringLiteral("currency"), QStringLiteral("id_cur"), *id);
}

} // namespace contractors

void registerContractorServices(ServiceRegistry &registry)
{
    registerCAGroupServices(registry);
    registerContrAgentServices(registry);
    registerReprServices(registry);
    registerContactCommentServices(registry);
}

} // namespace vesk::server
