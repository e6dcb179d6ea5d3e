/*
 * Decides whether the session's user may see or change the rows a call names, whether they come
 * from method arguments, parameter lists or delta rows. Each RowKind carries SQL that gives a
 * row's business and group from its id. place() runs that SQL into a RowPlace, and requireSee or
 * requireChange then tests business access, the group grants of a restricted (is_ppp) user, and
 * for operations the groups of their accounts and contractor. check() dispatches on the Access
 * kind and walks every value of every Target; the visible* methods build SQL conditions that
 * filter lists by the same rules.
 */
#include "Visibility.h"

#include "Database.h"
#include "MethodArgs.h"
#include "ParamList.h"
#include "Rights.h"
#include "ServerSession.h"
#include "VeskError.h"

namespace vesk::server {

namespace rows {

// Every kind's placeSql takes the row id as its one placeholder and yields business then group;
// here the group column is NULL, so only the business is placed.
const RowKind Business{
    QStringLiteral("SELECT id_business, NULL FROM business WHERE id_business = ?")};
// The group is the contractor's, tested against the user's contractor-group grants.
const RowKind Contractor{
    QStringLiteral("SELECT id_business, id_ca_group FROM contragent WHERE id_contragent = ?"),
    GroupScope::ContractorGroups};
const RowKind ContractorGroup{
    QStringLiteral("SELECT id_business, id_ca_group FROM ca_group WHERE id_ca_group = ?"),
    GroupScope::ContractorGroups};
const RowKind ContractorContact{
    QStringLiteral("SELECT c.id_business, c.id_ca_group FROM ca_contact x "
                   "JOIN contragent c ON c.id_contragent = x.id_contragent "
                   "WHERE x.id_contact = ?"),
    GroupScope::ContractorGroups};
const RowKind ContractorComment{
    QStringLiteral("SELECT c.id_business, c.id_ca_group FROM ca_comment x "
                   "JOIN contragent c ON c.id_contragent = x.id_contragent "
                   "WHERE x.id_comment = ?"),
    GroupScope::ContractorGroups};
// A representative of a contractor lives where the contractor lives; a free one is limited by
// its business only.
const RowKind Repr{QStringLiteral("SELECT r.id_business, CASE WHEN r.id_contragent IS NULL "
                                  "THEN -1 ELSE c.id_ca_group END FROM repr r "
                                  "LEFT JOIN contragent c ON c.id_contragent = r.id_contragent "
                                  "WHERE r.id_repr = ?"),
                   GroupScope::ContractorGroups};
const RowKind ReprGroup{
    QStringLiteral("SELECT id_business, NULL FROM repr_group WHERE id_repr_group = ?")};
// A contact of a representative takes the representative's place, with the same -1 for a
// representative with no contractor, which seesGroup lets through.
const RowKind ReprContact{QStringLiteral("SELECT r.id_business, CASE WHEN r.id_contragent IS NULL "
                                         "THEN -1 ELSE c.id_ca_group END FROM repr_contact x "
                                         "JOIN repr r ON r.id_repr = x.id_repr "
                                         "LEFT JOIN contragent c ON c.id_contragent = "
                                         "r.id_contragent WHERE x.id_contact = ?"),
                          GroupScope::ContractorGroups};
// As for contacts: the comment is placed by its representative.
const RowKind ReprComment{QStringLiteral("SELECT r.id_business, CASE WHEN r.id_contragent IS NULL "
                                         "THEN -1 ELSE c.id_ca_group END FROM repr_comment x "
                                         "JOIN repr r ON r.id_repr = x.id_repr "
                                         "LEFT JOIN contragent c ON c.id_contragent = "
                                         "r.id_contragent WHERE x.id_comment = ?"),
                          GroupScope::ContractorGroups};
// Account rows are tested against account-group grants instead of contractor-group ones.
const RowKind Account{
    QStringLiteral("SELECT id_business, id_acc_group FROM account WHERE id_acc = ?"),
    GroupScope::AccountGroups};
const RowKind AccountGroup{
    QStringLiteral("SELECT id_business, id_acc_group FROM acc_group WHERE id_acc_group = ?"),
    GroupScope::AccountGroups};
// Warehouses, manufacturers, categories and goods are placed by their business alone; their group
// column is NULL.
const RowKind Warehouse{
    QStringLiteral("SELECT id_business, NULL FROM warehouse WHERE id_warehouse = ?")};
const RowKind WarehouseGroup{
    QStringLiteral("SELECT id_business, NULL FROM warehouse_group WHERE id_warehouse_group = ?")};
const RowKind Manufact{
    QStringLiteral("SELECT id_business, NULL FROM manufact WHERE id_manufact = ?")};
const RowKind ManufactGroup{
    QStringLiteral("SELECT id_business, NULL FROM manufact_group WHERE id_manufact_group = ?")};
const RowKind GoodsCategory{
    QStringLiteral("SELECT id_business, NULL FROM ctg_goods WHERE id_ctg_goods = ?")};
const RowKind Goods{QStringLiteral("SELECT id_business, NULL FROM goods WHERE id_goods = ?")};

// What an operation touches, for the operation selected by op.
static QString operationGroups(const QString &op)
{
    // Yields rows tagged 1 with the group of each of the operation's two accounts and 2 with the
    // group of its representative's contractor; place() maps these tags to the account and
    // contractor scopes. The inner joins give no row for an absent account or for a representative
    // with no contractor.
    return QStringLiteral("WITH op AS (%1) "
                          "SELECT 1, a.id_acc_group FROM op JOIN account a "
                          "ON a.id_acc IN (op.id_acc, op.id_acc_ext) "
                          "UNION ALL SELECT 2, c.id_ca_group FROM op JOIN repr r "
                          "ON r.id_repr = op.id_repr JOIN contragent c "
                          "ON c.id_contragent = r.id_contragent")
        .arg(op);
}

// The right of an operation's kind: warehouse and reservation 1, financial 2, offset 4,
// empty 7.
static QString operationRight(const QString &op)
{
    // An operation that does not exist gives no row, so scalar returns an invalid value and
    // check() asks for no right from it.
    return QStringLiteral("WITH op AS (%1) SELECT CASE op.oper_vid WHEN 1 THEN 1 WHEN 201 THEN 1 "
                          "WHEN 2 THEN 2 WHEN 4 THEN 4 ELSE 7 END FROM op")
        .arg(op);
}

// The operation carries no group of its own; its groups are tested through otherGroups, and its
// right through rightSql, both bound to the same operation id.
const RowKind Operation{
    QStringLiteral("SELECT id_business, NULL FROM vesk_oper WHERE id_vesk_oper = ?"),
    GroupScope::None,
    operationGroups(QStringLiteral("SELECT id_acc, id_acc_ext, id_repr FROM vesk_oper "
                                   "WHERE id_vesk_oper = ?")),
    operationRight(QStringLiteral("SELECT oper_vid FROM vesk_oper WHERE id_vesk_oper = ?"))};
// A line is placed, grouped and given a right through its parent operation.
const RowKind OperationLine{
    QStringLiteral("SELECT o.id_business, NULL FROM vesk_oper_ware w JOIN vesk_oper o ON "
                   "o.id_vesk_oper = w.id_vesk_oper WHERE w.id_vesk_oper_ware = ?"),
    GroupScope::None,
    operationGroups(QStringLiteral("SELECT o.id_acc, o.id_acc_ext, o.id_repr FROM "
                                   "vesk_oper_ware w JOIN vesk_oper o ON o.id_vesk_oper = "
                                   "w.id_vesk_oper WHERE w.id_vesk_oper_ware = ?")),
    operationRight(QStringLiteral("SELECT o.oper_vid FROM vesk_oper_ware w JOIN vesk_oper o "
                                  "ON o.id_vesk_oper = w.id_vesk_oper "
                                  "WHERE w.id_vesk_oper_ware = ?"))};

} // namespace rows

// The id names a business itself, placed with rows::Business whatever row kind is set.
Target business(Source id)
{
    Target target;
    target.kind = Target::Kind::Business;
    target.id = std::move(id);
    return target;
}

Target row(const RowKind &kind, Source id)
{
    Target target;
    target.id = std::move(id);
    target.rowKind = &kind;
    return target;
}

// The row kind is chosen at check time from the value of kindSource, looked up in kinds; a value
// with no entry leaves the target unchecked.
Target rowOfKind(Source kindSource, QHash<qint64, const RowKind *> kinds, Source id)
{
    Target target;
    target.id = std::move(id);
    target.kindSource = std::move(kindSource);
    target.kinds = std::move(kinds);
    return target;
}

// Also requires the right that the kind's rightSql gives for the row, so it only makes sense with
// a kind that has rightSql, such as the operation kinds.
Target rowWithItsRight(const RowKind &kind, Source id)
{
    Target target = row(kind, std::move(id));
    target.rowRight = true;
    return target;
}

// Names where a row is put: an empty id still yields a place with the kind's scope and no group,
// so a restricted user cannot put a row outside every group and gets the outsideGroups message.
Target destination(const RowKind &groupKind, Source id, QString outsideGroups)
{
    Target target = row(groupKind, std::move(id));
    target.kind = Target::Kind::Destination;
    target.outsideGroups = std::move(outsideGroups);
    return target;
}

Target destinationOfKind(Source kindSource, QHash<qint64, const RowKind *> kinds, Source id,
                         QString outsideGroups)
{
    Target target = rowOfKind(std::move(kindSource), std::move(kinds), std::move(id));
    target.kind = Target::Kind::Destination;
    target.outsideGroups = std::move(outsideGroups);
    return target;
}

namespace {

VeskError hiddenBusiness()
{
    return VeskError(QStringLiteral("У вас нет доступа к данным этого предприятия"));
}

// A caller's message, when given, replaces the default one.
VeskError hiddenGroup(const QString &message = {})
{
    return VeskError(!message.isEmpty()
                         ? message
                         : QStringLiteral("У вас нет доступа к этой группе: работать можно "
                                          "только с доступными вам группами"));
}

} // namespace

Visibility::Visibility(ServerSession &session) : m_session(session) {}

// Only a grant of AdministratorRight with no business counts; the answer is not cached.
bool Visibility::isAdministrator()
{
    return m_session.db()
        .scalar(QStringLiteral("SELECT 1 FROM user_rights WHERE id_user = ? AND uid = ? "
                               "AND id_business IS NULL"),
                {m_session.userId(), AdministratorRight})
        .isValid();
}

// Read once per Visibility and cached in m_restricted; a later change to is_ppp is not seen by
// this object.
bool Visibility::isRestricted()
{
    if (!m_restricted) {
        m_restricted = m_session.db()
                           .scalar(QStringLiteral("SELECT is_ppp FROM users WHERE id_user = ?"),
                                   {m_session.userId()})
                           .toInt() != 0;
    }
    return *m_restricted;
}

// Any right at all, granted for every business or for this one, counts as seeing the business.
bool Visibility::seesBusiness(qint64 business)
{
    return m_session.db()
        .scalar(QStringLiteral("SELECT 1 FROM user_rights WHERE id_user = ? AND "
                               "(id_business IS NULL OR id_business = ?)"),
                {m_session.userId(), business})
        .isValid();
}

// For a restricted user, e.g. contractor group 5 is visible only when ppp_ca_group has the pair
// (user, 5); a row with no group is hidden from them.
bool Visibility::seesGroup(GroupScope scope, std::optional<qint64> group)
{
    if (scope == GroupScope::None || !isRestricted())
        return true;
    if (!group)
        return false;
    if (*group < 0) // a row outside the limited scope
        return true;
    const QString sql =
        scope == GroupScope::AccountGroups
            ? QStringLiteral("SELECT 1 FROM ppp_acc_group WHERE id_user = ? AND id_acc_group = ?")
            : QStringLiteral("SELECT 1 FROM ppp_ca_group WHERE id_user = ? AND id_ca_group = ?");
    return m_session.db().scalar(sql, {m_session.userId(), *group}).isValid();
}

std::optional<RowPlace> Visibility::place(const RowKind &kind, qint64 id)
{
    // Only the first row found is used; no row gives an empty optional, which the check skips.
    const QList<QVariantList> found =
        m_session.db().rows(kind.placeSql, {id}, {FieldType::Integer, FieldType::Integer});
    if (found.isEmpty())
        return std::nullopt;
    RowPlace place;
    place.scope = kind.scope;
    // A NULL business gives an empty optional, and requireSee then skips the business test.
    place.business =
        found[0][0].isNull() ? std::nullopt : std::optional<qint64>(found[0][0].toLongLong());
    if (!found[0][1].isNull())
        place.group = found[0][1].toLongLong();
    if (!kind.groupsSql.isEmpty()) {
        const QList<QVariantList> groups =
            m_session.db().rows(kind.groupsSql, {id}, {FieldType::Integer, FieldType::Integer});
        for (const QVariantList &group : groups) {
            // Tag 1 means an account group; any other tag is taken as a contractor group.
            place.otherGroups.append(
                {group[0].toInt() == 1 ? GroupScope::AccountGroups : GroupScope::ContractorGroups,
                 group[1].isNull() ? std::nullopt
                                   : std::optional<qint64>(group[1].toLongLong())});
        }
    }
    return place;
}

void Visibility::requireSee(const RowPlace &place, const QString &outsideGroups)
{
    // Order: business first, then the row's own group, then the operation's other groups; the
    // first failing test throws.
    if (place.business && !seesBusiness(*place.business))
        throw hiddenBusiness();
    if (!seesGroup(place.scope, place.group))
        throw hiddenGroup(outsideGroups);
    requireOtherGroups(place);
}

void Visibility::requireOtherGroups(const RowPlace &place)
{
    for (const auto &[scope, group] : place.otherGroups) {
        if (seesGroup(scope, group))
            continue;
        throw VeskError(scope == GroupScope::AccountGroups
                            ? QStringLiteral("У вас нет доступа к операции: она относится к "
                                             "счету из группы, закрытой для вас")
                            : QStringLiteral("У вас нет доступа к операции: она относится к "
                                             "контрагенту из группы, закрытой для вас"));
    }
}

// A right in the business includes seeing it.
void Visibility::requireChange(int right, const RowPlace &place, const QString &outsideGroups)
{
    // The right is asked for the row's business, or with a null value when the row has none; it
    // replaces the seesBusiness test that requireSee makes.
    Rights::require(m_session.db(), m_session.userId(), right,
                    place.business ? QVariant(*place.business) : QVariant());
    if (!seesGroup(place.scope, place.group))
        throw hiddenGroup(outsideGroups);
    requireOtherGroups(place);
}

SqlCondition Visibility::visibleBusinesses(const QString &column)
{
    // The same rule as seesBusiness as a condition on column, with the user id as its one bound
    // value.
    return {QStringLiteral("EXISTS (SELECT 1 FROM user_rights vr WHERE vr.id_user = ? AND "
                           "(vr.id_business IS NULL OR vr.id_business = %1))")
                .arg(column),
            {m_session.userId()}};
}

SqlCondition Visibility::visibleGroups(GroupScope scope, const QString &column)
{
    // Unlike seesGroup, a NULL or negative group column gives no row in EXISTS, so such rows are
    // hidden from a restricted user.
    if (scope == GroupScope::None || !isRestricted())
        return {QStringLiteral("1 = 1"), {}};
    const QString table = scope == GroupScope::AccountGroups
                              ? QStringLiteral("ppp_acc_group vg WHERE vg.id_user = ? AND "
                                               "vg.id_acc_group")
                              : QStringLiteral("ppp_ca_group vg WHERE vg.id_user = ? AND "
                                               "vg.id_ca_group");
    return {QStringLiteral("EXISTS (SELECT 1 FROM %1 = %2)").arg(table, column),
            {m_session.userId()}};
}

SqlCondition Visibility::visibleOperations(const QString &alias)
{
    if (!isRestricted())
        return {QStringLiteral("1 = 1"), {}};
    // A row in no group is hidden from a restricted user, as in the catalogues.
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM account va WHERE va.id_acc IN "
                           "(%1.id_acc, %1.id_acc_ext) AND NOT EXISTS (SELECT 1 FROM "
                           "ppp_acc_group vg WHERE vg.id_user = ? AND vg.id_acc_group = "
                           "va.id_acc_group)) AND NOT EXISTS (SELECT 1 FROM repr vp JOIN "
                           "contragent vc ON vc.id_contragent = vp.id_contragent WHERE "
                           "vp.id_repr = %1.id_repr AND NOT EXISTS (SELECT 1 FROM ppp_ca_group "
                           "vg WHERE vg.id_user = ? AND vg.id_ca_group = vc.id_ca_group))")
                .arg(alias),
            {m_session.userId(), m_session.userId()}};
}

// rows is a FROM-and-WHERE fragment; it must bind no values of its own, because only the user id
// follows.
SqlCondition Visibility::visibleObject(GroupScope scope, const QString &rows,
                                       const QString &groupColumn)
{
    if (scope == GroupScope::None || !isRestricted())
        return {QStringLiteral("1 = 1"), {}};
    // As in the catalogues, an object in no group is hidden from a restricted user.
    const QString granted = scope == GroupScope::AccountGroups
                                ? QStringLiteral("ppp_acc_group vg WHERE vg.id_user = ? AND "
                                                 "vg.id_acc_group")
                                : QStringLiteral("ppp_ca_group vg WHERE vg.id_user = ? AND "
                                                 "vg.id_ca_group");
    // The object is hidden if any row of rows has a group the user is not granted, including a
    // NULL group.
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AND NOT EXISTS (SELECT 1 FROM %2 = %3))")
                .arg(rows, granted, groupColumn),
            {m_session.userId()}};
}

void Visibility::check(const Access &access, const ParamList &params)
{
    // A parameter list gives one value per source name.
    check(access,
          [&params](const Source &source) { return QVariantList{params.value(source.name)}; });
}

void Visibility::check(const Access &access, const MethodArgs &args)
{
    // Arguments are read by position, not by name.
    check(access, [&args](const Source &source) {
        // An optional argument the caller left out counts as Null.
        return QVariantList{source.index < args.count() ? args.value(source.index) : QVariant()};
    });
}

void Visibility::check(const Access &access, const DeltaRow &row)
{
    // A delete checks only old values, an insert only new ones, and an update both: moving a
    // contractor from group 3 to group 4 needs both groups visible.
    check(access, [&row](const Source &source) {
        // The stored row is named by its old values; an insert, or an update that moves the
        // row, also names the place it goes to.
        QVariantList values;
        if (row.kind != DeltaRow::Kind::Insert)
            values.append(row.oldValues.value(source.name));
        if (row.kind != DeltaRow::Kind::Delete && row.newValues.contains(source.name))
            values.append(row.newValues.value(source.name));
        return values;
    });
}

std::optional<RowPlace> Visibility::targetPlace(const Target &target, const QVariant &value,
                                                const Values &values)
{
    // A target with kindSource ignores rowKind and takes its kind from the first value of that
    // source; a null or unmapped value skips the target.
    const RowKind *kind = target.rowKind;
    if (target.kindSource) {
        const QVariantList chosen = values(*target.kindSource);
        const QVariant kindValue = chosen.isEmpty() ? QVariant() : chosen.first();
        kind = kindValue.isNull() ? nullptr : target.kinds.value(kindValue.toLongLong());
        if (!kind)
            return std::nullopt;
    }
    // When positiveId yields no id, only a destination is still placed, with its kind's scope and
    // neither business nor group.
    const std::optional<qint64> id = positiveId(value);
    if (!id) {
        if (target.kind == Target::Kind::Destination)
            return RowPlace{std::nullopt, kind->scope, std::nullopt};
        return std::nullopt;
    }
    // An unknown row or business is left to the handler, which answers "not found" its own way.
    return place(target.kind == Target::Kind::Business ? rows::Business : *kind, *id);
}

void Visibility::check(const Access &access, const Values &values)
{
    // Only See and Change go on to the targets; the other kinds are settled here.
    switch (access.kind) {
    case Access::Kind::Undeclared:
        throw VeskError(QStringLiteral("Доступ к вызову не объявлен на сервере"));
    case Access::Kind::BeforeLogin:
        return;
    case Access::Kind::AnyUser:
        m_session.userId();
        return;
    case Access::Kind::Administrator:
        if (!isAdministrator())
            throw Rights::refusal(m_session.db(), AdministratorRight);
        return;
    case Access::Kind::See:
    case Access::Kind::Change:
        break;
    }
    // placed records whether any value of any target was found, for the final check below.
    bool placed = false;
    for (const Target &target : access.targets) {
        for (const QVariant &value : values(target.id)) {
            const std::optional<RowPlace> found = targetPlace(target, value, values);
            if (!found)
                continue;
            placed = true;
            // rowWithItsRight always sets rowKind, so the dereference relies on that factory; a
            // row with no right from rightSql adds no check.
            if (target.rowRight) {
                const RowKind &kind = *target.rowKind;
                const QVariant right =
                    m_session.db().scalar(kind.rightSql, {positiveId(value).value_or(0)});
                if (right.isValid())
                    requireChange(right.toInt(), *found, target.outsideGroups);
            }
            // The row right above is required in addition to the access's own see or change test.
            if (access.kind == Access::Kind::See)
                requireSee(*found, target.outsideGroups);
            else
                requireChange(access.right, *found, target.outsideGroups);
        }
    }
    // Nothing named a business: the right is still needed somewhere.
    if (!placed && access.kind == Access::Kind::Change)
        Rights::require(m_session.db(), m_session.userId(), access.right, QVariant());
}

} // namespace vesk::server
