#pragma once

#include <functional>

namespace vesk {

class ServerConnection;

// Runs a save inside one server transaction: committed when the save returns true, rolled
// back when it returns false or throws. Returns whether it was committed; an error is raised
// again after the rollback, so the user learns why nothing was saved.
bool SaveInServerTransaction(ServerConnection &connection, const std::function<bool()> &save);

} // namespace vesk
