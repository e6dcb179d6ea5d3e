#pragma once

#include "Decimal.h"

#include <QtGlobal>
#include <optional>

namespace vesk::server {

class Database;

// One movement of a goods item in one warehouse, in any measure of the goods item.
struct StockMovement
{
    qint64 goods = 0;
    qint64 warehouse = 0;
    Decimal quantity;              // in the measure below; negative takes goods out
    std::optional<qint64> measure; // none: the goods item's base measure
    std::optional<Decimal> value;  // none: the average cost of what the warehouse holds
    // Takes back an earlier movement (an edited or deleted line): it lowers the turnover that
    // movement raised instead of adding to the opposite one.
    bool takesBack = false;
};

// The stock balances of goods by warehouse (stock_balance), kept up to date by every
// movement inside the caller's transaction. Quantities are converted to base units through
// the goods item's measure factors. Nothing here reads operations: the balances are the
// record, so a remainder costs one indexed row however long the history is. Each balance also
// keeps its turnover: the totals that came in and went out over its whole history.
class StockLedger
{
public:
    // Moves goods in (positive quantity) or out (negative) and answers the value moved, signed
    // like the quantity. Goods leave at their average cost unless a value is given; taking
    // out everything takes the whole value, so no remainder of rounding stays behind.
    // A warehouse may go below zero: the remainders show such rows as a shortage.
    static Decimal move(Database &db, const StockMovement &movement);
    // Reserves goods (negative quantity releases a reserve) and answers the value reserved.
    static Decimal reserve(Database &db, const StockMovement &movement);
    // Records goods shipped against reservations (negative quantity takes that back).
    static void ship(Database &db, const StockMovement &movement);
    // The quantity in base units; throws VeskError when the goods item or the measure is
    // unknown to it.
    static Decimal baseQuantity(Database &db, qint64 goods, std::optional<qint64> measure,
                                Decimal quantity);
};

} // namespace vesk::server
