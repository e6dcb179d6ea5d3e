#include "ServerTransaction.h"

#include "DataSetTools.h"

namespace vesk {

bool SaveInServerTransaction(ServerConnection &connection, const std::function<bool()> &save)
{
    try {
        ServerBeginTrans(connection);
        if (!save()) {
            ServerRollbackTrans(connection);
            return false;
        }
        ServerCommitTrans(connection);
        return true;
    } catch (...) {
        // Whatever broke the save, none of it stays on the server.
        try {
            ServerRollbackTrans(connection);
        } catch (...) {
        }
        throw;
    }
}

} // namespace vesk
