#include "SessionWorker.h"

#include "Message.h"
#include "ServerEngine.h"

#include <QDebug>
#include <QSslSocket>
#include <QTimer>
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
    if (m_answering)
        return; // taken up when the answer in progress has ended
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
    wire::Request request;
    try {
        request = wire::decodeRequest(frame);
    } catch (const VeskError &error) {
        qInfo().noquote() << "malformed request from" << m_peer << ":" << error.message();
        sendFailure(wire::peekRequestId(frame), error.message());
        return;
    }
    m_answering = true;
    m_cancelId.reset();
    m_engine->answer(request, *this, m_config.answerChunkBytes);
    m_answering = false;
    if (m_cancelId) {
        wire::Response done;
        done.id = *m_cancelId;
        done.op = wire::Op::Cancel;
        send(wire::encodeFrame(wire::encodeResponse(done)));
    }
    if (m_disconnected) {
        finish();
        return;
    }
    armIdleTimer();
    // Requests that arrived meanwhile, once the rest of this read is handled.
    QMetaObject::invokeMethod(this, &SessionWorker::readAvailable, Qt::QueuedConnection);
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

void SessionWorker::send(const QByteArray &frame)
{
    if (m_disconnected)
        return;
    m_socket->write(frame);
    // Never more than a few frames wait in memory for a slow reader.
    const qint64 maxQueued = 4 * qint64(m_config.answerChunkBytes);
    constexpr int WriteTimeoutMs = 60 * 1000;
    while (m_socket->bytesToWrite() > maxQueued) {
        if (!m_socket->waitForBytesWritten(WriteTimeoutMs)) {
            qInfo().noquote() << "answer to" << m_peer << "not taken:" << m_socket->errorString();
            m_disconnected = true;
            m_socket->abort();
            return;
        }
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_disconnected = true;
}

bool SessionWorker::stopRequested()
{
    if (m_disconnected || m_cancelId)
        return true;
    // Only a whole cancel frame at the front of what arrived is taken now; anything else
    // waits in the socket until the answer has ended.
    constexpr quint32 MaxCancelFrame = 64;
    if (m_reader.bufferedSize() > 0 || m_socket->bytesAvailable() < HeaderSize)
        return false;
    const QByteArray header = m_socket->peek(HeaderSize);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length == 0 || length > MaxCancelFrame || m_socket->bytesAvailable() < HeaderSize + length)
        return false;
    try {
        const wire::Request request =
            wire::decodeRequest(m_socket->peek(HeaderSize + length).mid(HeaderSize));
        if (request.op != wire::Op::Cancel)
            return false;
        m_socket->skip(HeaderSize + length);
        m_cancelId = request.id;
        qInfo().noquote() << "answer cancelled by" << m_peer;
        return true;
    } catch (const VeskError &) {
        return false; // refused in turn after the answer
    }
}

void SessionWorker::sendFailure(quint64 id, const QString &message)
{
    send(wire::encodeFrame(wire::encodeResponse(wire::Response::failure(id, message))));
    m_socket->flush();
}

void SessionWorker::finish()
{
    if (m_answering) {
        m_disconnected = true; // the engine is still in use: finished when it returns
        return;
    }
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
