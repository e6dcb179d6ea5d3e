#include "TcpListener.h"

#include "Frame.h"
#include "Message.h"
#include "SessionWorker.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace vesk::server {

TcpListener::TcpListener(const ServiceRegistry &registry, ServerConfig config, QObject *parent)
    : QTcpServer(parent), m_registry(registry), m_config(std::move(config)),
      m_throttle(m_config.limits)
{}

TcpListener::~TcpListener()
{
    close();
    // Sessions still running hold references to the configuration and the throttle.
    const auto threads = findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread *thread : threads) {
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
    if (::getpeername(socketDescriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QString();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
}

} // namespace

void TcpListener::refuse(qintptr socketDescriptor, const QString &message)
{
    // The refusal is one small frame: it fits the socket's buffer, so nothing here waits.
    auto *socket = new QTcpSocket(this);
    if (socket->setSocketDescriptor(socketDescriptor)) {
        socket->write(wire::encodeFrame(
            wire::encodeResponse(wire::Response::failure(0, message))));
        socket->flush();
    }
    socket->close();
    socket->deleteLater();
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    const QString address = peerAddressOf(socketDescriptor);
    if (m_connections >= m_config.limits.maxConnections) {
        qWarning().noquote() << "connection from" << address << "refused: server full";
        refuse(socketDescriptor, QStringLiteral("Сервер перегружен: слишком много подключений; "
                                                "повторите позже"));
        return;
    }
    if (m_connectionsByAddress.value(address) >= m_config.limits.maxConnectionsPerAddress) {
        qWarning().noquote() << "connection from" << address << "refused: too many from there";
        refuse(socketDescriptor,
               QStringLiteral("Слишком много подключений с адреса %1").arg(address));
        return;
    }
    ++m_connections;
    ++m_connectionsByAddress[address];
    auto *thread = new QThread(this);
    // The thread ends after its worker: the connection no longer counts.
    connect(thread, &QThread::finished, this, [this, address] {
        --m_connections;
        if (--m_connectionsByAddress[address] <= 0)
            m_connectionsByAddress.remove(address);
    });
    auto *worker = new SessionWorker(socketDescriptor, m_registry, m_config, m_throttle);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SessionWorker::start);
    connect(worker, &SessionWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace vesk::server
