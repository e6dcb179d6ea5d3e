#pragma once

#include "Access.h"
#include "DataPacket.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vesk::server {

class Database;
class ServiceRegistry;

namespace cost {

// The business the cost module keeps its goods, units and orders in.
constexpr qint64 CostBusiness = 24;
// The right to edit orders and give or take their visas.
constexpr int CostRight = 1001;
// The longest duration an order keeps: far beyond any real job, well inside the columns.
constexpr double MaxHours = 100000.0;

// An order, its time item and its raw line: their business is the order's.
extern const RowKind Order;
extern const RowKind TimeItem;
extern const RowKind WareLine;

// A number a user typed, as an exact value rounded to four places; Null stays Null. NaN,
// infinite and values that cannot be stored are refused naming the caption.
QVariant money(const QVariant &value, const QString &caption);
// Hours of a duration: as money(), and never negative or beyond MaxHours.
QVariant hours(const QVariant &value, const QString &caption);
// A text trimmed and checked against its length; Null when empty.
QVariant text(const QVariant &value, int maxLength, const QString &caption);

// What the write paths decide on, read after the order's row is locked for the rest of the
// transaction; nullopt when there is no such order.
struct OrderState
{
    qint64 id = 0;
    std::optional<qint64> number;
    bool planVisa = false;
    bool factVisa = false;
    bool sent = false;
    QVariant lastUpdated; // change stamp
};
std::optional<OrderState> lockOrder(Database &db, qint64 id);
// Serialises the saves that give or change order numbers (the duplicate check reads them all).
void lockOrderNumbers(Database &db);
// Refuses a number another live order already has.
void requireFreeNumber(Database &db, qint64 number, qint64 exceptOrder);
// The number of an order, or nullopt for an unknown order or one without a number.
std::optional<qint64> orderNumber(Database &db, qint64 id);

void registerOrderServices(ServiceRegistry &registry);
void registerOrderLineServices(ServiceRegistry &registry);

} // namespace cost
} // namespace vesk::server
