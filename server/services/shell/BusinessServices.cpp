// Businesses: names and numbers by id, and the businesses open to a user.
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "ShellServices_p.h"

namespace vesk::server {

namespace {

// (id, out value) -> 1 and the column's value when the business exists, else 0.
MethodDef businessColumn(const QString &method, const QString &sql)
{
    return {method,
            [sql](ServerSession &session, MethodArgs &args) -> QVariant {
                const QVariant value = session.db().scalar(sql, {args.toInt(0)});
                if (!value.isValid())
                    return 0;
                args.set(1, value.isNull() ? QString() : value.toString());
                return 1;
            },
            false, Access::see({business(arg(0))})};
}

} // namespace

void registerBusinessServices(ServiceRegistry &registry)
{
    registry.addMethod(
        businessColumn(QStringLiteral("BsnByID"),
                       QStringLiteral("SELECT name FROM business WHERE id_business = ?")));
    registry.addMethod(
        businessColumn(QStringLiteral("BsnNumByID"),
                       QStringLiteral("SELECT num FROM business WHERE id_business = ?")));

    // Businesses where the user holds the right @UID; with a Null @UID every business where
    // the user holds any right. A grant without a business opens them all.
    ProviderDef bsnByFunc;
    bsnByFunc.name = QStringLiteral("dsBsnByFunc");
    bsnByFunc.fields = {
        {QStringLiteral("id_business"), FieldType::Integer, 0, true},
        {QStringLiteral("Name"), FieldType::String, 50, true},
    };
    bsnByFunc.open = [types = bsnByFunc.fieldTypes()](ServerSession &session, ParamList &params) {
        QString sql =
            QStringLiteral("SELECT b.id_business, b.name FROM business b WHERE EXISTS ("
                           "SELECT 1 FROM user_rights r WHERE r.id_user = ? "
                           "AND (r.id_business IS NULL OR r.id_business = b.id_business)");
        QVariantList values{session.requireOwnUser(params.requiredInt(u"@id_User"))};
        if (const auto uid = params.optionalInt(u"@UID")) {
            sql += QStringLiteral(" AND r.uid = ?");
            values.append(*uid);
        }
        sql += QStringLiteral(") ORDER BY b.id_business");
        return session.db().rows(sql, values, types);
    };
    // Only the user's own businesses: the handler asks for the session's user.
    bsnByFunc.access = Access::anyUser();
    registry.addProvider(bsnByFunc);
}

} // namespace vesk::server
