/*
 * One entry point that fills a ServiceRegistry by calling each subsystem's register function in
 * turn. main wraps the call in a try block, so a VeskError thrown by any registration stops the
 * server with exit code 1 before the command line runs.
 */
#include "AllServices.h"

#include "ArchiveServices.h"
#include "CatalogueServices.h"
#include "CostServices.h"
#include "ContractorServices.h"
#include "ExchangeServices.h"
#include "DocumentServices.h"
#include "GoodsServices.h"
#include "OperationServices.h"
#include "ReportServices.h"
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
    registerExchangeServices(registry);
    registerDocumentServices(registry);
    registerReportServices(registry);
    registerCostServices(registry);
}

} // namespace vesk::server
