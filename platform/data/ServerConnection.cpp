/*
 * Moves answers between row lists and column storage. toDataPacket() reads every column of a store
 * back into rows. The default openColumns() fetches rows through openProvider() and loads them
 * with appendRows(), which fills only the answer's own fields.
 */
#include "ServerConnection.h"

#include "RowStore.h"

namespace vesk {

DataPacket toDataPacket(ColumnPacket packet)
{
    DataPacket result;
    const RowStore &store = *packet.store;
    result.rows.reserve(store.rowCount());
    for (int row = 0; row < store.rowCount(); ++row) {
        QVariantList values;
        values.reserve(store.columnCount());
        // Every store column is read, including any a factory added after the fields, so rows can
        // be longer than fields.
        for (int column = 0; column < store.columnCount(); ++column)
            values << store.value(row, column);
        result.rows << values;
    }
    result.fields = std::move(packet.fields);
    result.params = std::move(packet.params);
    return result;
}

ColumnPacket ServerConnection::openColumns(const QString &provider, const QList<Param> &params,
                                           const StoreFactory &makeStore)
{
    DataPacket packet = openProvider(provider, params);
    ColumnPacket result;
    result.store = makeStore(packet.fields);
    // Throws VeskError for a row of the wrong length. The fields are moved only after this,
    // because makeStore and appendRows read them.
    result.store->appendRows(packet.rows, int(packet.fields.size()));
    result.fields = std::move(packet.fields);
    result.params = std::move(packet.params);
    return result;
}

} // namespace vesk
