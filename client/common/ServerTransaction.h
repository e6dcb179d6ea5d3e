#pragma once

#include <functional>

namespace vesk {

class ServerConnection;

// Runs a save inside one server transaction: committed when the save returns true, rolled
// back when it returns false or throws. Returns whether it was committed; a failure is not
// reported any further, the caller decides what the user sees.
bool SaveInServerTransaction(ServerConnection &connection, const std::function<bool()> &save);

} // namespace vesk
