#pragma once

#include <QList>

#include <functional>

namespace vesk {

class ClientDataSet;
class ServerConnection;

// Runs a save inside one server transaction: committed when the save returns true, rolled
// back when it returns false or throws. Returns whether it was committed; an error is raised
// again after the rollback, so the user learns why nothing was saved.
bool SaveInServerTransaction(ServerConnection &connection, const std::function<bool()> &save);

// The same for a save that applies datasets one after another: a dataset the server accepted
// merges its change log at once, so when a later one is refused and everything is rolled back,
// each dataset gets its rows and change log back as they were before the save (cursor on the
// same row). Sending it again then sends every change again.
bool SaveInServerTransaction(ServerConnection &connection, const QList<ClientDataSet *> &dataSets,
                             const std::function<bool()> &save);

} // namespace vesk
