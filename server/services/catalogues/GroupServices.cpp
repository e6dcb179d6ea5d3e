// Groups of accounts, warehouses, manufacturing units and representatives: their lists and
// the generic methods that check, add, rename, delete them and move objects into them.
#include "CatalogueServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QSet>

namespace vesk::server {

namespace {

constexpr qint64 NotSaved = -1;

const QString &groupNameMissing()
{
    static const QString message = QStringLiteral("Не задано название группы");
    return message;
}

// The optional argument at index; Null when the caller sent fewer.
QVariant optionalArg(MethodArgs &args, int index)
{
    return index < args.count() ? args.value(index) : QVariant();
}

ProviderDef groupList(const QString &name, const GroupTable &table)
{
    ProviderDef provider;
    provider.name = name;
    provider.fields = {
        {QStringLiteral("id_Group"), FieldType::Integer, 0, true},
        {QStringLiteral("Name"), FieldType::String, 255, true},
        {QStringLiteral("Cnt"), FieldType::Integer, 0, true},
    };
    QString sql =
        QStringLiteral("SELECT g.%1, g.name, (SELECT COUNT(*) FROM %2 m WHERE m.%3 = g.%1)")
            .arg(table.idColumn, table.memberTable, table.memberColumn);
    if (table.hasShowInRoot) {
        provider.fields.append({QStringLiteral("ShowInRoot"), FieldType::Boolean, 0, false});
        sql += QStringLiteral(", g.show_in_root");
    }
    if (table.isTree) {
        provider.fields.append({QStringLiteral("PID"), FieldType::Integer, 0, true});
        sql += QStringLiteral(", g.id_parent");
    }
    sql += QStringLiteral(" FROM %1 g WHERE g.id_business = ?").arg(table.table);
    const bool limited = table.kind == AccountGroups;
    provider.open = [sql, limited, types = provider.fieldTypes()](ServerSession &session,
                                                                  ParamList &params) {
        const auto business = params.optionalInt(u"@id_business");
        if (!business)
            return QList<QVariantList>();
        QString query = sql;
        QVariantList values{*business};
        // A restricted user sees the account groups granted to them; whoever asks, the limit
        // is the session's user, not a parameter the client could change.
        Visibility visibility(session);
        const bool ppp = limited && visibility.isRestricted();
        if (ppp) {
            const SqlCondition groups = visibility.visibleGroups(GroupScope::AccountGroups,
                                                                 QStringLiteral("g.id_acc_group"));
            query += QStringLiteral(" AND ") + groups.sql;
            values += groups.values;
        }
        query += QStringLiteral(" ORDER BY g.name, 1");
        QList<QVariantList> rows = session.db().rows(query, values, types);
        if (ppp) {
            // A granted group under a hidden parent is shown at the top level.
            QSet<qint64> visible;
            for (const QVariantList &row : rows)
                visible.insert(row[0].toLongLong());
            for (QVariantList &row : rows) {
                if (!row.last().isNull() && !visible.contains(row.last().toLongLong()))
                    row.last() = QVariant();
            }
        }
        return rows;
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    return provider;
}

std::optional<qint64> parentOf(Database &db, const GroupTable &table, qint64 idGroup)
{
    const QVariant parent = db.scalar(
        QStringLiteral("SELECT id_parent FROM %1 WHERE %2 = ?").arg(table.table, table.idColumn),
        {idGroup});
    if (!parent.isValid() || parent.isNull())
        return std::nullopt;
    return parent.toLongLong();
}

// The business of a group; none when there is no such group.
std::optional<qint64> groupBusiness(Database &db, const GroupTable &table, qint64 idGroup)
{
    const QVariant business = db.scalar(
        QStringLiteral("SELECT id_business FROM %1 WHERE %2 = ?").arg(table.table, table.idColumn),
        {idGroup});
    return business.isValid() ? std::optional<qint64>(business.toLongLong()) : std::nullopt;
}

// Names are unique within a business, and for nested groups among the children of one parent.
bool nameTaken(Database &db, const GroupTable &table, qint64 business, const QString &name,
               std::optional<qint64> exceptGroup, std::optional<qint64> parent)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_business = ? AND name = ? "
                                 "AND %2 <> ?")
                      .arg(table.table, table.idColumn);
    QVariantList values{business, name, exceptGroup.value_or(0)};
    if (table.isTree) {
        if (parent) {
            sql += QStringLiteral(" AND id_parent = ?");
            values.append(*parent);
        } else {
            sql += QStringLiteral(" AND id_parent IS NULL");
        }
    }
    return db.scalar(sql, values).toLongLong() > 0;
}

// Whether group would end up inside its own sub-tree under the new parent. The walk is
// bounded so that a damaged tree cannot hold the server in a loop.
bool wouldNestInItself(Database &db, const GroupTable &table, qint64 group, qint64 newParent)
{
    std::optional<qint64> current = newParent;
    for (int depth = 0; current && depth < 10000; ++depth) {
        if (*current == group)
            return true;
        current = parentOf(db, table, *current);
    }
    return current.has_value();
}

// (kind, business, name, group id or Null[, parent]) -> -1 when the name is taken, else 1.
QVariant checkGroup(ServerSession &session, MethodArgs &args)
{
    const GroupTable &table = groupTable(args.toInt(0));
    const qint64 business = args.toInt(1);
    const QString name = args.toText(2).trimmed();
    const std::optional<qint64> parent =
        table.isTree ? groupArgument(optionalArg(args, 4)) : std::nullopt;
    return nameTaken(session.db(), table, business, name, args.toOptionalInt(3), parent) ? NotSaved
                                                                                         : 1;
}

// (kind, business, name, show-in-root[, parent]) -> the new group's id, -1 when not saved.
QVariant addGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const GroupTable &table = groupTable(args.toInt(0));
    const qint64 business = args.toInt(1);
    const QString name = nameArgument(args.value(2), 255, groupNameMissing());
    const bool showInRoot = args.value(3).toBool();
    const std::optional<qint64> parent =
        table.isTree ? groupArgument(optionalArg(args, 4)) : std::nullopt;
    if (!db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"), {business})
             .isValid())
        return NotSaved;
    if (parent && groupBusiness(db, table, *parent) != business)
        return NotSaved;
    if (nameTaken(db, table, business, name, std::nullopt, parent))
        return NotSaved;

    QString columns = QStringLiteral("id_business, name");
    QString marks = QStringLiteral("?, ?");
    QVariantList values{business, name};
    if (table.hasShowInRoot) {
        columns += QStringLiteral(", show_in_root");
        marks += QStringLiteral(", ?");
        values.append(showInRoot);
    }
    if (table.isTree) {
        columns += QStringLiteral(", id_parent");
        marks += QStringLiteral(", ?");
        values.append(parent ? QVariant(*parent) : QVariant());
    }
    return db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                         .arg(table.table, columns, marks, table.idColumn),
                     values);
}

// (kind, group id, name, show-in-root[, parent]) -> 1 when saved, -1 otherwise. Nested
// groups move to the parent given; without that argument they stay where they are.
QVariant editGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const GroupTable &table = groupTable(args.toInt(0));
    const qint64 group = args.toInt(1);
    const QString name = nameArgument(args.value(2), 255, groupNameMissing());
    const std::optional<qint64> business = groupBusiness(db, table, group);
    if (!business)
        return NotSaved;
    std::optional<qint64> parent;
    if (table.isTree) {
        parent = args.count() > 4 ? groupArgument(args.value(4)) : parentOf(db, table, group);
        // A restricted user sees a group under a hidden parent at the top level and sends
        // that back; it still belongs under the parent he cannot see.
        if (!parent && table.kind == AccountGroups) {
            Visibility visibility(session);
            const std::optional<qint64> stored = parentOf(db, table, group);
            if (stored && !visibility.seesGroup(GroupScope::AccountGroups, stored))
                parent = stored;
        }
        if (parent && groupBusiness(db, table, *parent) != business)
            return NotSaved;
        if (parent && wouldNestInItself(db, table, group, *parent)) {
            throw VeskError(
                QStringLiteral("Группа не может быть вложена в саму себя или в свою подгруппу"));
        }
    }
    if (nameTaken(db, table, *business, name, group, parent))
        return NotSaved;

    QString sets = QStringLiteral("name = ?");
    QVariantList values{name};
    if (table.hasShowInRoot && args.value(3).isValid() && !args.value(3).isNull()) {
        sets += QStringLiteral(", show_in_root = ?");
        values.append(args.value(3).toBool());
    }
    if (table.isTree) {
        sets += QStringLiteral(", id_parent = ?");
        values.append(parent ? QVariant(*parent) : QVariant());
    }
    values.append(group);
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table.table, sets, table.idColumn),
            values);
    return 1;
}

// (kind, group id) -> 1 when deleted; -1 when it does not exist or still holds objects or
// sub-groups.
QVariant deleteGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const GroupTable &table = groupTable(args.toInt(0));
    const qint64 group = args.toInt(1);
    const std::optional<qint64> business = groupBusiness(db, table, group);
    if (!business)
        return NotSaved;
    const qint64 members = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                         .arg(table.memberTable, table.memberColumn),
                                     {group})
                               .toLongLong();
    const qint64 children =
        table.isTree
            ? db.scalar(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_parent = ?").arg(table.table),
                    {group})
                  .toLongLong()
            : 0;
    if (members > 0 || children > 0)
        return NotSaved;
    if (table.kind == AccountGroups)
        db.exec(QStringLiteral("DELETE FROM ppp_acc_group WHERE id_acc_group = ?"), {group});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table.table, table.idColumn),
            {group});
    return 1;
}

// (kind, object id, group; Null or not above 0: no group) -> 1 when moved; -1 when the object
// or the group is unknown or the group belongs to another business.
QVariant setGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const GroupTable &table = groupTable(args.toInt(0));
    const qint64 object = args.toInt(1);
    const std::optional<qint64> group = groupArgument(args.value(2));
    const QVariant business = db.scalar(QStringLiteral("SELECT id_business FROM %1 WHERE %2 = ?")
                                            .arg(table.memberTable, table.memberId),
                                        {object});
    if (!business.isValid())
        return NotSaved;
    if (group && groupBusiness(db, table, *group) != business.toLongLong())
        return NotSaved;
    db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(table.memberTable, table.memberColumn, table.memberId),
            {group ? QVariant(*group) : QVariant(), object});
    return 1;
}

} // namespace

void registerGroupServices(ServiceRegistry &registry)
{
    registry.addProvider(groupList(QStringLiteral("dsAccGroup"), groupTable(AccountGroups)));
    registry.addProvider(groupList(QStringLiteral("dsReprGroup"), groupTable(ReprGroups)));
    registry.addProvider(groupList(QStringLiteral("dsMNGroup"), groupTable(ManufactGroups)));
    registry.addProvider(groupList(QStringLiteral("dsWHGroup"), groupTable(WarehouseGroups)));

    // The first argument of the generic methods is the kind of group they address.
    const QHash<qint64, const RowKind *> groups{{AccountGroups, &rows::AccountGroup},
                                                {ReprGroups, &rows::ReprGroup},
                                                {ManufactGroups, &rows::ManufactGroup},
                                                {WarehouseGroups, &rows::WarehouseGroup}};
    const QHash<qint64, const RowKind *> members{{AccountGroups, &rows::Account},
                                                 {ReprGroups, &rows::Repr},
                                                 {ManufactGroups, &rows::Manufact},
                                                 {WarehouseGroups, &rows::Warehouse}};
    registry.addMethod(
        {QStringLiteral("xxx_Group_Check_v2"), checkGroup, false, Access::see({business(arg(1))})});
    registry.addMethod(
        {QStringLiteral("xxx_Group_Add_v2"), addGroup, true,
         Access::change(CatalogueRight, {business(arg(1)), rowOfKind(arg(0), groups, arg(4))})});
    registry.addMethod({QStringLiteral("xxx_Group_Edit_v2"), editGroup, true,
                        Access::change(CatalogueRight, {rowOfKind(arg(0), groups, arg(1)),
                                                        rowOfKind(arg(0), groups, arg(4))})});
    registry.addMethod({QStringLiteral("xxx_Group_Del_v2"), deleteGroup, true,
                        Access::change(CatalogueRight, {rowOfKind(arg(0), groups, arg(1))})});
    registry.addMethod(
        {QStringLiteral("xxx_SetGrp"), setGroup, true,
         Access::change(CatalogueRight,
                        {rowOfKind(arg(0), members, arg(1)),
                         destinationOfKind(arg(0), groups, arg(2),
                                           QStringLiteral("Вы можете помещать счета только "
                                                          "в доступные вам группы."))})});
}

} // namespace vesk::server
