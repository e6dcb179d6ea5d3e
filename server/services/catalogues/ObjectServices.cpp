// Accounts, warehouses and manufacturing units of a business: their lists by group, adding
// and renaming them, and where one of them lives.
#include "CatalogueServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

namespace vesk::server {

namespace {

// Registers, for each of three object kinds (accounts, warehouses and manufacturing units), a list
// provider and add, edit and locate methods, all built from one ObjectKind record. That record
// supplies the table, column, field and service names that the builders splice into SQL with
// arg(), while caller values are always bound as parameters. Add and edit share groupFits so that
// an object's group must belong to the object's own business. They signal a rejected save by
// returning NotSaved (-1) rather than raising. Only the account kind gets an extra Disabled column
// and a currency on insert.
constexpr qint64 NotSaved = -1;
// Serves both as the Name field width in the list and as the limit given to nameArgument, so what
// is accepted on save fits what the list shows.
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
    // Client-facing name of the id field, separate from the database column in idColumn.
    QString idField;
    QString groupField;
    // Accounts use AutoInc and the other kinds Integer; the list's group field is marked with its
    // last flag only for AutoInc, so only the account list sets it.
    FieldType groupFieldType;
    QString addMethod;
    QString editMethod;
    QString locateMethod;
    // Adds the Disabled column to the list and makes addObject fill id_cur from the business.
    bool isAccount = false;
    // Dereferenced without a check in the list's visibility scope and in the access rules, so
    // every entry must set it and groupRowKind.
    const RowKind *rowKind = nullptr;
    const RowKind *groupRowKind = nullptr;
};

const QList<ObjectKind> &objectKinds()
{
    // Built once on first call; registerObjectServices registers the kinds in this order.
    static const QList<ObjectKind> kinds{
        {AccountGroups, QStringLiteral("account"), QStringLiteral("id_acc"),
         QStringLiteral("id_acc_group"), QStringLiteral("acc_group"), QStringLiteral("dsAccList"),
         QStringLiteral("id_Acc"), QStringLiteral("id_Acc_Group"), FieldType::AutoInc,
         QStringLiteral("Vesk_Acc_Add"), QStringLiteral("Vesk_Acc_Edit"),
         QStringLiteral("UNSel_AccBsn"), true, &rows::Account, &rows::AccountGroup},
        {WarehouseGroups, QStringLiteral("warehouse"), QStringLiteral("id_warehouse"),
         QStringLiteral("id_warehouse_group"), QStringLiteral("warehouse_group"),
         QStringLiteral("dsWHList"), QStringLiteral("id_Warehouse"),
         QStringLiteral("id_Warehouse_Group"), FieldType::Integer, QStringLiteral("Vesk_WH_Add"),
         QStringLiteral("Vesk_WH_Edit"), QStringLiteral("UNSel_WHBsn"), false, &rows::Warehouse,
         &rows::WarehouseGroup},
        {ManufactGroups, QStringLiteral("manufact"), QStringLiteral("id_manufact"),
         QStringLiteral("id_manufact_group"), QStringLiteral("manufact_group"),
         QStringLiteral("dsMNList"), QStringLiteral("id_Manufact"),
         QStringLiteral("id_Manufact_Group"), FieldType::Integer, QStringLiteral("Vesk_MN_Add"),
         QStringLiteral("Vesk_MN_Edit"), QStringLiteral("UNSel_ManufBsn"), false, &rows::Manufact,
         &rows::ManufactGroup},
    };
    return kinds;
}

const QString &objectNameMissing()
{
    // Static, so the returned reference stays valid after the call.
    static const QString message = QStringLiteral("Не задано название");
    return message;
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
    // The column order must match provider.fields: id, business, name, business name, then
    // Disabled for accounts only, then ID_Main, group name and group id.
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
    // The always-true "1 = 1" lets every later filter be appended as " AND ...".
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 o JOIN business b ON b.id_business = o.id_business "
                       "LEFT JOIN %3 g ON g.%4 = o.%4 WHERE 1 = 1")
            .arg(columns, kind.table, kind.groupTable, kind.groupColumn);

    // Captures the SQL text and a copy of kind by value, so the provider does not depend on the
    // caller's reference; the field types are computed once here.
    provider.open = [sql, kind, types = provider.fieldTypes()](ServerSession &session,
                                                               ParamList &params) {
        QString query = sql;
        QVariantList values;
        if (const auto business = params.optionalInt(u"@ID_Business")) {
            query += QStringLiteral(" AND o.id_business = ?");
            values.append(*business);
        }
        if (const auto group = params.optionalInt(u"@id_Group")) {
            // Only a positive id filters by group; any other number, e.g. @id_Group = -1 for
            // warehouses, adds "o.id_warehouse_group IS NULL".
            if (*group > 0) {
                query += QStringLiteral(" AND o.%1 = ?").arg(kind.groupColumn);
                values.append(*group);
            } else {
                query += QStringLiteral(" AND o.%1 IS NULL").arg(kind.groupColumn);
            }
        }
        if (const auto uid = params.optionalInt(u"@UID")) {
            // A rights row whose id_business is NULL grants the right in every business.
            query += QStringLiteral(" AND EXISTS (SELECT 1 FROM user_rights r WHERE r.id_user = ? "
                                    "AND r.uid = ? AND (r.id_business IS NULL "
                                    "OR r.id_business = o.id_business))");
            // Values are appended in the same order as their placeholders, so the user id must
            // come before the right.
            values << session.userId() << *uid;
        }
        // Only what the user may see, when no business or every business was asked for.
        Visibility visibility(session);
        for (const SqlCondition &condition :
             {visibility.visibleBusinesses(QStringLiteral("o.id_business")),
              visibility.visibleGroups(kind.rowKind->scope,
                                       QStringLiteral("o.") + kind.groupColumn)}) {
            // Each condition's values are added right after its SQL, which keeps placeholders and
            // values aligned.
            query += QStringLiteral(" AND ") + condition.sql;
            values += condition.values;
        }
        // Column 1 is the object id, so objects with equal names come out in a fixed order.
        query += QStringLiteral(" ORDER BY o.name, 1");
        return session.db().rows(query, values, types);
    };
    provider.access = Access::see({business(param(QStringLiteral("@ID_Business")))});
    return provider;
}

// Whether the group may hold an object of the business (no group always may).
bool groupFits(Database &db, const ObjectKind &kind, qint64 business, std::optional<qint64> group)
{
    if (!group)
        return true;
    // Looks up the business that owns the group.
    const QVariant groupBusiness =
        db.scalar(QStringLiteral("SELECT id_business FROM %1 WHERE %2 = ?")
                      .arg(kind.groupTable, kind.groupColumn),
                  {*group});
    // An unknown group yields an invalid value and therefore false, so a group id that does not
    // exist is rejected.
    return groupBusiness.isValid() && groupBusiness.toLongLong() == business;
}

// Only accounts are limited to the groups of a restricted user.
QString outsideGroups()
{
    return QStringLiteral("Вы можете создавать счета только в доступных вам группах.");
}

// (name, business, group) -> the new object's id; -1 when the business is unknown or the
// group belongs to another business.
MethodDef addObject(const ObjectKind &kind)
{
    return {
        kind.addMethod,
        [kind](ServerSession &session, MethodArgs &args) -> QVariant {
            Database &db = session.db();
            // The name is checked before any lookup, so a missing name fails regardless of the
            // other arguments.
            const QString name = nameArgument(args.value(0), ObjectNameLength, objectNameMissing());
            const auto business = args.toOptionalInt(1);
            const std::optional<qint64> group = groupArgument(args.value(2));
            // A missing business argument, or one with no business row, gives -1 without touching
            // the group.
            if (!business ||
                !db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"),
                           {*business})
                     .isValid()) {
                return NotSaved;
            }
            if (!groupFits(db, kind, *business, group))
                return NotSaved;
            // With no group, a Null QVariant stores SQL NULL in the group column.
            const QVariant groupValue = group ? QVariant(*group) : QVariant();
            // The business id is bound twice: once for the column and once for the currency
            // subquery.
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
        true,
        Access::change(CatalogueRight, {business(arg(1)),
                                        destination(*kind.groupRowKind, arg(2), outsideGroups())})};
}

// (id, name, group) -> 1 when saved; -1 when the object is unknown,
// came from another installation (those are kept there) or the group belongs to another
// business.
MethodDef editObject(const ObjectKind &kind)
{
    return {
        kind.editMethod,
        [kind](ServerSession &session, MethodArgs &args) -> QVariant {
            Database &db = session.db();
            const qint64 id = args.toInt(0);
            // The name is validated before the object is read.
            const QString name = nameArgument(args.value(1), ObjectNameLength, objectNameMissing());
            const std::optional<qint64> group = groupArgument(args.value(2));
            const QList<QVariantList> found =
                db.rows(QStringLiteral("SELECT id_business, id_main, %1 FROM %2 WHERE %3 = ?")
                            .arg(kind.groupColumn, kind.table, kind.idColumn),
                        {id}, {FieldType::Integer, FieldType::Integer, FieldType::Integer});
            // Column 1 of the result is id_main.
            if (found.isEmpty() || !found[0][1].isNull())
                return NotSaved;
            // The group is checked against the stored business, because editing never changes an
            // object's business.
            if (!groupFits(db, kind, found[0][0].toLongLong(), group))
                return NotSaved;
            // Passing no group clears the object's group.
            db.exec(QStringLiteral("UPDATE %1 SET name = ?, %2 = ? WHERE %3 = ?")
                        .arg(kind.table, kind.groupColumn, kind.idColumn),
                    {name, group ? QVariant(*group) : QVariant(), id});
            return 1;
        },
        true,
        Access::change(CatalogueRight, {row(*kind.rowKind, arg(0)),
                                        destination(*kind.groupRowKind, arg(2), outsideGroups())})};
}

// (id, out business, out group) -> 1 when found, else 0.
MethodDef locateObject(const ObjectKind &kind)
{
    return {kind.locateMethod,
            [kind](ServerSession &session, MethodArgs &args) -> QVariant {
                Database &db = session.db();
                const QList<QVariantList> found =
                    db.rows(QStringLiteral("SELECT id_business, %1 FROM %2 WHERE %3 = ?")
                                .arg(kind.groupColumn, kind.table, kind.idColumn),
                            {args.toInt(0)}, {FieldType::Integer, FieldType::Integer});
                // An unknown id leaves the out arguments untouched.
                if (found.isEmpty())
                    return 0;
                args.set(1, found[0][0]);
                // The group out argument is Null when the object has no group.
                args.set(2, found[0][1]);
                return 1;
            },
            false, Access::see({row(*kind.rowKind, arg(0))})};
}

} // namespace

void registerObjectServices(ServiceRegistry &registry)
{
    // Each kind adds one provider and three methods, twelve entries for the three kinds.
    for (const ObjectKind &kind : objectKinds()) {
        registry.addProvider(objectList(kind));
        registry.addMethod(addObject(kind));
        registry.addMethod(editObject(kind));
        registry.addMethod(locateObject(kind));
    }
}

} // namespace vesk::server
