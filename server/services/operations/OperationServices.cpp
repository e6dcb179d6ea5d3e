#include "OperationServices.h"

#include "Operations_p.h"

namespace vesk::server {

void registerOperationServices(ServiceRegistry &registry)
{
    registerOperationProviders(registry);
    registerOperationMethods(registry);
}

} // namespace vesk::server
