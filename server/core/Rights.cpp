/*
 * Checks user rights against user_rights and builds the refusal error, which names the right from
 * rights_func.
 */
#include "Rights.h"

#include "Database.h"
#include "VeskError.h"

namespace vesk::server {

bool Rights::has(Database &db, qint64 idUser, int code, const QVariant &business)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM user_rights WHERE id_user = ? AND uid = ?");
    QVariantList values{idUser, code};
    // For example, user 7, code 12, business 3 counts grants whose id_business is NULL or 3.
    // Without a business, every grant of code 12 counts.
    if (business.isValid() && !business.isNull()) {
        sql += QStringLiteral(" AND (id_business IS NULL OR id_business = ?)");
        values.append(business.toLongLong());
    }
    return db.scalar(sql, values).toLongLong() > 0;
}

std::optional<QString> Rights::name(Database &db, int code)
{
    const QVariant value =
        db.scalar(QStringLiteral("SELECT name FROM rights_func WHERE uid = ?"), {code});
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

VeskError Rights::refusal(Database &db, int code)
{
    // Falls back to the numeric code when rights_func gives no name for it.
    const QString title = name(db, code).value_or(QString::number(code));
    return VeskError(QStringLiteral("У вас нет прав на операцию \"%1\"").arg(title));
}

void Rights::require(Database &db, qint64 idUser, int code, const QVariant &business)
{
    if (!has(db, idUser, code, business))
        throw refusal(db, code);
}

} // namespace vesk::server
