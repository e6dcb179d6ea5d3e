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

DataPacket InProcessConnection::openProvider(const QString &provider, const QList<Param> &params)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Open;
    request.name = provider;
    request.params = params;
    return checked(m_engine.handle(request)).packet;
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
    return checked(m_engine.handle(request)).apply;
}

QVariant InProcessConnection::call(const QString &method, QVariantList &args)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Call;
    request.name = method;
    request.args = args;
    wire::Response response = checked(m_engine.handle(request));
    args = response.args;
    return response.result;
}

} // namespace vesk::server
