#include "AllServices.h"

#include "CatalogueServices.h"
#include "ShellServices.h"

namespace vesk::server {

void registerAllServices(ServiceRegistry &registry)
{
    registerShellServices(registry);
    registerCatalogueServices(registry);
}

} // namespace vesk::server
