/*
 * Wraps a save callback in a server transaction, committing on true and rolling back on false or
 * on an exception. The dataset overload first posts each dataset and snapshots its rows, cursor
 * and filter flag. It then runs the plain overload and puts every snapshot back whenever the save
 * was not committed.
 */
#include "ServerTransaction.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"

#include <QByteArray>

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
            // A failing rollback is swallowed, so the error rethrown below is the one that broke
            // the save.
            ServerRollbackTrans(connection);
        } catch (...) {
        }
        throw;
    }
}

bool SaveInServerTransaction(ServerConnection &connection, const QList<ClientDataSet *> &dataSets,
                             const std::function<bool()> &save)
{
    struct Kept
    {
        ClientDataSet *dataSet;
        QByteArray rows; // a packet file keeps the change log
        int recNo;
        bool filtered;
    };
    QList<Kept> kept;
    for (ClientDataSet *dataSet : dataSets) {
        // Pending edits are posted first, so the snapshot includes them.
        dataSet->post();
        kept.append({dataSet, dataSet->saveToBytes(), dataSet->recNo(), dataSet->filtered()});
    }
    const auto restore = [&kept] {
        for (const Kept &k : kept) {
            // cancel drops any edit the save left open before the rows are reloaded.
            k.dataSet->cancel();
            k.dataSet->loadFromBytes(k.rows);
            k.dataSet->setFiltered(k.filtered);
            // The cursor is restored only while it is still in range: a kept row 7 with 5 rows
            // loaded leaves the cursor where loading put it.
            if (k.recNo > 0 && k.recNo <= k.dataSet->recordCount())
                k.dataSet->setRecNo(k.recNo);
        }
    };
    bool saved = false;
    try {
        saved = SaveInServerTransaction(connection, save);
    } catch (...) {
        restore();
        throw;
    }
    // A false result restores the datasets just as an exception does.
    if (!saved)
        restore();
    return saved;
}

} // namespace vesk
