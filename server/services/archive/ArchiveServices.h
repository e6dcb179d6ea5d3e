#pragma once

namespace vesk::server {

class ServiceRegistry;

// Registers the archive of operations: the list of a business's operations over a period, the
// names of its extra values, the accounting system's ids of passed-on operations, and the
// reassignments of objects.
void registerArchiveServices(ServiceRegistry &registry);

} // namespace vesk::server
