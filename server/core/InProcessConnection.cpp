#include "InProcessConnection.h"

#include "AnswerStream.h"
#include "Frame.h"
#include "RowStore.h"
#include "ServerEngine.h"

namespace vesk::server {

namespace {

constexpr qsizetype ChunkBytes = 4096;

// The frames of one answer, kept until it has ended.
class CollectedFrames : public ServerEngine::AnswerChannel
{
public:
    void send(const QByteArray &frame) override { frames.append(frame); }
    bool stopRequested() override { return false; }

    QList<QByteArray> frames;
};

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
    return toDataPacket(openColumns(provider, params, [](const QList<FieldDef> &fields) {
        return std::make_unique<RowStore>(fields);
    }));
}

ColumnPacket InProcessConnection::openColumns(const QString &provider, const QList<Param> &params,
                                              const StoreFactory &makeStore)
{
    wire::Request request;
    request.id = m_nextId++;
    request.op = wire::Op::Open;
    request.name = provider;
    request.params = params;
    request.stream = true;
    CollectedFrames out;
    m_engine.answer(wire::decodeRequest(wire::encodeRequest(request)), out, ChunkBytes);
    wire::OpenAnswerReader answer(request.id, makeStore);
    bool more = true;
    for (const QByteArray &bytes : std::as_const(out.frames)) {
        wire::FrameReader frames;
        frames.append(bytes);
        const auto frame = frames.takeFrame();
        if (!more || !frame || frames.bufferedSize() != 0)
            throw wire::WireError(QStringLiteral("Ошибка протокола: лишний кадр ответа"));
        more = answer.readFrame(*frame);
    }
    if (more)
        throw wire::WireError(QStringLiteral("Ошибка протокола: ответ оборван"));
    return answer.take();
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
