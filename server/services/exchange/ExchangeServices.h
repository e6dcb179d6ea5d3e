#pragma once

namespace vesk::server {

class ServiceRegistry;

// The exchange of operations between installations: the category path of a goods item for the
// export, and the creation of an imported operation and of its goods lines, every catalogue
// object found by its name in the target business.
void registerExchangeServices(ServiceRegistry &registry);

} // namespace vesk::server
