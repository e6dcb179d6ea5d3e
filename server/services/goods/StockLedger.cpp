#include "StockLedger.h"

#include "Database.h"
#include "VeskError.h"

#include <QDateTime>

namespace vesk::server {

namespace {

struct Balance
{
    Decimal amount;
    Decimal sum;
    Decimal amountRez;
    Decimal sumRez;
    Decimal amountSend;
};

// The balance row of the goods in the warehouse, made when missing and locked for the rest
// of the transaction (SQLite holds the write lock from the insert on).
Balance lockedBalance(Database &db, qint64 goods, qint64 warehouse)
{
    db.run(QStringLiteral("INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (?, ?) "
                          "ON CONFLICT (id_goods, id_warehouse) DO NOTHING"),
           {goods, warehouse});
    const QString lock = db.dialect().isSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("SELECT total_amount, total_sum, amount_rez, sum_rez, amount_send "
                               "FROM stock_balance WHERE id_goods = ? AND id_warehouse = ?") +
                    lock,
                {goods, warehouse}, QList<FieldType>(5, FieldType::Decimal));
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
    if (balance.amount <= Decimal())
        return Decimal();
    if (quantity == balance.amount)
        return balance.sum;
    // sum * quantity / amount in one step, rounded half away from zero: no rounding of the
    // intermediate product.
    const __int128 product = static_cast<__int128>(balance.sum.units()) * quantity.units();
    const __int128 divisor = balance.amount.units();
    __int128 quotient = product / divisor;
    const __int128 rest = product % divisor;
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        quotient += product < 0 ? -1 : 1;
    return Decimal::fromUnits(static_cast<qint64>(quotient));
}

// The value a movement carries, signed like its quantity.
Decimal movedValue(const Balance &balance, Decimal quantity, std::optional<Decimal> given)
{
    const bool out = quantity < Decimal();
    Decimal magnitude;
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

} // namespace

Decimal StockLedger::baseQuantity(Database &db, qint64 goods, std::optional<qint64> measure,
                                  Decimal quantity)
{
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

Decimal StockLedger::move(Database &db, const StockMovement &movement)
{
    const Decimal quantity = baseQuantity(db, movement.goods, movement.measure, movement.quantity);
    checkWarehouse(db, movement.warehouse);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    // A receipt without a value brings goods at no cost.
    const Decimal value = quantity > Decimal() && !movement.value
                              ? Decimal()
                              : movedValue(balance, quantity, movement.value);
    balance.amount += quantity;
    balance.sum += value;
    store(db, movement.goods, movement.warehouse, balance,
          turnoverOf(quantity, value, movement.takesBack));
    return value;
}

Decimal StockLedger::reserve(Database &db, const StockMovement &movement)
{
    const Decimal quantity = baseQuantity(db, movement.goods, movement.measure, movement.quantity);
    checkWarehouse(db, movement.warehouse);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    const Decimal value = movedValue(balance, quantity, movement.value);
    balance.amountRez += quantity;
    balance.sumRez += value;
    store(db, movement.goods, movement.warehouse, balance);
    return value;
}

void StockLedger::ship(Database &db, const StockMovement &movement)
{
    const Decimal quantity = baseQuantity(db, movement.goods, movement.measure, movement.quantity);
    checkWarehouse(db, movement.warehouse);
    Balance balance = lockedBalance(db, movement.goods, movement.warehouse);
    balance.amountSend += quantity;
    store(db, movement.goods, movement.warehouse, balance);
}

} // namespace vesk::server
