#pragma once

#include "DataPacket.h"

#include <QVariantList>

namespace vesk {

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
    virtual ApplyResult applyUpdates(const QString &provider, const QList<Param> &params,
                                     const QList<DeltaRow> &delta) = 0;
    // Calls a server method. Arguments are passed by reference: the server's final value of
    // every argument is written back into args.
    virtual QVariant call(const QString &method, QVariantList &args) = 0;
};

} // namespace vesk
