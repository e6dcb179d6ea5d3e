/*
 * Builds the rows of the warehouse state report from stock balances, stored turnover and movement
 * sums. rows() looks up the warehouse's business and currency, then readGoods runs one statement
 * that joins each balance with the movements dated after the period end and those dated before or
 * inside the period, and derives each item's closing, turnover, opening and open reserve. rows()
 * then loads the categories of every business met, links them into trees, attaches the goods, and
 * sums each tree bottom-up with rollUp. emitCategory then writes the rows depth-first, so rollUp
 * must run first, since it sorts the lists and sets the sums and the shown flags that emitCategory
 * reads.
 */
#include "WarehouseState.h"

#include "Database.h"
#include "Decimal.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace vesk::server {

namespace {

using T = FieldType;

// What came in and went out.
struct Turnover
{
    Decimal amountIn;
    Decimal sumIn;
    Decimal amountOut;
    Decimal sumOut;

    // Subtracts field by field; readGoods uses it to take the movements outside the period out of
    // the stored totals.
    Turnover &operator-=(const Turnover &other)
    {
        amountIn -= other.amountIn;
        sumIn -= other.sumIn;
        amountOut -= other.amountOut;
        sumOut -= other.sumOut;
        return *this;
    }
};

// One goods item of the report; when held is false every numeric field stays zero and the row's
// number columns are written as nulls.
struct GoodsRow
{
    qint64 goods = 0;
    qint64 category = 0;
    QString name;
    QVariant measure;
    QVariant measureName;
    bool held = false; // the warehouse has a balance of it
    // Opening is the state at the period start and closing at the period end; both are derived
    // from the stored balance in readGoods.
    Decimal openingAmount, openingSum, closingAmount, closingSum;
    Turnover period;
    Decimal reserve, reserveSum;

    // Only closing amount, closing sum and reserve count, so an item that came in and fully went
    // out during the period is empty and is dropped unless showZero.
    bool empty() const
    {
        return !held || (closingAmount.isZero() && closingSum.isZero() && reserve.isZero());
    }
};

// Totals of one category; any stays false until a held goods item contributes, so a category
// holding nothing held shows null sums instead of zeros.
struct Sums
{
    bool any = false;
    Decimal opening, in, out, closing, reserve;

    void add(const Sums &other)
    {
        // Empty totals are skipped so they cannot switch any on.
        if (!other.any)
            return;
        any = true;
        opening += other.opening;
        in += other.in;
        out += other.out;
        closing += other.closing;
        reserve += other.reserve;
    }
};

// A node of the category tree; shown starts true only for the warehouse's own business under
// showZero and is widened by rollUp.
struct Category
{
    qint64 id = 0;
    std::optional<qint64> parent;
    qint64 business = 0;
    QString name;
    QList<qint64> children;
    QList<int> goods; // indexes into the goods rows
    Sums sums;
    bool shown = false;
};

QVariant decimal(Decimal value)
{
    return QVariant::fromValue(value);
}

// Null for items the warehouse does not hold, so their number columns stay blank rather than zero.
QVariant decimalIf(bool present, Decimal value)
{
    return present ? decimal(value) : QVariant();
}

Decimal decimalOf(const QVariant &value)
{
    return value.isNull() ? Decimal() : value.value<Decimal>();
}

// Reads four adjacent columns in the order amount in, sum in, amount out, sum out, which is the
// order of both the stored turnover columns and each movement subquery.
Turnover turnoverOf(const QVariantList &row, int at)
{
    return {decimalOf(row[at]), decimalOf(row[at + 1]), decimalOf(row[at + 2]),
            decimalOf(row[at + 3])};
}

// part x numerator / denominator in one step, rounded half away from zero.
Decimal share(Decimal part, Decimal numerator, Decimal denominator)
{
    // With nothing in the denominator the part is returned unchanged, e.g. nothing reserved leaves
    // the reserve sum as stored.
    if (denominator.isZero())
        return part;
    // The product of two 64-bit unit counts can exceed 64 bits, so it is formed in 128 bits. The
    // result is in the units of part, since numerator and denominator share a scale.
    const __int128 product = static_cast<__int128>(part.units()) * numerator.units();
    const __int128 divisor = denominator.units();
    __int128 quotient = product / divisor;
    const __int128 rest = product % divisor;
    // Rounds on the absolute remainder: product 10, divisor 4 gives 2 rest 2, and 2*2 >= 4 makes
    // it 3; product -10 gives -2 rest -2 and, the signs differing, -3.
    if (2 * (rest < 0 ? -rest : rest) >= (divisor < 0 ? -divisor : divisor))
        quotient += (product < 0) != (divisor < 0) ? -1 : 1;
    return Decimal::fromUnits(static_cast<qint64>(quotient));
}

// The lines of live warehouse operations that moved goods in or out of the warehouse, dated
// as `when` says (a condition on o.date_local), summed by goods. The own warehouse of an
// incoming operation and the other warehouse of an outgoing one take goods in.
QString movementsSql(const QString &when)
{
    // dir is 1 for goods coming in: oper_type_in as is when the operation's own warehouse is this
    // one, inverted when this is its other warehouse. Values are taken as absolute with a missing
    // value as 0. The date condition is inserted twice, once per warehouse column.
    return QStringLiteral(
               "SELECT mv.id_goods, "
               "SUM(CASE WHEN mv.dir = 1 THEN mv.amount ELSE 0 END) AS amount_in, "
               "SUM(CASE WHEN mv.dir = 1 THEN mv.value ELSE 0 END) AS sum_in, "
               "SUM(CASE WHEN mv.dir = 0 THEN mv.amount ELSE 0 END) AS amount_out, "
               "SUM(CASE WHEN mv.dir = 0 THEN mv.value ELSE 0 END) AS sum_out "
               "FROM (SELECT w.id_goods, w.amount_base AS amount, "
               "ABS(COALESCE(w.stock_value, 0)) AS value, "
               "CASE WHEN o.id_warehouse = ? THEN o.oper_type_in ELSE 1 - o.oper_type_in END "
               "AS dir FROM vesk_oper o JOIN vesk_oper_ware w ON w.id_vesk_oper = o.id_vesk_oper "
               "WHERE o.oper_vid = 1 AND o.deleted = 0 AND o.id_warehouse IS NOT NULL AND "
               "((o.id_warehouse = ? AND %1) OR (o.id_warehouse_ext = ? AND %1))) mv "
               "GROUP BY mv.id_goods")
        .arg(when);
}

// The values of movementsSql for the warehouse and the dates of its condition.
QVariantList movementsValues(qint64 warehouse, const QVariantList &dates)
{
    // Follows the placeholder order: the warehouse for the CASE, the warehouse for the
    // own-warehouse test, the dates, the warehouse for the other-warehouse test, the dates again.
    return QVariantList{warehouse, warehouse} + dates + QVariantList{warehouse} + dates;
}

// Whether nothing touched the warehouse before the moment: the period then starts with the
// history, and its turnover is the whole turnover less what came after it.
bool startsWithHistory(Database &db, qint64 warehouse, const QDateTime &from)
{
    // Looks at the earliest operation in each warehouse column, with no filter on kind or
    // deletion.
    for (const char *column : {"id_warehouse", "id_warehouse_ext"}) {
        const QList<QVariantList> first =
            db.rows(QStringLiteral("SELECT MIN(date_local) FROM vesk_oper WHERE %1 = ?")
                        .arg(QLatin1String(column)),
                    {warehouse}, {T::DateTime});
        // A null minimum means no operation in that column; an earliest date equal to the moment
        // still counts as starting with the history.
        if (!first.isEmpty() && !first[0][0].isNull() && first[0][0].toDateTime() < from)
            return false;
    }
    return true;
}

struct Warehouse
{
    qint64 business = 0;
    QVariant currency;
    QVariant currencyName;
};

// The business join is inner, so a warehouse whose business row is missing counts as unknown; the
// currency and its name may be null.
std::optional<Warehouse> warehouseOf(Database &db, qint64 id)
{
    const QList<QVariantList> found =
        db.rows(QStringLiteral("SELECT w.id_business, b.id_cur, c.name FROM warehouse w "
                               "JOIN business b ON b.id_business = w.id_business "
                               "LEFT JOIN currency c ON c.id_cur = b.id_cur "
                               "WHERE w.id_warehouse = ?"),
                {id}, {T::Integer, T::Integer, T::String});
    if (found.isEmpty())
        return std::nullopt;
    return Warehouse{found[0][0].toLongLong(), found[0][1], found[0][2]};
}

// The goods of the report with their numbers, read in one statement.
QList<GoodsRow> readGoods(Database &db, const WarehouseState::Request &request, qint64 business,
                          QSet<qint64> &businesses)
{
    const qint64 warehouse = request.warehouse;
    // Period turnover: the whole turnover less the movements before and after the period,
    // unless the period starts after the history does; then only its own movements are read.
    const bool fromHistory = !request.from || startsWithHistory(db, warehouse, *request.from);
    QString sql = QStringLiteral(
        "SELECT g.id_goods, g.id_ctg_goods, g.name, g.id_measure, m.name, g.id_business, "
        "s.total_amount, s.total_sum, s.amount_rez, s.sum_rez, s.amount_send, "
        "s.amount_in, s.sum_in, s.amount_out, s.sum_out");
    QString joins;
    QVariantList values;
    // a holds the movements after the period end; without an end the four NULLs keep later columns
    // at fixed indexes 19 to 22.
    if (request.to) {
        sql += QStringLiteral(", a.amount_in, a.sum_in, a.amount_out, a.sum_out");
        joins += QStringLiteral(" LEFT JOIN (%1) a ON a.id_goods = s.id_goods")
                     .arg(movementsSql(QStringLiteral("o.date_local > ?")));
        values += movementsValues(warehouse, {*request.to});
    } else {
        sql += QStringLiteral(", NULL, NULL, NULL, NULL");
    }
    // Here p holds the movements inside the period, from the start date up to the end date when
    // there is one.
    if (!fromHistory) {
        sql += QStringLiteral(", p.amount_in, p.sum_in, p.amount_out, p.sum_out");
        joins += QStringLiteral(" LEFT JOIN (%1) p ON p.id_goods = s.id_goods")
                     .arg(movementsSql(request.to ? QStringLiteral("o.date_local >= ? AND "
                                                                   "o.date_local <= ?")
                                                  : QStringLiteral("o.date_local >= ?")));
        QVariantList dates{*request.from};
        if (request.to)
            dates.append(*request.to);
        values += movementsValues(warehouse, dates);
    } else if (request.from) {
        sql += QStringLiteral(", p.amount_in, p.sum_in, p.amount_out, p.sum_out");
        joins += QStringLiteral(" LEFT JOIN (%1) p ON p.id_goods = s.id_goods")
                     .arg(movementsSql(QStringLiteral("o.date_local < ?")));
        values += movementsValues(warehouse, {*request.from});
    } else {
        sql += QStringLiteral(", NULL, NULL, NULL, NULL");
    }
    // The join placeholders were appended in the same a-then-p order as the joins, and the
    // warehouse of this WHERE comes after them.
    sql += QStringLiteral(" FROM stock_balance s JOIN goods g ON g.id_goods = s.id_goods "
                          "LEFT JOIN measure m ON m.id_measure = g.id_measure") +
           joins + QStringLiteral(" WHERE s.id_warehouse = ?");
    values.append(warehouse);
    // The 17 NULLs line the union up with the 23 columns above; these rows come out with held
    // false.
    if (request.showZero) {
        // Goods of the business the warehouse never held, in the same picture.
        sql += QStringLiteral(
            " UNION ALL SELECT g.id_goods, g.id_ctg_goods, g.name, g.id_measure, m.name, "
            "g.id_business, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL FROM goods g "
            "LEFT JOIN measure m ON m.id_measure = g.id_measure WHERE g.id_business = ? AND "
            "NOT EXISTS (SELECT 1 FROM stock_balance s WHERE s.id_goods = g.id_goods AND "
            "s.id_warehouse = ?)");
        values += QVariantList{business, warehouse};
    }
    // Six leading columns and 17 decimals give indexes 0 to 22, which the reads below rely on.
    QList<FieldType> types{T::Integer, T::Integer, T::String, T::Integer, T::String, T::Integer};
    types += QList<FieldType>(17, T::Decimal);

    QList<GoodsRow> goods;
    for (const QVariantList &r : db.rows(sql, values, types)) {
        GoodsRow row;
        row.goods = r[0].toLongLong();
        row.category = r[1].toLongLong();
        row.name = r[2].toString();
        row.measure = r[3];
        row.measureName = r[4];
        // Collected so that the categories of every business whose goods appear are loaded, not
        // only the warehouse's own.
        businesses.insert(r[5].toLongLong());
        // A null stored balance marks the row as not held; all rows from the union are like this.
        row.held = !r[6].isNull();
        if (row.held) {
            const Turnover after = turnoverOf(r, 15);
            const Turnover other = turnoverOf(r, 19);
            // The stored balance less the net movements after the period end: balance 100 with 30
            // in and 10 out afterwards gives 80. With no end the after columns are null, read as
            // zero.
            row.closingAmount = decimalOf(r[6]) - (after.amountIn - after.amountOut);
            row.closingSum = decimalOf(r[7]) - (after.sumIn - after.sumOut);
            if (fromHistory) {
                row.period = turnoverOf(r, 11);
                row.period -= after;
                row.period -= other;
            } else {
                row.period = other;
            }
            // Worked back from the closing: closing 80 with 50 in and 20 out in the period gives
            // an opening of 50.
            row.openingAmount = row.closingAmount - row.period.amountIn + row.period.amountOut;
            row.openingSum = row.closingSum - row.period.sumIn + row.period.sumOut;
            // The reserve still waiting: what is reserved less what its shipments took.
            const Decimal reserved = decimalOf(r[8]);
            // Reserved 10 with 4 already sent leaves 6 waiting, and the reserve sum becomes the
            // stored reserve sum times 6/10.
            row.reserve = reserved - decimalOf(r[10]);
            row.reserveSum = share(decimalOf(r[9]), row.reserve, reserved);
        }
        goods.append(row);
    }
    return goods;
}

// Case-insensitive first, then case-sensitive, so names differing only in case still get a fixed
// order.
bool byName(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

// The order must match the values written by emitGoods and emitCategory, twenty per row.
QList<FieldDef> WarehouseState::fields()
{
    return {
        {QStringLiteral("id_Ctg_Goods"), T::Integer, 0, false},
        {QStringLiteral("id_BaseCtg_Goods"), T::Integer, 0, false},
        {QStringLiteral("id_Goods"), T::Integer, 0, false},
        {QStringLiteral("Name"), T::String, 255, false},
        {QStringLiteral("TotalSumOld"), T::Decimal, 0, false},
        {QStringLiteral("TotalSumIn"), T::Decimal, 0, false},
        {QStringLiteral("TotalSumOut"), T::Decimal, 0, false},
        {QStringLiteral("TotalSum"), T::Decimal, 0, false},
        {QStringLiteral("Id_Currency"), T::Integer, 0, false},
        {QStringLiteral("TotalAmountOld"), T::Decimal, 0, false},
        {QStringLiteral("TotalAmountIn"), T::Decimal, 0, false},
        {QStringLiteral("TotalAmountOut"), T::Decimal, 0, false},
        {QStringLiteral("TotalAmount"), T::Decimal, 0, false},
        {QStringLiteral("id_Measure"), T::Integer, 0, false},
        {QStringLiteral("MeasureName"), T::String, 50, false},
        {QStringLiteral("CurrencyName"), T::String, 30, true},
        {QStringLiteral("AvgPrice"), T::Float, 0, true},
        {QStringLiteral("TotalAmountRez"), T::Decimal, 0, false},
        {QStringLiteral("TotalSumRez"), T::Decimal, 0, false},
        {QStringLiteral("AmountDelta"), T::Decimal, 0, true},
    };
}

QList<QVariantList> WarehouseState::rows(Database &db, const Request &request)
{
    const std::optional<Warehouse> warehouse = warehouseOf(db, request.warehouse);
    if (!warehouse)
        return {};
    // Seeded with the warehouse's own business so its categories load even when none of its goods
    // appear.
    QSet<qint64> businesses{warehouse->business};
    const QList<GoodsRow> goods = readGoods(db, request, warehouse->business, businesses);

    QHash<qint64, Category> categories;
    for (const qint64 business : std::as_const(businesses)) {
        for (const QVariantList &r :
             db.rows(QStringLiteral("SELECT id_ctg_goods, id_base_ctg_goods, name "
                                    "FROM ctg_goods WHERE id_business = ?"),
                     {business}, {T::Integer, T::Integer, T::String})) {
            Category category;
            category.id = r[0].toLongLong();
            if (!r[1].isNull())
                category.parent = r[1].toLongLong();
            category.business = business;
            category.name = r[2].toString();
            category.shown = request.showZero && business == warehouse->business;
            categories.insert(category.id, category);
        }
    }
    QList<qint64> roots;
    // A category whose parent was not loaded becomes a root; hash order is arbitrary, so roots and
    // children are sorted later.
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        if (it->parent && categories.contains(*it->parent))
            categories[*it->parent].children.append(it->id);
        else
            roots.append(it->id);
    }
    QList<int> looseGoods; // goods whose category is gone: shown at the top
    for (int i = 0; i < goods.size(); ++i) {
        // Without showZero empty items are left out entirely, so they neither appear nor keep a
        // category shown.
        if (!request.showZero && goods[i].empty())
            continue;
        auto found = categories.find(goods[i].category);
        // Items whose category was not loaded are written last, with no parent.
        if (found == categories.end())
            looseGoods.append(i);
        else
            found->goods.append(i);
    }

    const auto goodsOrder = [&goods](int a, int b) { return byName(goods[a].name, goods[b].name); };
    const auto categoryOrder = [&categories](qint64 a, qint64 b) {
        return byName(categories[a].name, categories[b].name);
    };
    // Sums up each category from the bottom; a category is shown when anything below it is.
    std::function<void(qint64)> rollUp = [&](qint64 id) {
        // Copied, sorted and written back so that output follows name order at every level.
        QList<qint64> children = categories[id].children;
        QList<int> held = categories[id].goods;
        std::sort(children.begin(), children.end(), categoryOrder);
        std::sort(held.begin(), held.end(), goodsOrder);
        categories[id].children = children;
        categories[id].goods = held;
        Sums sums;
        bool shown = categories[id].shown || !held.isEmpty();
        for (const qint64 child : std::as_const(children)) {
            rollUp(child);
            sums.add(categories[child].sums);
            shown = shown || categories[child].shown;
        }
        for (const int index : std::as_const(held)) {
            const GoodsRow &row = goods[index];
            // Items not held add nothing to the sums, though they still made the category shown
            // above.
            if (!row.held)
                continue;
            sums.add({true, row.openingSum, row.period.sumIn, row.period.sumOut, row.closingSum,
                      row.reserveSum});
        }
        // Looked up again: the reference taken above does not outlive the recursion.
        categories[id].sums = sums;
        categories[id].shown = shown;
    };
    // Roots are sorted here; rollUp sorts every lower level.
    std::sort(roots.begin(), roots.end(), categoryOrder);
    for (const qint64 root : std::as_const(roots))
        rollUp(root);

    QList<QVariantList> out;
    const auto emitGoods = [&](const GoodsRow &row, const QVariant &parent) {
        const bool held = row.held;
        // Closing sum over closing amount as doubles, e.g. 150 over 3 gives 50; null when not held
        // or the amount is zero.
        const QVariant average =
            held && !row.closingAmount.isZero()
                ? QVariant((row.closingSum.toDouble() / row.closingAmount.toDouble()))
                : QVariant();
        // The goods row's parent is its category id, or null for items without a loaded category.
        out.append({goodsKey(row.goods),
                    parent,
                    row.goods,
                    row.name,
                    decimalIf(held, row.openingSum),
                    decimalIf(held, row.period.sumIn),
                    decimalIf(held, row.period.sumOut),
                    decimalIf(held, row.closingSum),
                    warehouse->currency,
                    decimalIf(held, row.openingAmount),
                    decimalIf(held, row.period.amountIn),
                    decimalIf(held, row.period.amountOut),
                    decimalIf(held, row.closingAmount),
                    row.measure,
                    row.measureName,
                    warehouse->currencyName,
                    average,
                    decimalIf(held, row.reserve),
                    decimalIf(held, row.reserveSum),
                    decimalIf(held, row.closingAmount - row.reserve)});
    };
    std::function<void(qint64)> emitCategory = [&](qint64 id) {
        const Category &category = categories[id];
        // rollUp marks a category shown whenever anything below is, so skipping the subtree drops
        // nothing that would show.
        if (!category.shown)
            return;
        const Sums &sums = category.sums;
        out.append({category.id,
                    category.parent && categories.contains(*category.parent)
                        ? QVariant(*category.parent)
                        : QVariant(),
                    QVariant(),
                    category.name,
                    decimalIf(sums.any, sums.opening),
                    decimalIf(sums.any, sums.in),
                    decimalIf(sums.any, sums.out),
                    decimalIf(sums.any, sums.closing),
                    warehouse->currency,
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    QVariant(),
                    warehouse->currencyName,
                    QVariant(),
                    QVariant(),
                    decimalIf(sums.any, sums.reserve),
                    QVariant()});
        // Within a category its subcategories come before its goods.
        for (const qint64 child : category.children)
            emitCategory(child);
        for (const int index : category.goods)
            emitGoods(goods[index], category.id);
    };
    for (const qint64 root : std::as_const(roots))
        emitCategory(root);
    // Items without a loaded category follow every category tree.
    std::sort(looseGoods.begin(), looseGoods.end(), goodsOrder);
    for (const int index : std::as_const(looseGoods))
        emitGoods(goods[index], QVariant());
    return out;
}

} // namespace vesk::server
