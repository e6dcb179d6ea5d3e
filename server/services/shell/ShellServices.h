#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the start-up and session services: login, the user's name and rights, businesses,
// currencies and measures (which catalogue editors may change).
void registerShellServices(ServiceRegistry &registry);

} // namespace vesk::server
