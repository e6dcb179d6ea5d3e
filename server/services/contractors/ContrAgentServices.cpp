// Contractors: the list, one contractor's properties, the name check and the saves of the
// contractor dialog.
#include "ContractorServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDateTime>

namespace vesk::server {

using namespace contractors;

namespace {

// The length limit for a contractor name, shared by the field definition and the check in
// readValues.
constexpr int NameLength = 50;
// The length limit for address and description text, used both in the Addr and Descr fields and in
// readValues.
constexpr int TextLength = 2000;

// The list and properties providers share this column list. Its eight columns must stay in the
// order of listFields.
const QString &listSelect()
{
    static const QString sql = QStringLiteral(
        "SELECT c.id_contragent, c.name, c.id_business, c.id_ca_group, c.is_own, c.disabled, "
        "b.name, g.name");
    return sql;
}

// The business is an inner join and the group a left join. A contractor without a group still
// appears, with a Null CAGroupName.
const QString &listJoins()
{
    static const QString sql =
        QStringLiteral(" FROM contragent c JOIN business b ON b.id_business = c.id_business "
                       "LEFT JOIN ca_group g ON g.id_ca_group = c.id_ca_group");
    return sql;
}

// The field order matches the eight columns of listSelect, and contractorProperties relies on
// these positions.
QList<FieldDef> listFields()
{
    return {
        {QStringLiteral("id_ContrAgent"), FieldType::AutoInc, 0, true},
        {QStringLiteral("Name"), FieldType::String, NameLength, false},
        {QStringLiteral("id_business"), FieldType::Integer, 0, false},
        {QStringLiteral("id_CAGroup"), FieldType::Integer, 0, false},
        {QStringLiteral("isOwn"), FieldType::Boolean, 0, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("BusinessName"), FieldType::String, 50, false},
        {QStringLiteral("CAGroupName"), FieldType::String, 50, false},
    };
}

// Params @id_business (Null or negative: every business), @Disabled, @isOwn (Null: either),
// @id_CAGroup (Null or -2: every group, -1: no group) and @id_User (the limits of a
// restricted user come from the session).
ProviderDef contractorList()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCAgent");
    provider.fields = listFields();
    provider.open = [types = provider.fieldTypes()](ServerSession &session, ParamList &params) {
        // Each add appends " AND condition" and its values in placeholder order.
        SqlFilter filter;
        // A negative business stands for every business the user may see.
        if (const auto business = params.optionalInt(u"@id_business"); business && *business >= 0)
            filter.add(QStringLiteral("c.id_business = ?"), {*business});
        if (const auto disabled = params.optionalBool(u"@Disabled"))
            filter.add(QStringLiteral("c.disabled = ?"), {*disabled});
        if (const auto isOwn = params.optionalBool(u"@isOwn"))
            filter.add(QStringLiteral("c.is_own = ?"), {*isOwn});
        // A group of -1 selects contractors with no group, and a positive id selects that group. A
        // value of 0, -2 or any other negative adds no condition.
        if (const auto group = params.optionalInt(u"@id_CAGroup")) {
            if (*group == -1)
                filter.add(QStringLiteral("c.id_ca_group IS NULL"));
            else if (*group > 0)
                filter.add(QStringLiteral("c.id_ca_group = ?"), {*group});
        }
        // The user's business and group limits come from the session and are added whatever the
        // params say.
        Visibility visibility(session);
        filter.add(visibility.visibleBusinesses(QStringLiteral("c.id_business")));
        filter.add(visibility.visibleGroups(GroupScope::ContractorGroups,
                                            QStringLiteral("c.id_ca_group")));
        // "WHERE 1 = 1" lets every filter start with " AND ". Ordering by the name, then by column
        // 1 (the id), keeps equal names in a stable order.
        return session.db().rows(listSelect() + listJoins() + QStringLiteral(" WHERE 1 = 1") +
                                     filter.sql + QStringLiteral(" ORDER BY c.name, 1"),
                                 filter.values, types);
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    return provider;
}

// Param @id_ContrAgent; -1 answers the template row of a new contractor.
ProviderDef contractorProperties()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCAProp");
    provider.fields = listFields();
    provider.fields[0] = {QStringLiteral("id_ContrAgent"), FieldType::AutoInc, 0, true};
    // The six extra fields take positions 8 to 13, after the eight list fields, in the order of
    // the extra SELECT columns below.
    provider.fields += {
        {QStringLiteral("Id_Currency"), FieldType::Integer, 0, false},
        {QStringLiteral("CurrencyName"), FieldType::String, 30, false},
        {QStringLiteral("Addr"), FieldType::String, TextLength, false},
        {QStringLiteral("Descr"), FieldType::String, TextLength, false},
        {QStringLiteral("ShowInRoot"), FieldType::Boolean, 0, false},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, false},
    };
    // The whole field list is captured, because the template row needs its size and rows() needs
    // its types.
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        const qint64 id = params.requiredInt(u"@id_ContrAgent");
        // For -1 no query runs. The answer is one row of Nulls whose boolean fields are false, for
        // a new contractor.
        if (id == -1) {
            QVariantList row(fields.size());
            // The indexes follow the field order: 4 isOwn and 5 Disabled from listFields, and 12
            // ShowInRoot as the fifth appended field. They must change if that order does.
            row[4] = false;  // isOwn
            row[5] = false;  // Disabled
            row[12] = false; // ShowInRoot
            return QList<QVariantList>{row};
        }
        // The list columns are read, then currency, address, description, flag and stamp. An
        // unknown id yields no row.
        return session.db().rows(listSelect() +
                                     QStringLiteral(", c.id_cur, cu.name, c.addr, c.descr, "
                                                    "c.show_in_root, c.last_updated") +
                                     listJoins() +
                                     QStringLiteral(" LEFT JOIN currency cu ON cu.id_cur = "
                                                    "c.id_cur WHERE c.id_contragent = ?"),
                                 {id}, fields);
    };
    provider.access = Access::see({row(rows::Contractor, param(QStringLiteral("@id_ContrAgent")))});
    return provider;
}

// Counts contractors of the business with exactly this name, leaving out exceptContractor. An edit
// passes its own id so that keeping its own name is not a clash, and addContractor passes 0.
bool nameTaken(Database &db, qint64 business, const QString &name, qint64 exceptContractor)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM contragent WHERE id_business = ? "
                                    "AND name = ? AND id_contragent <> ?"),
                     {business, name, exceptContractor})
               .toLongLong() > 0;
}

// The values both saves take, in the order they come after the name and business.
struct ContractorValues
{
    QString name;
    qint64 business = 0;
    // No value means no group, stored as Null through nullable.
    std::optional<qint64> group;
    // This is either Null or a positive currency id, as built by readValues.
    QVariant currency;
    QVariant addr;
    QVariant descr;
};

// The business always follows the name, and the address and description follow the currency.
// addContractor uses 0, 2, 4, so the address and description are at 5 and 6. editContractor uses
// 1, 3, 6, with business at 2 and address and description at 7 and 8.
ContractorValues readValues(MethodArgs &args, int nameAt, int groupAt, int currencyAt)
{
    ContractorValues values;
    values.name = requiredText(args.value(nameAt), NameLength, QStringLiteral("Наименование"),
                               QStringLiteral("Не введено наименование"));
    // The business is read with args.toInt and is not run through positiveId, unlike the group and
    // currency.
    values.business = args.toInt(nameAt + 1);
    values.group = positiveId(args.value(groupAt));
    values.currency = nullable(positiveId(args.value(currencyAt)));
    values.addr = optionalText(args.value(currencyAt + 1), TextLength, QStringLiteral("Адрес"));
    values.descr = optionalText(args.value(currencyAt + 2), TextLength, QStringLiteral("Описание"));
    return values;
}

// The message given to the destination group checks of both the add and the edit.
QString createOutsideGroups()
{
    return QStringLiteral("Вы можете создавать контрагентов только в доступных вам группах.");
}

// Whether the values can be stored for a contractor (none yet: a new one) of their business.
bool acceptable(ServerSession &session, const ContractorValues &values, qint64 exceptContractor)
{
    Database &db = session.db();
    // A chosen group must exist and belong to the contractor's business. An unknown group gives an
    // invalid scalar and is refused.
    if (values.group) {
        const QVariant business =
            db.scalar(QStringLiteral("SELECT id_business FROM ca_group WHERE id_ca_group = ?"),
                      {*values.group});
        if (!business.isValid() || business.toLongLong() != values.business)
            return false;
    }
    // A Null currency passes. The name must be free within the business, apart from the contractor
    // itself.
    return currencyAcceptable(db, values.currency) &&
           !nameTaken(db, values.business, values.name, exceptContractor);
}

// (business, name, contractor id or -1) -> -1 when another contractor of the business has the
// name, else 1.
QVariant checkContractor(ServerSession &session, MethodArgs &args)
{
    // The name is trimmed as requiredText trims it on save, so "  Acme " is checked as "Acme". A
    // missing or Null third argument is treated as 0.
    return nameTaken(session.db(), args.toInt(0), args.toText(1).trimmed(),
                     args.toOptionalInt(2).value_or(0))
               ? NotSaved
               : 1;
}

// (name, business, group, is-own, currency, address, description, show-in-root) -> the new
// id; -1 when the business is unknown, the group foreign or the name taken.
QVariant addContractor(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const ContractorValues values = readValues(args, 0, 2, 4);
    // An unknown business is refused before acceptable runs its group, currency and name checks.
    if (!rowExists(db, QStringLiteral("business"), QStringLiteral("id_business"),
                   values.business) ||
        !acceptable(session, values, 0))
        return NotSaved;
    // Arguments 3 and 7 are stored as booleans. last_updated starts at the current time. The new
    // id is the method's result.
    return db.insert(QStringLiteral("INSERT INTO contragent (name, id_business, id_ca_group, "
                                    "is_own, id_cur, addr, descr, show_in_root, last_updated) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id_contragent"),
                     {values.name, values.business, nullable(values.group), args.value(3).toBool(),
                      values.currency, values.addr, values.descr, args.value(7).toBool(),
                      QDateTime::currentDateTime()});
}

// (id, name, business, group, is-own, disabled, currency, address, description, show-in-root
// [, LastUpdated as read]) -> 1 when saved; -1 when the contractor is unknown, would change its
// business (its representatives and operations stay with the business), or the values are not
// acceptable. A contractor saved since the LastUpdated sent is refused.
QVariant editContractor(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(0);
    const ContractorValues values = readValues(args, 1, 3, 6);
    // Reads id_business and last_updated under a row lock outside SQLite, so the checks and the
    // update below see one state of the row.
    const std::optional<StampedRow> stored =
        lockStamped(db, QStringLiteral("contragent"), QStringLiteral("id_contragent"), id,
                    {QStringLiteral("id_business")});
    if (!stored)
        return NotSaved;
    // The stamp the client read is argument 10, and it is optional. The comparison itself is done
    // by StaleRowCheck.
    requireStamp(args, 10, *stored);
    // stored->values[0] is the id_business read by lockStamped. Any other business in argument 2
    // refuses the save.
    if (stored->values[0].toLongLong() != values.business || !acceptable(session, values, id))
        return NotSaved;
    // updateStamped also requires last_updated to be unchanged since the lock, and throws if no
    // row was updated.
    updateStamped(db, QStringLiteral("contragent"), QStringLiteral("id_contragent"), id,
                  QStringLiteral("name = ?, id_ca_group = ?, is_own = ?, disabled = ?, "
                                 "id_cur = ?, addr = ?, descr = ?, show_in_root = ?"),
                  {values.name, nullable(values.group), args.value(4).toBool(),
                   args.value(5).toBool(), values.currency, values.addr, values.descr,
                   args.value(9).toBool()},
                  *stored);
    return 1;
}

// (id, out name, out business, out group, out currency) -> 1 when found, else 0.
QVariant contractorBrief(ServerSession &session, MethodArgs &args)
{
    // Reads four columns whose types are given in select order. An unknown id gives no row, and
    // the method returns 0.
    const QList<QVariantList> found = session.db().rows(
        QStringLiteral("SELECT name, id_business, id_ca_group, id_cur FROM contragent "
                       "WHERE id_contragent = ?"),
        {args.toInt(0)},
        {FieldType::String, FieldType::Integer, FieldType::Integer, FieldType::Integer});
    if (found.isEmpty())
        return 0;
    // Fills out arguments 1 to 4 only as far as the caller sent them. With three arguments, only
    // the name and the business are set.
    for (int i = 0; i < 4 && i + 1 < args.count(); ++i)
        args.set(i + 1, found[0][i]);
    return 1;
}

} // namespace

void registerContrAgentServices(ServiceRegistry &registry)
{
    registry.addProvider(contractorList());
    registry.addProvider(contractorProperties());
    // The name check needs the right to see the business in argument 0.
    registry.addMethod({QStringLiteral("UN_Check_CA_ContrAgent"), checkContractor, false,
                        Access::see({business(arg(0))})});
    // Adding needs ChangeRight on the business in argument 1, and the group in argument 2 must be
    // an allowed destination.
    registry.addMethod(
        {QStringLiteral("ContrAgentAdd"), addContractor, true,
         Access::change(ChangeRight, {business(arg(1)), destination(rows::ContractorGroup, arg(2),
                                                                    createOutsideGroups())})});
    // Editing checks the contractor in argument 0, the business in argument 2 and the destination
    // group in argument 3.
    registry.addMethod(
        {QStringLiteral("ContrAgentEdit"), editContractor, true,
         Access::change(ChangeRight,
                        {row(rows::Contractor, arg(0)), business(arg(2)),
                         destination(rows::ContractorGroup, arg(3), createOutsideGroups())})});
    registry.addMethod({QStringLiteral("CA_CAGetProp"), contractorBrief, false,
                        Access::see({row(rows::Contractor, arg(0))})});
}

} // namespace vesk::server
