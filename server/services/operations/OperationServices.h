#pragma once

namespace vesk::server {

class ServiceRegistry;

// Operations: the editors' datasets and the methods that save, visa and delete operations
// with their goods lines, stock effect, extra values and history.
void registerOperationServices(ServiceRegistry &registry);

} // namespace vesk::server
