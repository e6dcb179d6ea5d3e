/*
 * Declares the four group registrars that registerShellServices calls, each defined in its group's
 * own source.
 */
#pragma once

namespace vesk::server {

class ServiceRegistry;

void registerSessionServices(ServiceRegistry &registry);
void registerBusinessServices(ServiceRegistry &registry);
void registerCurrencyServices(ServiceRegistry &registry);
void registerMeasureServices(ServiceRegistry &registry);

} // namespace vesk::server
