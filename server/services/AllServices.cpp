#include "AllServices.h"

#include "CatalogueServices.h"
#include "GoodsServices.h"
#include "ShellServices.h"

namespace vesk::server {

void registerAllServices(ServiceRegistry &registry)
{
    registerShellServices(registry);
    registerCatalogueServices(registry);
    registerGoodsServices(registry);
}

} // namespace vesk::server
