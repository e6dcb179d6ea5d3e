#include "SessionWorker.h"

#include "Message.h"
#include "ServerEngine.h"

#include <QDebug>
#include <QTcpSocket>
#include <QtEndian>

namespace vesk::server {

namespace {

constexpr qsizetype HeaderSize = 4;

} // namespace

SessionWorker::SessionWorker(qintptr socketDescriptor, const ServiceRegistry &registry,
                             const ServerConfig &config, LoginThrottle &throttle)
    : m_descriptor(socketDescriptor), m_registry(registry), m_config(config), m_throttle(throttle),
      m_reader(MaxRequestSize)
{}

SessionWorker::~SessionWorker() = default;

void SessionWorker::start()
{
    m_socket = new QTcpSocket(this);
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        qWarning().noquote() << "connection refused:" << m_socket->errorString();
        finish();
        return;
    }
    m_peer =
        QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    qInfo().noquote() << "connection from" << m_peer;
    m_engine = std::make_unique<ServerEngine>(m_registry, m_config, m_throttle,
                                              m_socket->peerAddress().toString());
    connect(m_socket, &QTcpSocket::readyRead, this, &SessionWorker::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &SessionWorker::finish);
    readAvailable();
}

bool SessionWorker::readHeader()
{
    const QByteArray header = m_socket->peek(HeaderSize);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length == 0 || length > quint32(wire::DefaultMaxFrameSize)) {
        sendFailure(0, QStringLiteral("Неверная длина сообщения: %1 байт").arg(length));
        return false;
    }
    if (length > quint32(MaxRequestSize)) {
        m_socket->skip(HeaderSize);
        m_skip = length;
        sendFailure(0, QStringLiteral("Сообщение слишком велико: %1 байт (допускается не более "
                                      "%2)")
                           .arg(length)
                           .arg(MaxRequestSize));
    }
    return true;
}

void SessionWorker::readAvailable()
{
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        if (m_skip > 0) {
            m_skip -= m_socket->skip(m_skip);
            continue;
        }
        if (m_reader.bufferedSize() == 0) {
            if (m_socket->bytesAvailable() < HeaderSize)
                return;
            if (!readHeader()) {
                m_socket->disconnectFromHost();
                return;
            }
            if (m_skip > 0)
                continue;
        }
        try {
            // Never more than the current frame still needs: the buffer stays bounded.
            m_reader.append(m_socket->read(m_reader.bytesNeeded()));
            while (const auto frame = m_reader.takeFrame())
                handleFrame(*frame);
        } catch (const wire::WireError &error) {
            sendFailure(0, error.message());
            m_socket->disconnectFromHost();
            return;
        }
    }
}

void SessionWorker::handleFrame(const QByteArray &frame)
{
    wire::Response response;
    try {
        const wire::Request request = wire::decodeRequest(frame);
        response = m_engine->handle(request);
    } catch (const VeskError &error) {
        qInfo().noquote() << "malformed request from" << m_peer << ":" << error.message();
        response = wire::Response::failure(wire::peekRequestId(frame), error.message());
    }
    if (!response.ok)
        qInfo().noquote() << "error answer to" << m_peer << ":" << response.error;
    try {
        send(wire::encodeResponse(response));
    } catch (const VeskError &error) {
        qWarning().noquote() << "answer could not be encoded:" << error.message();
        sendFailure(response.id, error.message());
    }
}

void SessionWorker::send(const QByteArray &payload)
{
    m_socket->write(wire::encodeFrame(payload));
}

void SessionWorker::sendFailure(quint64 id, const QString &message)
{
    send(wire::encodeResponse(wire::Response::failure(id, message)));
    m_socket->flush();
}

void SessionWorker::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_peer.isEmpty())
        qInfo().noquote() << "disconnected" << m_peer;
    // The engine's database goes on this thread, which opened it; an open transaction is
    // rolled back with it.
    m_engine.reset();
    if (m_socket)
        m_socket->close();
    Q_EMIT finished();
}

} // namespace vesk::server
