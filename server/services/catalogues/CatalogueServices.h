#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the catalogue services of a business: the groups of accounts, warehouses,
// manufacturing units and representatives, the own objects in them, and the methods that
// tell where an object lives.
void registerCatalogueServices(ServiceRegistry &registry);

} // namespace vesk::server
