#pragma once

namespace vesk::server {

class Database;
class ServiceRegistry;

// The cost of production orders: the orders with their visas, their time items and raw
// lines (actuals read live from the warehouse operations carrying the order number), the
// reports of an order and the tariffs and coefficients of the cost module.
void registerCostServices(ServiceRegistry &registry);

// Writes the warehouse operations of the demo orders (the demo load runs it as one of its
// steps, before the stock is recounted); nothing without the cost business.
void writeCostDemoOperations(Database &db);

} // namespace vesk::server
