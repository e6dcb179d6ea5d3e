// Contractor groups: the tree's list, the name check, adding, renaming, deleting, and moving
// contractors between groups.
#include "ContractorServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

namespace vesk::server {

using namespace contractors;

namespace {

constexpr int GroupNameLength = 255;

QString groupName(const QVariant &value)
{
    return requiredText(value, GroupNameLength, QStringLiteral("Название"),
                        QStringLiteral("Не введено название"));
}

std::optional<qint64> groupBusiness(Database &db, qint64 group)
{
    const QVariant business = db.scalar(
        QStringLiteral("SELECT id_business FROM ca_group WHERE id_ca_group = ?"), {group});
    return business.isValid() ? std::optional<qint64>(business.toLongLong()) : std::nullopt;
}

// Group names are unique within a business.
bool nameTaken(Database &db, qint64 business, const QString &name, qint64 exceptGroup)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ca_group WHERE id_business = ? "
                                    "AND name = ? AND id_ca_group <> ?"),
                     {business, name, exceptGroup})
               .toLongLong() > 0;
}

// Params @id_business, @isOwn (Null: every contractor counts), @id_User (the limits of a
// restricted user come from the session, whatever the client sends).
ProviderDef groupList()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCAGroup");
    provider.fields = {
        {QStringLiteral("id_CAGroup"), FieldType::Integer, 0, true},
        {QStringLiteral("Name"), FieldType::String, 255, true},
        {QStringLiteral("Cnt"), FieldType::Integer, 0, true},
        {QStringLiteral("ShowInRoot"), FieldType::Boolean, 0, false},
    };
    provider.open = [types = provider.fieldTypes()](ServerSession &session,
                                                    ParamList &params) -> RowSource {
        const auto business = params.optionalInt(u"@id_business");
        if (!business)
            return QList<QVariantList>();
        // The count's own condition comes first in the statement, so its value does too.
        SqlFilter filter;
        QString count = QStringLiteral("SELECT COUNT(*) FROM contragent c "
                                       "WHERE c.id_ca_group = g.id_ca_group");
        if (const auto isOwn = params.optionalBool(u"@isOwn")) {
            count += QStringLiteral(" AND c.is_own = ?");
            filter.values.append(*isOwn);
        }
        filter.add(QStringLiteral("g.id_business = ?"), {*business});
        Visibility visibility(session);
        filter.add(visibility.visibleBusinesses(QStringLiteral("g.id_business")));
        filter.add(visibility.visibleGroups(GroupScope::ContractorGroups,
                                            QStringLiteral("g.id_ca_group")));
        return session.db().rows(QStringLiteral("SELECT g.id_ca_group, g.name, (%1), "
                                                "g.show_in_root FROM ca_group g WHERE 1 = 1%2 "
                                                "ORDER BY g.name, 1")
                                     .arg(count, filter.sql),
                                 filter.values, types);
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    return provider;
}

// (business, name, group id or -1 for a new one) -> -1 when another group has the name, else 1.
QVariant checkGroup(ServerSession &session, MethodArgs &args)
{
    const QString name = args.toText(1).trimmed();
    return nameTaken(session.db(), args.toInt(0), name, args.toOptionalInt(2).value_or(0))
               ? NotSaved
               : 1;
}

// (business, name, show-in-root) -> the new group's id; -1 when the business is unknown or
// the name taken.
QVariant addGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 business = args.toInt(0);
    const QString name = groupName(args.value(1));
    if (!rowExists(db, QStringLiteral("business"), QStringLiteral("id_business"), business) ||
        nameTaken(db, business, name, 0))
        return NotSaved;
    const qint64 id = db.insert(QStringLiteral("INSERT INTO ca_group (id_business, name, "
                                               "show_in_root) VALUES (?, ?, ?) "
                                               "RETURNING id_ca_group"),
                                {business, name, args.value(2).toBool()});
    // A restricted user would otherwise lose sight of the group just made.
    if (Visibility(session).isRestricted()) {
        db.exec(QStringLiteral("INSERT INTO ppp_ca_group (id_user, id_ca_group) VALUES (?, ?)"),
                {session.userId(), id});
    }
    return id;
}

// (group id, name, show-in-root; Null keeps it) -> 1 when saved; -1 when the group is unknown
// or the name taken.
QVariant editGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 group = args.toInt(0);
    const QString name = groupName(args.value(1));
    const std::optional<qint64> business = groupBusiness(db, group);
    if (!business || nameTaken(db, *business, name, group))
        return NotSaved;
    if (args.value(2).isNull()) {
        db.exec(QStringLiteral("UPDATE ca_group SET name = ? WHERE id_ca_group = ?"),
                {name, group});
    } else {
        db.exec(QStringLiteral("UPDATE ca_group SET name = ?, show_in_root = ? "
                               "WHERE id_ca_group = ?"),
                {name, args.value(2).toBool(), group});
    }
    return 1;
}

// (group id) -> 1 when deleted; -1 when it is unknown or still holds contractors.
QVariant deleteGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 group = args.toInt(0);
    if (!groupBusiness(db, group))
        return NotSaved;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM contragent WHERE id_ca_group = ?"), {group})
            .toLongLong() > 0)
        return NotSaved;
    db.exec(QStringLiteral("DELETE FROM ppp_ca_group WHERE id_ca_group = ?"), {group});
    db.exec(QStringLiteral("DELETE FROM ca_group WHERE id_ca_group = ?"), {group});
    return 1;
}

QString moveOutsideGroups()
{
    return QStringLiteral("Вы можете помещать контрагентов только в доступные вам группы.");
}

// (contractor id, group; Null or not above 0: no group) -> 1 when moved; -1 when either is
// unknown or the group belongs to another business.
QVariant setGroup(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 contractor = args.toInt(0);
    const std::optional<qint64> group = positiveId(args.value(1));
    const QVariant business = db.scalar(
        QStringLiteral("SELECT id_business FROM contragent WHERE id_contragent = ?"), {contractor});
    if (!business.isValid() || (group && groupBusiness(db, *group) != business.toLongLong()))
        return NotSaved;
    db.exec(QStringLiteral("UPDATE contragent SET id_ca_group = ? WHERE id_contragent = ?"),
            {nullable(group), contractor});
    return 1;
}

// (group id, out name, out business, out show-in-root) -> 1 when found, else 0.
QVariant groupProperties(ServerSession &session, MethodArgs &args)
{
    const QList<QVariantList> found = session.db().rows(
        QStringLiteral("SELECT name, id_business, show_in_root FROM ca_group "
                       "WHERE id_ca_group = ?"),
        {args.toInt(0)}, {FieldType::String, FieldType::Integer, FieldType::Boolean});
    if (found.isEmpty())
        return 0;
    for (int i = 0; i < 3 && i + 1 < args.count(); ++i)
        args.set(i + 1, found[0][i]);
    return 1;
}

} // namespace

void registerCAGroupServices(ServiceRegistry &registry)
{
    registry.addProvider(groupList());
    registry.addMethod(
        {QStringLiteral("UN_Check_CAGroup"), checkGroup, false, Access::see({business(arg(0))})});
    registry.addMethod({QStringLiteral("CAGroup_Add"), addGroup, true,
                        Access::change(ChangeRight, {business(arg(0))})});
    registry.addMethod({QStringLiteral("CAGroup_Edit"), editGroup, true,
                        Access::change(ChangeRight, {row(rows::ContractorGroup, arg(0))})});
    registry.addMethod({QStringLiteral("CAGroup_Del"), deleteGroup, true,
                        Access::change(ChangeRight, {row(rows::ContractorGroup, arg(0))})});
    registry.addMethod({QStringLiteral("ContrAgentSetGrp"), setGroup, true,
                        Access::change(ChangeRight, {row(rows::Contractor, arg(0)),
                                                     destination(rows::ContractorGroup, arg(1),
                                                                 moveOutsideGroups())})});
    registry.addMethod({QStringLiteral("CA_CAGroupGetProp"), groupProperties, false,
                        Access::see({row(rows::ContractorGroup, arg(0))})});
}

} // namespace vesk::server
