#include "AllServices.h"

#include "ArchiveServices.h"
#include "CatalogueServices.h"
#include "CostServices.h"
#include "ContractorServices.h"
#include "GoodsServices.h"
#include "OperationServices.h"
#include "ShellServices.h"

namespace vesk::server {

void registerAllServices(ServiceRegistry &registry)
{
    registerShellServices(registry);
    registerCatalogueServices(registry);
    registerGoodsServices(registry);
    registerContractorServices(registry);
    registerOperationServices(registry);
    registerArchiveServices(registry);
    registerCostServices(registry);
}

} // namespace vesk::server
