#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the goods catalogue: categories, goods with their measures, the checks of names
// and codes, and the remainders of a goods item by warehouse.
void registerGoodsServices(ServiceRegistry &registry);

} // namespace vesk::server
