#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the reports: the state of a warehouse (its goods by category with their
// turnover, balance and reserve), the time of the last change of the stock and the name of a
// warehouse for the report's caption.
void registerReportServices(ServiceRegistry &registry);

// The right to the warehouse state report.
constexpr int WarehouseStateRight = 2010;

} // namespace vesk::server
