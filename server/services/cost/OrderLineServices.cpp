// The time items and raw lines of an order and its reports. Actual raw quantities and sums are
// never stored: they come from the live warehouse operations of the cost business that carry
// the order's number, moving goods into a manufacturing unit (oper_type_in = 0) or back out
// of it (oper_type_in = 1).
#include "Cost_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace vesk::server::cost {

namespace {

// Shared message for any write refused because the order has its fact visa; lineOrder raises it
// before any line of such an order is touched.
QString factVisaRefusal()
{
    return QStringLiteral("Заказ завизирован по факту: его затраты изменить нельзя");
}

// Shared message for a change of planned values, or a deletion of a line, refused while the order
// has its plan visa; requireCurrent and both applyRow handlers raise it.
QString planVisaRefusal()
{
    return QStringLiteral("Заказ завизирован по плану: плановые значения изменить нельзя");
}

// The full row a change describes: the values read, overwritten by the changed ones.
QVariantMap merged(const DeltaRow &row)
{
    // Starts from the values read so that a field the workstation left untouched still takes part.
    // For example, old {Val: 2, ValPlan: 3} with new {Val: 5} gives {Val: 5, ValPlan: 3}.
    QVariantMap values = row.oldValues;
    for (auto it = row.newValues.cbegin(); it != row.newValues.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// Looks a field up by name without regard to case; an absent field gives a null, invalid QVariant.
QVariant valueOf(const QVariantMap &values, const QString &name)
{
    // A linear scan rather than values.value(name), because QVariantMap keys compare
    // case-sensitively; if two keys differ only by case, the first in key order wins.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QVariant();
}

// The locked order a changed line belongs to.
OrderState lineOrder(Database &db, const DeltaRow &row)
{
    // The order id comes from the merged row, so a deletion, which has only old values, and an
    // insert, which has only new ones, both find their order.
    const std::optional<qint64> id =
        positiveId(valueOf(merged(row), QStringLiteral("id_Project")), QStringLiteral(" заказа"));
    // lockOrder holds the order's row for the rest of the transaction, so the visa flags read here
    // cannot change before the line is written; without an id the lookup is skipped.
    const std::optional<OrderState> state = id ? lockOrder(db, *id) : std::nullopt;
    // Covers both a row without a usable id_Project and an order that does not exist, such as the
    // lines of a new order sent before the order itself is saved.
    if (!state)
        throw VeskError(QStringLiteral("Заказ строки не найден: сначала сохраните заказ"));
    // The fact visa freezes every line of the order, planned and actual alike, so this refusal
    // comes before any per-line check.
    if (state->factVisa)
        throw VeskError(factVisaRefusal());
    return *state;
}

// Exact values reach the workstation as doubles because the fields are declared Float; Null passes
// through unchanged.
QVariant asFloat(const QVariant &value)
{
    return value.isNull() ? QVariant() : QVariant(value.value<Decimal>().toDouble());
}

// A stored exact value or id as the workstation holds it.
QVariant asNumber(const QVariant &value)
{
    // Only Decimal values are converted; ids and other integers pass as they are, so the same
    // helper serves the id columns compared in requireCurrent.
    return value.metaType() == QMetaType::fromType<Decimal>() ? asFloat(value) : value;
}

// Refuses a change read from values other than the stored ones (someone saved in between),
// and a change of the planned values once the plan has its visa.
void requireCurrent(const DeltaRow &row, const QList<std::pair<QString, QVariant>> &stored,
                    const QStringList &planned, bool planVisa)
{
    // stored pairs each field with its value as read from the database now; both what the
    // workstation saw and what it wants to write are compared against it.
    for (const auto &[name, value] : stored) {
        // Only fields present in oldValues are checked, so a field that was not sent never causes
        // a refusal; every field, ids included, is compared as Float, matching asNumber's
        // conversion.
        if (row.oldValues.contains(name) &&
            !StaleRowCheck::sameValue(FieldType::Float, row.oldValues.value(name), asNumber(value)))
            throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
        // Under the plan visa a planned field may appear in newValues only if it equals the stored
        // value. For example, ValPlan stored as 3 and sent as 3 passes, while sent as 4 it is
        // refused.
        if (planVisa && planned.contains(name) && row.newValues.contains(name) &&
            !StaleRowCheck::sameValue(FieldType::Float, row.newValues.value(name), asNumber(value)))
            throw VeskError(planVisaRefusal());
    }
}

// --- time items -------------------------------------------------------------------------

QList<FieldDef> timeFields()
{
    using T = FieldType;
    // The columns of the SELECT in timeItems follow these fields one by one, so the two must be
    // changed together.
    return {
        {QStringLiteral("id_TimeItem"), T::AutoInc, 0, true},
        {QStringLiteral("Val"), T::Float, 0, false},
        {QStringLiteral("id_TimeDict"), T::Integer, 0, false},
        {QStringLiteral("id_Project"), T::Integer, 0, false},
        {QStringLiteral("Name"), T::String, 255, true},
        {QStringLiteral("LName"), T::String, 255, true},
        {QStringLiteral("ValPlan"), T::Float, 0, false},
        {QStringLiteral("TimePricePlan"), T::Float, 0, false},
        {QStringLiteral("id_Lines"), T::Integer, 0, true},
        {QStringLiteral("ExtID"), T::Integer, 0, true},
    };
}

// Param @id_Project: every action of every line, with the order's hours where it has them
// (durations in hours). A new order (-1) gets the actions with the tariffs in force.
ProviderDef timeItems()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsTime");
    provider.fields = timeFields();
    // The field list is captured so that rows() gets the column types to read with.
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        // A missing @id_Project is treated as -1, the case of a new order.
        const qint64 id = params.optionalInt(u"@id_Project").value_or(-1);
        // Zero and any negative id other than -1 give an empty result without a query.
        if (id <= 0 && id != -1)
            return QList<QVariantList>{};
        // The query starts from every action in inv_time_dict and left-joins this order's items,
        // so each action appears even without hours, and once per item when it has several. The
        // id_Project column is the bound id cast to BIGINT, which is Null for a new order. A
        // missing planned price falls back to the line's tariff with the latest date_from not
        // after now: with tariffs from two past dates, the later one is taken.
        return session.db().rows(
            QStringLiteral(
                "SELECT i.id_time_item, i.val_hours, d.id_time_dict, CAST(? AS BIGINT), d.name, "
                "l.name, i.val_plan_hours, COALESCE(i.time_price_plan, (SELECT t.hour_price "
                "FROM inv_line_tariff t WHERE t.id_lines = d.id_lines AND t.date_from <= ? "
                "ORDER BY t.date_from DESC LIMIT 1)), d.id_lines, d.ext_id "
                "FROM inv_time_dict d JOIN inv_line l ON l.id_lines = d.id_lines "
                "LEFT JOIN inv_time_item i ON i.id_time_dict = d.id_time_dict "
                "AND i.id_project = ? "
                "ORDER BY l.section_num, d.sort_order, d.id_time_dict, i.id_time_item"),
            {id > 0 ? QVariant(id) : QVariant(QMetaType::fromType<qlonglong>()),
             QDateTime::currentDateTime(), id},
            fields);
    };
    provider.applyRow = [](ServerSession &session, ParamList &, const DeltaRow &row) {
        Database &db = session.db();
        const OrderState order = lineOrder(db, row);
        // The item id is read from oldValues only. A row that came from the database carries it; a
        // row typed against an action without an item has none and becomes an insert.
        const std::optional<qint64> item =
            positiveId(valueOf(row.oldValues, QStringLiteral("id_TimeItem")));
        QVariantMap values = merged(row);
        if (item) {
            const QList<QVariantList> stored = db.rows(
                QStringLiteral("SELECT id_project, val_hours, val_plan_hours, time_price_plan "
                               "FROM inv_time_item WHERE id_time_item = ?"),
                {*item},
                {FieldType::Integer, FieldType::Decimal, FieldType::Decimal, FieldType::Decimal});
            // The item must still exist and belong to the locked order; otherwise another save
            // removed or moved it, and the change is refused as stale.
            if (stored.isEmpty() || stored[0][0].toLongLong() != order.id)
                throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
            const QList<std::pair<QString, QVariant>> current{
                {QStringLiteral("Val"), stored[0][1]},
                {QStringLiteral("ValPlan"), stored[0][2]},
                {QStringLiteral("TimePricePlan"), stored[0][3]}};
            // Val is only checked for staleness, while ValPlan and TimePricePlan are also frozen
            // by the plan visa.
            requireCurrent(row, current,
                           {QStringLiteral("ValPlan"), QStringLiteral("TimePricePlan")},
                           order.planVisa);
            if (row.kind == DeltaRow::Kind::Delete) {
                // Under the plan visa a stored item cannot be deleted, even one that holds only
                // actual hours.
                if (order.planVisa)
                    throw VeskError(planVisaRefusal());
                db.run(QStringLiteral("DELETE FROM inv_time_item WHERE id_time_item = ?"), {*item});
                return;
            }
            // What the change leaves untouched stays as stored.
            values.clear();
            for (const auto &[name, value] : current)
                values.insert(name, row.newValues.contains(name) ? row.newValues.value(name)
                                                                 : asNumber(value));
        }
        // Each value passes the shared checks, and any refusal names the column's caption.
        const QVariant val =
            hours(valueOf(values, QStringLiteral("Val")), QStringLiteral("Факт|Время"));
        const QVariant plan =
            hours(valueOf(values, QStringLiteral("ValPlan")), QStringLiteral("План|Время"));
        const QVariant price = money(valueOf(values, QStringLiteral("TimePricePlan")),
                                     QStringLiteral("План|Цена часа"));
        // An existing item is updated with all three values even when all become Null, so its row
        // is kept.
        if (item) {
            db.run(QStringLiteral("UPDATE inv_time_item SET val_hours = ?, val_plan_hours = ?, "
                                  "time_price_plan = ? WHERE id_time_item = ?"),
                   {val, plan, price, *item});
            return;
        }
        // On this path no item exists. A deletion, or a row with neither actual nor planned hours,
        // therefore writes nothing.
        if (row.kind == DeltaRow::Kind::Delete || (val.isNull() && plan.isNull()))
            return; // an action without hours is not kept
        // Under the plan visa a new item may carry actual hours only.
        if (order.planVisa && !plan.isNull())
            throw VeskError(planVisaRefusal());
        // The action must be a positive id present in inv_time_dict; scalar gives an invalid
        // QVariant when no row matches.
        const std::optional<qint64> action =
            positiveId(valueOf(values, QStringLiteral("id_TimeDict")));
        if (!action ||
            !db.scalar(QStringLiteral("SELECT 1 FROM inv_time_dict WHERE id_time_dict = ?"),
                       {*action})
                 .isValid())
            throw VeskError(QStringLiteral("Не указано действие временных затрат"));
        // A Null time price is stored as Null, so reading keeps falling back to the tariff through
        // the COALESCE in open.
        db.insert(QStringLiteral("INSERT INTO inv_time_item (id_project, id_time_dict, "
                                 "val_hours, val_plan_hours, time_price_plan) "
                                 "VALUES (?, ?, ?, ?, ?) RETURNING id_time_item"),
                  {order.id, *action, val, plan, price});
    };
    // Reading is checked against the order named by @id_Project; writing is checked against
    // CostRight, the order in id_Project and the item in id_TimeItem.
    provider.access = Access::see({row(Order, param(QStringLiteral("@id_Project")))});
    provider.applyAccess =
        Access::change(CostRight, {row(Order, field(QStringLiteral("id_Project"))),
                                   row(TimeItem, field(QStringLiteral("id_TimeItem")))});
    return provider;
}

// --- raw lines --------------------------------------------------------------------------

// The number whose operations hold an order's actuals: the stored order's own, or for a new
// order (-1) the number typed in it.
std::optional<qint64> actualsNumber(ServerSession &session, ParamList &params)
{
    const qint64 id = params.optionalInt(u"@id_Project").value_or(-1);
    // A stored order uses its own number, and one without a number gets nullopt and so no actuals.
    if (id > 0)
        return orderNumber(session.db(), id);
    // A new order has no row to check visibility against, so the typed @PrjNum is used only when
    // the session sees the cost business; any other id gives nullopt.
    if (id == -1 && Visibility(session).seesBusiness(CostBusiness))
        return params.optionalInt(u"@PrjNum");
    return std::nullopt;
}

// The net movement of one goods in one unit: its quantity in base units and its value.
struct Actual
{
    Decimal amount;
    Decimal sum;
};

// Goods moved for the order into each unit, less what came back: (goods, unit) -> actual.
QHash<std::pair<qint64, qint64>, Actual> actuals(Database &db, std::optional<qint64> number)
{
    QHash<std::pair<qint64, qint64>, Actual> result;
    // Without a number no operation can match, and the empty hash leaves every planned line
    // without actuals.
    if (!number)
        return result;
    // Picks the operations that carry the number, are not deleted, belong to the cost business,
    // have oper_vid 1 and have both a unit and a warehouse. Per goods and unit, movements with
    // oper_type_in true count negative. Value is stock_value, else summ_oper, else 0, taken as
    // absolute so that only the direction sets the sign. HAVING keeps only pairs with at least one
    // movement into the unit. Example: 10 moved in worth 100 and 3 back worth 30 give 7 and 70.
    const QList<QVariantList> rows = db.rows(
        QStringLiteral(
            "SELECT w.id_goods, o.id_manufact_ext, "
            "SUM(CASE WHEN o.oper_type_in = ? THEN -w.amount_base ELSE w.amount_base END), "
            "SUM(CASE WHEN o.oper_type_in = ? THEN -1 ELSE 1 END * "
            "COALESCE(ABS(w.stock_value), ABS(w.summ_oper), 0)) "
            "FROM vesk_oper o JOIN vesk_oper_ware w ON w.id_vesk_oper = o.id_vesk_oper "
            "WHERE o.prj_num = ? AND o.deleted = ? AND o.oper_vid = 1 AND o.id_business = ? "
            "AND o.id_manufact_ext IS NOT NULL AND o.id_warehouse IS NOT NULL "
            "GROUP BY w.id_goods, o.id_manufact_ext "
            "HAVING SUM(CASE WHEN o.oper_type_in = ? THEN 0 ELSE 1 END) > 0"),
        {true, true, *number, false, CostBusiness, true},
        {FieldType::Integer, FieldType::Integer, FieldType::Decimal, FieldType::Decimal});
    // GROUP BY makes each (goods, unit) key unique, so no insert overwrites another.
    for (const QVariantList &row : rows) {
        result.insert({row[0].toLongLong(), row[1].toLongLong()},
                      {row[2].value<Decimal>(), row[3].value<Decimal>()});
    }
    return result;
}

// The rows built in wareLines' open list their values in this order.
QList<FieldDef> wareFields()
{
    using T = FieldType;
    return {
        {QStringLiteral("id_Inv_Ware"), T::AutoInc, 0, true},
        {QStringLiteral("id_Project"), T::Integer, 0, false},
        {QStringLiteral("id_Goods"), T::Integer, 0, false},
        {QStringLiteral("id_Measure"), T::Integer, 0, false},
        {QStringLiteral("id_Manufact"), T::Integer, 0, false},
        {QStringLiteral("AmountPlan"), T::Float, 0, false},
        {QStringLiteral("PricePlan"), T::Float, 0, false},
        {QStringLiteral("Amount"), T::Float, 0, true},
        {QStringLiteral("Summ"), T::Float, 0, true},
        {QStringLiteral("GName"), T::String, 255, false},
        {QStringLiteral("MSName"), T::String, 50, false},
        {QStringLiteral("MNName"), T::String, 50, false},
        {QStringLiteral("PLLid_Goods"), T::Integer, 0, false},
    };
}

// Params @id_Project, @PrjNum (the number of a new order), @id_Manufact (Null: every unit),
// @Mode (0). The planned lines with their actuals, then the goods moved for the order that
// have no planned line.
ProviderDef wareLines()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsInvWare");
    provider.fields = wareFields();
    provider.open = [](ServerSession &session, ParamList &params) -> RowSource {
        Database &db = session.db();
        const qint64 id = params.optionalInt(u"@id_Project").value_or(-1);
        // When @id_Manufact yields no id, lines of every unit are shown.
        const std::optional<qint64> unit = positiveId(params.value(u"@id_Manufact"));
        // Actuals are read for all units and filtered later, so matching a planned line never
        // depends on the unit filter.
        QHash<std::pair<qint64, qint64>, Actual> moved =
            actuals(db, actualsNumber(session, params));
        QList<QVariantList> result;
        using T = FieldType;
        // Only a stored order has planned lines, so a new order shows only moved goods. The
        // measure falls back to the goods' own, and PLLid_Goods is filled only for goods listed in
        // inv_plate_goods.
        const QList<QVariantList> planned =
            id > 0 ? db.rows(QStringLiteral(
                                 "SELECT w.id_inv_ware, w.id_goods, w.id_measure, w.id_manufact, "
                                 "w.amount_plan, w.price_plan, g.name, m.short_name, mn.name, "
                                 "pg.id_goods FROM inv_ware w "
                                 "JOIN goods g ON g.id_goods = w.id_goods "
                                 "LEFT JOIN measure m ON m.id_measure = "
                                 "COALESCE(w.id_measure, g.id_measure) "
                                 "LEFT JOIN manufact mn ON mn.id_manufact = w.id_manufact "
                                 "LEFT JOIN inv_plate_goods pg ON pg.id_goods = w.id_goods "
                                 "WHERE w.id_project = ? ORDER BY w.id_inv_ware"),
                             {id},
                             {T::Integer, T::Integer, T::Integer, T::Integer, T::Decimal,
                              T::Decimal, T::String, T::String, T::String, T::Integer})
                   : QList<QVariantList>{};
        for (const QVariantList &line : planned) {
            QVariant amount, sum;
            // A planned line without a unit cannot match, since actuals are keyed by unit.
            if (!line[3].isNull()) {
                const auto key = std::pair{line[1].toLongLong(), line[3].toLongLong()};
                // A match consumes the actual, so after this loop moved holds only goods without a
                // planned line.
                if (const auto found = moved.constFind(key); found != moved.cend()) {
                    amount = found->amount.toDouble();
                    sum = found->sum.toDouble();
                    moved.erase(found); // a second line of the same goods shows no actuals twice
                }
            }
            // A line without a unit reads as unit 0 here, so it is hidden whenever a unit is
            // chosen.
            if (unit && line[3].toLongLong() != *unit)
                continue;
            // Values follow wareFields; id_Project echoes the requested id.
            result.append({line[0], id, line[1], line[2], line[3], asFloat(line[4]),
                           asFloat(line[5]), amount, sum, line[6], line[7], line[8], line[9]});
        }
        // Goods without a planned line, by unit and goods.
        QList<std::pair<qint64, qint64>> unplanned = moved.keys();
        // QHash order is arbitrary, so rows are sorted by unit and then goods. For example, (goods
        // 5, unit 2) comes before (goods 3, unit 4).
        std::sort(unplanned.begin(), unplanned.end(), [](const auto &a, const auto &b) {
            return std::pair{a.second, a.first} < std::pair{b.second, b.first};
        });
        for (const auto &key : unplanned) {
            if (unit && key.second != *unit)
                continue;
            // The key comes from moved itself, so operator[] adds no entry.
            const Actual &actual = moved[key];
            // Names are read per pair; the inner joins drop goods without a measure or an unknown
            // unit, and the isEmpty check below then skips that pair.
            const QList<QVariantList> goods = db.rows(
                QStringLiteral("SELECT g.id_measure, g.name, m.short_name, mn.name, pg.id_goods "
                               "FROM goods g JOIN measure m ON m.id_measure = g.id_measure "
                               "JOIN manufact mn ON mn.id_manufact = ? "
                               "LEFT JOIN inv_plate_goods pg ON pg.id_goods = g.id_goods "
                               "WHERE g.id_goods = ?"),
                {key.second, key.first}, {T::Integer, T::String, T::String, T::String, T::Integer});
            if (goods.isEmpty())
                continue;
            const QVariantList &g = goods[0];
            // A row from actuals alone has no line id and no planned values, and id_Project is
            // Null for a new order.
            result.append({QVariant(), id > 0 ? QVariant(id) : QVariant(), key.first, g[0],
                           key.second, QVariant(), QVariant(), actual.amount.toDouble(),
                           actual.sum.toDouble(), g[1], g[2], g[3], g[4]});
        }
        return result;
    };
    provider.applyRow = [](ServerSession &session, ParamList &, const DeltaRow &row) {
        Database &db = session.db();
        const OrderState order = lineOrder(db, row);
        // As for time items, a line id only in oldValues means the line is stored; without one the
        // row becomes an insert.
        const std::optional<qint64> line =
            positiveId(valueOf(row.oldValues, QStringLiteral("id_Inv_Ware")));
        QVariantMap values = merged(row);
        if (line) {
            const QList<QVariantList> stored = db.rows(
                QStringLiteral("SELECT id_project, amount_plan, price_plan, id_goods, "
                               "id_manufact, id_measure FROM inv_ware WHERE id_inv_ware = ?"),
                {*line},
                {FieldType::Integer, FieldType::Decimal, FieldType::Decimal, FieldType::Integer,
                 FieldType::Integer, FieldType::Integer});
            // A missing line or one of another order means a concurrent save, so the change is
            // refused as stale.
            if (stored.isEmpty() || stored[0][0].toLongLong() != order.id)
                throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
            const QList<std::pair<QString, QVariant>> current{
                {QStringLiteral("AmountPlan"), stored[0][1]},
                {QStringLiteral("PricePlan"), stored[0][2]},
                {QStringLiteral("id_Goods"), stored[0][3]},
                {QStringLiteral("id_Manufact"), stored[0][4]},
                {QStringLiteral("id_Measure"), stored[0][5]}};
            // Under the plan visa goods and unit are frozen together with the planned amount and
            // price; only the measure may still change.
            requireCurrent(row, current,
                           {QStringLiteral("AmountPlan"), QStringLiteral("PricePlan"),
                            QStringLiteral("id_Goods"), QStringLiteral("id_Manufact")},
                           order.planVisa);
            if (row.kind == DeltaRow::Kind::Delete) {
                // Under the plan visa a stored line cannot be deleted.
                if (order.planVisa)
                    throw VeskError(planVisaRefusal());
                db.run(QStringLiteral("DELETE FROM inv_ware WHERE id_inv_ware = ?"), {*line});
                return;
            }
            // As for time items, values becomes the stored columns overlaid with the sent changes.
            values.clear();
            for (const auto &[name, value] : current)
                values.insert(name, row.newValues.contains(name) ? row.newValues.value(name)
                                                                 : asNumber(value));
        }
        const QVariant amountPlan =
            money(valueOf(values, QStringLiteral("AmountPlan")), QStringLiteral("План|Кол-во"));
        const QVariant pricePlan =
            money(valueOf(values, QStringLiteral("PricePlan")), QStringLiteral("План|Цена"));
        const std::optional<qint64> goods =
            positiveId(valueOf(values, QStringLiteral("id_Goods")), QStringLiteral(" товара"));
        const std::optional<qint64> unit =
            positiveId(valueOf(values, QStringLiteral("id_Manufact")), QStringLiteral(" участка"));
        const std::optional<qint64> measure = positiveId(
            valueOf(values, QStringLiteral("id_Measure")), QStringLiteral(" единицы измерения"));
        // A row shown only from actuals has no stored line, so deleting it writes nothing; its
        // quantities stay in the warehouse operations.
        if (!line && row.kind == DeltaRow::Kind::Delete)
            return; // an actual without a planned line is not stored
        // Goods are required and must belong to the cost business; the unit, when given, must too,
        // while the measure only has to exist.
        if (!goods || !db.scalar(QStringLiteral("SELECT 1 FROM goods WHERE id_goods = ? "
                                                "AND id_business = ?"),
                                 {*goods, CostBusiness})
                           .isValid())
            throw VeskError(QStringLiteral("Товар строки не найден среди товаров калькуляции"));
        if (unit && !db.scalar(QStringLiteral("SELECT 1 FROM manufact WHERE id_manufact = ? "
                                              "AND id_business = ?"),
                               {*unit, CostBusiness})
                         .isValid())
            throw VeskError(QStringLiteral("Участок строки не найден среди участков калькуляции"));
        if (measure &&
            !db.scalar(QStringLiteral("SELECT 1 FROM measure WHERE id_measure = ?"), {*measure})
                 .isValid())
            throw VeskError(QStringLiteral("Единица измерения строки не найдена"));
        // An absent unit or measure is written as Null.
        const auto nullable = [](std::optional<qint64> id) {
            return id ? QVariant(*id) : QVariant();
        };
        if (line) {
            db.run(QStringLiteral("UPDATE inv_ware SET id_goods = ?, id_measure = ?, "
                                  "id_manufact = ?, amount_plan = ?, price_plan = ? "
                                  "WHERE id_inv_ware = ?"),
                   {*goods, nullable(measure), nullable(unit), amountPlan, pricePlan, *line});
            return;
        }
        // A new line under the plan visa is allowed only without planned amount and price, for
        // example when a row shown from actuals is saved as a line of its goods and unit.
        if (order.planVisa && (!amountPlan.isNull() || !pricePlan.isNull()))
            throw VeskError(planVisaRefusal());
        db.insert(QStringLiteral("INSERT INTO inv_ware (id_project, id_goods, id_measure, "
                                 "id_manufact, amount_plan, price_plan) "
                                 "VALUES (?, ?, ?, ?, ?, ?) RETURNING id_inv_ware"),
                  {order.id, *goods, nullable(measure), nullable(unit), amountPlan, pricePlan});
    };
    provider.access = Access::see({row(Order, param(QStringLiteral("@id_Project")))});
    provider.applyAccess =
        Access::change(CostRight, {row(Order, field(QStringLiteral("id_Project"))),
                                   row(WareLine, field(QStringLiteral("id_Inv_Ware")))});
    return provider;
}

// --- reports ----------------------------------------------------------------------------

QList<FieldDef> reportFields()
{
    using T = FieldType;
    return {
        {QStringLiteral("id_Goods"), T::Integer, 0, true},
        {QStringLiteral("Id_Ctg_Goods"), T::Integer, 0, true},
        {QStringLiteral("id_Measure"), T::Integer, 0, true},
        {QStringLiteral("Amount"), T::Float, 0, true},
        {QStringLiteral("Summ"), T::Float, 0, true},
        {QStringLiteral("DateCreate"), T::DateTime, 0, true},
        {QStringLiteral("GName"), T::String, 255, true},
        {QStringLiteral("MSName"), T::String, 255, true},
        {QStringLiteral("S_ord"), T::Integer, 0, true},
    };
}

// Params @id_Project, @PrjNum (as for the raw lines), @TM: 1 the goods produced for the order
// (brought out of the units, never taken into them) with the day first produced; 2 the raw
// materials used per goods; 10 the totals of the plate materials (S_ord 110) and of the
// materials used in the lamination unit (S_ord 120).
ProviderDef reports()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsBuh");
    provider.fields = reportFields();
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        Database &db = session.db();
        const std::optional<qint64> number = actualsNumber(session, params);
        // A missing @TM gives report 2, and so does any value other than 1 and 10.
        const qint64 kind = params.optionalInt(u"@TM").value_or(2);
        // Without an order number there are no operations to report.
        if (!number)
            return QList<QVariantList>{};
        // The shared filter binds the number, false for deleted and the cost business, in that
        // order, which is why base lists them so.
        const QString moved = QStringLiteral(
            " FROM vesk_oper o JOIN vesk_oper_ware w ON w.id_vesk_oper = o.id_vesk_oper "
            "JOIN goods g ON g.id_goods = w.id_goods "
            "JOIN measure m ON m.id_measure = g.id_measure "
            "WHERE o.prj_num = ? AND o.deleted = ? AND o.oper_vid = 1 AND o.id_business = ? "
            "AND o.id_manufact_ext IS NOT NULL AND o.id_warehouse IS NOT NULL ");
        // Restricts rows to goods moved by the same order's operations with the bound oper_type_in
        // value. It binds one value after the ones already placed.
        const QString intoUnits = QStringLiteral(
            "AND w.id_goods IN (SELECT w2.id_goods FROM vesk_oper o2 JOIN vesk_oper_ware w2 "
            "ON w2.id_vesk_oper = o2.id_vesk_oper WHERE o2.prj_num = o.prj_num "
            "AND o2.deleted = o.deleted AND o2.oper_vid = 1 AND o2.id_business = o.id_business "
            "AND o2.id_manufact_ext IS NOT NULL AND o2.oper_type_in = ?) ");
        // The same net as in actuals, binding true twice for the negative direction.
        const QString net = QStringLiteral(
            "SUM(CASE WHEN o.oper_type_in = ? THEN -w.amount_base ELSE w.amount_base END), "
            "SUM(CASE WHEN o.oper_type_in = ? THEN -1 ELSE 1 END * "
            "COALESCE(ABS(w.stock_value), ABS(w.summ_oper), 0))");
        const QVariantList base{*number, false, CostBusiness};
        if (kind == 1) {
            // mid(4) drops the leading "AND " so the clause can follow "AND NOT". Binding true,
            // then false, keeps goods brought out of units that were never moved into one. Rows
            // are ordered by first date, then name.
            return db.rows(QStringLiteral("SELECT g.id_goods, g.id_ctg_goods, g.id_measure, "
                                          "SUM(w.amount_base), SUM(COALESCE(ABS(w.stock_value), "
                                          "ABS(w.summ_oper), 0)), MIN(o.date_local), g.name, "
                                          "m.short_name, 1") +
                               moved + QStringLiteral("AND o.oper_type_in = ? AND NOT ") +
                               intoUnits.mid(4) +
                               QStringLiteral("GROUP BY g.id_goods, g.id_ctg_goods, g.id_measure, "
                                              "g.name, m.short_name ORDER BY 6, 7"),
                           base + QVariantList{true, false}, fields);
        }
        if (kind == 10) {
            // The unit listed in inv_unit_code with code 18; when none is found, 0 is bound in its
            // place.
            const QVariant lamination =
                db.scalar(QStringLiteral("SELECT id_manufact FROM inv_unit_code WHERE code = 18"));
            // Parameters follow the text order: the net's two trues, then base, then false for
            // intoUnits, then the unit. Among goods moved into units, plate goods of any unit
            // total under 110, and other goods only when moved in the unit from inv_unit_code
            // total under 120. Grouping by column 9 gives one row per total.
            return db.rows(
                QStringLiteral("SELECT NULL, NULL, NULL, ") + net +
                    QStringLiteral(", NULL, NULL, NULL, CASE WHEN w.id_goods IN "
                                   "(SELECT id_goods FROM inv_plate_goods) THEN 110 ELSE 120 END") +
                    moved + intoUnits +
                    QStringLiteral("AND (w.id_goods IN (SELECT id_goods FROM inv_plate_goods) "
                                   "OR o.id_manufact_ext = ?) GROUP BY 9 ORDER BY 9"),
                QVariantList{true, true} + base +
                    QVariantList{false, lamination.isValid() ? lamination.toLongLong() : 0},
                fields);
        }
        // Net quantity and value per goods taken into units, ordered by name; the date stays Null.
        return db.rows(QStringLiteral("SELECT g.id_goods, g.id_ctg_goods, g.id_measure, ") + net +
                           QStringLiteral(", NULL, g.name, m.short_name, 2") + moved + intoUnits +
                           QStringLiteral("GROUP BY g.id_goods, g.id_ctg_goods, g.id_measure, "
                                          "g.name, m.short_name ORDER BY 7"),
                       QVariantList{true, true} + base + QVariantList{false}, fields);
    };
    // The reports have no applyRow, so they are read-only.
    provider.access = Access::see({row(Order, param(QStringLiteral("@id_Project")))});
    return provider;
}

} // namespace

void registerOrderLineServices(ServiceRegistry &registry)
{
    // Registers the time items, raw lines and reports as three providers.
    registry.addProvider(timeItems());
    registry.addProvider(wareLines());
    registry.addProvider(reports());
}

} // namespace vesk::server::cost
