#pragma once

#include "Message.h"
#include "RowSource.h"
#include "ServerSession.h"

#include <optional>

namespace vesk::server {

class ServiceRegistry;

// Answers the requests of one session: login gate, transactions, dispatch to the registered
// providers and methods. Knows nothing of sockets, so tests drive it directly.
// Every failure becomes an error answer; the session stays usable.
class ServerEngine
{
public:
    // Where answers go: complete frames to the peer, and whether the peer asked to stop the
    // open answer in progress (or can no longer take it).
    class AnswerChannel
    {
    public:
        virtual ~AnswerChannel() = default;
        virtual void send(const QByteArray &frame) = 0;
        virtual bool stopRequested() = 0;
    };

    ServerEngine(const ServiceRegistry &registry, const ServerConfig &config,
                 LoginThrottle &throttle, QString peer);

    // The whole answer at once, rows included.
    wire::Response handle(const wire::Request &request);
    // Answers through the channel; an open answer is written while its rows are read, in
    // frames of about chunkBytes when the request asked for a stream.
    void answer(const wire::Request &request, AnswerChannel &channel, qsizetype chunkBytes);
    ServerSession &session() { return m_session; }

    // Rolls back a transaction left idle too long; the next request is told so instead of
    // running outside the transaction its client believes open.
    void expireTransaction();

private:
    struct OpenAnswer
    {
        QList<FieldDef> fields;
        QList<Param> params;
        RowSource rows;
    };

    // Runs step, turning what it throws into the failure answer to the request.
    template <typename Step>
    std::optional<wire::Response> guarded(const wire::Request &request, Step step);
    void checkLogin(const wire::Request &request);
    wire::Response dispatch(const wire::Request &request);
    OpenAnswer prepareOpen(const wire::Request &request);
    wire::Response open(const wire::Request &request);
    wire::Response apply(const wire::Request &request);
    wire::Response call(const wire::Request &request);
    // BeginTruns / CommitTrans / RollbackTrans; false when the name is none of them.
    bool transactionCall(const QString &name);

    const ServiceRegistry &m_registry; // not owned
    ServerSession m_session;
    bool m_transactionExpired = false;
};

} // namespace vesk::server
