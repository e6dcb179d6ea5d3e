#include "InProcessConnection.h"

#include "ServerEngine.h"

namespace vesk::server {

namespace {

wire::Response checked(wire::Response response)
{
    if (!response.ok)
        throw VeskError(response.error);
    return response;
}

} // namespace

// Both ways through the CBOR encoding, so values reach the services and come back exactly as
// they would over a socket.
wire::Response InProcessConnection::exchange(const wire::Request &request)
{
    const wire::Request received = wire::decodeRequest(wire::encodeRequest(request));
    const wire::Response answer = m_engine.handle(received);
    return checked(wire::decodeResponse(wire::encodeResponse(answer), request.op));
}

DataPacket InProcessConnection::openProvider(const QString &provider, const QList<Param> &params)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Open;
    request.name = provider;
    request.params = params;
    return exchange(request).packet;
}

ApplyResult InProcessConnection::applyUpdates(const QString &provider, const QList<Param> &params,
                                              const QList<DeltaRow> &delta)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Apply;
    request.name = provider;
    request.params = params;
    request.delta = delta;
    return exchange(request).apply;
}

QVariant InProcessConnection::call(const QString &method, QVariantList &args)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Call;
    request.name = method;
    request.args = args;
    wire::Response response = exchange(request);
    args = response.args;
    return response.result;
}

} // namespace vesk::server
