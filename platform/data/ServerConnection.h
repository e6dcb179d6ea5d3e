#pragma once

#include "DataPacket.h"

#include <QVariantList>
#include <functional>
#include <memory>

namespace vesk {

class RowStore;

// An open answer whose rows went straight into column storage.
struct ColumnPacket
{
    QList<FieldDef> fields;
    QList<Param> params;
    std::unique_ptr<RowStore> store;
};

// The rows of a column packet as a row list (for callers that want values row by row).
DataPacket toDataPacket(ColumnPacket packet);

// Makes the store an answer's rows go into, from the answer's fields: the caller may add
// columns of its own after them (they stay Null).
using StoreFactory = std::function<std::unique_ptr<RowStore>(const QList<FieldDef> &)>;

// The application server as the datasets and windows see it: providers opened and applied by
// name, methods called by name with positional arguments. Every call is synchronous and throws
// VeskError carrying the server's message when it fails.
// The remote connection (platform/wire) and the in-process test engine implement it.
class ServerConnection
{
public:
    virtual ~ServerConnection() = default;

    // Opens a provider; the answer's params carry the output values.
    virtual DataPacket openProvider(const QString &provider, const QList<Param> &params) = 0;
    // Opens a provider into column storage made by makeStore. The remote connection decodes
    // the answer straight into the columns; this default copies the rows of openProvider.
    virtual ColumnPacket openColumns(const QString &provider, const QList<Param> &params,
                                     const StoreFactory &makeStore);
    virtual ApplyResult applyUpdates(const QString &provider, const QList<Param> &params,
                                     const QList<DeltaRow> &delta) = 0;
    // Calls a server method. Arguments are passed by reference: the server's final value of
    // every argument is written back into args.
    virtual QVariant call(const QString &method, QVariantList &args) = 0;
};

} // namespace vesk
