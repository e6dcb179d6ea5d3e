// Goods lines of warehouse operations and reservations and what they do to the stock:
// incoming lines bring goods in at their value, outgoing ones take them out at the average
// cost, a move between two own warehouses carries that cost across, a reservation reserves
// and a shipment of a reservation records what it ships. Each line keeps the value it moved,
// so taking a line back (an edit, a deletion) restores the balances exactly.
#include "Operations_p.h"

#include "Database.h"
#include "Rights.h"
#include "ServerSession.h"
#include "StockLedger.h"
#include "VeskError.h"

#include <QHash>

namespace vesk::server::operations {

namespace {

std::optional<Decimal> optionalDecimal(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<Decimal>(value.value<Decimal>());
}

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

StockMovement movement(qint64 goods, qint64 warehouse, Decimal quantity,
                       std::optional<Decimal> value = std::nullopt)
{
    return {goods, warehouse, quantity, std::nullopt, value};
}

void applyLine(Database &db, const OperHeader &h, Decimal rate, WareLine &line)
{
    const Decimal quantity = line.amountBase;
    line.stockValue.reset();
    if (h.kind == Reservation) {
        line.stockValue = StockLedger::reserve(db, movement(line.goods, *h.warehouse, quantity));
        return;
    }
    if (!h.warehouse) // a manufacturing unit keeps no stock of its own
        return;
    if (h.typeIn) {
        const Decimal value =
            h.warehouseExt
                ? -StockLedger::move(db, movement(line.goods, *h.warehouseExt, -quantity))
                : line.summ * rate;
        StockLedger::move(db, movement(line.goods, *h.warehouse, quantity, value));
        line.stockValue = value;
    } else {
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
    StockMovement back = movement(goods, warehouse, quantity, value);
    back.takesBack = true;
    return back;
}

void undoLine(Database &db, const OperHeader &h, Decimal rate, const WareLine &line)
{
    const Decimal quantity = line.amountBase;
    if (h.kind == Reservation) {
        StockLedger::reserve(db, movement(line.goods, *h.warehouse, -quantity, line.stockValue));
        return;
    }
    if (!h.warehouse)
        return;
    // Lines written before their value was kept are taken back at their own value.
    Decimal value = line.stockValue.value_or(line.summ * rate);
    if (value < Decimal())
        value = -value;
    const int sign = h.typeIn ? 1 : -1;
    StockLedger::move(db, takeBack(line.goods, *h.warehouse, sign < 0 ? quantity : -quantity,
                                   value));
    if (h.warehouseExt) {
        StockLedger::move(db, takeBack(line.goods, *h.warehouseExt,
                                       sign < 0 ? -quantity : quantity, value));
    }
    if (h.operExt)
        StockLedger::ship(db, movement(line.goods, *h.warehouse, -quantity));
}

// Quantities (base units) by goods of the lines of the operations the query selects.
QHash<qint64, Decimal> quantities(Database &db, const QString &sql, const QVariantList &values)
{
    QHash<qint64, Decimal> byGoods;
    for (const QVariantList &row :
         db.rows(sql, values, {FieldType::Integer, FieldType::Decimal}))
        byGoods[row[0].toLongLong()] += row[1].value<Decimal>();
    return byGoods;
}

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
    return quantities(db,
                      QStringLiteral("SELECT w.id_goods, w.amount_base FROM vesk_oper_ware w "
                                     "JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper "
                                     "WHERE o.id_vesk_oper_ext = ? AND o.deleted = 0 "
                                     "AND o.id_vesk_oper <> ?"),
                      {reservation, except});
}

QString goodsName(Database &db, qint64 goods)
{
    return db.scalar(QStringLiteral("SELECT name FROM goods WHERE id_goods = ?"), {goods})
        .toString();
}

// The line as the row's values make it, over what is stored (an update sends only the
// changed fields). The server computes the base quantity, the factor and the sum.
WareLine lineFromRow(Database &db, const OperHeader &h, const QVariantMap &values,
                     const std::optional<WareLine> &stored)
{
    WareLine line = stored.value_or(WareLine());
    const auto has = [&values](const char *field) {
        return values.contains(QString::fromLatin1(field));
    };
    const auto value = [&values](const char *field) {
        return values.value(QString::fromLatin1(field));
    };
    if (has("id_Goods") || !stored) {
        const auto goods = idValue(value("id_Goods"));
        if (!goods)
            throw VeskError(QStringLiteral("Не выбран товар"));
        line.goods = *goods;
    }
    const QList<QVariantList> goods =
        db.rows(QStringLiteral("SELECT id_business, id_measure, name FROM goods WHERE id_goods = ?"),
                {line.goods}, {FieldType::Integer, FieldType::Integer, FieldType::String});
    if (goods.isEmpty())
        throw VeskError(QStringLiteral("Товар (код %1) не найден").arg(line.goods));
    if (goods[0][0].toLongLong() != *h.business) {
        throw VeskError(
            QStringLiteral("Товар «%1» относится к другому бизнесу").arg(goods[0][2].toString()));
    }
    if (has("id_Measure") || !stored || has("id_Goods")) {
        const auto measure = idValue(value("id_Measure"));
        line.measure = measure ? *measure : goods[0][1].toLongLong();
    }
    // Sums come from the quantity and the price as the workstation holds them (floats), rounded
    // once: 3 x 33.333... stays 100.
    double amount = line.amount.toDouble();
    double price = line.price ? line.price->toDouble() : 0.0;
    if (stored && !line.amount.isZero())
        price = line.summ.toDouble() / amount;
    if (has("AmountOper") || !stored) {
        const auto parsed = decimalValue(value("AmountOper"), QStringLiteral("Кол-во"));
        amount = value("AmountOper").toDouble();
        line.amount = parsed.value_or(Decimal());
    }
    if (has("PriceOper") || !stored) {
        line.price = decimalValue(value("PriceOper"), QStringLiteral("Цена"));
        price = value("PriceOper").toDouble();
    }
    if (has("SummSys"))
        line.summSys = decimalValue(value("SummSys"), QStringLiteral("Зачтено"));
    if (line.amount < Decimal())
        throw VeskError(
            QStringLiteral("Количество товара «%1» меньше нуля").arg(goods[0][2].toString()));
    line.realKoef = StockLedger::baseQuantity(db, line.goods, line.measure, Decimal::fromInt(1));
    line.amountBase = line.amount * line.realKoef;
    line.summ = line.amount.isZero() ? line.price.value_or(Decimal())
                                     : Decimal::fromDouble(amount * price);
    return line;
}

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

void lockBusinessStock(Database &db, qint64 business)
{
    // SQLite writes one transaction at a time anyway (BEGIN IMMEDIATE).
    if (!db.dialect().isSqlite()) {
        constexpr int StockLocks = 7301; // the lock space of business stock
        db.run(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(?, ?)) AS locked"),
               {StockLocks, int(business)});
    }
}

void undoStockEffect(Database &db, const OperHeader &header, QList<WareLine> &lines)
{
    if (!hasGoodsLines(header.kind) || header.deleted)
        return;
    const Decimal rate = operationRate(db, header);
    for (const WareLine &line : lines)
        undoLine(db, header, rate, line);
}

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
    db.run(QStringLiteral("UPDATE vesk_oper SET "
                          "summ_oper = (SELECT COALESCE(SUM(summ_oper), 0) FROM vesk_oper_ware "
                          "WHERE id_vesk_oper = ?), "
                          "summ_sys = (SELECT SUM(summ_sys) FROM vesk_oper_ware "
                          "WHERE id_vesk_oper = ?) WHERE id_vesk_oper = ?"),
           {header.id, header.id, header.id});
    if (!header.curOper) {
        const QList<QVariantList> total =
            db.rows(QStringLiteral("SELECT summ_oper FROM vesk_oper WHERE id_vesk_oper = ?"),
                    {header.id}, {FieldType::Decimal});
        if (!total.isEmpty() && !total[0][0].value<Decimal>().isZero())
            throw VeskError(QStringLiteral("Не выбрана валюта расчета"));
    }
}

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

void applyWareRow(ServerSession &session, const DeltaRow &row)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const bool isInsert = row.kind == DeltaRow::Kind::Insert;
    std::optional<WareLine> stored;
    qint64 operation = 0;
    if (isInsert) {
        const auto id = idValue(row.newValues.value(QStringLiteral("id_Vesk_Oper")));
        if (!id)
            throw VeskError(QStringLiteral("Не задана операция строки товара"));
        operation = *id;
    } else {
        const auto lineId = idValue(row.oldValues.value(QStringLiteral("id_Vesk_OperWare")));
        const QVariant owner = lineId ? db.scalar(QStringLiteral("SELECT id_vesk_oper FROM "
                                                                 "vesk_oper_ware WHERE "
                                                                 "id_vesk_oper_ware = ?"),
                                                  {*lineId})
                                      : QVariant();
        if (!owner.isValid())
            throw VeskError(QStringLiteral("Строка товара не найдена"));
        operation = owner.toLongLong();
        stored = readLines(db, QStringLiteral("id_vesk_oper_ware"), *lineId).value(0);
        const auto target = idValue(row.newValues.value(QStringLiteral("id_Vesk_Oper")));
        if (row.newValues.contains(QStringLiteral("id_Vesk_Oper")) && target != operation)
            throw VeskError(QStringLiteral("Строку товара нельзя перенести в другую операцию"));
    }
    const OperHeader header = loadHeader(db, operation);
    Rights::require(db, session.userId(), kindRight(header.kind), nullable(header.business));
    checkChangeable(header);
    if (!hasGoodsLines(header.kind))
        throw VeskError(QStringLiteral("Товары бывают только у складских операций и "
                                       "резервирований"));
    lockBusinessStock(db, *header.business);
    const Snapshot before = stored ? lineSnapshot(db, stored->id) : Snapshot();
    if (stored) {
        QList<WareLine> old{*stored};
        undoStockEffect(db, header, old);
    }
    qint64 lineId = stored ? stored->id : 0;
    if (row.kind == DeltaRow::Kind::Delete) {
        db.run(QStringLiteral("DELETE FROM vesk_oper_ware WHERE id_vesk_oper_ware = ?"), {lineId});
    } else {
        QList<WareLine> lines{lineFromRow(db, header, row.newValues, stored)};
        applyStockEffect(db, header, lines);
        writeLine(db, operation, lines[0], isInsert);
        lineId = lines[0].id;
    }
    updateTotals(db, header);
    if (header.kind == Reservation)
        checkReservationCovered(db, header.id);
    if (header.operExt)
        checkReservationCovered(db, *header.operExt);
    const Snapshot after =
        row.kind == DeltaRow::Kind::Delete ? Snapshot() : lineSnapshot(db, lineId);
    audit(session, operation, QStringLiteral("Товары"), before, after);
    savepoint.release();
}

} // namespace vesk::server::operations
