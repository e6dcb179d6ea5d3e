#pragma once

#include "Decimal.h"

#include <QHash>
#include <QList>
#include <QtGlobal>
#include <optional>
#include <utility>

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
    // The caller knows the goods item and the warehouse exist (an operation's checked line):
    // a movement in base units then costs two statements, the balance locked and written.
    bool known = false;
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
    // Locks the balance rows of the goods in the warehouses (pairs goods, warehouse), made
    // when missing, in goods order, for the rest of the transaction: a save that locks all it
    // will move first never waits crosswise for another, and saves of different goods run side
    // by side. Nothing to do on SQLite, which writes one transaction at a time.
    static void lockBalances(Database &db, QList<std::pair<qint64, qint64>> places);
    // The quantity in base units; throws VeskError when the goods item or the measure is
    // unknown to it.
    static Decimal baseQuantity(Database &db, qint64 goods, std::optional<qint64> measure,
                                Decimal quantity);
};

// The remainders a save may take goods out of, where the warehouse's business forbids negative
// remainders (business.forbid_negative_stock): made before the save moves anything (and after
// the balances are locked), checked once it has moved everything, so an edit that takes its
// lines back and applies them again is judged by what it leaves, not by the steps between.
class NegativeStockCheck
{
public:
    using Place = std::pair<qint64, qint64>; // goods, warehouse
    // forbidden: whether the business of every place forbids negative remainders, when the
    // caller knows; read from the warehouses' businesses otherwise.
    NegativeStockCheck(Database &db, const QList<Place> &places,
                       std::optional<bool> forbidden = std::nullopt);
    // Throws VeskError "Остаток товара «X» на складе «Y» станет отрицательным: есть 2068,
    // останется -2932" for the first place left below zero and below what it held.
    void check() const;

private:
    QHash<Place, Decimal> amounts() const;

    Database &m_db; // not owned
    QList<Place> m_guarded;
    QHash<Place, Decimal> m_before;
};

} // namespace vesk::server
