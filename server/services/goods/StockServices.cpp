// The remainders of a goods item by warehouse, read from the maintained balances.
#include "Database.h"
#include "GoodsServices_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"

namespace vesk::server {

namespace {

ProviderDef remainders()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsPriceList_G");
    provider.fields = {
        {QStringLiteral("ID_Warehouse"), FieldType::AutoInc, 0, true},
        {QStringLiteral("MeasureName"), FieldType::String, 50, false},
        {QStringLiteral("WarehouseName"), FieldType::String, 50, false},
        {QStringLiteral("Price"), FieldType::Float, 0, true},
        {QStringLiteral("TotalAmount"), FieldType::Decimal, 0, false},
        {QStringLiteral("TotalSum"), FieldType::Decimal, 0, false},
        {QStringLiteral("TotalAmountRez"), FieldType::Decimal, 0, true},
        {QStringLiteral("TotalSumRez"), FieldType::Decimal, 0, true},
        {QStringLiteral("TotalAmountSend"), FieldType::Decimal, 0, false},
        {QStringLiteral("Id_Currency"), FieldType::Integer, 0, false},
    };
    // Quantities in the base measure, sums in the business currency; Price is the average
    // cost of one unit held. Warehouses where nothing is held, reserved or shipped are left
    // out. One indexed look-up per goods item, however many movements it had.
    provider.open = [](ServerSession &session, ParamList &params) {
        const QList<QVariantList> balances = session.db().rows(
            QStringLiteral("SELECT s.id_warehouse, m.name, w.name, s.total_amount, s.total_sum, "
                           "s.amount_rez, s.sum_rez, s.amount_send, b.id_cur "
                           "FROM stock_balance s "
                           "JOIN warehouse w ON w.id_warehouse = s.id_warehouse "
                           "JOIN business b ON b.id_business = w.id_business "
                           "JOIN goods g ON g.id_goods = s.id_goods "
                           "LEFT JOIN measure m ON m.id_measure = g.id_measure "
                           "WHERE s.id_goods = ? AND NOT (s.total_amount = 0 AND "
                           "s.total_sum = 0 AND s.amount_rez = 0 AND s.amount_send = 0) "
                           "ORDER BY w.name, 1"),
            {params.requiredInt(u"@id_Goods")},
            {FieldType::Integer, FieldType::String, FieldType::String, FieldType::Decimal,
             FieldType::Decimal, FieldType::Decimal, FieldType::Decimal, FieldType::Decimal,
             FieldType::Integer});
        QList<QVariantList> rows;
        for (const QVariantList &balance : balances) {
            const Decimal amount = balance[3].value<Decimal>();
            const double price =
                amount.isZero() ? 0.0 : (balance[4].value<Decimal>() / amount).toDouble();
            rows.append({balance[0], balance[1], balance[2], price, balance[3], balance[4],
                         balance[5], balance[6], balance[7], balance[8]});
        }
        return rows;
    };
    provider.access = Access::see({row(rows::Goods, param(QStringLiteral("@id_Goods")))});
    return provider;
}

} // namespace

void registerStockServices(ServiceRegistry &registry)
{
    registry.addProvider(remainders());
}

} // namespace vesk::server
