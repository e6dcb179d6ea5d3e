// Accounts, warehouses and manufacturing units of a business: their lists by group, adding
// and renaming them, and where one of them lives.
#include "CatalogueServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

namespace vesk::server {

namespace {

constexpr qint64 NotSaved = -1;
constexpr int ObjectNameLength = 50;

// One of the three object kinds. Table and column names are fixed here.
struct ObjectKind
{
    GroupKind groupKind;
    QString table;
    QString idColumn;
    QString groupColumn;
    QString groupTable;
    QString listProvider;
    QString idField;
    QString groupField;
    FieldType groupFieldType;
    QString addMethod;
    QString editMethod;
    QString locateMethod;
    bool isAccount = false;
};

const QList<ObjectKind> &objectKinds()
{
    static const QList<ObjectKind> kinds{
        {AccountGroups, QStringLiteral("account"), QStringLiteral("id_acc"),
         QStringLiteral("id_acc_group"), QStringLiteral("acc_group"), QStringLiteral("dsAccList"),
         QStringLiteral("id_Acc"), QStringLiteral("id_Acc_Group"), FieldType::AutoInc,
         QStringLiteral("Vesk_Acc_Add"), QStringLiteral("Vesk_Acc_Edit"),
         QStringLiteral("UNSel_AccBsn"), true},
        {WarehouseGroups, QStringLiteral("warehouse"), QStringLiteral("id_warehouse"),
         QStringLiteral("id_warehouse_group"), QStringLiteral("warehouse_group"),
         QStringLiteral("dsWHList"), QStringLiteral("id_Warehouse"),
         QStringLiteral("id_Warehouse_Group"), FieldType::Integer, QStringLiteral("Vesk_WH_Add"),
         QStringLiteral("Vesk_WH_Edit"), QStringLiteral("UNSel_WHBsn")},
        {ManufactGroups, QStringLiteral("manufact"), QStringLiteral("id_manufact"),
         QStringLiteral("id_manufact_group"), QStringLiteral("manufact_group"),
         QStringLiteral("dsMNList"), QStringLiteral("id_Manufact"),
         QStringLiteral("id_Manufact_Group"), FieldType::Integer, QStringLiteral("Vesk_MN_Add"),
         QStringLiteral("Vesk_MN_Edit"), QStringLiteral("UNSel_ManufBsn")},
    };
    return kinds;
}

const QString &objectNameMissing()
{
    static const QString message = QStringLiteral("Не задано название");
    return message;
}

// Accounts of a restricted user live in the groups granted to them; other objects and other
// users are not limited.
bool pppLimited(ServerSession &session, const ObjectKind &kind)
{
    return kind.isAccount && isPppUser(session);
}

// Params @ID_Business (Null: every business), @id_User (the limits of a restricted user come
// from the session), @UID (only businesses where the user holds that right), @id_Group (Null:
// every group, -1: the objects without a group).
ProviderDef objectList(const ObjectKind &kind)
{
    ProviderDef provider;
    provider.name = kind.listProvider;
    provider.fields = {
        {kind.idField, FieldType::AutoInc, 0, true},
        {QStringLiteral("id_business"), FieldType::Integer, 0, false},
        {QStringLiteral("Name"), FieldType::String, ObjectNameLength, false},
        {QStringLiteral("BusinessName"), FieldType::String, 50, false},
    };
    QString columns = QStringLiteral("o.%1, o.id_business, o.name, b.name").arg(kind.idColumn);
    if (kind.isAccount) {
        provider.fields.append({QStringLiteral("Disabled"), FieldType::Boolean, 0, false});
        columns += QStringLiteral(", o.disabled");
    }
    provider.fields.append({QStringLiteral("ID_Main"), FieldType::Integer, 0, false});
    provider.fields.append({QStringLiteral("GroupName"), FieldType::String, 255, false});
    provider.fields.append(
        {kind.groupField, kind.groupFieldType, 0, kind.groupFieldType == FieldType::AutoInc});
    columns += QStringLiteral(", o.id_main, g.name, o.%1").arg(kind.groupColumn);
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 o JOIN business b ON b.id_business = o.id_business "
                       "LEFT JOIN %3 g ON g.%4 = o.%4 WHERE 1 = 1")
            .arg(columns, kind.table, kind.groupTable, kind.groupColumn);

    provider.open = [sql, kind, types = provider.fieldTypes()](ServerSession &session,
                                                               ParamList &params) {
        QString query = sql;
        QVariantList values;
        if (const auto business = params.optionalInt(u"@ID_Business")) {
            query += QStringLiteral(" AND o.id_business = ?");
            values.append(*business);
        }
        if (const auto group = params.optionalInt(u"@id_Group")) {
            if (*group > 0) {
                query += QStringLiteral(" AND o.%1 = ?").arg(kind.groupColumn);
                values.append(*group);
            } else {
                query += QStringLiteral(" AND o.%1 IS NULL").arg(kind.groupColumn);
            }
        }
        if (const auto uid = params.optionalInt(u"@UID")) {
            query += QStringLiteral(" AND EXISTS (SELECT 1 FROM user_rights r WHERE r.id_user = ? "
                                    "AND r.uid = ? AND (r.id_business IS NULL "
                                    "OR r.id_business = o.id_business))");
            values << session.userId() << *uid;
        }
        if (pppLimited(session, kind)) {
            query += QStringLiteral(" AND o.%1 IN (SELECT id_acc_group FROM ppp_acc_group "
                                    "WHERE id_user = ?)")
                         .arg(kind.groupColumn);
            values.append(session.userId());
        }
        query += QStringLiteral(" ORDER BY o.name, 1");
        return session.db().rows(query, values, types);
    };
    return provider;
}

// Whether the group may hold an object of the business (no group always may).
bool groupFits(Database &db, const ObjectKind &kind, qint64 business, std::optional<qint64> group)
{
    if (!group)
        return true;
    const QVariant groupBusiness =
        db.scalar(QStringLiteral("SELECT id_business FROM %1 WHERE %2 = ?")
                      .arg(kind.groupTable, kind.groupColumn),
                  {*group});
    return groupBusiness.isValid() && groupBusiness.toLongLong() == business;
}

// Whether the user sees an object in the group (Null: without a group).
bool visibleTo(ServerSession &session, const ObjectKind &kind, const QVariant &group)
{
    return !pppLimited(session, kind) ||
           (!group.isNull() &&
            pppSeesAccountGroup(session.db(), session.userId(), group.toLongLong()));
}

void requirePppGroup(ServerSession &session, const ObjectKind &kind, std::optional<qint64> group)
{
    if (pppLimited(session, kind) &&
        !(group && pppSeesAccountGroup(session.db(), session.userId(), *group))) {
        throw VeskError(
            QStringLiteral("Вы можете создавать счета только в доступных вам группах."));
    }
}

// (name, business, group) -> the new object's id; -1 when the business is unknown or the
// group belongs to another business.
MethodDef addObject(const ObjectKind &kind)
{
    return {kind.addMethod,
            [kind](ServerSession &session, MethodArgs &args) -> QVariant {
                session.requireRight(CatalogueRight);
                Database &db = session.db();
                const QString name =
                    nameArgument(args.value(0), ObjectNameLength, objectNameMissing());
                const auto business = args.toOptionalInt(1);
                const std::optional<qint64> group = groupArgument(args.value(2));
                if (!business ||
                    !db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"),
                               {*business})
                         .isValid()) {
                    return NotSaved;
                }
                session.requireRight(CatalogueRight, *business);
                if (!groupFits(db, kind, *business, group))
                    return NotSaved;
                requirePppGroup(session, kind, group);
                const QVariant groupValue = group ? QVariant(*group) : QVariant();
                if (kind.isAccount) {
                    // A new account keeps its money in the business currency.
                    return db.insert(
                        QStringLiteral("INSERT INTO account (id_business, name, id_acc_group, "
                                       "id_cur) VALUES (?, ?, ?, (SELECT id_cur FROM business "
                                       "WHERE id_business = ?)) RETURNING id_acc"),
                        {*business, name, groupValue, *business});
                }
                return db.insert(QStringLiteral("INSERT INTO %1 (id_business, name, %2) "
                                                "VALUES (?, ?, ?) RETURNING %3")
                                     .arg(kind.table, kind.groupColumn, kind.idColumn),
                                 {*business, name, groupValue});
            },
            true};
}

// (id, name, group) -> 1 when saved; -1 when the object is unknown (or hidden from the user),
// came from another installation (those are kept there) or the group belongs to another
// business.
MethodDef editObject(const ObjectKind &kind)
{
    return {kind.editMethod,
            [kind](ServerSession &session, MethodArgs &args) -> QVariant {
                session.requireRight(CatalogueRight);
                Database &db = session.db();
                const qint64 id = args.toInt(0);
                const QString name =
                    nameArgument(args.value(1), ObjectNameLength, objectNameMissing());
                const std::optional<qint64> group = groupArgument(args.value(2));
                const QList<QVariantList> found =
                    db.rows(QStringLiteral("SELECT id_business, id_main, %1 FROM %2 WHERE %3 = ?")
                                .arg(kind.groupColumn, kind.table, kind.idColumn),
                            {id}, {FieldType::Integer, FieldType::Integer, FieldType::Integer});
                // A restricted user changes only the accounts they see.
                if (found.isEmpty() || !found[0][1].isNull() ||
                    !visibleTo(session, kind, found[0][2])) {
                    return NotSaved;
                }
                session.requireRight(CatalogueRight, found[0][0]);
                if (!groupFits(db, kind, found[0][0].toLongLong(), group))
                    return NotSaved;
                requirePppGroup(session, kind, group);
                db.exec(QStringLiteral("UPDATE %1 SET name = ?, %2 = ? WHERE %3 = ?")
                            .arg(kind.table, kind.groupColumn, kind.idColumn),
                        {name, group ? QVariant(*group) : QVariant(), id});
                return 1;
            },
            true};
}

// (id, out business, out group) -> 1 when found (and visible to the user), else 0.
MethodDef locateObject(const ObjectKind &kind)
{
    return {kind.locateMethod, [kind](ServerSession &session, MethodArgs &args) -> QVariant {
                Database &db = session.db();
                const QList<QVariantList> found =
                    db.rows(QStringLiteral("SELECT id_business, %1 FROM %2 WHERE %3 = ?")
                                .arg(kind.groupColumn, kind.table, kind.idColumn),
                            {args.toInt(0)}, {FieldType::Integer, FieldType::Integer});
                if (found.isEmpty())
                    return 0;
                const QVariant group = found[0][1];
                if (!visibleTo(session, kind, group))
                    return 0;
                args.set(1, found[0][0]);
                args.set(2, group);
                return 1;
            }};
}

} // namespace

void registerObjectServices(ServiceRegistry &registry)
{
    for (const ObjectKind &kind : objectKinds()) {
        registry.addProvider(objectList(kind));
        registry.addMethod(addObject(kind));
        registry.addMethod(editObject(kind));
        registry.addMethod(locateObject(kind));
    }
}

} // namespace vesk::server
