/*
 * Keeps one balance row per goods item and warehouse, holding the quantity and value on hand, the
 * reserved quantity and value, the shipped quantity, and running in and out turnover. Each
 * StockLedger operation converts the quantity to the goods' base measure, locks or creates the
 * row, works out the value from the given one or the average cost, and writes the row back.
 * lockBalances can lock many rows in a fixed order before the single movements run.
 * NegativeStockCheck reads the guarded amounts when it is built and again in check(), so it must
 * be built before the movements and checked after them.
 */
#include "StockLedger.h"

#include "Database.h"
#include "VeskError.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace vesk::server {

namespace {

// The five stored totals of one row, read by lockedBalance and written back by store.
struct Balance
{
    Decimal amount;
    Decimal sum;
    Decimal amountRez;
    Decimal sumRez;
    Decimal amountSend;
};

// The balance row of the goods in the warehouse, made when missing and locked for the rest
// of the transaction, in one statement: the upsert's no-op update locks an existing row on
// PostgreSQL (SQLite holds the write lock from BEGIN IMMEDIATE on).
Balance lockedBalance(Database &db, qint64 goods, qint64 warehouse)
{
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (?, ?) "
                       "ON CONFLICT (id_goods, id_warehouse) DO UPDATE SET "
                       "id_goods = excluded.id_goods "
                       "RETURNING total_amount, total_sum, amount_rez, sum_rez, amount_send"),
        {goods, warehouse}, QList<FieldType>(5, FieldType::Decimal));
    // The upsert returns the row whether it inserted or updated, so an empty result is treated as
    // a database error.
    if (rows.isEmpty())
        throw VeskError(QStringLiteral("Ошибка базы данных: остаток товара не найден"));
    const QVariantList &row = rows[0];
    return {row[0].value<Decimal>(), row[1].value<Decimal>(), row[2].value<Decimal>(),
            row[3].value<Decimal>(), row[4].value<Decimal>()};
}

// What a movement adds to the turnover of its balance.
struct Turnover
{
    Decimal amountIn;
    Decimal sumIn;
    Decimal amountOut;
    Decimal sumOut;
};

// The five balance columns get absolute values worked out in memory, which holds because the row
// is locked, while the turnover is added to what is stored. The default Turnover adds nothing, and
// reserve and ship rely on that.
void store(Database &db, qint64 goods, qint64 warehouse, const Balance &balance,
           const Turnover &turnover = {})
{
    db.run(QStringLiteral("UPDATE stock_balance SET total_amount = ?, total_sum = ?, "
                          "amount_rez = ?, sum_rez = ?, amount_send = ?, last_updated = ?, "
                          "amount_in = amount_in + ?, sum_in = sum_in + ?, "
                          "amount_out = amount_out + ?, sum_out = sum_out + ? "
                          "WHERE id_goods = ? AND id_warehouse = ?"),
           {QVariant::fromValue(balance.amount), QVariant::fromValue(balance.sum),
            QVariant::fromValue(balance.amountRez), QVariant::fromValue(balance.sumRez),
            QVariant::fromValue(balance.amountSend), QDateTime::currentDateTime(),
            QVariant::fromValue(turnover.amountIn), QVariant::fromValue(turnover.sumIn),
            QVariant::fromValue(turnover.amountOut), QVariant::fromValue(turnover.sumOut), goods,
            warehouse});
}

// A movement that brings goods (or, with no quantity, value) in raises what came in; one that
// takes them out raises what went out. Taking back lowers the total the movement once raised.
Turnover turnoverOf(Decimal quantity, Decimal value, bool takesBack)
{
    // A zero quantity takes its direction from the value. Examples: +5 worth 50 adds 5 and 50 to
    // in; -3 worth -30 adds 3 and 30 to out; +2 taken back lowers out by 2.
    const bool positive = quantity.isZero() ? value > Decimal() : quantity > Decimal();
    Turnover turnover;
    if (positive != takesBack) {
        turnover.amountIn = quantity;
        turnover.sumIn = value;
    } else {
        turnover.amountOut = -quantity;
        turnover.sumOut = -value;
    }
    return turnover;
}

// The value of quantity (base units) at the average cost of what the warehouse holds.
Decimal averageValue(const Balance &balance, Decimal quantity)
{
    // Stock that is empty or negative has no average cost, so the value is zero.
    if (balance.amount <= Decimal())
        return Decimal();
    // Taking the whole quantity takes the whole sum, which leaves no rounding remainder behind.
    if (quantity == balance.amount)
        return balance.sum;
    // sum * quantity / amount in one step, rounded half away from zero: no rounding of the
    // intermediate product.
    const __int128 product = static_cast<__int128>(balance.sum.units()) * quantity.units();
    // The 128-bit product cannot overflow for 64-bit units. Example in units: sum 1000, amount 3,
    // quantity 2 gives product 2000, quotient 666 and rest 2; since 2·2 ≥ 3, the result is 667.
    const __int128 divisor = balance.amount.units();
    __int128 quotient = product / divisor;
    const __int128 rest = product % divisor;
    // divisor is positive here, and the rest takes the product's sign, hence its absolute value is
    // used.
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        quotient += product < 0 ? -1 : 1;
    return Decimal::fromUnits(static_cast<qint64>(quotient));
}

// The value a movement carries, signed like its quantity.
Decimal movedValue(const Balance &balance, Decimal quantity, std::optional<Decimal> given)
{
    // A zero quantity counts as incoming, so its value comes out positive.
    const bool out = quantity < Decimal();
    Decimal magnitude;
    // A given value keeps only its size, and the sign always follows the quantity.
    if (given)
        magnitude = *given < Decimal() ? -*given : *given;
    else
        magnitude = averageValue(balance, out ? -quantity : quantity);
    return out ? -magnitude : magnitude;
}

void checkWarehouse(Database &db, qint64 warehouse)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM warehouse WHERE id_warehouse = ?"), {warehouse})
             .isValid()) {
        throw VeskError(QStringLiteral("Склад %1 не найден").arg(warehouse));
    }
}

// The movement's quantity in base units, the goods item and the warehouse checked unless the
// caller knows them.
Decimal checkedQuantity(Database &db, const StockMovement &movement)
{
    // A caller that knows the goods and warehouse and sends base units skips both lookups.
    if (movement.known && !movement.measure)
        return movement.quantity;
    // baseQuantity also throws when the goods item is unknown.
    const Decimal quantity = StockLedger::baseQuantity(db, movement.goods, movement.measure,
                                                       movement.quantity);
    // A known movement given in another measure is converted, but its warehouse is not looked up.
    if (!movement.known)
        checkWarehouse(db, movement.warehouse);
    return quantity;
}

} // namespace

Decimal StockLedger::baseQuantity(Database &db, qint64 goods, std::optional<qint64> measure,
                                  Decimal quantity)
{
    // Example: a measure with koef 12 turns a quantity of 2 into 24 base units. The base measure,
    // or no measure, returns the quantity unchanged, and a measure not set for the goods throws.
    const QVariant base =
        db.scalar(QStringLiteral("SELECT id_measure FROM goods WHERE id_goods = ?"), {goods});
    if (!base.isValid())
        throw VeskError(QStringLiteral("Товар %1 не найден").arg(goods));
    if (!measure || *measure == base.toLongLong())
        return quantity;
    const QList<QVariantList> factor =
        db.rows(QStringLiteral("SELECT koef FROM goods_measure WHERE id_goods = ? "
                               "AND id_measure = ?"),
                {goods, *measure}, {FieldType::Decimal});
    if (factor.isEmpty())
        throw VeskError(QStringLiteral("Единица измерения %1 не задана для товара %2")
                            .arg(*measure)
                            .arg(goods));
    return quantity * factor[0][0].value<Decimal>();
}

void StockLedger::lockBalances(Database &db, QList<std::pair<qint64, qint64>> places)
{
    // On SQLite the transaction already holds the write lock, so no rows are locked one by one.
    if (db.dialect().isSqlite() || places.isEmpty())
        return;
    // The pairs are sorted and deduplicated so each appears once and every transaction takes the
    // row locks in the same order; places is a copy, so the caller's list is untouched.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QStringList rows;
    QVariantList values;
    for (const auto &[goods, warehouse] : places) {
        rows.append(QStringLiteral("(?, ?)"));
        values += {goods, warehouse};
    }
    const QString list = rows.join(QStringLiteral(", "));
    // Missing rows are made first so that FOR UPDATE finds and locks all of them.
    db.run(QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse) VALUES %1 "
                          "ON CONFLICT (id_goods, id_warehouse) DO NOTHING")
               .arg(list),
           values);
    // The rows are read only for the lock that FOR UPDATE takes, and the result is dropped.
    db.rows(QStringLiteral("SELECT 1 FROM stock_balance WHERE (id_goods, id_warehouse) IN "
                           "(%1) ORDER BY id_goods, id_warehouse FOR UPDATE")
                .arg(list),
            values, {FieldType::Integer})
        .toList();
}

Decimal StockLedger::move(Database &db, const StockMovement &movement)
{
    const Decimal quantity = checkedQuantity(db, movement);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    // A receipt without a value brings goods at no cost.
    const Decimal value = quantity > Decimal() && !movement.value
                              ? Decimal()
                              : movedValue(balance, quantity, movement.value);
    // Example: with 10 held worth 100, moving -4 without a value takes the average 40, leaving 6
    // worth 60 and returning -40. Going below zero is left to NegativeStockCheck.
    balance.amount += quantity;
    balance.sum += value;
    store(db, movement.goods, movement.warehouse, balance,
          turnoverOf(quantity, value, movement.takesBack));
    return value;
}

Decimal StockLedger::reserve(Database &db, const StockMovement &movement)
{
    const Decimal quantity = checkedQuantity(db, movement);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    // Reserving values the goods as a movement does but touches neither the stock on hand nor the
    // turnover.
    const Decimal value = movedValue(balance, quantity, movement.value);
    balance.amountRez += quantity;
    balance.sumRez += value;
    store(db, movement.goods, movement.warehouse, balance);
    return value;
}

void StockLedger::ship(Database &db, const StockMovement &movement)
{
    const Decimal quantity = checkedQuantity(db, movement);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    // Shipping counts only the quantity; it carries no value and changes nothing else.
    balance.amountSend += quantity;
    store(db, movement.goods, movement.warehouse, balance);
}

namespace {

// The sorted text gives the same id list for the same set, whatever the hash order.
QString idList(const QSet<qint64> &ids)
{
    QStringList list;
    for (const qint64 id : ids)
        list.append(QString::number(id));
    list.sort();
    return list.join(u',');
}

} // namespace

NegativeStockCheck::NegativeStockCheck(Database &db, const QList<Place> &places,
                                       std::optional<bool> forbidden)
    : m_db(db)
{
    QSet<qint64> warehouses;
    for (const Place &place : places)
        warehouses.insert(place.second);
    // With no warehouses there is nothing to guard, and forbidden false turns the check off.
    if (warehouses.isEmpty() || forbidden == false)
        return;
    // Ids are numbers the server holds, never text from a request.
    QSet<qint64> guarded = forbidden ? warehouses : QSet<qint64>();
    // forbidden true guards every warehouse named; std::nullopt asks each warehouse's business
    // whether it forbids negative stock.
    for (const QVariantList &row : forbidden ? QList<QVariantList>() :
         db.rows(QStringLiteral("SELECT w.id_warehouse FROM warehouse w JOIN business b ON "
                                "b.id_business = w.id_business WHERE "
                                "b.forbid_negative_stock <> 0 AND w.id_warehouse IN (%1)")
                     .arg(idList(warehouses)),
                 {}, {FieldType::Integer}))
        guarded.insert(row[0].toLongLong());
    // Each place is kept once, in the order it was first given.
    for (const Place &place : places) {
        if (guarded.contains(place.second) && !m_guarded.contains(place))
            m_guarded.append(place);
    }
    // The snapshot taken before any movement, which check() compares with.
    m_before = amounts();
}

QHash<NegativeStockCheck::Place, Decimal> NegativeStockCheck::amounts() const
{
    QHash<Place, Decimal> found;
    if (m_guarded.isEmpty())
        return found;
    QSet<qint64> goods;
    QSet<qint64> warehouses;
    for (const Place &place : m_guarded) {
        goods.insert(place.first);
        warehouses.insert(place.second);
    }
    // The IN lists cross every goods item with every warehouse, so rows of unguarded pairs may
    // come back; they are looked up only by guarded place.
    for (const QVariantList &row :
         m_db.rows(QStringLiteral("SELECT id_goods, id_warehouse, total_amount FROM "
                                  "stock_balance WHERE id_goods IN (%1) AND id_warehouse IN (%2)")
                       .arg(idList(goods), idList(warehouses)),
                   {}, {FieldType::Integer, FieldType::Integer, FieldType::Decimal}))
        found.insert({row[0].toLongLong(), row[1].toLongLong()}, row[2].value<Decimal>());
    return found;
}

void NegativeStockCheck::check() const
{
    if (m_guarded.isEmpty())
        return;
    const QHash<Place, Decimal> after = amounts();
    for (const Place &place : m_guarded) {
        // A place with no balance row reads as zero.
        const Decimal held = m_before.value(place);
        const Decimal left = after.value(place);
        // Only a fall below zero that lowers the amount fails: held 5 and left -1 throws, while
        // held -2 and left -1 passes.
        if (left >= Decimal() || left >= held)
            continue;
        const QList<QVariantList> names = m_db.rows(
            QStringLiteral("SELECT (SELECT name FROM goods WHERE id_goods = ?), "
                           "(SELECT name FROM warehouse WHERE id_warehouse = ?)"),
            {place.first, place.second}, {FieldType::String, FieldType::String});
        // The first failing place ends the check, naming its goods and warehouse.
        throw VeskError(QStringLiteral("Остаток товара «%1» на складе «%2» станет "
                                       "отрицательным: есть %3, останется %4")
                            .arg(names.value(0).value(0).toString(),
                                 names.value(0).value(1).toString(), held.toString(),
                                 left.toString()));
    }
}

} // namespace vesk::server
