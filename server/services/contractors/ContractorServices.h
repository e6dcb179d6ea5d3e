#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the contractors, their groups, contacts and comments, and the representatives
// with theirs. The group trees of other catalogues and the selectors live elsewhere.
void registerContractorServices(ServiceRegistry &registry);

} // namespace vesk::server
