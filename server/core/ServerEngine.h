#pragma once

#include "Message.h"
#include "ServerSession.h"

namespace vesk::server {

class ServiceRegistry;

// Answers the requests of one session: login gate, transactions, dispatch to the registered
// providers and methods. Knows nothing of sockets, so tests drive it directly.
// Every failure becomes an error answer; the session stays usable.
class ServerEngine
{
public:
    ServerEngine(const ServiceRegistry &registry, const ServerConfig &config,
                 LoginThrottle &throttle, QString peer);

    wire::Response handle(const wire::Request &request);
    ServerSession &session() { return m_session; }

    // Rolls back a transaction left idle too long; the next request is told so instead of
    // running outside the transaction its client believes open.
    void expireTransaction();

private:
    wire::Response dispatch(const wire::Request &request);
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
