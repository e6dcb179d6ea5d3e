/*
 * Runs a scripted wire-protocol server for client tests, split across two threads. The public
 * methods run on the test's thread and only touch the script, delay and request log under m_mutex.
 * The Worker lives in m_thread and owns the listening socket and every connection. Each readyRead
 * feeds that connection's FrameReader, and each complete frame is decoded, logged through nextStep
 * and then answered, dropped or replaced as the taken step says. The constructor and
 * dropConnections block until the worker has run, and destruction quits the thread, whose finished
 * signal deletes the worker there.
 */
#include "LoopbackServer.h"

#include "Frame.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vesk::test {

// The part that lives in the server's thread: the listening socket and the connections.
class LoopbackServer::Worker : public QObject
{
public:
    explicit Worker(LoopbackServer *owner) : m_owner(owner) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, and a failure to bind ends the whole test run
        // through qFatal.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("LoopbackServer: %s", qPrintable(m_server->errorString()));
        connect(m_server, &QTcpServer::newConnection, this, &Worker::accept);
        return m_server->serverPort();
    }

    void dropConnections()
    {
        // A client whose connect() returned may still wait in the listen queue: take it in
        // first, or it would survive the drop.
        m_server->waitForNewConnection(0);
        accept();
        // findChildren searches recursively, so it reaches the sockets parented to m_server;
        // sockets already removed by deleteLater are no longer found.
        const auto sockets = findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Each connection gets its own reader, which keeps a partial frame between readyRead
            // signals; the shared_ptr keeps it alive as long as the copied lambda.
            auto reader = std::make_shared<wire::FrameReader>();
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, reader] { read(socket, *reader); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket, wire::FrameReader &reader)
    {
        try {
            reader.append(socket->readAll());
            // The state is checked on every pass because a Drop step aborts the socket, and any
            // frames still buffered behind it are then discarded.
            while (socket->state() == QAbstractSocket::ConnectedState) {
                const auto frame = reader.takeFrame();
                if (!frame)
                    break;
                answer(socket, *frame);
            }
        } catch (const wire::WireError &error) {
            // Framing is lost: say why, then hang up.
            send(socket, wire::Response::failure(0, error.message()), 0);
            socket->disconnectFromHost();
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &frame)
    {
        wire::Request request;
        try {
            request = wire::decodeRequest(frame);
        } catch (const wire::WireError &error) {
            send(socket, wire::Response::failure(0, error.message()), 0);
            return;
        }
        // nextStep logs the request before any script applies, so requests() also lists requests
        // that were dropped or answered with raw bytes.
        const Step step = m_owner->nextStep(request);
        switch (step.script) {
        case Script::Drop:
            socket->abort();
            return;
        case Script::Raw:
            write(socket, step.bytes, step.delayMs);
            return;
        case Script::Answer:
            send(socket, respond(request), step.delayMs);
            return;
        }
    }

    wire::Response respond(const wire::Request &request)
    {
        try {
            wire::Response response = m_owner->m_handler(request);
            response.id = request.id;
            response.op = request.op;
            return response;
        } catch (const VeskError &error) {
            // The failure carries the request's id so the client can match it, while exceptions
            // other than VeskError are not caught here.
            return wire::Response::failure(request.id, error.message());
        }
    }

    void send(QTcpSocket *socket, const wire::Response &response, int delayMs)
    {
        write(socket, wire::encodeFrame(wire::encodeResponse(response)), delayMs);
    }

    void write(QTcpSocket *socket, const QByteArray &bytes, int delayMs)
    {
        if (delayMs <= 0) {
            socket->write(bytes);
            return;
        }
        // The socket is the timer's context, so if the socket is deleted before the delay runs
        // out, the write never happens.
        QTimer::singleShot(delayMs, socket, [socket, bytes] { socket->write(bytes); });
    }

    LoopbackServer *m_owner;        // not owned; outlives the worker
    QTcpServer *m_server = nullptr; // child
};

LoopbackServer::LoopbackServer(Handler handler)
    : m_handler(std::move(handler)), m_worker(new Worker(this))
{
    m_worker->moveToThread(&m_thread);
    // Deleting the worker also deletes m_server and any remaining sockets, since they are its
    // children.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // m_thread must already be running, or this blocking call would never return; once it returns,
    // m_port holds the bound port.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackServer::~LoopbackServer()
{
    m_thread.quit();
    m_thread.wait();
}

void LoopbackServer::replyRawOnce(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    // The zero delay is a placeholder, because nextStep overwrites it with the current m_delayMs.
    m_script.append(Step{Script::Raw, bytes, 0});
}

void LoopbackServer::dropOnce()
{
    QMutexLocker lock(&m_mutex);
    m_script.append(Step{Script::Drop, {}, 0});
}

void LoopbackServer::setDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delayMs = ms;
}

void LoopbackServer::dropConnections()
{
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->dropConnections(); }, Qt::BlockingQueuedConnection);
}

QList<wire::Request> LoopbackServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

LoopbackServer::Step LoopbackServer::nextStep(const wire::Request &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    // Steps are taken first in, first out: after replyRawOnce then dropOnce, the first request
    // gets raw bytes, the second is dropped and the third is answered normally. An empty script
    // yields the default Answer step.
    Step step = m_script.isEmpty() ? Step{} : m_script.takeFirst();
    step.delayMs = m_delayMs;
    return step;
}

} // namespace vesk::test
