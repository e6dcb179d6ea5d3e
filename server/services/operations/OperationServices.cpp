/*
 * Registers the operation providers and methods, plus a demo step that writes demo operations and
 * then recounts stock. The recount rebuilds every stock balance from scratch: all balances are
 * zeroed, then each live warehouse operation and reservation (kinds 1 and 201) has its stock
 * effect applied again.
 */
#include "OperationServices.h"

#include "Operations_p.h"

#include "Database.h"
#include "ServiceRegistry.h"

namespace vesk::server {

void registerOperationServices(ServiceRegistry &registry)
{
    registerOperationProviders(registry);
    registerOperationMethods(registry);
    registry.addDemoStep([](Database &db) {
        generateDemoOperations(db, QDate::currentDate());
        recountStock(db);
    });
}

void recountStock(Database &db)
{
    using namespace operations;
    db.exec(QStringLiteral("UPDATE stock_balance SET total_amount = 0, total_sum = 0, "
                           "amount_rez = 0, sum_rez = 0, amount_send = 0, amount_in = 0, "
                           "sum_in = 0, amount_out = 0, sum_out = 0"));
    // Ordering by date and then id fixes the order, so operations of the same date are always
    // applied in the same order on every recount.
    const QList<QVariantList> ids = db.rows(
        QStringLiteral("SELECT id_vesk_oper FROM vesk_oper WHERE deleted = 0 "
                       "AND oper_vid IN (1, 201) ORDER BY date_local, id_vesk_oper"),
        {}, {FieldType::Integer});
    for (const QVariantList &id : ids) {
        const OperHeader header = loadHeader(db, id[0].toLongLong());
        QList<WareLine> lines = loadLines(db, header.id);
        applyStockEffect(db, header, lines);
        storeLineValues(db, lines);
    }
}

} // namespace vesk::server
