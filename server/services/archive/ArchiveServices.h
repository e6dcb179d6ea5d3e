#pragma once

#include <QString>

namespace vesk::server {

class ServiceRegistry;

// Registers the archive of operations: the list of a business's operations over a period, the
// names of its extra values, the accounting system's ids of passed-on operations, and the
// reassignments of objects.
void registerArchiveServices(ServiceRegistry &registry);

// The SELECT behind dsVeskList with its three '?' (business, first and last moment of the
// period), for measuring the provider against other readers of the same database. Without
// extraValues the extra value columns are Null; a filter is one more condition on the
// operation o, its values bound after the three.
QString veskListSelect(bool extraValues = true, const QString &filter = QString());

} // namespace vesk::server
