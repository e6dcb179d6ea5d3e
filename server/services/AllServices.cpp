#include "AllServices.h"

#include "ShellServices.h"

namespace vesk::server {

void registerAllServices(ServiceRegistry &registry)
{
    registerShellServices(registry);
}

} // namespace vesk::server
