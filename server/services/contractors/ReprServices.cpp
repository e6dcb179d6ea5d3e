// Representatives: the two lists, one representative's properties, the saves of the full and
// the short dialog, and the delete that keeps operations intact.
#include "ContractorServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <QDateTime>
#include <QStringList>

namespace vesk::server {

using namespace contractors;

namespace {

// Longest texts accepted for a representative's name, each of its three name parts, and the
// address and description. The same numbers are given as the field sizes and the limits checked by
// optionalText and requiredText.
constexpr int NameLength = 255;
constexpr int PartLength = 30;
constexpr int TextLength = 2000;

// The name a list shows: a legal person's name, a natural person's last, first and middle names.
QVariant displayName(const QVariant &isJur, const QVariant &name, const QStringList &parts)
{
    // A legal person's name is answered as stored, Null included. For a natural person the empty
    // parts are dropped and the rest are joined. For example, the parts ("Ivanov", "",
    // "Petrovich") give "Ivanov Petrovich". When all three parts are empty the answer is an empty
    // string, not Null.
    if (isJur.toBool())
        return name;
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(u' ');
}

// The field list has to follow the first columns of the list query in order, because each row is
// cut to 11 or 14 values after the display name is filled in.
QList<FieldDef> listFields(bool withGroup)
{
    QList<FieldDef> fields{
        {QStringLiteral("id_Repr"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_ContrAgent"), FieldType::Integer, 0, false},
        {QStringLiteral("isJur"), FieldType::Boolean, 0, false},
        {QStringLiteral("Name"), FieldType::String, NameLength, false},
        {QStringLiteral("CAName"), FieldType::String, 50, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("Id_Currency"), FieldType::Integer, 0, false},
        {QStringLiteral("CurrencyName"), FieldType::String, 30, false},
        {QStringLiteral("id_business"), FieldType::Integer, 0, false},
        {QStringLiteral("ID_Main"), FieldType::Integer, 0, false},
        {QStringLiteral("NeedSend"), FieldType::Boolean, 0, false},
    };
    // The group name, group id and business name are query columns 11 to 13. They are kept only
    // for the list that asks for them.
    if (withGroup) {
        fields += {
            {QStringLiteral("GroupName"), FieldType::String, NameLength, false},
            {QStringLiteral("id_Repr_Group"), FieldType::Integer, 0, false},
            {QStringLiteral("BusinessName"), FieldType::String, 50, false},
        };
    }
    return fields;
}

// Params @id_ContrAgent (Null: every representative, -13: those without a contractor),
// @Disabled (Null: either), @id_Bsn (Null or negative: every business), @id_Group (Null or
// -2: every group, -1: no group).
ProviderDef reprList(const QString &name, bool withGroup)
{
    ProviderDef provider;
    provider.name = name;
    provider.fields = listFields(withGroup);
    provider.open = [withGroup](ServerSession &session, ParamList &params) {
        SqlFilter filter;
        // When the contractor param is absent, no contractor filter is added. The value -13
        // selects representatives without a contractor. Any other value, 0 and other negatives
        // included, is matched as an id.
        if (const auto contractor = params.optionalInt(u"@id_ContrAgent")) {
            if (*contractor == -13)
                filter.add(QStringLiteral("r.id_contragent IS NULL"));
            else
                filter.add(QStringLiteral("r.id_contragent = ?"), {*contractor});
        }
        if (const auto disabled = params.optionalBool(u"@Disabled"))
            filter.add(QStringLiteral("r.disabled = ?"), {*disabled});
        // A negative business id adds no filter, so it lists every business, just as Null does.
        if (const auto business = params.optionalInt(u"@id_Bsn"); business && *business >= 0)
            filter.add(QStringLiteral("r.id_business = ?"), {*business});
        // The value -1 asks for representatives without a group and a positive id asks for that
        // group. The value 0, -2 and any other negative add no condition.
        if (const auto group = params.optionalInt(u"@id_Group")) {
            if (*group == -1)
                filter.add(QStringLiteral("r.id_repr_group IS NULL"));
            else if (*group > 0)
                filter.add(QStringLiteral("r.id_repr_group = ?"), {*group});
        }
        // A representative of a contractor is seen with its contractor.
        Visibility visibility(session);
        // Representatives are restricted to the businesses this session may see, by their own
        // business column.
        filter.add(visibility.visibleBusinesses(QStringLiteral("r.id_business")));
        // The contractor-group restriction applies through the LEFT JOINed contractor. A
        // representative without a contractor has a Null c.id_ca_group, so the OR lets it pass
        // regardless of the group condition.
        const SqlCondition groups =
            visibility.visibleGroups(GroupScope::ContractorGroups, QStringLiteral("c.id_ca_group"));
        filter.add(QStringLiteral("(r.id_contragent IS NULL OR %1)").arg(groups.sql),
                   groups.values);
        using T = FieldType;
        // "WHERE 1 = 1" lets the filter's conditions follow with no special first case. The inner
        // JOIN on business leaves out representatives whose business row is missing. Rows sort by
        // the first non-null of name, last, first and middle name, with ties broken by id (column
        // 1). The three name parts are fetched last, as columns 14 to 16, only to build the
        // display name.
        const QList<QVariantList> stored = session.db().rows(
            QStringLiteral("SELECT r.id_repr, r.id_contragent, r.is_jur, r.name, c.name, "
                           "r.disabled, r.id_cur, cu.name, r.id_business, r.id_main, "
                           "r.need_send, rg.name, r.id_repr_group, b.name, r.last_name, "
                           "r.first_name, r.middle_name FROM repr r "
                           "JOIN business b ON b.id_business = r.id_business "
                           "LEFT JOIN contragent c ON c.id_contragent = r.id_contragent "
                           "LEFT JOIN currency cu ON cu.id_cur = r.id_cur "
                           "LEFT JOIN repr_group rg ON rg.id_repr_group = r.id_repr_group "
                           "WHERE 1 = 1") +
                filter.sql +
                QStringLiteral(" ORDER BY COALESCE(r.name, r.last_name, r.first_name, "
                               "r.middle_name), 1"),
            filter.values,
            {T::Integer, T::Integer, T::Boolean, T::String, T::String, T::Boolean, T::Integer,
             T::String, T::Integer, T::Integer, T::Boolean, T::String, T::Integer, T::String,
             T::String, T::String, T::String});
        // Column 3 is replaced by the display name, built from the last, first and middle name
        // columns in that order. The row is then cut: to 11 values for the short list, which drops
        // the group columns and the name parts, or to 14 values, which drops only the name parts.
        QList<QVariantList> rows;
        for (QVariantList row : stored) {
            row[3] = displayName(row[2], row[3],
                                 {row[14].toString(), row[15].toString(), row[16].toString()});
            row.resize(withGroup ? 14 : 11);
            rows.append(row);
        }
        return rows;
    };
    // The caller must be allowed to see the business and the contractor named by the params.
    provider.access = Access::see({business(param(QStringLiteral("@id_Bsn"))),
                                   row(rows::Contractor, param(QStringLiteral("@id_ContrAgent")))});
    return provider;
}

// Param @id_Repr; -1 answers the template row of a new representative.
ProviderDef reprProperties()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsReprProp");
    provider.fields = {
        {QStringLiteral("Name"), FieldType::String, NameLength, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("Addr"), FieldType::String, TextLength, false},
        {QStringLiteral("Descr"), FieldType::String, TextLength, false},
        {QStringLiteral("id_Repr"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_ContrAgent"), FieldType::Integer, 0, false},
        {QStringLiteral("isJur"), FieldType::Boolean, 0, false},
        {QStringLiteral("FirstName"), FieldType::String, PartLength, false},
        {QStringLiteral("MiddleName"), FieldType::String, PartLength, false},
        {QStringLiteral("LastName"), FieldType::String, PartLength, false},
        {QStringLiteral("CAName"), FieldType::String, 50, false},
        {QStringLiteral("Id_Currency"), FieldType::Integer, 0, false},
        {QStringLiteral("CurrencyName"), FieldType::String, 30, false},
        {QStringLiteral("NeedSend"), FieldType::Boolean, 0, false},
        {QStringLiteral("GroupName"), FieldType::String, NameLength, false},
        {QStringLiteral("id_Repr_Group"), FieldType::Integer, 0, false},
        {QStringLiteral("id_Bsn"), FieldType::Integer, 0, true},
        {QStringLiteral("BIK"), FieldType::String, 255, false},
        {QStringLiteral("Bank"), FieldType::String, 255, false},
        {QStringLiteral("AccName"), FieldType::String, 255, false},
        {QStringLiteral("CorAccNAme"), FieldType::String, 255, false},
        {QStringLiteral("OKPO"), FieldType::String, 50, false},
        {QStringLiteral("INN"), FieldType::String, 50, false},
        {QStringLiteral("KPP"), FieldType::String, 50, false},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, false},
    };
    // The lambda keeps its own copy of the field list. It uses that copy both to size the template
    // row and to type the columns read.
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        // The value -1 answers one row without touching the database. All 25 values are Null
        // except the defaults set below, whose indices follow the field list: Disabled is 1, isJur
        // is 6 and NeedSend is 13.
        const qint64 id = params.requiredInt(u"@id_Repr");
        if (id == -1) {
            QVariantList row(fields.size());
            row[1] = false; // Disabled
            row[6] = true;  // isJur
            row[13] = true; // NeedSend
            return QList<QVariantList>{row};
        }
        // The SELECT lists its columns in exactly the order of the fields. The last column,
        // last_updated, is read as the 8-byte LastUpdated field, which a dialog sends back as the
        // stamp it read.
        return session.db().rows(
            QStringLiteral("SELECT r.name, r.disabled, r.addr, r.descr, r.id_repr, "
                           "r.id_contragent, r.is_jur, r.first_name, r.middle_name, "
                           "r.last_name, c.name, r.id_cur, cu.name, r.need_send, rg.name, "
                           "r.id_repr_group, r.id_business, r.bik, r.bank, r.acc_name, "
                           "r.cor_acc_name, r.okpo, r.inn, r.kpp, r.last_updated FROM repr r "
                           "LEFT JOIN contragent c ON c.id_contragent = r.id_contragent "
                           "LEFT JOIN currency cu ON cu.id_cur = r.id_cur "
                           "LEFT JOIN repr_group rg ON rg.id_repr_group = r.id_repr_group "
                           "WHERE r.id_repr = ?"),
            {id}, fields);
    };
    // The caller must be allowed to see the representative named by @id_Repr.
    provider.access = Access::see({row(rows::Repr, param(QStringLiteral("@id_Repr")))});
    return provider;
}

// The values both dialogs send in one run: is-legal, name, first, middle and last names,
// currency, blocked, address, description. A legal person keeps only the name, a natural
// person only the three names.
struct PersonValues
{
    // The defaults describe a legal person who is not blocked. Name fields of the other kind of
    // person stay Null, so a save writes Null into those columns.
    bool isJur = true;
    QVariant name, firstName, middleName, lastName;
    QVariant currency;
    bool disabled = false;
    QVariant addr, descr;
};

// Reads nine consecutive arguments starting at the is-legal flag. It validates them before any
// lock or write, so a too-long or blank text throws VeskError before anything changes. A legal
// person must have a name. A natural person needs at least one of the three name parts, and the
// name argument is ignored.
PersonValues readPerson(MethodArgs &args, int at)
{
    PersonValues values;
    values.isJur = args.value(at).toBool();
    if (values.isJur) {
        values.name = requiredText(args.value(at + 1), NameLength, QStringLiteral("Название"),
                                   QStringLiteral("Не введено наименование"));
    } else {
        values.firstName = optionalText(args.value(at + 2), PartLength, QStringLiteral("Имя"));
        values.middleName =
            optionalText(args.value(at + 3), PartLength, QStringLiteral("Отчество"));
        values.lastName = optionalText(args.value(at + 4), PartLength, QStringLiteral("Фамилия"));
        if (values.firstName.isNull() && values.middleName.isNull() && values.lastName.isNull()) {
            throw VeskError(QStringLiteral("Не введены фамилия, имя и отчество. Заполните "
                                           "хотя бы одно из этих полей."));
        }
    }
    // The currency id passes through positiveId and nullable. The result, Null or an id, is
    // checked against known currencies later by currencyAcceptable.
    values.currency = nullable(positiveId(args.value(at + 5)));
    values.disabled = args.value(at + 6).toBool();
    values.addr = optionalText(args.value(at + 7), TextLength, QStringLiteral("Адрес"));
    values.descr = optionalText(args.value(at + 8), TextLength, QStringLiteral("Описание"));
    return values;
}

// These nine columns must follow the order of personList's values. personSets builds its SET list
// from this same string.
const QString &personColumns()
{
    static const QString columns = QStringLiteral(
        "is_jur, name, first_name, middle_name, last_name, id_cur, disabled, addr, descr");
    return columns;
}

// The order here must match personColumns: is_jur, name, the three name parts, id_cur, disabled,
// addr and descr.
QVariantList personList(const PersonValues &v)
{
    return {v.isJur,    v.name,     v.firstName, v.middleName, v.lastName,
            v.currency, v.disabled, v.addr,      v.descr};
}

// BIK, bank, account, correspondent account, OKPO, INN, KPP.
QVariantList readBank(MethodArgs &args, int at)
{
    // Gives the captions and maximum lengths of the seven bank details. They are in the order of
    // bankSets and of the INSERT columns bik to kpp, and are read from seven consecutive
    // arguments.
    static const QList<std::pair<const char *, int>> columns{
        {"БИК", 255}, {"Банк", 255}, {"Рас. счет", 255}, {"Кор. счет", 255},
        {"ОКПО", 50}, {"ИНН", 50},   {"КПП", 50}};
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        values.append(optionalText(args.value(at + i), columns[i].second,
                                   QString::fromUtf8(columns[i].first)));
    }
    return values;
}

// There are seven placeholders, in the order readBank returns its values.
const QString &bankSets()
{
    static const QString sets =
        QStringLiteral("bik = ?, bank = ?, acc_name = ?, cor_acc_name = ?, okpo = ?, inn = ?, "
                       "kpp = ?");
    return sets;
}

// The answer is nullopt when no contragent row has that id. It is used both to validate a
// contractor argument and to find the business its representative must belong to.
std::optional<qint64> contractorBusiness(Database &db, qint64 contractor)
{
    const QVariant business = db.scalar(
        QStringLiteral("SELECT id_business FROM contragent WHERE id_contragent = ?"), {contractor});
    return business.isValid() ? std::optional<qint64>(business.toLongLong()) : std::nullopt;
}

// A group is acceptable when it is none or one of the business's representative groups.
bool groupAcceptable(Database &db, std::optional<qint64> group, qint64 business)
{
    // No group is always acceptable. Otherwise the group must exist and belong to the given
    // business.
    return !group || db.scalar(QStringLiteral("SELECT 1 FROM repr_group WHERE "
                                              "id_repr_group = ? AND id_business = ?"),
                               {*group, business})
                         .isValid();
}

// Turns "is_jur, name, ..., descr" into "is_jur = ?, name = ?, ..., descr = ?". The result has
// nine placeholders in personColumns' order.
QString personSets()
{
    return personColumns().split(QStringLiteral(", ")).join(QStringLiteral(" = ?, ")) +
           QStringLiteral(" = ?");
}

// (contractor, is-legal, name, first, middle, last, currency, blocked, address, description,
// business, send flag, BIK, bank, account, correspondent account, OKPO, INN, KPP) -> the new
// id; -1 when the contractor or business is unknown. With a contractor the representative
// belongs to the contractor's business.
QVariant addRepr(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    // The arguments are read as follows: the contractor is at 0, the person at 1 to 9, the
    // business at 10, the send flag at 11 and the bank details at 12 to 18.
    const std::optional<qint64> contractor = positiveId(args.value(0));
    const PersonValues person = readPerson(args, 1);
    const QVariantList bank = readBank(args, 12);
    // With a contractor, argument 10 is ignored and the contractor's own business is used. An
    // unknown contractor gives nullopt and so NotSaved.
    std::optional<qint64> business =
        contractor ? contractorBusiness(db, *contractor) : positiveId(args.value(10));
    if (!business ||
        !rowExists(db, QStringLiteral("business"), QStringLiteral("id_business"), *business) ||
        !currencyAcceptable(db, person.currency))
        return NotSaved;
    // There are 20 placeholders: contractor, business and send flag, then nine person values,
    // seven bank values and the creation time as last_updated.
    return db.insert(QStringLiteral("INSERT INTO repr (id_contragent, id_business, need_send, "
                                    "%1, bik, bank, acc_name, cor_acc_name, okpo, inn, kpp, "
                                    "last_updated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?, ?, ?, ?, ?, ?) RETURNING id_repr")
                         .arg(personColumns()),
                     QVariantList{nullable(contractor), *business, args.value(11).toBool()} +
                         personList(person) + bank + QVariantList{QDateTime::currentDateTime()});
}

// (id, contractor, is-legal, name, first, middle, last, currency, blocked, address,
// description, send flag, BIK, bank, account, correspondent account, OKPO, INN, KPP
// [, LastUpdated as read]) -> 1 when saved; -1 when the representative or contractor is
// unknown. Moving to a contractor of another business moves the representative there and out
// of its group. A representative saved since the LastUpdated sent is refused.
QVariant editRepr(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    // The arguments are read as follows: the id is at 0, the contractor at 1, the person at 2 to
    // 10, the send flag at 11, the bank details at 12 to 18 and the stamp read by the dialog at
    // 19.
    const qint64 id = args.toInt(0);
    const std::optional<qint64> contractor = positiveId(args.value(1));
    const PersonValues person = readPerson(args, 2);
    const QVariantList bank = readBank(args, 12);
    // The row is locked before the stamp is compared, so no other save can slip in between the
    // check and the update. The current business is read along with it.
    const std::optional<StampedRow> stored = lockStamped(
        db, QStringLiteral("repr"), QStringLiteral("id_repr"), id, {QStringLiteral("id_business")});
    if (!stored)
        return NotSaved;
    requireStamp(args, 19, *stored);
    if (!currencyAcceptable(db, person.currency))
        return NotSaved;
    // Without a contractor the representative keeps its business and its contractor column is set
    // to Null.
    qint64 business = stored->values[0].toLongLong();
    QString sets = QStringLiteral("id_contragent = ?, id_business = ?, need_send = ?, ") +
                   personSets() + QStringLiteral(", ") + bankSets();
    // A contractor of another business moves the representative to that business. It also clears
    // the group, because a group is valid only within its own business, as groupAcceptable shows.
    if (contractor) {
        const std::optional<qint64> own = contractorBusiness(db, *contractor);
        if (!own)
            return NotSaved;
        if (*own != business) {
            business = *own;
            sets += QStringLiteral(", id_repr_group = NULL");
        }
    }
    // The values follow sets: three leading values, nine person values, then seven bank values.
    // The stamp locked above guards the write, as updateStamped states.
    updateStamped(db, QStringLiteral("repr"), QStringLiteral("id_repr"), id, sets,
                  QVariantList{nullable(contractor), business, args.value(11).toBool()} +
                      personList(person) + bank,
                  *stored);
    return 1;
}

// (is-legal, name, first, middle, last, currency, blocked, address, description, business,
// group) -> the new id; -1 when the business is unknown or the group not one of its groups.
QVariant addReprShort(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    // The arguments are read as follows: the person is at 0 to 8, the business at 9 and the group
    // at 10. The short dialog sends no contractor, send flag or bank details.
    const PersonValues person = readPerson(args, 0);
    const qint64 business = args.toInt(9);
    const std::optional<qint64> group = positiveId(args.value(10));
    if (!rowExists(db, QStringLiteral("business"), QStringLiteral("id_business"), business) ||
        !groupAcceptable(db, group, business) || !currencyAcceptable(db, person.currency))
        return NotSaved;
    // There are 12 placeholders: business, group, nine person values and the creation time.
    return db.insert(QStringLiteral("INSERT INTO repr (id_business, id_repr_group, %1, "
                                    "last_updated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                    "RETURNING id_repr")
                         .arg(personColumns()),
                     QVariantList{business, nullable(group)} + personList(person) +
                         QVariantList{QDateTime::currentDateTime()});
}

// (id, is-legal, name, first, middle, last, currency, blocked, address, description, group
// [, LastUpdated as read]) -> 1 when saved; -1 when the representative is unknown or the group
// not of its business. A representative saved since the LastUpdated sent is refused.
QVariant editReprShort(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(0);
    // The arguments are read as follows: the person is at 1 to 9, the group at 10 and the stamp
    // read at 11.
    const PersonValues person = readPerson(args, 1);
    const std::optional<qint64> group = positiveId(args.value(10));
    const std::optional<StampedRow> stored = lockStamped(
        db, QStringLiteral("repr"), QStringLiteral("id_repr"), id, {QStringLiteral("id_business")});
    if (!stored)
        return NotSaved;
    requireStamp(args, 11, *stored);
    // The group is checked against the business the locked row holds, not against any argument.
    if (!groupAcceptable(db, group, stored->values[0].toLongLong()) ||
        !currencyAcceptable(db, person.currency))
        return NotSaved;
    // Only the group and the person columns change. The contractor, business, send flag and bank
    // details stay as stored.
    updateStamped(db, QStringLiteral("repr"), QStringLiteral("id_repr"), id,
                  QStringLiteral("id_repr_group = ?, ") + personSets(),
                  QVariantList{nullable(group)} + personList(person), *stored);
    return 1;
}

// (id) -> 1 when deleted with its contacts and comments; -1 when unknown. A representative
// that operations name stays: deleting it would leave them without their counterparty.
QVariant deleteRepr(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(0);
    // An unknown id answers NotSaved. A representative still named by an operation throws instead,
    // so the user sees why it stays.
    if (!rowExists(db, QStringLiteral("repr"), QStringLiteral("id_repr"), id))
        return NotSaved;
    if (db.scalar(QStringLiteral("SELECT 1 FROM vesk_oper WHERE id_repr = ? LIMIT 1"), {id})
            .isValid()) {
        throw VeskError(
            QStringLiteral("Представитель используется в операциях и не может быть удален"));
    }
    // The representative's contacts and comments are removed first and its own row last.
    db.exec(QStringLiteral("DELETE FROM repr_contact WHERE id_repr = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM repr_comment WHERE id_repr = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM repr WHERE id_repr = ?"), {id});
    return 1;
}

} // namespace

void registerReprServices(ServiceRegistry &registry)
{
    // Both lists come from one builder. "dsPepr" has 11 fields without the group columns, and
    // "dsReprVesk" has 14 with them.
    registry.addProvider(reprList(QStringLiteral("dsPepr"), false));
    registry.addProvider(reprList(QStringLiteral("dsReprVesk"), true));
    registry.addProvider(reprProperties());
    // Adding requires the change right, plus sight of the contractor in argument 0 and of the
    // business in argument 10.
    registry.addMethod(
        {QStringLiteral("ReprAdd"), addRepr, true,
         Access::change(ChangeRight, {row(rows::Contractor, arg(0)), business(arg(10))})});
    registry.addMethod(
        {QStringLiteral("ReprEdit"), editRepr, true,
         Access::change(ChangeRight, {row(rows::Repr, arg(0)), row(rows::Contractor, arg(1))})});
    // The short add is checked against the business in argument 9 and the group in argument 10.
    // These are the same arguments addReprShort validates.
    registry.addMethod(
        {QStringLiteral("ReprAdd_Vesk"), addReprShort, true,
         Access::change(ChangeRight, {business(arg(9)), row(rows::ReprGroup, arg(10))})});
    // The short edit is checked against the representative in argument 0 and the group in argument
    // 10.
    registry.addMethod(
        {QStringLiteral("ReprEdit_Vesk"), editReprShort, true,
         Access::change(ChangeRight, {row(rows::Repr, arg(0)), row(rows::ReprGroup, arg(10))})});
    registry.addMethod({QStringLiteral("CA_ReprDel"), deleteRepr, true,
                        Access::change(ChangeRight, {row(rows::Repr, arg(0))})});
}

} // namespace vesk::server
