/*
 * Registers all shell services on one registry by calling the four group registrars in order.
 */
#include "ShellServices.h"

#include "ShellServices_p.h"

namespace vesk::server {

void registerShellServices(ServiceRegistry &registry)
{
    registerSessionServices(registry);
    registerBusinessServices(registry);
    registerCurrencyServices(registry);
    registerMeasureServices(registry);
}

} // namespace vesk::server
