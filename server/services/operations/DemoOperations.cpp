// The demo history: a few hundred operations of every kind over the three months before the
// day the demo is made, so that the default periods of the archive and the reports show data.
// The operations are written as rows; recountStock() then sets the balances from them.
// They use the goods the hand-written demo operations leave alone, so that those keep their
// figures, and the warehouses, units, accounts and representatives those already use.
#include "OperationServices.h"
#include "Operations_p.h"

#include "Database.h"
#include "StockLedger.h"

#include <QHash>
#include <QRandomGenerator>

namespace vesk::server {

using namespace operations;

namespace {

// Operations are spread from this many days ago up to yesterday. With OperationsPerBusiness of
// 150, i = 0 gives 90 - 0 = 90, and i = 149 gives 90 - 13410 / 150 = 90 - 89 = 1.
constexpr int Days = 90;
// Count of loop operations for each business. reservations() adds up to three reservations and two
// shipments on top of these.
constexpr int OperationsPerBusiness = 150;

// Runs a query whose first column is an integer and returns that column of every row, in result
// order. The list is empty when there are no rows.
QList<qint64> ids(Database &db, const QString &sql, const QVariantList &values)
{
    QList<qint64> list;
    for (const QVariantList &row : db.rows(sql, values, {FieldType::Integer}))
        list.append(row[0].toLongLong());
    return list;
}

// One goods line before it is written. The amount is in the goods' own measure and the price is
// per unit; lines() multiplies them into the line sum.
struct DemoLine
{
    qint64 goods;
    Decimal amount;
    Decimal price;
};

class DemoWriter
{
public:
    // The generator is seeded with 41 + business, so business 1 gets seed 42. The same database
    // and day therefore give the same demo data again. Every list is read once here and ordered by
    // id, which keeps the indexed picks repeatable.
    DemoWriter(Database &db, qint64 business, const QDate &today)
        : m_db(db), m_business(business), m_today(today), m_random(quint32(41 + business))
    {
        // Only objects the hand-written operations use already: the others stay free, as the
        // catalogue examples that delete them expect.
        const auto used = [&](const char *table, const char *inUse) {
            // The table name fills %1, so "warehouse" reads id_warehouse from warehouse. inUse is
            // a subquery over the existing operations that fills %2.
            return ids(db,
                       QStringLiteral("SELECT id_%1 FROM %1 WHERE id_business = ? AND disabled = 0 "
                                      "AND id_%1 IN (%2) ORDER BY 1")
                           .arg(QLatin1String(table), QLatin1String(inUse)),
                       {business});
        };
        // Warehouses that existing operations use on either side. m_warehouses[0], the lowest id,
        // is the source of every move and of every reservation.
        m_warehouses = used("warehouse", "SELECT id_warehouse FROM vesk_oper UNION "
                                         "SELECT id_warehouse_ext FROM vesk_oper");
        m_manufacts = used("manufact", "SELECT id_manufact FROM vesk_oper UNION "
                                       "SELECT id_manufact_ext FROM vesk_oper");
        m_reprs = used("repr", "SELECT id_repr FROM vesk_oper");
        // Accounts must also be in the business currency, because header() writes the business
        // currency with rate 1 as the operation currency.
        m_accounts = ids(db,
                         QStringLiteral("SELECT a.id_acc FROM account a JOIN business b ON "
                                        "b.id_business = a.id_business WHERE a.id_business = ? "
                                        "AND a.disabled = 0 AND a.id_cur = b.id_cur AND a.id_acc "
                                        "IN (SELECT id_acc FROM vesk_oper) ORDER BY 1"),
                         {business});
        // Only goods that appear in no line of any operation. The stock the hand-written
        // operations build therefore never mixes with the demo lines.
        m_goods = ids(db,
                      QStringLiteral("SELECT id_goods FROM goods WHERE id_business = ? AND "
                                     "disabled = 0 AND id_goods NOT IN (SELECT id_goods FROM "
                                     "vesk_oper_ware) ORDER BY 1"),
                      {business});
        // header() picks a formal and a functional distribution for every operation except Empty
        // ones.
        m_formal = ids(db, QStringLiteral("SELECT id_formal_distrib FROM formal_distrib WHERE "
                                          "id_business = ? ORDER BY 1"),
                       {business});
        m_func = ids(db, QStringLiteral("SELECT id_func_distrib FROM func_distrib WHERE "
                                        "id_business = ? ORDER BY 1"),
                     {business});
        // The business currency, kept as a QVariant so it can be passed straight into the insert.
        m_currency = db.scalar(QStringLiteral("SELECT id_cur FROM business WHERE id_business = ?"),
                               {business});
    }

    // Two warehouses are required because receipt() and sale() choose index 0 or 1 and move()
    // needs a target other than index 0. Representatives and accounts are picked by most kinds.
    // Three goods leave room for lines of distinct goods.
    bool usable() const
    {
        return m_warehouses.size() >= 2 && !m_reprs.isEmpty() && !m_accounts.isEmpty() &&
               m_goods.size() >= 3;
    }

    // Operations are written oldest first, so m_stock already holds the earlier receipts when a
    // sale checks it. The first 12 are always receipts, so stock exists before any sale. The roll
    // splits as follows: 0-24 receipt, 25-44 sale, 45-54 move, 55-74 financial, 75-84 offset,
    // 85-99 empty.
    void write()
    {
        for (int i = 0; i < OperationsPerBusiness; ++i) {
            const int day = Days - i * Days / OperationsPerBusiness;
            const int roll = int(m_random.bounded(100));
            if (i < 12 || roll < 25)
                receipt(day);
            else if (roll < 45)
                sale(day);
            else if (roll < 55)
                move(day);
            else if (roll < 75)
                financial(day);
            else if (roll < 85)
                offset(day);
            else
                empty(day);
        }
        // Reservations come after the loop, so they work on the stock built by all the other
        // operations.
        reservations();
    }

private:
    // Returns a uniformly chosen element. The list must not be empty.
    template <typename T> const T &pick(const QList<T> &list)
    {
        return list[qsizetype(m_random.bounded(quint32(list.size())))];
    }

    // A time on the day daysAgo before m_today, between 9:00 and 17:59. bounded(9) gives hours 0-8
    // and bounded(60) gives minutes 0-59.
    QDateTime at(int daysAgo)
    {
        return QDateTime(m_today.addDays(-daysAgo),
                         QTime(9 + int(m_random.bounded(9)), int(m_random.bounded(60))));
    }

    // Both bounds are inclusive. randomAmount(5, 300) gives a whole number from 5 to 300.
    Decimal randomAmount(int from, int to)
    {
        return Decimal::fromInt(from + int(m_random.bounded(quint32(to - from + 1))));
    }

    // A price of (50 to 45049) * 100 units of Decimal, so always a multiple of 100 units.
    Decimal randomPrice()
    {
        return Decimal::fromUnits(qint64(50 + m_random.bounded(45000)) * 100);
    }

    // Inserts the operation row and returns its id. Each objects key names a column without its
    // id_ prefix, and a missing key gives an invalid QVariant, which becomes NULL. Without a sum,
    // price_oper is NULL and summ_oper is a default Decimal; lines() later overwrites summ_oper
    // for goods operations. Empty operations get no currency, rate or distributions, and koeff is
    // -1, 0 or 1 only for Financial ones.
    qint64 header(int kind, const QDateTime &date, bool typeIn, const QVariantMap &objects,
                  std::optional<Decimal> sum, const QString &comment, QVariant ext = QVariant())
    {
        // Only operations more than 10 days before today's midnight can get a visa, and then with
        // a 45% chance. The visa is dated six hours after the operation and set by user 1.
        const bool visaed = date.daysTo(QDateTime(m_today, QTime())) > 10 &&
                            m_random.bounded(100) < 45;
        const auto object = [&objects](const char *name) {
            return objects.value(QString::fromLatin1(name));
        };
        const qint64 id = m_db.insert(
            QStringLiteral("INSERT INTO vesk_oper (oper_vid, id_business, date_local, "
                           "id_user_creator, correct, oper_type_in, id_cur_oper, rate_oper, "
                           "price_oper, summ_oper, id_acc, id_warehouse, id_manufact, id_repr, "
                           "id_acc_ext, id_warehouse_ext, id_manufact_ext, koeff, "
                           "id_formal_distrib, id_func_distrib, op_comment, check_date, "
                           "id_user_checker, id_vesk_oper_ext, last_updated) VALUES "
                           "(?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?) RETURNING id_vesk_oper"),
            {kind, m_business, date, 1 + qint64(m_random.bounded(2)), typeIn,
             kind == Empty ? QVariant() : m_currency,
             kind == Empty ? QVariant() : QVariant::fromValue(Decimal::fromInt(1)),
             nullable(sum), QVariant::fromValue(sum.value_or(Decimal())), object("acc"),
             object("warehouse"), object("manufact"), object("repr"), object("acc_ext"),
             object("warehouse_ext"), object("manufact_ext"),
             kind == Financial ? int(m_random.bounded(3)) - 1 : 0,
             kind == Empty ? QVariant() : QVariant(pick(m_formal)),
             kind == Empty ? QVariant() : QVariant(pick(m_func)), comment,
             visaed ? QVariant(date.addSecs(3600 * 6)) : QVariant(), visaed ? QVariant(1) : QVariant(),
             ext, date});
        // A third of the non-empty operations get extra values derived from the id. For id 123,
        // dig1 = 1000 + 10 * (123 % 50) = 1230, str1 carries project 1 + 123 % 7 = 5, and date1 is
        // 30 days after the operation at midnight.
        if (kind != Empty && m_random.bounded(100) < 35) {
            m_db.exec(QStringLiteral("INSERT INTO oper_ext_data (id_vesk_oper, dig1, str1, date1) "
                                     "VALUES (?, ?, ?, ?)"),
                      {id, QVariant::fromValue(Decimal::fromInt(1000 + 10 * int(id % 50))),
                       QStringLiteral("Проект %1").arg(1 + id % 7),
                       QDateTime(date.date().addDays(30), QTime())});
        }
        return id;
    }

    // The measure comes from the goods, and real_koef 1 makes amount_base equal the amount. An
    // amount of 10 at price 250 gives a line sum of 2500. The header sum is then set to the total
    // of the lines.
    void lines(qint64 operation, const QList<DemoLine> &list)
    {
        Decimal total;
        for (const DemoLine &line : list) {
            const qint64 measure =
                m_db.scalar(QStringLiteral("SELECT id_measure FROM goods WHERE id_goods = ?"),
                            {line.goods})
                    .toLongLong();
            const Decimal summ = line.amount * line.price;
            total += summ;
            m_db.exec(QStringLiteral("INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, "
                                     "id_measure, amount_oper, real_koef, amount_base, "
                                     "price_oper, summ_oper) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {operation, line.goods, measure, QVariant::fromValue(line.amount),
                       QVariant::fromValue(Decimal::fromInt(1)), QVariant::fromValue(line.amount),
                       QVariant::fromValue(line.price), QVariant::fromValue(summ)});
        }
        m_db.exec(QStringLiteral("UPDATE vesk_oper SET summ_oper = ? WHERE id_vesk_oper = ?"),
                  {QVariant::fromValue(total), operation});
    }

    // Goods lines of distinct goods; outgoing ones take at most what the warehouse holds.
    QList<DemoLine> pickLines(std::optional<qint64> from, int count, int most)
    {
        // Without from, the lines are incoming and nothing limits them.
        QList<DemoLine> list;
        QList<qint64> used;
        // Tries stop at four times count, so the result can be shorter than count, or even empty,
        // when goods repeat or lack stock.
        for (int tries = 0; list.size() < count && tries < 4 * count; ++tries) {
            const qint64 goods = pick(m_goods);
            if (used.contains(goods))
                continue;
            Decimal amount = randomAmount(5, most);
            if (from) {
                // A pair never received yields a default Decimal, below 2, so goods the warehouse
                // never got are skipped.
                const Decimal held = m_stock.value({*from, goods});
                if (held < Decimal::fromInt(2))
                    continue;
                // Takes at most half of what is held, rounded down to a multiple of 10000 units. A
                // single outgoing operation therefore never empties the warehouse's stock of a
                // goods.
                amount = std::min(amount, Decimal::fromUnits(held.units() / 2 / 10000 * 10000));
            }
            used.append(goods);
            // Goods keep the price of their last receipt. randomPrice() is evaluated even when a
            // price exists, so the random sequence advances the same way either way.
            list.append({goods, amount, m_prices.value(goods, randomPrice())});
        }
        return list;
    }

    // Changes only the in-memory stock. The stored balances come from recountStock() over the
    // written rows.
    void take(qint64 warehouse, const QList<DemoLine> &list, int sign)
    {
        for (const DemoLine &line : list)
            m_stock[{warehouse, line.goods}] += sign > 0 ? line.amount : -line.amount;
    }

    // Three to six lines of 5 to 300 each go into warehouse 0 or 1. Their prices are recorded so
    // that later lines of the same goods reuse them.
    void receipt(int day)
    {
        const qint64 warehouse = m_warehouses[qsizetype(m_random.bounded(2))];
        QList<DemoLine> list = pickLines(std::nullopt, 3 + int(m_random.bounded(4)), 300);
        for (DemoLine &line : list)
            m_prices.insert(line.goods, line.price);
        const qint64 id = header(Warehouse, at(day), true,
                                 {{QStringLiteral("warehouse"), warehouse},
                                  {QStringLiteral("repr"), pick(m_reprs)}},
                                 std::nullopt, QStringLiteral("Поступление от поставщика"));
        lines(id, list);
        take(warehouse, list, 1);
    }

    // Two to four lines of at most 60 each. Nothing is written when no goods have enough stock.
    // When productions exist, 30% go to one through manufact_ext instead of a representative.
    void sale(int day)
    {
        const qint64 warehouse = m_warehouses[qsizetype(m_random.bounded(2))];
        const QList<DemoLine> list = pickLines(warehouse, 2 + int(m_random.bounded(3)), 60);
        if (list.isEmpty())
            return;
        const bool toManufact = !m_manufacts.isEmpty() && m_random.bounded(100) < 30;
        const qint64 id = header(
            Warehouse, at(day), false,
            {{QStringLiteral("warehouse"), warehouse},
             {toManufact ? QStringLiteral("manufact_ext") : QStringLiteral("repr"),
              toManufact ? pick(m_manufacts) : pick(m_reprs)}},
            std::nullopt,
            toManufact ? QStringLiteral("Передача в производство") : QStringLiteral("Продажа"));
        lines(id, list);
        take(warehouse, list, -1);
    }

    // bounded(size - 1) gives 0 to size - 2, so the target index runs from 1 to size - 1 and never
    // equals the source. With three warehouses the target is index 1 or 2.
    void move(int day)
    {
        const qint64 from = m_warehouses[0];
        const qint64 to = m_warehouses[1 + qsizetype(m_random.bounded(
                                                quint32(m_warehouses.size() - 1)))];
        const QList<DemoLine> list = pickLines(from, 2, 40);
        if (list.isEmpty())
            return;
        const qint64 id = header(Warehouse, at(day), false,
                                 {{QStringLiteral("warehouse"), from},
                                  {QStringLiteral("warehouse_ext"), to}},
                                 std::nullopt, QStringLiteral("Перемещение между складами"));
        lines(id, list);
        take(from, list, -1);
        take(to, list, 1);
    }

    // A payment with no lines, of 1000 to 200000 in steps of 1000, incoming or outgoing with equal
    // chance.
    void financial(int day)
    {
        const bool typeIn = m_random.bounded(2) == 0;
        header(Financial, at(day), typeIn,
               {{QStringLiteral("acc"), pick(m_accounts)}, {QStringLiteral("repr"), pick(m_reprs)}},
               Decimal::fromInt(1000 * (1 + int(m_random.bounded(200)))),
               typeIn ? QStringLiteral("Оплата от покупателя") : QStringLiteral("Оплата поставщику"));
    }

    // An offset with a representative only, of 500 to 50000 in steps of 500.
    void offset(int day)
    {
        header(Offset, at(day), m_random.bounded(2) == 0, {{QStringLiteral("repr"), pick(m_reprs)}},
               Decimal::fromInt(500 * (1 + int(m_random.bounded(100)))),
               QStringLiteral("Взаимозачет по акту сверки"));
    }

    // No objects and no sum, so the row holds only its kind, date, creator and comment.
    void empty(int day)
    {
        header(Empty, at(day), true, {}, std::nullopt, QStringLiteral("Служебная запись"));
    }

    // One reservation shipped in full, one in part, one larger than the stock.
    void reservations()
    {
        // Reservations are dated 8, 6 and 1 days back. They never call take(), so only their
        // shipments change the stock.
        const qint64 warehouse = m_warehouses[0];
        const auto reserve = [&](int day, const QList<DemoLine> &list, const QString &comment) {
            const qint64 id = header(Reservation, at(day), false,
                                     {{QStringLiteral("warehouse"), warehouse},
                                      {QStringLiteral("repr"), pick(m_reprs)}},
                                     std::nullopt, comment);
            // Clears any visa header() set, so every reservation stays unvisaed.
            m_db.exec(QStringLiteral("UPDATE vesk_oper SET check_date = NULL, "
                                     "id_user_checker = NULL WHERE id_vesk_oper = ?"),
                      {id});
            lines(id, list);
            return id;
        };
        // A shipment names its reservation through the ext argument, which fills id_vesk_oper_ext.
        const auto ship = [&](int day, qint64 reservation, const QList<DemoLine> &list) {
            const qint64 id = header(Warehouse, at(day), false,
                                     {{QStringLiteral("warehouse"), warehouse},
                                      {QStringLiteral("repr"), pick(m_reprs)}},
                                     std::nullopt, QStringLiteral("Отгрузка по резерву"),
                                     reservation);
            lines(id, list);
            take(warehouse, list, -1);
        };
        const QList<DemoLine> full = pickLines(warehouse, 2, 20);
        if (!full.isEmpty())
            ship(5, reserve(8, full, QStringLiteral("Резерв отгружен полностью")), full);
        QList<DemoLine> part = pickLines(warehouse, 2, 20);
        if (!part.isEmpty()) {
            const qint64 id = reserve(6, part, QStringLiteral("Резерв отгружен частично"));
            for (DemoLine &line : part)
                line.amount = Decimal::fromUnits(std::max<qint64>(line.amount.units() / 2, 10000));
            ship(2, id, part);
        }
        QList<DemoLine> shortOfStock = pickLines(warehouse, 1, 20);
        for (DemoLine &line : shortOfStock)
            line.amount = m_stock.value({warehouse, line.goods}) + Decimal::fromInt(50);
        if (!shortOfStock.isEmpty())
            reserve(1, shortOfStock, QStringLiteral("Резерв сверх остатка"));
    }

    Database &m_db; // not owned
    qint64 m_business;
    QDate m_today;
    QRandomGenerator m_random;
    // Filled once in the constructor, each in ascending id order.
    QList<qint64> m_warehouses, m_manufacts, m_reprs, m_accounts, m_goods, m_formal, m_func;
    QVariant m_currency;
    QHash<std::pair<qint64, qint64>, Decimal> m_stock; // (warehouse, goods) -> amount
    // The price of the last receipt of each goods, reused by later lines of that goods.
    QHash<qint64, Decimal> m_prices;
};

} // namespace

// Visits every business in id order and skips any business whose objects do not meet usable().
// Only operation rows are written here.
void generateDemoOperations(Database &db, const QDate &today)
{
    for (const qint64 business :
         ids(db, QStringLiteral("SELECT id_business FROM business ORDER BY 1"), {})) {
        DemoWriter writer(db, business, today);
        if (writer.usable())
            writer.write();
    }
}

} // namespace vesk::server
