#pragma once

// Helpers of the operation tests: the 70 save arguments from "name=value" pairs, goods lines
// sent through dsVeskWare, and the recount of the stock balances from the stored operations.
#include "Database.h"
#include "Decimal.h"
#include "ServerConnection.h"
#include "VeskError.h"

#include <QHash>
#include <QStringList>

namespace vesk::test {

// A value from its text: "null", true/false, integers, numbers with a point (floats),
// "xN" for a text of N letters, anything else as text.
inline QVariant scriptValue(const QString &text)
{
    if (text == u"null")
        return QVariant();
    if (text == u"true" || text == u"false")
        return text == u"true";
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    if (text.startsWith(u'x') && text.mid(1).toInt(&ok) > 0 && ok)
        return QString(text.mid(1).toInt(), u'я');
    return text;
}

// The 70 arguments of Vesk_OP_OperAdd_v2 in order: a receipt of goods into warehouse 1 of
// business 1 from representative 1, changed by the pairs ("id_Repr=null", "Dig1=5", ...).
inline QVariantList operationArgs(const QStringList &pairs)
{
    static const QStringList names = [] {
        QStringList list{"OperVid", "id_business", "Correct", "OperTypeIn", "Id_CurrencyOper",
                         "PriceOper", "Id_CurrencySys", "SummSys", "id_Acc", "id_Acc_Ext",
                         "id_Warehouse", "id_Warehouse_Ext", "id_Manufact", "id_Manufact_Ext",
                         "id_Repr", "id_User", "id_DocType", "Imp_PayBasic",
                         "AccInv_PayAssignment", "Contract", "OpComment", "Koeff"};
        for (const char *family : {"Dig", "Str", "Date"}) {
            for (int i = 1; i <= 15; ++i)
                list.append(QString::fromLatin1(family) + QString::number(i));
        }
        list += QStringList{"id_FormalDistrib", "id_FuncDistrib", "id_Vesk_Oper_Ext"};
        return list;
    }();
    QVariantList args(names.size());
    const QStringList base{"OperVid=1",        "id_business=1",  "Correct=false",
                           "OperTypeIn=true",  "Id_CurrencyOper=1", "id_Warehouse=1",
                           "id_Repr=1",        "id_User=1",      "Koeff=0",
                           "id_FormalDistrib=1", "id_FuncDistrib=1"};
    for (const QString &pair : base + pairs) {
        const qsizetype at = names.indexOf(pair.section(u'=', 0, 0));
        Q_ASSERT(at >= 0);
        args[at] = scriptValue(pair.section(u'=', 1));
    }
    return args;
}

// A warehouse receipt from representative 1 (or a sale to representative 3) at warehouse 1 or
// 2 of business 1, as the operation editor sends it.
inline QVariantList warehouseSaveArgs(bool incoming, int warehouse, const QString &comment)
{
    QVariantList args = operationArgs(
        {QStringLiteral("OperTypeIn=%1").arg(incoming ? "true" : "false"),
         QStringLiteral("id_Warehouse=%1").arg(warehouse),
         QStringLiteral("id_Repr=%1").arg(incoming ? 1 : 3)});
    args[20] = comment; // OpComment
    return args;
}

// Goods lines "goods:measure:amount:price" as inserted rows of the operation.
inline QList<DeltaRow> wareInserts(qint64 operation, const QStringList &lines)
{
    QList<DeltaRow> delta;
    for (const QString &line : lines) {
        const QStringList part = line.split(u':');
        DeltaRow row;
        row.kind = DeltaRow::Kind::Insert;
        row.newValues = {{QStringLiteral("id_Vesk_Oper"), operation},
                         {QStringLiteral("id_Goods"), part[0].toLongLong()},
                         {QStringLiteral("id_Measure"), part[1].toLongLong()},
                         {QStringLiteral("AmountOper"), scriptValue(part[2]).toDouble()},
                         {QStringLiteral("PriceOper"), scriptValue(part[3]).toDouble()}};
        delta.append(row);
    }
    return delta;
}

inline QList<Param> operationParam(qint64 id)
{
    return {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
            {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id}};
}

// Saves as the workstation does: one transaction around the header and its lines. Answers
// the id, or the refusal's text (nothing kept).
inline QString saveOperation(ServerConnection &connection, qint64 id, const QStringList &pairs,
                             const QStringList &lines = {})
{
    QVariantList none;
    connection.call(QStringLiteral("BeginTruns"), none);
    try {
        QVariantList args = operationArgs(pairs);
        if (id < 0) {
            id = connection.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args).toLongLong();
        } else {
            args.prepend(id);
            connection.call(QStringLiteral("Vesk_OP_OperEdit_v2"), args);
        }
        if (!lines.isEmpty()) {
            const ApplyResult result = connection.applyUpdates(
                QStringLiteral("dsVeskWare"), operationParam(id), wareInserts(id, lines));
            if (result.errorCount > 0)
                throw VeskError(result.errors.value(0).message);
        }
        connection.call(QStringLiteral("CommitTrans"), none);
        return QString::number(id);
    } catch (const VeskError &error) {
        connection.call(QStringLiteral("RollbackTrans"), none);
        return error.message();
    }
}

// Every stock balance that differs from what the live operations' lines make it, one line
// each ("goods/warehouse: stored | recounted"); empty when all agree. Amounts are summed
// from the lines; sums from the values the lines keep.
inline QString balanceMismatches(server::Database &db)
{
    struct Totals
    {
        Decimal amount, sum, rez, sumRez, send;
        QString text() const
        {
            return QStringList{amount.toString(), sum.toString(), rez.toString(),
                               sumRez.toString(), send.toString()}
                .join(u' ');
        }
    };
    using T = FieldType;
    QHash<QString, Totals> expected;
    const auto key = [](const QVariant &goods, const QVariant &warehouse) {
        return QStringLiteral("%1/%2").arg(goods.toLongLong()).arg(warehouse.toLongLong());
    };
    for (const QVariantList &r : db.rows(
             QStringLiteral("SELECT o.oper_vid, o.oper_type_in, o.id_warehouse, "
                            "o.id_warehouse_ext, o.id_vesk_oper_ext, w.id_goods, w.amount_base, "
                            "w.stock_value FROM vesk_oper o JOIN vesk_oper_ware w ON "
                            "w.id_vesk_oper = o.id_vesk_oper WHERE o.deleted = 0 AND "
                            "o.oper_vid IN (1, 201)"),
             {},
             {T::Integer, T::Boolean, T::Integer, T::Integer, T::Integer, T::Integer, T::Decimal,
              T::Decimal})) {
        if (r[2].isNull())
            continue;
        const Decimal quantity = r[6].value<Decimal>();
        const Decimal value = r[7].value<Decimal>();
        Totals &own = expected[key(r[5], r[2])];
        if (r[0].toInt() == 201) {
            own.rez += quantity;
            own.sumRez += value;
            continue;
        }
        const Decimal signedQuantity = r[1].toBool() ? quantity : -quantity;
        own.amount += signedQuantity;
        own.sum += value;
        if (!r[3].isNull()) {
            Totals &other = expected[key(r[5], r[3])];
            other.amount -= signedQuantity;
            other.sum -= value;
        }
        if (!r[4].isNull())
            own.send += quantity;
    }
    QStringList mismatches;
    for (const QVariantList &r :
         db.rows(QStringLiteral("SELECT id_goods, id_warehouse, total_amount, total_sum, "
                                "amount_rez, sum_rez, amount_send FROM stock_balance"),
                 {}, {T::Integer, T::Integer, T::Decimal, T::Decimal, T::Decimal, T::Decimal,
                      T::Decimal})) {
        const Totals stored{r[2].value<Decimal>(), r[3].value<Decimal>(), r[4].value<Decimal>(),
                            r[5].value<Decimal>(), r[6].value<Decimal>()};
        const QString at = key(r[0], r[1]);
        const Totals recounted = expected.take(at);
        if (stored.text() != recounted.text())
            mismatches.append(QStringLiteral("%1: %2 | %3").arg(at, stored.text(), recounted.text()));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        mismatches.append(QStringLiteral("%1: none | %2").arg(it.key(), it.value().text()));
    mismatches.sort();
    return mismatches.join(u'\n');
}

} // namespace vesk::test
