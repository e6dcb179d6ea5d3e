// Reassignments: objects replaced by others, with the names of both looked up in the table of
// their kind. A user sees the reassignments of the businesses open to him.
#include "Database.h"
#include "GoodsServices_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "Visibility.h"

namespace vesk::server {

namespace {

// The kinds of object a reassignment may name: the table, its key and how a row is named;
// for the kinds a restricted user sees only in his groups, where the object's group is read
// (%1: the reassignment's column with the object's id) and the group's column there.
struct RelinkKind
{
    int type;
    const char *caption; // at most 18 characters
    const char *table;
    const char *key;
    const char *name;
    GroupScope scope = GroupScope::None;
    const char *groupRows = nullptr;
    const char *groupColumn = nullptr;
};

// A representative lives in the group of his contractor; a free one in none of them.
constexpr const char *kReprGroup = "repr p JOIN contragent g ON g.id_contragent = p.id_contragent "
                                   "WHERE p.id_repr = r.%1";

const QList<RelinkKind> &relinkKinds()
{
    static const QList<RelinkKind> kinds{
        {1, "Бизнес", "business", "id_business", "name"},
        {2, "Счет", "account", "id_acc", "name", GroupScope::AccountGroups,
         "account g WHERE g.id_acc = r.%1", "g.id_acc_group"},
        {3, "Склад", "warehouse", "id_warehouse", "name"},
        {4, "Подразделение", "manufact", "id_manufact", "name"},
        {5, "Контрагент", "contragent", "id_contragent", "name", GroupScope::ContractorGroups,
         "contragent g WHERE g.id_contragent = r.%1", "g.id_ca_group"},
        {6, "Категория товаров", "ctg_goods", "id_ctg_goods", "name"},
        {7, "Представитель", "repr", "id_repr", nullptr, GroupScope::ContractorGroups,
         kReprGroup, "g.id_ca_group"},
        {8, "Товар", "goods", "id_goods", "name"},
        {9, "Представитель", "repr", "id_repr", nullptr, GroupScope::ContractorGroups,
         kReprGroup, "g.id_ca_group"},
        {10, "Ед. измерения", "measure", "id_measure", "name"},
        {11, "Группа счетов", "acc_group", "id_acc_group", "name", GroupScope::AccountGroups,
         "acc_group g WHERE g.id_acc_group = r.%1", "g.id_acc_group"},
        {12, "Группа складов", "warehouse_group", "id_warehouse_group", "name"},
        {13, "Группа подразд.", "manufact_group", "id_manufact_group", "name"},
        {14, "Группа контраг.", "ca_group", "id_ca_group", "name", GroupScope::ContractorGroups,
         "ca_group g WHERE g.id_ca_group = r.%1", "g.id_ca_group"},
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

// Keeps the reassignments whose objects, on both sides, lie in groups the user sees.
SqlCondition visibleObjects(Visibility &visibility)
{
    SqlCondition all{QStringLiteral("1 = 1"), {}};
    for (const RelinkKind &kind : relinkKinds()) {
        if (kind.scope == GroupScope::None)
            continue;
        for (const QString &column : {QStringLiteral("id_old"), QStringLiteral("id_new")}) {
            const SqlCondition object = visibility.visibleObject(
                kind.scope, QString::fromLatin1(kind.groupRows).arg(column),
                QLatin1String(kind.groupColumn));
            all.sql += QStringLiteral(" AND (r.type <> %1 OR %2)").arg(kind.type).arg(object.sql);
            all.values += object.values;
        }
    }
    return all;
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
    // Every user may ask; the rows are those whose businesses (when they have one) and
    // objects he sees.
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
        const SqlCondition objects = visibleObjects(visibility);
        const QString sql = select + QStringLiteral("(r.id_business_old IS NULL OR ") + oldSide.sql
            + QStringLiteral(") AND (r.id_business_new IS NULL OR ") + newSide.sql
            + QStringLiteral(") AND ") + objects.sql + QStringLiteral(" ORDER BY r.type, r.id_link");
        return session.db().rows(sql, oldSide.values + newSide.values + objects.values, fields);
    };
    return provider;
}

} // namespace

void registerRelinkServices(ServiceRegistry &registry)
{
    registry.addProvider(relinkList());
}

} // namespace vesk::server
