#include "SessionWorker.h"

#include "Message.h"
#include "ServerEngine.h"

#include <QCborMap>
#include <QCborValue>
#include <QDebug>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

namespace vesk::server {

namespace {

constexpr qsizetype HeaderSize = 4;

// The id of a request whose body could not be decoded, when it can still be read.
quint64 requestIdOf(const QByteArray &frame)
{
    // Only a whole number names a request: 1.5 is no id, not id 1.
    const QCborValue id = QCborValue::fromCbor(frame).toMap().value(QLatin1String("id"));
    return id.isInteger() && id.toInteger() > 0 ? quint64(id.toInteger()) : 0;
}

} // namespace

SessionWorker::SessionWorker(qintptr socketDescriptor, const ServiceRegistry &registry,
                             const ServerConfig &config, LoginThrottle &throttle)
    : m_descriptor(socketDescriptor), m_registry(registry), m_config(config), m_throttle(throttle),
      m_reader(MaxRequestSize)
{}

SessionWorker::~SessionWorker() = default;

void SessionWorker::start()
{
    QSslSocket *socket = new QSslSocket(this);
    m_socket = socket;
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
    if (m_config.tls) {
        // Requests arrive once the handshake is done; a peer that fails it is dropped.
        socket->setSslConfiguration(*m_config.tls);
        connect(socket, &QSslSocket::errorOccurred, this, [this, socket] {
            if (!socket->isEncrypted()) {
                qInfo().noquote() << "TLS handshake failed with" << m_peer << ":"
                                  << socket->errorString();
                socket->abort();
                finish();
            }
        });
        socket->startServerEncryption();
    }
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &SessionWorker::idleTimeout);
    armIdleTimer();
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
    if (length > quint32(requestLimit())) {
        m_socket->skip(HeaderSize);
        m_skip = length;
        sendFailure(0, QStringLiteral("Сообщение слишком велико: %1 байт (допускается не более "
                                      "%2)")
                           .arg(length)
                           .arg(requestLimit()));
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
        response = wire::Response::failure(requestIdOf(frame), error.message());
    }
    if (!response.ok)
        qInfo().noquote() << "error answer to" << m_peer << ":" << response.error;
    try {
        send(wire::encodeResponse(response));
    } catch (const VeskError &error) {
        qWarning().noquote() << "answer could not be encoded:" << error.message();
        sendFailure(response.id, error.message());
    }
    armIdleTimer();
}

qsizetype SessionWorker::requestLimit() const
{
    return m_engine && m_engine->session().isLoggedIn()
               ? MaxRequestSize
               : std::min(MaxRequestSize, m_config.limits.maxRequestSizeBeforeLogin);
}

void SessionWorker::armIdleTimer()
{
    if (!m_engine->session().isLoggedIn())
        m_idleTimer->start(m_config.limits.loginIdleTimeout);
    else if (m_engine->session().db().inTransaction())
        m_idleTimer->start(m_config.limits.transactionIdleTimeout);
    else
        m_idleTimer->stop();
}

void SessionWorker::idleTimeout()
{
    if (m_finished)
        return;
    if (m_engine->session().isLoggedIn()) {
        m_engine->expireTransaction();
        return;
    }
    qInfo().noquote() << "closing idle connection" << m_peer;
    sendFailure(0, QStringLiteral("Время ожидания входа в систему истекло; соединение закрыто"));
    m_socket->disconnectFromHost();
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
