// The warehouse state report: the stock of a warehouse by goods category, the time of the
// last change of the stock and the names the report's caption shows.
#include "ReportServices.h"

#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "WarehouseState.h"

namespace vesk::server {

namespace {

std::optional<QDateTime> dateParam(const ParamList &params, QStringView name)
{
    const QVariant value = params.value(name);
    if (!value.isValid() || value.isNull() || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

// Params @ID_Warehouse (Null: no rows), @ShowNull (also goods without stock or reserve and
// empty categories), @DateFrom and @DateTo (Null: open on that side).
ProviderDef warehouseState()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsMovGoods");
    provider.fields = WarehouseState::fields();
    provider.open = [](ServerSession &session, ParamList &params) -> RowSource {
        const auto warehouse = positiveId(params.value(u"@ID_Warehouse"));
        if (!warehouse)
            return QList<QVariantList>();
        WarehouseState::Request request;
        request.warehouse = *warehouse;
        request.showZero = params.optionalBool(u"@ShowNull").value_or(false);
        request.from = dateParam(params, u"@DateFrom");
        request.to = dateParam(params, u"@DateTo");
        return WarehouseState::rows(session.db(), request);
    };
    // Reading the report is a right of its own, held in the warehouse's business.
    provider.access = Access::change(
        WarehouseStateRight, {row(rows::Warehouse, param(QStringLiteral("@ID_Warehouse")))});
    return provider;
}

// () -> the time of the last change of any stock balance; Null when nothing was ever held.
QVariant lastStockChange(ServerSession &session, MethodArgs &)
{
    const QList<QVariantList> found = session.db().rows(
        QStringLiteral("SELECT MAX(last_updated) FROM stock_balance"), {}, {FieldType::DateTime});
    return found.isEmpty() ? QVariant() : found[0][0];
}

// (warehouse, out name, out business name, out business id) -> 1; -1 when there is no such
// warehouse.
QVariant warehouseNames(ServerSession &session, MethodArgs &args)
{
    const auto id = positiveId(args.value(0));
    const QList<QVariantList> found =
        id ? session.db().rows(QStringLiteral("SELECT w.name, b.name, b.id_business "
                                              "FROM warehouse w JOIN business b ON "
                                              "b.id_business = w.id_business "
                                              "WHERE w.id_warehouse = ?"),
                               {*id}, {FieldType::String, FieldType::String, FieldType::Integer})
           : QList<QVariantList>();
    if (found.isEmpty())
        return -1;
    for (int i = 0; i < 3 && i + 1 < args.count(); ++i)
        args.set(i + 1, found[0][i]);
    return 1;
}

} // namespace

void registerReportServices(ServiceRegistry &registry)
{
    registry.addProvider(warehouseState());
    registry.addMethod({QStringLiteral("RP_WHStateDates_Get"), lastStockChange, false,
                        Access::change(WarehouseStateRight, {})});
    // The remembered warehouse belongs to the computer's user, not to the login: another
    // business's warehouse is refused rather than named.
    registry.addMethod({QStringLiteral("GetWH"), warehouseNames, false,
                        Access::see({row(rows::Warehouse, arg(0))})});
}

} // namespace vesk::server
