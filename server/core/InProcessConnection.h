#pragma once

#include "Message.h"
#include "ServerConnection.h"

#include <QtGlobal>

namespace vesk::server {

class ServerEngine;

// The server seen through vesk::ServerConnection without a socket: every call becomes a
// request, encoded and decoded as on the wire, answered by a ServerEngine in this thread.
// Lets client-side code run against the real services in a test.
class InProcessConnection : public ServerConnection
{
public:
    explicit InProcessConnection(ServerEngine &engine) : m_engine(engine) {}

    DataPacket openProvider(const QString &provider, const QList<Param> &params) override;
    // Streamed in small frames, so every test through this connection crosses frame borders.
    ColumnPacket openColumns(const QString &provider, const QList<Param> &params,
                             const StoreFactory &makeStore) override;
    ApplyResult applyUpdates(const QString &provider, const QList<Param> &params,
                             const QList<DeltaRow> &delta) override;
    QVariant call(const QString &method, QVariantList &args) override;

private:
    wire::Response exchange(const wire::Request &request);

    ServerEngine &m_engine; // not owned
    quint64 m_nextId = 1;
};

} // namespace vesk::server
