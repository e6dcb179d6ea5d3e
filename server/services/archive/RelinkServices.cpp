// Reassignments: objects replaced by others, with the names of both looked up in the table of
// their kind. A user sees the reassignments of the businesses open to him.
#include "Database.h"
#include "GoodsServices_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "Visibility.h"

namespace vesk::server {

namespace {

// The kinds of object a reassignment may name: the table, its key and how a row is named.
struct RelinkKind
{
    int type;
    const char *caption; // at most 18 characters
    const char *table;
    const char *key;
    const char *name;
};

const QList<RelinkKind> &relinkKinds()
{
    static const QList<RelinkKind> kinds{
        {1, "Бизнес", "business", "id_business", "name"},
        {2, "Счет", "account", "id_acc", "name"},
        {3, "Склад", "warehouse", "id_warehouse", "name"},
        {4, "Подразделение", "manufact", "id_manufact", "name"},
        {5, "Контрагент", "contragent", "id_contragent", "name"},
        {6, "Категория товаров", "ctg_goods", "id_ctg_goods", "name"},
        {7, "Представитель", "repr", "id_repr", nullptr},
        {8, "Товар", "goods", "id_goods", "name"},
        {9, "Представитель", "repr", "id_repr", nullptr},
        {10, "Ед. измерения", "measure", "id_measure", "name"},
        {11, "Группа счетов", "acc_group", "id_acc_group", "name"},
        {12, "Группа складов", "warehouse_group", "id_warehouse_group", "name"},
        {13, "Группа подразд.", "manufact_group", "id_manufact_group", "name"},
        {14, "Группа контраг.", "ca_group", "id_ca_group", "name"},
    };
    return kinds;
}

// The name of the object whose id is in column idColumn of the reassignment r.
QString nameExpression(const QString &idColumn)
{
    QString sql = QStringLiteral("CASE r.type");
    for (const RelinkKind &kind : relinkKinds()) {
        const QString name = kind.name
            ? QStringLiteral("t.%1").arg(QLatin1String(kind.name))
            : QStringLiteral("COALESCE(t.name, TRIM(COALESCE(t.last_name, '') || ' ' || "
                             "COALESCE(t.first_name, '') || ' ' || "
                             "COALESCE(t.middle_name, '')))");
        sql += QStringLiteral(" WHEN %1 THEN (SELECT %2 FROM %3 t WHERE t.%4 = r.%5)")
                   .arg(kind.type)
                   .arg(name, QLatin1String(kind.table), QLatin1String(kind.key), idColumn);
    }
    return sql + QStringLiteral(" END");
}

QString typeNameExpression()
{
    QString sql = QStringLiteral("CASE r.type");
    for (const RelinkKind &kind : relinkKinds())
        sql += QStringLiteral(" WHEN %1 THEN '%2'").arg(kind.type).arg(QString::fromUtf8(kind.caption));
    return sql + QStringLiteral(" END");
}


ProviderDef relinkList()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsRelink");
    provider.fields = {
        {QStringLiteral("id_link"), FieldType::Integer},
        {QStringLiteral("Type"), FieldType::Integer},
        {QStringLiteral("TypeName"), FieldType::String, 18, true},
        {QStringLiteral("ID_old"), FieldType::Integer},
        {QStringLiteral("Name_Old"), FieldType::String, 282},
        {QStringLiteral("ID_New"), FieldType::Integer},
        {QStringLiteral("Name_New"), FieldType::String, 282},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, true},
        {QStringLiteral("id_business_Old"), FieldType::Integer},
        {QStringLiteral("id_business_New"), FieldType::Integer},
    };
    // Every user may ask; the rows are those whose businesses (when they have one) he sees.
    provider.access = Access::anyUser();
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &) {
        static const QString select =
            QStringLiteral("SELECT r.id_link, r.type, ") + typeNameExpression()
            + QStringLiteral(", r.id_old, ") + nameExpression(QStringLiteral("id_old"))
            + QStringLiteral(", r.id_new, ") + nameExpression(QStringLiteral("id_new"))
            + QStringLiteral(", r.last_updated, r.id_business_old, r.id_business_new "
                             "FROM relink r WHERE ");
        Visibility visibility(session);
        const SqlCondition oldSide = visibility.visibleBusinesses(QStringLiteral("r.id_business_old"));
        const SqlCondition newSide = visibility.visibleBusinesses(QStringLiteral("r.id_business_new"));
        const QString sql = select + QStringLiteral("(r.id_business_old IS NULL OR ") + oldSide.sql
            + QStringLiteral(") AND (r.id_business_new IS NULL OR ") + newSide.sql
            + QStringLiteral(") ORDER BY r.type, r.id_link");
        return session.db().rows(sql, oldSide.values + newSide.values, fields);
    };
    return provider;
}

} // namespace

void registerRelinkServices(ServiceRegistry &registry)
{
    registry.addProvider(relinkList());
}

} // namespace vesk::server
