#pragma once

#include "Message.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <functional>
#include <memory>

namespace vesk::test {

// A wire-protocol server on 127.0.0.1 for tests of the client side. It listens on a free port
// in a thread of its own (so a test may block on a synchronous call), decodes each request and
// answers it with the handler's response. A handler that throws VeskError answers with its text.
// Scripted misbehaviour (raw bytes, a dropped connection, a delay) tests the client's error paths.
class LoopbackServer
{
public:
    // Called on the server's thread; the answer's id and operation are taken from the request.
    using Handler = std::function<wire::Response(const wire::Request &)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();

    quint16 port() const { return m_port; }

    // The next request is answered with these bytes instead (framing is the caller's).
    void replyRawOnce(const QByteArray &bytes);
    // The next request closes its connection without an answer.
    void dropOnce();
    // Every answer is sent this long after its request arrived.
    void setDelay(int ms);
    // Closes every client connection now, as a server that went away.
    void dropConnections();

    // Every request decoded so far, in order of arrival.
    QList<wire::Request> requests() const;

private:
    class Worker;
    friend class Worker;

    enum class Script { Answer, Raw, Drop };
    struct Step
    {
        Script script = Script::Answer;
        QByteArray bytes;
        int delayMs = 0;
    };
    // Records a request and says how to treat it.
    Step nextStep(const wire::Request &request);

    Handler m_handler;
    QThread m_thread;
    Worker *m_worker = nullptr; // lives in m_thread, deleted there
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Step> m_script;
    int m_delayMs = 0;
    QList<wire::Request> m_requests;
};

} // namespace vesk::test
