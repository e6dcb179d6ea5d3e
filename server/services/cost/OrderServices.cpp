// Production orders: the list of a period, one order's record with its save, the visas and
// the deletion.
#include "Cost_p.h"
#include "Database.h"
#include "MethodArgs.h"
#include "Rights.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDateTime>

namespace vesk::server::cost {

namespace {

// How a field of the order record is written by a save.
enum class Edit { None, Text, Number, Hours, Integer, Date, Goods };

// One field of the order record: the name the workstation uses, the expression the SELECT reads,
// the type and size given to the field definition, and how a save treats the value. Edit::None
// marks a field that a save never writes.
struct OrderField
{
    QString name;   // as the workstation names it
    QString column; // as the query reads it
    FieldType type;
    // Length passed to text() when a save writes a text field, and the size in the field
    // definition. It is 0 for fields that are not strings.
    int size;
    Edit edit;
};

// Appends 44 Float fields, four sections times eleven patterns. Each field's name and column are
// made by substituting the section into a pattern.
void addSections(QList<OrderField> &fields)
{
    // Field name pattern, column pattern and how a save writes it; '#' stands for the
    // section as the field names spell it, '$' for the column names' spelling.
    static const struct
    {
        const char *field;
        const char *column;
        Edit edit;
    } values[] = {
        {"Time_#Price", "time_$_price", Edit::Number},
        {"Time_#_Time", "time_$_time", Edit::Hours},
        {"Time_#_Tuning", "time_$_tuning", Edit::Hours},
        {"Time_#Delta", "time_$_delta", Edit::Hours},
        {"Raw_#Amount", "raw_$_amount", Edit::Number},
        {"Raw_#2", "raw_$2", Edit::Number},
        {"Raw_#PriceStat", "raw_$_price_stat", Edit::Number},
        {"Time_#1", "time_$1", Edit::Hours},
        {"Time_#2", "time_$2", Edit::Hours},
        {"Raw_#1", "raw_$1", Edit::Number},
        {"Raw_#Delta", "raw_$_delta", Edit::Number},
    };
    // Sections go in this order and each one gets all eleven patterns. So the record holds Form's
    // eleven fields, then Print's, Lam's and Rez's.
    for (const char *section : {"Form", "Print", "Lam", "Rez"}) {
        const QString name = QString::fromLatin1(section);
        for (const auto &value : values) {
            // Example: section "Print" with the pattern {"Time_#Price", "time_$_price"} gives the
            // field "Time_PrintPrice" and the column "p.time_print_price". Only the column takes
            // the lower-cased section.
            fields.append({QString::fromLatin1(value.field).replace(u'#', name),
                           QStringLiteral("p.") +
                               QString::fromLatin1(value.column).replace(u'$', name.toLower()),
                           FieldType::Float, 0, value.edit});
        }
    }
}

// The order record: durations travel as hours, never as date-times.
const QList<OrderField> &orderFields()
{
    // Built once, on first use, as a function-local static. The order of the appends below sets
    // the field order both on the wire and in the SELECT list.
    static const QList<OrderField> fields = [] {
        using T = FieldType;
        QList<OrderField> list{
            {QStringLiteral("id_Project"), QStringLiteral("p.id_project"), T::AutoInc, 0,
             Edit::None},
            {QStringLiteral("Name"), QStringLiteral("p.name"), T::String, 255, Edit::Text},
            {QStringLiteral("id_User"), QStringLiteral("p.id_user"), T::Integer, 0, Edit::None},
            {QStringLiteral("PrjNum"), QStringLiteral("p.prj_num"), T::Integer, 0, Edit::Integer},
            {QStringLiteral("PrjDate"), QStringLiteral("p.prj_date"), T::DateTime, 0, Edit::Date},
            {QStringLiteral("DateCreate"), QStringLiteral("p.date_create"), T::DateTime, 0,
             Edit::None},
            {QStringLiteral("id_Inv"), QStringLiteral("p.id_inv"), T::Integer, 0, Edit::Integer},
            {QStringLiteral("Disabled"), QStringLiteral("p.disabled"), T::Boolean, 0, Edit::None},
        };
        // Names whose column is "p." plus the lower-cased name. For example "Klishe_Amount" reads
        // "p.klishe_amount", and a save writes it through money().
        for (const char *name :
             {"Amount1", "Amount2", "Inv1", "Inv2", "Klishe_Amount", "Klishe_Amount2",
              "Klishe_Price", "Klishe_Price2", "Price", "Klishe_Inv1", "Klishe_Inv2"}) {
            const QString field = QString::fromLatin1(name);
            list.append({field, QStringLiteral("p.") + field.toLower(), T::Float, 0, Edit::Number});
        }
        // Puts the 44 section fields after the eleven amount fields and before id_Goods.
        addSections(list);
        // WNAme is read from the goods join "g", so a save never writes it. CheckDate and the
        // other visa columns are also Edit::None; only the visa methods below set them.
        list += QList<OrderField>{
            {QStringLiteral("id_Goods"), QStringLiteral("p.id_goods"), T::Integer, 0, Edit::Goods},
            {QStringLiteral("WNAme"), QStringLiteral("g.name"), T::String, 255, Edit::None},
            {QStringLiteral("CalcDate"), QStringLiteral("p.calc_date"), T::DateTime, 0, Edit::Date},
            {QStringLiteral("CheckDate"), QStringLiteral("p.check_date"), T::DateTime, 0,
             Edit::None},
            {QStringLiteral("ID_Main"), QStringLiteral("p.id_main"), T::Integer, 0, Edit::None},
            {QStringLiteral("LastUpdated"), QStringLiteral("p.last_updated"), T::Bytes, 8,
             Edit::None},
            {QStringLiteral("id_lc"), QStringLiteral("p.id_lc"), T::Integer, 0, Edit::None},
            {QStringLiteral("Comment"), QStringLiteral("p.comment"), T::String, 1000, Edit::Text},
        };
        // Pairs whose column is not simply the lower-cased name. For example "KL_PRev" is read
        // from "p.kl_prev".
        for (const auto &[field, column] :
             {std::pair{"Inv_Prev", "inv_prev"}, std::pair{"Inv_Real", "inv_real"},
              std::pair{"KL_PRev", "kl_prev"}, std::pair{"KL_Real", "kl_real"},
              std::pair{"KL_Price", "kl_price"}, std::pair{"Price_Real", "price_real"}}) {
            list.append({QString::fromLatin1(field), QStringLiteral("p.") + QLatin1String(column),
                         T::Float, 0, Edit::Number});
        }
        // FIO and FIOFFF come from the two user joins. Of this block, only Komposit and OwnName
        // are writable by a save.
        list += QList<OrderField>{
            {QStringLiteral("Komposit"), QStringLiteral("p.komposit"), T::String, 255, Edit::Text},
            {QStringLiteral("OwnName"), QStringLiteral("p.own_name"), T::String, 255, Edit::Text},
            {QStringLiteral("CheckDateFact"), QStringLiteral("p.check_date_fact"), T::DateTime, 0,
             Edit::None},
            {QStringLiteral("SendFact"), QStringLiteral("p.send_fact"), T::DateTime, 0, Edit::None},
            {QStringLiteral("xxxDate"), QStringLiteral("p.xxx_date"), T::DateTime, 0, Edit::None},
            {QStringLiteral("id_Checker"), QStringLiteral("p.id_checker"), T::Integer, 0,
             Edit::None},
            {QStringLiteral("id_CheckerFFF"), QStringLiteral("p.id_checker_fff"), T::Integer, 0,
             Edit::None},
            {QStringLiteral("FIO"), QStringLiteral("u1.fio"), T::String, 152, Edit::None},
            {QStringLiteral("FIOFFF"), QStringLiteral("u2.fio"), T::String, 152, Edit::None},
        };
        return list;
    }();
    return fields;
}

// The fourth member of each FieldDef is true exactly for fields whose edit is Edit::None.
QList<FieldDef> fieldDefs(const QList<OrderField> &fields)
{
    QList<FieldDef> defs;
    for (const OrderField &field : fields)
        defs.append({field.name, field.type, field.size, field.edit == Edit::None});
    return defs;
}

// Joins the select expressions in field order, so the value positions in a row match the field
// definitions. For example, the first three fields give "p.id_project, p.name, p.id_user".
QString columnsOf(const QList<OrderField> &fields)
{
    QStringList columns;
    for (const OrderField &field : fields)
        columns.append(field.column);
    return columns.join(QStringLiteral(", "));
}

// FROM clause shared by the record and the list. The LEFT JOINs keep orders that have no goods or
// no checkers, and WNAme, FIO or FIOFFF then come back null.
const QString &orderJoins()
{
    static const QString sql =
        QStringLiteral(" FROM inv_project p LEFT JOIN goods g ON g.id_goods = p.id_goods "
                       "LEFT JOIN users u1 ON u1.id_user = p.id_checker "
                       "LEFT JOIN users u2 ON u2.id_user = p.id_checker_fff");
    return sql;
}

// The value a save writes for a field, checked; throws VeskError for a value not stored.
QVariant storedValue(Database &db, const OrderField &field, const QVariant &value)
{
    // One case per Edit. changedColumns never passes an Edit::None field, so the first case only
    // returns the value unchanged.
    switch (field.edit) {
    case Edit::None:
        return value;
    case Edit::Text:
        return text(value, field.size, field.name);
    case Edit::Number:
        return money(value, field.name);
    case Edit::Hours:
        return hours(value, field.name);
    // A null or invalid value is stored as null. Anything else must parse as a whole number from 0
    // to 2147483647, so "-1" and "2147483648" are both refused.
    case Edit::Integer: {
        if (value.isNull() || !value.isValid())
            return QVariant();
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < 0 || number > 2147483647)
            throw VeskError(QStringLiteral("Недопустимое значение поля \"%1\": %2")
                                .arg(field.name, value.toString()));
        return number;
    }
    // A null value clears the date. A value that does not convert to a valid date-time, or one
    // with a year outside 1900..9999, is refused. A year of 1899 is refused; 1900 is accepted.
    case Edit::Date: {
        if (value.isNull() || !value.isValid())
            return QVariant();
        const QDateTime date = value.toDateTime();
        if (!date.isValid() || date.date().year() < 1900 || date.date().year() > 9999)
            throw VeskError(QStringLiteral("Неверная дата в поле \"%1\"").arg(field.name));
        return date;
    }
    // positiveId giving no id clears the goods. A given id must name a goods row of CostBusiness,
    // or the save throws.
    case Edit::Goods: {
        const std::optional<qint64> goods = positiveId(value, QStringLiteral(" товара"));
        if (!goods)
            return QVariant();
        if (!db.scalar(QStringLiteral("SELECT 1 FROM goods WHERE id_goods = ? AND id_business = ?"),
                       {*goods, CostBusiness})
                 .isValid())
            throw VeskError(
                QStringLiteral("Товар %1 не найден среди товаров калькуляции").arg(*goods));
        return *goods;
    }
    }
    // Reached only if edit holds a value outside the listed enumerators.
    return value;
}

// Linear search ignoring case, so "prjnum" finds "PrjNum". The pointer points into the static list
// and stays valid for the life of the program.
const OrderField *fieldNamed(const QString &name)
{
    for (const OrderField &field : orderFields()) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

// The saved columns of a changed row with their checked values, in the table's order.
QList<std::pair<const OrderField *, QVariant>> changedColumns(Database &db, const DeltaRow &row)
{
    QList<std::pair<const OrderField *, QVariant>> changed;
    // Names not in the record and Edit::None fields are skipped without error. The first value
    // that storedValue refuses throws, and the caller writes nothing for that row.
    for (auto it = row.newValues.cbegin(); it != row.newValues.cend(); ++it) {
        const OrderField *field = fieldNamed(it.key());
        if (field && field->edit != Edit::None)
            changed.append({field, storedValue(db, *field, it.value())});
    }
    return changed;
}

QString orderNotFound()
{
    return QStringLiteral("Заказ не найден: он удален другим пользователем");
}

// Refused when lockOrder returns no state or when the order has a fact visa. The inv_time_item and
// inv_ware rows of the order are removed before its own inv_project row.
void deleteOrder(Database &db, qint64 id)
{
    const std::optional<OrderState> state = lockOrder(db, id);
    if (!state)
        throw VeskError(orderNotFound());
    if (state->factVisa)
        throw VeskError(QStringLiteral("Заказ завизирован по факту: удалить его нельзя"));
    db.run(QStringLiteral("DELETE FROM inv_time_item WHERE id_project = ?"), {id});
    db.run(QStringLiteral("DELETE FROM inv_ware WHERE id_project = ?"), {id});
    db.run(QStringLiteral("DELETE FROM inv_project WHERE id_project = ?"), {id});
}

// Creates an order from the changed fields and returns the new id_project.
qint64 insertOrder(ServerSession &session, const DeltaRow &row)
{
    Database &db = session.db();
    // The cost right is checked before anything is read or written.
    Rights::require(db, session.userId(), CostRight, CostBusiness);
    // Called before any number check, as updateOrder does before its own check.
    lockOrderNumbers(db);
    const auto changed = changedColumns(db, row);
    // Five columns the server fills for every new order: the business, the creation time, the
    // creating user, a cleared disabled flag and the time for last_updated.
    QStringList columns{QStringLiteral("id_business"), QStringLiteral("date_create"),
                        QStringLiteral("id_user"), QStringLiteral("disabled"),
                        QStringLiteral("last_updated")};
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList values{CostBusiness, now, session.userId(), false, now};
    for (const auto &[field, value] : changed) {
        // A number given in the row must be free. The second argument is 0 here, where updateOrder
        // passes the order's own id.
        if (field->name == u"PrjNum" && !value.isNull())
            requireFreeNumber(db, value.toLongLong(), 0);
        // id_Inv is always set to 1 below, and id_user already comes from the session.
        if (field->name == u"id_Inv" || field->name == u"id_User")
            continue;
        // mid(2) drops the "p." prefix, so "p.prj_num" becomes "prj_num". This works because every
        // editable field's column starts with "p.".
        columns.append(field->column.mid(2));
        values.append(value);
    }
    columns.append(QStringLiteral("id_inv"));
    values.append(1);
    // One mark per column. With three changed fields, 5 + 3 + 1 = 9 columns give
    // "?,?,?,?,?,?,?,?,?".
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u',');
    const qint64 id = db.insert(QStringLiteral("INSERT INTO inv_project (%1) VALUES (%2) "
                                               "RETURNING id_project")
                                    .arg(columns.join(u','), marks),
                                values);
    // Kept in the session so that the Getid_Project method can return the id to the workstation
    // after the save.
    session.remember(QStringLiteral("Getid_Project"), id);
    return id;
}

void updateOrder(ServerSession &session, const DeltaRow &row)
{
    Database &db = session.db();
    // The id comes from the row's old values. A missing or non-positive id leaves no state, and
    // the save is refused as "order not found".
    const std::optional<qint64> id = positiveId(row.oldValues.value(QStringLiteral("id_Project")));
    const std::optional<OrderState> state = id ? lockOrder(db, *id) : std::nullopt;
    if (!state)
        throw VeskError(orderNotFound());
    // The version check runs only when the row carries LastUpdated. A row without it is saved
    // without the check.
    if (row.oldValues.contains(QStringLiteral("LastUpdated")))
        StaleRowCheck::requireVersion(row.oldValues.value(QStringLiteral("LastUpdated")),
                                      state->lastUpdated);
    const auto changed = changedColumns(db, row);
    // id_user and last_updated are rewritten on every update, even when no field changed.
    QStringList sets{QStringLiteral("id_user = ?"), QStringLiteral("last_updated = ?")};
    QVariantList values{session.userId(), QDateTime::currentDateTime()};
    for (const auto &[field, value] : changed) {
        // Under a fact visa, the first changed field other than Comment throws. A row that changes
        // only Comment goes through.
        if (state->factVisa && field->name != u"Comment")
            throw VeskError(QStringLiteral("Заказ завизирован по факту: изменить можно "
                                           "только комментарий"));
        // Checked only when the number really changes: a new value, or any value when none was
        // stored. Passing the order's own id lets a number collide only with other orders.
        if (field->name == u"PrjNum" && !value.isNull() &&
            (!state->number || *state->number != value.toLongLong())) {
            lockOrderNumbers(db);
            requireFreeNumber(db, value.toLongLong(), state->id);
        }
        if (field->name == u"id_Inv")
            continue;
        sets.append(field->column.mid(2) + QStringLiteral(" = ?"));
        values.append(value);
    }
    // A save with no fact visa also resets id_inv to 1, as insertOrder does.
    if (!state->factVisa)
        sets.append(QStringLiteral("id_inv = 1"));
    // The order id is bound last, to match the WHERE mark that follows all the SET marks.
    values.append(state->id);
    db.run(QStringLiteral("UPDATE inv_project SET %1 WHERE id_project = ?")
               .arg(sets.join(QStringLiteral(", "))),
           values);
}

// Param @id_Project; no row for a new order (any id below 1).
ProviderDef orderRecord()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsPP");
    provider.fields = fieldDefs(orderFields());
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        // A missing @id_Project becomes -1, so the provider returns the empty record of a new
        // order.
        const qint64 id = params.optionalInt(u"@id_Project").value_or(-1);
        if (id <= 0)
            return QList<QVariantList>{};
        // Reads the same columns as provider.fields, in the same order, so the values line up.
        return session.db().rows(QStringLiteral("SELECT ") + columnsOf(orderFields()) +
                                     orderJoins() + QStringLiteral(" WHERE p.id_project = ?"),
                                 {id}, fields);
    };
    // Each delta row goes to the insert, update or delete path by its kind.
    provider.applyRow = [](ServerSession &session, ParamList &, const DeltaRow &row) {
        switch (row.kind) {
        case DeltaRow::Kind::Insert:
            insertOrder(session, row);
            break;
        case DeltaRow::Kind::Update:
            updateOrder(session, row);
            break;
        case DeltaRow::Kind::Delete:
            // A row with no positive id_Project passes 0 to deleteOrder.
            deleteOrder(session.db(),
                        positiveId(row.oldValues.value(QStringLiteral("id_Project"))).value_or(0));
            break;
        }
    };
    provider.access = Access::see({row(Order, param(QStringLiteral("@id_Project")))});
    provider.applyAccess =
        Access::change(CostRight, {row(Order, field(QStringLiteral("id_Project")))});
    return provider;
}

// Params @DateFrom, @DateTo: the live orders dated in the period.
ProviderDef orderList()
{
    // The list reuses the record's definitions, with every field set to Edit::None.
    static const QList<OrderField> fields = [] {
        QList<OrderField> list;
        for (const char *name :
             {"id_Project", "Name", "id_User", "PrjNum", "PrjDate", "DateCreate", "id_Inv",
              "Disabled", "CalcDate", "CheckDate", "ID_Main", "Komposit", "OwnName",
              "CheckDateFact", "SendFact", "id_Checker", "id_CheckerFFF", "FIO", "FIOFFF"}) {
            // Every name in this list is present in orderFields, so fieldNamed finds each one.
            OrderField field = *fieldNamed(QString::fromLatin1(name));
            field.edit = Edit::None;
            // An order with no id_main lists its own id. For example, order 57 with a null id_main
            // shows ID_Main 57.
            if (field.name == u"ID_Main")
                field.column = QStringLiteral("COALESCE(p.id_main, p.id_project)");
            list.append(field);
        }
        return list;
    }();
    ProviderDef provider;
    provider.name = QStringLiteral("dsPrjList");
    provider.fields = fieldDefs(fields);
    provider.open = [defs = provider.fields](ServerSession &session,
                                             ParamList &params) -> RowSource {
        // Only orders whose disabled flag is false are listed.
        QString sql = QStringLiteral("SELECT ") + columnsOf(fields) + orderJoins() +
                      QStringLiteral(" WHERE p.disabled = ?");
        QVariantList values{false};
        // Each bound is used only when it is given and not null. Both bounds are inclusive and are
        // compared with the exact date-time passed in, not widened to whole days.
        for (const auto &[name, condition] : {std::pair{u"@DateFrom", " AND p.prj_date >= ?"},
                                              std::pair{u"@DateTo", " AND p.prj_date <= ?"}}) {
            const QVariant date = params.value(name);
            if (date.isValid() && !date.isNull()) {
                sql += QLatin1String(condition);
                values.append(date.toDateTime());
            }
        }
        // The visibility condition is added, together with its values, only when it produces SQL.
        // Otherwise the list is not narrowed by business.
        const SqlCondition visible =
            Visibility(session).visibleBusinesses(QStringLiteral("p.id_business"));
        if (!visible.sql.isEmpty()) {
            sql += QStringLiteral(" AND ") + visible.sql;
            values += visible.values;
        }
        // Sorting by date and then id keeps the order stable among orders of the same date.
        return session.db().rows(sql + QStringLiteral(" ORDER BY p.prj_date, p.id_project"), values,
                                 defs);
    };
    provider.access = Access::see({});
    return provider;
}

// (order id, date or Null) sets the plan visa with the server's clock, or takes it off. A
// plan visa under an actual one stays.
QVariant setPlanVisa(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const std::optional<OrderState> state = lockOrder(db, args.toInt(0));
    if (!state)
        throw VeskError(orderNotFound());
    // Only whether the second argument is null matters. Its date is ignored, and a set visa takes
    // the server clock.
    const bool set = !args.value(1).isNull();
    // Removing the plan visa while a fact visa stands is refused, so a fact visa is never left
    // without a plan visa.
    if (!set && state->factVisa)
        throw VeskError(QStringLiteral("Заказ завизирован по факту: сначала снимите визу факта"));
    // Setting the visa records the session user as checker; removing it clears both the date and
    // the checker. last_updated is set in both cases.
    db.run(QStringLiteral("UPDATE inv_project SET check_date = ?, id_checker = ?, "
                          "last_updated = ? WHERE id_project = ?"),
           {set ? QVariant(QDateTime::currentDateTime()) : QVariant(),
            set ? QVariant(session.userId()) : QVariant(), QDateTime::currentDateTime(),
            state->id});
    return 1;
}

// (order id, date or Null) sets the actual visa (the plan visa must be there) or takes it
// off (not once the actual costs are sent on).
QVariant setFactVisa(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const std::optional<OrderState> state = lockOrder(db, args.toInt(0));
    if (!state)
        throw VeskError(orderNotFound());
    const bool set = !args.value(1).isNull();
    // A fact visa needs a plan visa first, which setPlanVisa keeps in place while the fact visa
    // stands.
    if (set && !state->planVisa)
        throw VeskError(QStringLiteral("Заказ не завизирован по плану: визу факта ставить рано"));
    // Once state->sent is set, the fact visa can no longer be removed, though it can still be set
    // again.
    if (!set && state->sent)
        throw VeskError(QStringLiteral("Фактические данные заказа уже отправлены: снять визу "
                                       "факта нельзя"));
    db.run(QStringLiteral("UPDATE inv_project SET check_date_fact = ?, id_checker_fff = ?, "
                          "last_updated = ? WHERE id_project = ?"),
           {set ? QVariant(QDateTime::currentDateTime()) : QVariant(),
            set ? QVariant(session.userId()) : QVariant(), QDateTime::currentDateTime(),
            state->id});
    return 1;
}

} // namespace

void registerOrderServices(ServiceRegistry &registry)
{
    registry.addProvider(orderRecord());
    registry.addProvider(orderList());
    // One access rule shared by the two visa methods and the delete: the cost right on the order
    // named by the first argument.
    const Access changeOrder = Access::change(CostRight, {row(Order, arg(0))});
    registry.addMethod({QStringLiteral("Inv_ProjectSetCheckDate"), setPlanVisa, true, changeOrder});
    registry.addMethod(
        {QStringLiteral("Inv_ProjectSetCheckDateFact"), setFactVisa, true, changeOrder});
    // Goes through deleteOrder, so it has the same refusals as a delete arriving in a delta row.
    registry.addMethod({QStringLiteral("Inv_ProjectDel"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            deleteOrder(session.db(), args.toInt(0));
                            return 1;
                        },
                        true, changeOrder});
    // The id of the order this session created last; -1 before it created one.
    registry.addMethod({QStringLiteral("Getid_Project"),
                        [](ServerSession &session, MethodArgs &) -> QVariant {
                            const QVariant id = session.recalled(QStringLiteral("Getid_Project"));
                            return id.isValid() ? id : QVariant(-1);
                        },
                        false, Access::anyUser()});
}

} // namespace vesk::server::cost
