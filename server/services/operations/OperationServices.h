#pragma once

#include <QDate>

namespace vesk::server {

class Database;
class ServiceRegistry;

// Operations: the editors' datasets and the methods that save, visa and delete operations
// with their goods lines, stock effect, extra values and history.
void registerOperationServices(ServiceRegistry &registry);

// Sets every stock balance to what the live warehouse operations and reservations leave
// behind, applied in the order of their dates, and keeps with each line the value it moved.
// For data written without the save path (a loaded data set); runs in the caller's transaction.
void recountStock(Database &db);

// Writes the demo history of every business (dates counted back from today); the demo load
// runs it, then recountStock().
void generateDemoOperations(Database &db, const QDate &today);

} // namespace vesk::server
