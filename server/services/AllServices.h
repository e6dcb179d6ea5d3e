#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the providers and methods of every service subsystem.
void registerAllServices(ServiceRegistry &registry);

} // namespace vesk::server
