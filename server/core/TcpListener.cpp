/*
 * Accepts TCP connections, refusing any that would go past the configured total or per-address
 * limits, and hands each accepted descriptor to a SessionWorker running on a new QThread. The two
 * counters rise in incomingConnection and fall in a lambda run on the listener's own thread when a
 * session's thread finishes. A refused peer gets one failure-response frame, after the TLS
 * handshake when TLS is configured. The destructor stops and waits for every session thread,
 * because workers keep references to the configuration and throttle held here.
 */
#include "TcpListener.h"

#include "Frame.h"
#include "Message.h"
#include "SessionWorker.h"

#include <QDebug>
#include <QHostAddress>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace vesk::server {

// m_throttle is built from m_config.limits, not from config: the members are declared in this
// order, so m_config already holds the moved-in value while config is left moved-from.
TcpListener::TcpListener(const ServiceRegistry &registry, ServerConfig config, QObject *parent)
    : QTcpServer(parent), m_registry(registry), m_config(std::move(config)),
      m_throttle(m_config.limits)
{}

TcpListener::~TcpListener()
{
    // Stops listening first, so no new connection can arrive while the session threads are being
    // shut down.
    close();
    // Sessions still running hold references to the configuration and the throttle.
    const auto threads = findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread *thread : threads) {
        // quit() only asks the thread's event loop to end; wait() then blocks until it has, so no
        // worker outlives the members it refers to.
        thread->quit();
        thread->wait();
    }
}

namespace {

// The peer's address straight from the descriptor, before any thread is spent on it.
QString peerAddressOf(qintptr socketDescriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    // On failure the address is empty, and every such connection is counted under that one empty
    // key.
    if (::getpeername(socketDescriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QString();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
}

} // namespace

void TcpListener::refuse(qintptr socketDescriptor, const QString &message)
{
    // A failure response with id 0, wrapped as one frame; it is built before the socket so both
    // paths below send the same bytes.
    const QByteArray frame =
        wire::encodeFrame(wire::encodeResponse(wire::Response::failure(0, message)));
    // Parented to the listener, so a refusal still pending is destroyed along with it.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        socket->deleteLater();
        return;
    }
    if (!m_config.tls) {
        // The refusal is one small frame: it fits the socket's buffer, so nothing here waits.
        socket->write(frame);
        socket->flush();
        socket->close();
        socket->deleteLater();
        return;
    }
    // Over TLS the refusal follows the handshake; a peer that stalls is dropped after a while.
    socket->setSslConfiguration(*m_config.tls);
    // The frame is written only once the handshake succeeds; disconnectFromHost lets the write
    // finish before closing.
    connect(socket, &QSslSocket::encrypted, socket, [socket, frame] {
        socket->write(frame);
        socket->disconnectFromHost();
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // The timer has the socket as its context, so it is dropped if the socket is deleted first;
    // otherwise it ends a handshake still hanging after 10 seconds.
    QTimer::singleShot(10000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // Started only after the handlers above are connected, so no signal can be missed.
    socket->startServerEncryption();
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    const QString address = peerAddressOf(socketDescriptor);
    // The total limit is checked before the per-address one, e.g. with maxConnections 100 and 100
    // sessions open, the 101st peer is refused whatever its address.
    if (m_connections >= m_config.limits.maxConnections) {
        qWarning().noquote() << "connection from" << address << "refused: server full";
        refuse(socketDescriptor, QStringLiteral("Сервер перегружен: слишком много подключений; "
                                                "повторите позже"));
        return;
    }
    // value() yields 0 for an address not yet seen and does not insert it.
    if (m_connectionsByAddress.value(address) >= m_config.limits.maxConnectionsPerAddress) {
        qWarning().noquote() << "connection from" << address << "refused: too many from there";
        refuse(socketDescriptor,
               QStringLiteral("Слишком много подключений с адреса %1").arg(address));
        return;
    }
    // Counted before the thread starts, so a burst of connections sees each earlier one.
    ++m_connections;
    ++m_connectionsByAddress[address];
    auto *thread = new QThread(this);
    // The thread ends after its worker: the connection no longer counts.
    connect(thread, &QThread::finished, this, [this, address] {
        --m_connections;
        // An address whose count reaches zero is removed, so the hash only holds addresses with
        // open sessions.
        if (--m_connectionsByAddress[address] <= 0)
            m_connectionsByAddress.remove(address);
    });
    // The worker has no parent, which moveToThread requires.
    auto *worker = new SessionWorker(socketDescriptor, m_registry, m_config, m_throttle);
    worker->moveToThread(thread);
    // The chain: started runs the session; the worker's finished ends the thread; the thread's
    // finished deletes the worker and the thread itself and releases the counts.
    connect(thread, &QThread::started, worker, &SessionWorker::start);
    connect(worker, &SessionWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace vesk::server
