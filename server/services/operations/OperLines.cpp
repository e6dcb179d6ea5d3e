// Goods lines of warehouse operations and reservations and what they do to the stock:
// incoming lines bring goods in at their value, outgoing ones take them out at the average
// cost, a move between two own warehouses carries that cost across, a reservation reserves
// and a shipment of a reservation records what it ships. Each line keeps the value it moved,
// so taking a line back (an edit, a deletion) restores the balances exactly.
#include "Operations_p.h"

#include "Database.h"
#include "ServerSession.h"
#include "StaleRowCheck.h"
#include "StockLedger.h"
#include "VeskError.h"

#include <QHash>
#include <algorithm>

namespace vesk::server::operations {

namespace {

// Reads a nullable column: a SQL NULL becomes an empty optional, anything else the Decimal it
// holds. readLines uses it for the price, summ_sys and stock_value columns.
std::optional<Decimal> optionalDecimal(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<Decimal>(value.value<Decimal>());
}

// The rate the line sums are multiplied by. The header's own rate wins; otherwise the stored
// rate_oper of the operation is read, and an operation with no row or a NULL rate counts at 1, so
// summ 100 becomes a stock value of 100.
Decimal operationRate(Database &db, const OperHeader &header)
{
    if (header.rateOper)
        return *header.rateOper;
    const qint64 operation = header.id;
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("SELECT rate_oper FROM vesk_oper WHERE id_vesk_oper = ?"),
                {operation}, {FieldType::Decimal});
    return rows.isEmpty() || rows[0][0].isNull() ? Decimal::fromInt(1)
                                                 : rows[0][0].value<Decimal>();
}

// Every movement built here has an empty fourth member and true as its last member; takeBack only
// changes takesBack, and value stays empty unless the caller passes one.
StockMovement movement(qint64 goods, qint64 warehouse, Decimal quantity,
                       std::optional<Decimal> value = std::nullopt)
{
    // Lines name goods checked when they were written, headers warehouses checked likewise.
    return {goods, warehouse, quantity, std::nullopt, value, true};
}

// Applies one line to the stock and records in line.stockValue what it moved, which is the value
// undoLine later reverses. A reservation reserves the quantity. An incoming line brings the goods
// in at a value. An outgoing line takes them out at the value the ledger returns. A second
// warehouse takes part in either direction. A line of a shipment is also recorded against its
// reservation.
void applyLine(Database &db, const OperHeader &h, Decimal rate, WareLine &line)
{
    const Decimal quantity = line.amountBase;
    // Cleared first, so a line whose header has no warehouse ends with no value rather than
    // keeping one from an earlier application.
    line.stockValue.reset();
    if (h.kind == Reservation) {
        // A reservation dereferences the header's warehouse, so it must have one.
        line.stockValue = StockLedger::reserve(db, movement(line.goods, *h.warehouse, quantity));
        return;
    }
    if (!h.warehouse) // a manufacturing unit keeps no stock of its own
        return;
    if (h.typeIn) {
        // A move between own warehouses takes the quantity out of warehouseExt, and the sign of
        // the value that outflow returns is flipped for the inflow, so the cost is carried across.
        // Without warehouseExt the value is the line sum at the operation rate; for example, summ
        // 100 at rate 2 comes in at 200.
        const Decimal value =
            h.warehouseExt
                ? -StockLedger::move(db, movement(line.goods, *h.warehouseExt, -quantity))
                : line.summ * rate;
        StockLedger::move(db, movement(line.goods, *h.warehouse, quantity, value));
        line.stockValue = value;
    } else {
        // The ledger decides the value of an outflow. The same value with its sign flipped is
        // credited to warehouseExt, so the receiving warehouse gets exactly what left.
        const Decimal value = StockLedger::move(db, movement(line.goods, *h.warehouse, -quantity));
        if (h.warehouseExt)
            StockLedger::move(db, movement(line.goods, *h.warehouseExt, quantity, -value));
        line.stockValue = value;
    }
    if (h.operExt) // shipped from the reservation's warehouse, which is the own one
        StockLedger::ship(db, movement(line.goods, *h.warehouse, quantity));
}

// The movement that takes back what an applied line moved.
StockMovement takeBack(qint64 goods, qint64 warehouse, Decimal quantity, Decimal value)
{
    // The same movement as applying would build, marked as a take-back so the ledger receives the
    // stored value instead of working one out.
    StockMovement back = movement(goods, warehouse, quantity, value);
    back.takesBack = true;
    return back;
}

// Reverses what applyLine did for the same header. The quantities are opposite, and the value is
// the one kept on the line. For an incoming line with quantity 5 and stockValue 200, this takes 5
// out of warehouse at 200 and, for a move, puts 5 back into warehouseExt at 200.
void undoLine(Database &db, const OperHeader &h, Decimal rate, const WareLine &line)
{
    const Decimal quantity = line.amountBase;
    if (h.kind == Reservation) {
        // A reservation is undone with the negative quantity and the value it stored when it was
        // reserved.
        StockLedger::reserve(db, movement(line.goods, *h.warehouse, -quantity, line.stockValue));
        return;
    }
    if (!h.warehouse)
        return;
    // Lines written before their value was kept are taken back at their own value.
    Decimal value = line.stockValue.value_or(line.summ * rate);
    // Only the size of the value is used; the direction comes from the sign of each quantity
    // below. applyLine keeps the value as the ledger returned it, whatever its sign.
    if (value < Decimal())
        value = -value;
    // Incoming lines take the quantity back out of warehouse and return it to warehouseExt;
    // outgoing lines do the reverse.
    const int sign = h.typeIn ? 1 : -1;
    StockLedger::move(db, takeBack(line.goods, *h.warehouse, sign < 0 ? quantity : -quantity,
                                   value));
    if (h.warehouseExt) {
        StockLedger::move(db, takeBack(line.goods, *h.warehouseExt,
                                       sign < 0 ? -quantity : quantity, value));
    }
    // A shipment's recording against its reservation is reversed with the negative quantity.
    if (h.operExt)
        StockLedger::ship(db, movement(line.goods, *h.warehouse, -quantity));
}

// Quantities (base units) by goods of the lines of the operations the query selects.
QHash<qint64, Decimal> quantities(Database &db, const QString &sql, const QVariantList &values)
{
    // Rows for the same goods are added together: two lines of goods 7 with 2 and 3 base units
    // give 5.
    QHash<qint64, Decimal> byGoods;
    for (const QVariantList &row :
         db.rows(sql, values, {FieldType::Integer, FieldType::Decimal}))
        byGoods[row[0].toLongLong()] += row[1].value<Decimal>();
    return byGoods;
}

// Base quantities of the reservation's own lines by goods, with no filter on deletion.
QHash<qint64, Decimal> reserved(Database &db, qint64 reservation)
{
    return quantities(db,
                      QStringLiteral("SELECT id_goods, amount_base FROM vesk_oper_ware "
                                     "WHERE id_vesk_oper = ?"),
                      {reservation});
}

// What the live operations deriving from the reservation ship, but the one left out.
QHash<qint64, Decimal> shipped(Database &db, qint64 reservation, qint64 except)
{
    // Counts only operations that are not deleted and point to the reservation.
    // checkReservationCovered passes 0 as the excluded id; checkReservationOpen passes the
    // operation being saved, so its own stored lines are left out.
    return quantities(db,
                      QStringLiteral("SELECT w.id_goods, w.amount_base FROM vesk_oper_ware w "
                                     "JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper "
                                     "WHERE o.id_vesk_oper_ext = ? AND o.deleted = 0 "
                                     "AND o.id_vesk_oper <> ?"),
                      {reservation, except});
}

QString goodsName(Database &db, qint64 goods)
{
    // Goods that have no row give an empty name.
    return db.scalar(QStringLiteral("SELECT name FROM goods WHERE id_goods = ?"), {goods})
        .toString();
}

// The line as the row's values make it, over what is stored (an update sends only the
// changed fields). The server computes the base quantity, the factor and the sum.
WareLine lineFromRow(Database &db, const OperHeader &h, const QVariantMap &values,
                     const std::optional<WareLine> &stored)
{
    // Starts from the stored line, so fields the row does not send keep their stored values; a new
    // line starts from a default WareLine.
    WareLine line = stored.value_or(WareLine());
    const auto has = [&values](const char *field) {
        return values.contains(QString::fromLatin1(field));
    };
    const auto value = [&values](const char *field) {
        return values.value(QString::fromLatin1(field));
    };
    // The goods are required on a new line and whenever the row sends them. A null or unreadable
    // id is refused.
    if (has("id_Goods") || !stored) {
        const auto goods = idValue(value("id_Goods"));
        if (!goods)
            throw VeskError(QStringLiteral("Не выбран товар"));
        line.goods = *goods;
    }
    const auto sentMeasure = idValue(value("id_Measure"));
    // The measure is taken again when the goods change too, because the factor belongs to a
    // goods-and-measure pair. The query uses a LEFT JOIN so the goods row is found even when that
    // pair has no factor; koef is then NULL.
    const bool measureChanged = has("id_Measure") || !stored || has("id_Goods");
    // The goods item and the factor of the line's measure in one reading.
    const QList<QVariantList> goods = db.rows(
        QStringLiteral("SELECT g.id_business, g.id_measure, g.name, m.koef FROM goods g "
                       "LEFT JOIN goods_measure m ON m.id_goods = g.id_goods AND "
                       "m.id_measure = ? WHERE g.id_goods = ?"),
        {measureChanged ? nullable(sentMeasure) : QVariant(line.measure), line.goods},
        {FieldType::Integer, FieldType::Integer, FieldType::String, FieldType::Decimal});
    // The goods must exist and belong to the operation's business. The header's business is
    // dereferenced, so it must be set.
    if (goods.isEmpty())
        throw VeskError(QStringLiteral("Товар (код %1) не найден").arg(line.goods));
    if (goods[0][0].toLongLong() != *h.business) {
        throw VeskError(
            QStringLiteral("Товар «%1» относится к другому бизнесу").arg(goods[0][2].toString()));
    }
    // No measure sent means the goods' base measure.
    if (measureChanged)
        line.measure = sentMeasure ? *sentMeasure : goods[0][1].toLongLong();
    // Sums come from the quantity and the price as the workstation holds them (floats), rounded
    // once: 3 x 33.333... stays 100.
    double amount = line.amount.toDouble();
    double price = line.price ? line.price->toDouble() : 0.0;
    // A stored line keeps its effective price as sum divided by amount. If only the amount
    // changes, the sum scales with it: stored 3 at summ 100 becomes 6 × 33.333… = 200.
    if (stored && !line.amount.isZero())
        price = line.summ.toDouble() / amount;
    if (has("AmountOper") || !stored) {
        const auto parsed = decimalValue(value("AmountOper"), QStringLiteral("Кол-во"));
        // The raw value is parsed twice: as a Decimal for the stored amount and as a double for
        // the sum. A null amount becomes a default Decimal.
        amount = value("AmountOper").toDouble();
        line.amount = parsed.value_or(Decimal());
    }
    if (has("PriceOper") || !stored) {
        line.price = decimalValue(value("PriceOper"), QStringLiteral("Цена"));
        price = value("PriceOper").toDouble();
    }
    if (has("SummSys"))
        line.summSys = decimalValue(value("SummSys"), QStringLiteral("Зачтено"));
    // Checked after the merge, so a negative amount is refused whether it is new or stored.
    if (line.amount < Decimal())
        throw VeskError(
            QStringLiteral("Количество товара «%1» меньше нуля").arg(goods[0][2].toString()));
    // The factor is 1 when the line's measure is the base one. Otherwise it comes from
    // goods_measure, and a pair without a factor is an error.
    if (line.measure == goods[0][1].toLongLong())
        line.realKoef = Decimal::fromInt(1);
    else if (!goods[0][3].isNull())
        line.realKoef = goods[0][3].value<Decimal>();
    else
        throw VeskError(QStringLiteral("Единица измерения %1 не задана для товара %2")
                            .arg(line.measure)
                            .arg(line.goods));
    // For example, 2 boxes with a factor of 12 give 24 base units. The stock moves by this base
    // quantity.
    line.amountBase = line.amount * line.realKoef;
    // With a zero amount the sum is the price itself, for example price 50 gives sum 50; otherwise
    // the sum is the product of the two doubles, rounded once into a Decimal.
    line.summ = line.amount.isZero() ? line.price.value_or(Decimal())
                                     : Decimal::fromDouble(amount * price);
    return line;
}

// Saves the line with its stock_value, so applyStockEffect must already have set it. An insert
// stores the returned id on the line. The order of values matches the column lists of both
// statements, with the operation id or the line id appended last.
void writeLine(Database &db, qint64 operation, WareLine &line, bool isNew)
{
    const QVariantList values{line.goods,
                              line.measure,
                              QVariant::fromValue(line.amount),
                              QVariant::fromValue(line.realKoef),
                              QVariant::fromValue(line.amountBase),
                              nullable(line.price),
                              QVariant::fromValue(line.summ),
                              nullable(line.summSys),
                              nullable(line.stockValue)};
    if (isNew) {
        line.id = db.insert(QStringLiteral("INSERT INTO vesk_oper_ware (id_goods, id_measure, "
                                           "amount_oper, real_koef, amount_base, price_oper, "
                                           "summ_oper, summ_sys, stock_value, id_vesk_oper) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                           "RETURNING id_vesk_oper_ware"),
                            values + QVariantList{operation});
    } else {
        db.run(QStringLiteral("UPDATE vesk_oper_ware SET id_goods = ?, id_measure = ?, "
                              "amount_oper = ?, real_koef = ?, amount_base = ?, price_oper = ?, "
                              "summ_oper = ?, summ_sys = ?, stock_value = ? "
                              "WHERE id_vesk_oper_ware = ?"),
               values + QVariantList{line.id});
    }
}

} // namespace

namespace {

// The lines whose column (the operation, or the line itself) holds the id.
QList<WareLine> readLines(Database &db, const QString &column, qint64 id)
{
    using T = FieldType;
    // The column name is pasted into the SQL text, so callers pass only the fixed names
    // id_vesk_oper or id_vesk_oper_ware. Lines come back in id order, each built from the columns
    // in select order.
    QList<WareLine> lines;
    for (const QVariantList &r :
         db.rows(QStringLiteral("SELECT id_vesk_oper_ware, id_goods, id_measure, amount_oper, "
                                "real_koef, amount_base, price_oper, summ_oper, summ_sys, "
                                "stock_value FROM vesk_oper_ware WHERE %1 = ? "
                                "ORDER BY id_vesk_oper_ware")
                     .arg(column),
                 {id},
                 {T::Integer, T::Integer, T::Integer, T::Decimal, T::Decimal, T::Decimal,
                  T::Decimal, T::Decimal, T::Decimal, T::Decimal})) {
        lines.append({r[0].toLongLong(), r[1].toLongLong(), r[2].toLongLong(),
                      r[3].value<Decimal>(), r[4].value<Decimal>(), r[5].value<Decimal>(),
                      optionalDecimal(r[6]), r[7].value<Decimal>(), optionalDecimal(r[8]),
                      optionalDecimal(r[9])});
    }
    return lines;
}

} // namespace

QList<WareLine> loadLines(Database &db, qint64 operation)
{
    return readLines(db, QStringLiteral("id_vesk_oper"), operation);
}

// Takes a row lock on the operation header through forUpdate on server dialects; on SQLite it does
// nothing.
void lockOperation(Database &db, qint64 operation)
{
    if (!db.dialect().isSqlite()) {
        db.run(QStringLiteral("SELECT 1 FROM vesk_oper WHERE id_vesk_oper = ?") + forUpdate(db),
               {operation});
    }
}

// Locks the balance of every pair of line goods and set warehouse, for each header whose kind has
// goods lines. Pairs are not deduplicated here.
void lockStock(Database &db, const QList<const OperHeader *> &headers,
               const QList<WareLine> &lines)
{
    QList<std::pair<qint64, qint64>> places;
    for (const OperHeader *header : headers) {
        if (!hasGoodsLines(header->kind))
            continue;
        for (const WareLine &line : lines) {
            for (const auto &warehouse : {header->warehouse, header->warehouseExt}) {
                if (warehouse)
                    places.append({line.goods, *warehouse});
            }
        }
    }
    StockLedger::lockBalances(db, places);
}

namespace {

QString idList(const QList<qint64> &ids)
{
    QStringList list;
    for (const qint64 id : ids)
        list.append(QString::number(id));
    return list.join(u',');
}

} // namespace

// Takes the locks a batch of goods-line rows needs before any row is applied. These are the owning
// operations in ascending id order, then the reservations they ship from in ascending order, then
// the stock balances of both the sent goods and the stored goods. It does nothing on SQLite or
// when no operation can be found.
void lockWareRows(ServerSession &session, const QList<DeltaRow> &rows)
{
    Database &db = session.db();
    if (db.dialect().isSqlite())
        return;
    QList<qint64> operations, lineIds, sentGoods;
    for (const DeltaRow &row : rows) {
        // Inserts name their operation in the new values; updates and deletions name their line in
        // the old values, and the line's operation is looked up below.
        if (row.kind == DeltaRow::Kind::Insert) {
            if (const auto id = idValue(row.newValues.value(QStringLiteral("id_Vesk_Oper"))))
                operations.append(*id);
        } else if (const auto id =
                       idValue(row.oldValues.value(QStringLiteral("id_Vesk_OperWare")))) {
            lineIds.append(*id);
        }
        // Deleted rows send no new goods.
        if (row.kind != DeltaRow::Kind::Delete) {
            if (const auto goods = idValue(row.newValues.value(QStringLiteral("id_Goods"))))
                sentGoods.append(*goods);
        }
    }
    // Ids in the statements are numbers read above, never text from the request.
    const QString lineList = idList(lineIds);
    if (!lineIds.isEmpty()) {
        for (const QVariantList &r :
             db.rows(QStringLiteral("SELECT id_vesk_oper FROM vesk_oper_ware WHERE "
                                    "id_vesk_oper_ware IN (%1)")
                         .arg(lineList),
                     {}, {FieldType::Integer}))
            operations.append(r[0].toLongLong());
    }
    if (operations.isEmpty())
        return;
    std::sort(operations.begin(), operations.end());
    // Sorted and deduplicated, so each operation appears once in the IN list and the locks follow
    // id order.
    operations.erase(std::unique(operations.begin(), operations.end()), operations.end());
    QList<OperHeader> headers;
    QList<qint64> reservations;
    for (const QVariantList &r :
         db.rows(QStringLiteral("SELECT id_vesk_oper, oper_vid, id_warehouse, id_warehouse_ext, "
                                "id_vesk_oper_ext FROM vesk_oper WHERE id_vesk_oper IN (%1) "
                                "ORDER BY id_vesk_oper FOR UPDATE")
                     .arg(idList(operations)),
                 {}, {FieldType::Integer, FieldType::Integer, FieldType::Integer,
                      FieldType::Integer, FieldType::Integer})) {
        // Only the id, kind and warehouses are filled in, which is all lockStock reads.
        OperHeader header;
        header.id = r[0].toLongLong();
        header.kind = r[1].toInt();
        header.warehouse = idValue(r[2]);
        header.warehouseExt = idValue(r[3]);
        headers.append(header);
        if (const auto reservation = idValue(r[4]))
            reservations.append(*reservation);
    }
    // The reservations shipped before the balances, as an edit of a shipment takes them.
    std::sort(reservations.begin(), reservations.end());
    // Deduplicated so each reservation is locked once, in ascending order.
    reservations.erase(std::unique(reservations.begin(), reservations.end()), reservations.end());
    for (const qint64 reservation : reservations)
        lockOperation(db, reservation);
    // The goods the stored lines hold now that their operations are locked, and those sent.
    QList<WareLine> lines;
    // Placeholder lines with id 0 that carry only goods, since lockStock reads nothing else.
    for (const qint64 goods : sentGoods)
        lines.append({0, goods});
    if (!lineIds.isEmpty()) {
        for (const QVariantList &r :
             db.rows(QStringLiteral("SELECT id_goods FROM vesk_oper_ware WHERE "
                                    "id_vesk_oper_ware IN (%1)")
                         .arg(lineList),
                     {}, {FieldType::Integer}))
            lines.append({0, r[0].toLongLong()});
    }
    // Pointers into headers, which outlives the lockStock call.
    QList<const OperHeader *> kept;
    for (const OperHeader &header : headers)
        kept.append(&header);
    lockStock(db, kept, lines);
}

// Pairs of goods and warehouse for the negative-stock check. Only Warehouse operations give any,
// so a reservation checks no balances.
QList<std::pair<qint64, qint64>> stockPlaces(const OperHeader &header,
                                             const QList<WareLine> &lines)
{
    QList<std::pair<qint64, qint64>> places;
    if (header.kind != Warehouse)
        return places;
    for (const WareLine &line : lines) {
        for (const auto &warehouse : {header.warehouse, header.warehouseExt}) {
            if (warehouse)
                places.append({line.goods, *warehouse});
        }
    }
    return places;
}

void undoStockEffect(Database &db, const OperHeader &header, QList<WareLine> &lines)
{
    // A deleted operation's effect is already taken back, so undoing it again is skipped.
    if (!hasGoodsLines(header.kind) || header.deleted)
        return;
    const Decimal rate = operationRate(db, header);
    for (const WareLine &line : lines)
        undoLine(db, header, rate, line);
}

// Sets stockValue on each line passed in. The caller must persist it, through writeLine or
// storeLineValues.
void applyStockEffect(Database &db, const OperHeader &header, QList<WareLine> &lines)
{
    if (!hasGoodsLines(header.kind))
        return;
    const Decimal rate = operationRate(db, header);
    for (WareLine &line : lines)
        applyLine(db, header, rate, line);
}

void storeLineValues(Database &db, const QList<WareLine> &lines)
{
    for (const WareLine &line : lines) {
        db.run(QStringLiteral("UPDATE vesk_oper_ware SET stock_value = ? "
                              "WHERE id_vesk_oper_ware = ?"),
               {nullable(line.stockValue), line.id});
    }
}

void updateTotals(Database &db, const OperHeader &header)
{
    if (!hasGoodsLines(header.kind))
        return;
    // summ_oper falls back to 0 when there are no lines, while summ_sys stays NULL. The statement
    // returns the new summ_oper for the check below.
    const QList<QVariantList> total = db.rows(
        QStringLiteral("UPDATE vesk_oper SET "
                       "summ_oper = (SELECT COALESCE(SUM(summ_oper), 0) FROM vesk_oper_ware "
                       "WHERE id_vesk_oper = ?), "
                       "summ_sys = (SELECT SUM(summ_sys) FROM vesk_oper_ware "
                       "WHERE id_vesk_oper = ?) WHERE id_vesk_oper = ? RETURNING summ_oper"),
        {header.id, header.id, header.id}, {FieldType::Decimal});
    // Only a non-zero total needs a settlement currency, so an operation with no lines, or lines
    // summing to 0, passes without one.
    if (!header.curOper && !total.isEmpty() && !total[0][0].value<Decimal>().isZero())
        throw VeskError(QStringLiteral("Не выбрана валюта расчета"));
}

// Every goods shipped by the live shipments together must fit within what the reservation holds;
// goods it does not reserve count as 0 held. For example, 10 reserved against shipments of 6 and 5
// is refused.
void checkReservationCovered(Database &db, qint64 reservation)
{
    const QHash<qint64, Decimal> inReserve = reserved(db, reservation);
    const QHash<qint64, Decimal> out = shipped(db, reservation, 0);
    for (auto it = out.cbegin(); it != out.cend(); ++it) {
        const Decimal held = inReserve.value(it.key());
        if (it.value() > held) {
            throw VeskError(QStringLiteral("Товар «%1» отгружается сверх резерва: "
                                           "зарезервировано %2, отгружается %3")
                                .arg(goodsName(db, it.key()), held.toString(),
                                     it.value().toString()));
        }
    }
}

// Passes as soon as any goods still has more reserved than the other shipments take. A reservation
// with no lines, or one shipped in full, is refused.
void checkReservationOpen(Database &db, const OperHeader &header)
{
    const QHash<qint64, Decimal> inReserve = reserved(db, *header.operExt);
    const QHash<qint64, Decimal> out = shipped(db, *header.operExt, header.id);
    for (auto it = inReserve.cbegin(); it != inReserve.cend(); ++it) {
        if (it.value() > out.value(it.key()))
            return;
    }
    throw VeskError(
        QStringLiteral("Резервирование %1 уже отгружено полностью").arg(*header.operExt));
}

namespace {

// The line as the workstation read it (the old values of the row) is still the stored one.
// Read after the operation is locked, so no other save can change it before this one commits.
bool sameAsRead(Database &db, qint64 lineId, const DeltaRow &row)
{
    // A line that no longer exists is never the same as read.
    const QList<QVariantList> now = wareRows(db, WareRows::Line, lineId);
    if (now.isEmpty())
        return false;
    const QList<FieldDef> fields = wareFields();
    // Compares only the fields the row's old values carry. Column i of the row read must be field
    // i of wareFields.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &field = fields[i];
        if (row.oldValues.contains(field.name) &&
            !StaleRowCheck::sameValue(field.type, row.oldValues.value(field.name), now[0][i]))
            return false;
    }
    return true;
}

} // namespace

// Applies one inserted, changed or deleted goods line. The steps run in this order: the owning
// operation is locked and checked, and the line is compared with what was read. The old line's
// effect is undone, then the row is deleted, or rebuilt, applied and written. Stock, totals and
// reservation coverage are then checked, and the change is audited. A failure in any check raises
// after the writes, so the caller's transaction must discard them.
void applyWareRow(ServerSession &session, const DeltaRow &row)
{
    Database &db = session.db();
    const bool isInsert = row.kind == DeltaRow::Kind::Insert;
    std::optional<WareLine> stored;
    qint64 operation = 0;
    std::optional<qint64> lineId;
    if (isInsert) {
        const auto id = idValue(row.newValues.value(QStringLiteral("id_Vesk_Oper")));
        if (!id)
            throw VeskError(QStringLiteral("Не задана операция строки товара"));
        operation = *id;
    } else {
        // A line never changes its operation, so its owner may be read before the lock.
        lineId = idValue(row.oldValues.value(QStringLiteral("id_Vesk_OperWare")));
        // A missing line id or a line not found leaves an invalid QVariant and is refused.
        const QVariant owner = lineId ? db.scalar(QStringLiteral("SELECT id_vesk_oper FROM "
                                                                 "vesk_oper_ware WHERE "
                                                                 "id_vesk_oper_ware = ?"),
                                                  {*lineId})
                                      : QVariant();
        if (!owner.isValid())
            throw VeskError(QStringLiteral("Строка товара не найдена"));
        operation = owner.toLongLong();
        const auto target = idValue(row.newValues.value(QStringLiteral("id_Vesk_Oper")));
        // Sending the operation id is allowed only when it names the same operation; a null one
        // counts as a different one.
        if (row.newValues.contains(QStringLiteral("id_Vesk_Oper")) && target != operation)
            throw VeskError(QStringLiteral("Строку товара нельзя перенести в другую операцию"));
    }
    // The right (1, of both kinds with goods lines) in the operation's business is the core's
    // check of the row.
    const OperHeader header = loadHeader(db, operation, Lock::Row);
    checkChangeable(header);
    if (!hasGoodsLines(header.kind))
        throw VeskError(QStringLiteral("Товары бывают только у складских операций и "
                                       "резервирований"));
    if (lineId) {
        if (!sameAsRead(db, *lineId, row)) {
            // A line someone else deleted meanwhile needs deleting no more.
            const bool gone = !db.scalar(QStringLiteral("SELECT 1 FROM vesk_oper_ware WHERE "
                                                        "id_vesk_oper_ware = ?"),
                                         {*lineId})
                                   .isValid();
            // A deletion of a line that has since vanished succeeds silently. Any other mismatch
            // is refused.
            if (gone && row.kind == DeltaRow::Kind::Delete)
                return;
            throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
        }
        // The line was found under the lock just before, so this reads its full stored form.
        stored = readLines(db, QStringLiteral("id_vesk_oper_ware"), *lineId).value(0);
    }
    // A shipment's reservation is locked before its lines are read for the coverage checks.
    if (header.operExt)
        lockOperation(db, *header.operExt);
    QList<WareLine> touched;
    if (stored)
        touched.append(*stored);
    // Both the old and the new goods are checked, so a change of goods checks the balances it
    // leaves and the ones it enters.
    if (const auto goods = idValue(row.newValues.value(QStringLiteral("id_Goods"))))
        touched.append({0, *goods});
    // Built before the old effect is undone and checked only after the new effect is applied.
    const NegativeStockCheck negativeStock(db, stockPlaces(header, touched),
                                           header.forbidNegativeStock);
    // Taken before any change, so the audit compares the line's state before and after.
    const Snapshot before = stored ? lineSnapshot(db, stored->id) : Snapshot();
    if (stored) {
        QList<WareLine> old{*stored};
        // The stored line's effect is taken back at the value it kept, before the line is rebuilt
        // or deleted.
        undoStockEffect(db, header, old);
    }
    qint64 savedId = stored ? stored->id : 0;
    if (row.kind == DeltaRow::Kind::Delete) {
        db.run(QStringLiteral("DELETE FROM vesk_oper_ware WHERE id_vesk_oper_ware = ?"),
               {savedId});
    } else {
        QList<WareLine> lines{lineFromRow(db, header, row.newValues, stored)};
        // Applied before writing, so the new stock_value goes into the same insert or update, and
        // an insert gets its id for the snapshot.
        applyStockEffect(db, header, lines);
        writeLine(db, operation, lines[0], isInsert);
        savedId = lines[0].id;
    }
    negativeStock.check();
    updateTotals(db, header);
    // A reservation being edited may not drop below what its shipments already take.
    if (header.kind == Reservation)
        checkReservationCovered(db, header.id);
    // A shipment may not take more than its reservation holds.
    if (header.operExt)
        checkReservationCovered(db, *header.operExt);
    const Snapshot after =
        row.kind == DeltaRow::Kind::Delete ? Snapshot() : lineSnapshot(db, savedId);
    audit(session, operation, QStringLiteral("Товары"), before, after);
}

} // namespace vesk::server::operations
