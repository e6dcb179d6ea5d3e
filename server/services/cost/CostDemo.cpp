// The warehouse operations of the demo orders: a delivery to the printing shop's warehouse,
// then for each order its raw materials moved into the manufacturing units, the paper left
// over brought back and the finished labels brought out of the cutting unit.
#include "CostServices.h"
#include "Cost_p.h"
#include "Database.h"

#include <QDateTime>

namespace vesk::server::cost {

namespace {

// Warehouse fills id_warehouse of every demo operation. Supplier fills id_repr, but only when no
// unit is given.
constexpr qint64 Warehouse = 2401;
constexpr qint64 Supplier = 2401;
constexpr qint64 PlateUnit = 2401, PrintUnit = 2402, LaminationUnit = 2403, CuttingUnit = 2404;

// One goods line: the goods id, with the amount and the price as decimal text.
struct Line
{
    qint64 goods;
    const char *amount;
    const char *price;
};

// Parses the literal text of a demo line into a Decimal.
Decimal number(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// One warehouse operation of the shop's warehouse: incoming (from the supplier or out of a
// unit) or outgoing (into a unit).
void operation(Database &db, const QDateTime &date, bool incoming, std::optional<qint64> unit,
               std::optional<qint64> order, const QString &comment, const QList<Line> &lines)
{
    // The header is written with a zero sum, and its total is set once all lines exist. The date
    // is used for both the local date and last_updated. An operation with a unit names that unit
    // in id_manufact_ext and leaves id_repr Null. An operation without a unit names the supplier
    // instead.
    const qint64 id = db.insert(
        QStringLiteral("INSERT INTO vesk_oper (oper_vid, id_business, date_local, "
                       "id_user_creator, oper_type_in, id_cur_oper, rate_oper, summ_oper, "
                       "id_warehouse, id_repr, id_manufact_ext, prj_num, op_comment, "
                       "last_updated) VALUES (1, ?, ?, 1, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "RETURNING id_vesk_oper"),
        {CostBusiness, date, incoming, QVariant::fromValue(Decimal::fromInt(1)),
         QVariant::fromValue(Decimal()), Warehouse, unit ? QVariant() : QVariant(Supplier),
         unit ? QVariant(*unit) : QVariant(), order ? QVariant(*order) : QVariant(), comment,
         date});
    // The total is the sum of amount times price over all lines. For example, the first delivery
    // line gives 10000 × 38.5 = 385000.
    Decimal total;
    for (const Line &line : lines) {
        const Decimal amount = number(line.amount);
        const Decimal price = number(line.price);
        const Decimal sum = amount * price;
        total += sum;
        // The line takes its measure from the goods row, with coefficient 1, so the base amount
        // equals the amount. A goods id missing from goods inserts no line, although its sum still
        // counts in the total.
        db.exec(QStringLiteral("INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure, "
                               "amount_oper, real_koef, amount_base, price_oper, summ_oper) "
                               "SELECT ?, id_goods, id_measure, ?, ?, ?, ?, ? FROM goods "
                               "WHERE id_goods = ?"),
                {id, QVariant::fromValue(amount), QVariant::fromValue(Decimal::fromInt(1)),
                 QVariant::fromValue(amount), QVariant::fromValue(price), QVariant::fromValue(sum),
                 line.goods});
    }
    db.exec(QStringLiteral("UPDATE vesk_oper SET summ_oper = ? WHERE id_vesk_oper = ?"),
            {QVariant::fromValue(total), id});
}

// The day is counted from a fixed first day. For example, at(30, 9) is 30 days later at 09:00.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 11, 1).addDays(day), QTime(hour, 0));
}

} // namespace

} // namespace vesk::server::cost

namespace vesk::server {

void writeCostDemoOperations(Database &db)
{
    using namespace cost;
    // Demo operations are written only when the cost demo business exists.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"), {CostBusiness})
             .isValid())
        return;
    // The one incoming operation without a unit is the supplier's delivery of all eight raw
    // materials.
    operation(db, at(0, 10), true, std::nullopt, std::nullopt,
              QStringLiteral("Поставка материалов для типографии"),
              {{2401, "10000", "38.5"},
               {2402, "40", "1150"},
               {2403, "30", "980"},
               {2404, "8000", "6.4"},
               {2405, "60", "420"},
               {2406, "500", "12"},
               {2407, "30", "2650"},
               {2408, "20", "310"}});
    // Order 501: every section used.
    operation(db, at(30, 9), false, PlateUnit, 501, QStringLiteral("Формы для заказа 501"),
              {{2407, "4", "2650"}, {2408, "2.5", "310"}});
    // A return of leftover paper is an incoming operation out of the printing unit, with the same
    // order and price as the paper sent in.
    operation(db, at(30, 11), false, PrintUnit, 501, QStringLiteral("Сырье для заказа 501"),
              {{2401, "1300", "38.5"}, {2402, "6.5", "1150"}, {2403, "3.8", "980"}});
    operation(db, at(31, 16), true, PrintUnit, 501, QStringLiteral("Возврат остатка бумаги"),
              {{2401, "60", "38.5"}});
    operation(db, at(31, 17), false, LaminationUnit, 501,
              QStringLiteral("Пленка и клей для заказа 501"),
              {{2404, "1180", "6.4"}, {2405, "4", "420"}});
    operation(db, at(32, 10), false, CuttingUnit, 501, QStringLiteral("Втулки для заказа 501"),
              {{2406, "42", "12"}});
    // Finished labels come out of the cutting unit at price 0, so their line sums and the
    // operation total are 0.
    operation(db, at(33, 15), true, CuttingUnit, 501, QStringLiteral("Выпуск этикеток, заказ 501"),
              {{2409, "49500", "0"}});
    // Order 502: plates made, printing under way.
    operation(db, at(33, 9), false, PlateUnit, 502, QStringLiteral("Формы для заказа 502"),
              {{2407, "2", "2650"}});
    operation(db, at(33, 12), false, PrintUnit, 502, QStringLiteral("Сырье для заказа 502"),
              {{2401, "950", "38.5"}, {2402, "3", "1150"}});
    // Orders 503 and 504: done.
    operation(db, at(34, 9), false, PlateUnit, 503, QStringLiteral("Формы для заказа 503"),
              {{2407, "3", "2650"}});
    operation(db, at(34, 11), false, PrintUnit, 503, QStringLiteral("Сырье для заказа 503"),
              {{2401, "820", "38.5"}});
    operation(db, at(36, 15), true, CuttingUnit, 503, QStringLiteral("Выпуск этикеток, заказ 503"),
              {{2409, "29800", "0"}});
    operation(db, at(36, 11), false, PrintUnit, 504, QStringLiteral("Сырье для заказа 504"),
              {{2401, "310", "38.5"}});
    operation(db, at(38, 16), true, CuttingUnit, 504, QStringLiteral("Выпуск этикеток, заказ 504"),
              {{2410, "5000", "0"}});
}

} // namespace vesk::server
