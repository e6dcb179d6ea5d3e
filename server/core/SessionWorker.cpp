#include "SessionWorker.h"

#include "Message.h"
#include "ServerEngine.h"

#include <QCborStreamReader>
#include <QDeadlineTimer>
#include <QDebug>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

namespace vesk::server {

namespace {

constexpr qsizetype HeaderSize = 4;
// A peer that is being closed gets this long to take its last answer.
constexpr int CloseGraceMs = 2000;

// Whether the CBOR document holds at most limit values (containers and their items alike),
// counted without building them. A document that does not read is left to the decoder.
bool withinValueCount(const QByteArray &cbor, qint64 limit)
{
    QCborStreamReader reader(cbor);
    qint64 count = 0;
    while (reader.lastError() == QCborError::NoError) {
        if (reader.containerDepth() > 0 && !reader.hasNext()) {
            reader.leaveContainer();
            continue;
        }
        if (reader.containerDepth() == 0 && count > 0)
            break;
        if (reader.type() == QCborStreamReader::Invalid)
            break;
        if (++count > limit)
            return false;
        if (reader.isContainer())
            reader.enterContainer();
        else
            reader.next();
    }
    return true;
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
    // Bytes the peer sends ahead wait in the system's buffers, not in ours.
    m_socket->setReadBufferSize(ReadAheadBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &SessionWorker::readAvailable);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &SessionWorker::scheduleRead);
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

void SessionWorker::scheduleRead()
{
    if (m_readScheduled || m_finished)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readScheduled = false;
            readAvailable();
        },
        Qt::QueuedConnection);
}

void SessionWorker::readAvailable()
{
    if (m_answering || m_finished)
        return; // taken up when the answer in progress has ended
    // A peer that leaves its answers unread is not read from (bytesWritten resumes).
    if (m_socket->bytesToWrite() > MaxUnsentBytes)
        return;
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        if (m_skip > 0) {
            m_skip -= m_socket->skip(m_skip);
            continue;
        }
        if (m_reader.bufferedSize() == 0) {
            if (m_socket->bytesAvailable() < HeaderSize)
                return;
            if (!readHeader()) {
                disconnectSoon();
                return;
            }
            if (m_skip > 0)
                continue;
        }
        try {
            // Never more than the current frame still needs: the buffer stays bounded.
            m_reader.append(m_socket->read(m_reader.bytesNeeded()));
            if (const auto frame = m_reader.takeFrame()) {
                handleFrame(*frame);
                // The next request once this answer is on its way and other events had a turn.
                scheduleRead();
                return;
            }
        } catch (const wire::WireError &error) {
            sendFailure(0, error.message());
            disconnectSoon();
            return;
        }
    }
}

void SessionWorker::handleFrame(const QByteArray &frame)
{
    wire::Request request;
    try {
        if (!withinValueCount(frame, MaxRequestValues)) {
            throw VeskError(QStringLiteral("Запрос содержит более %1 значений; разделите его "
                                           "на несколько")
                                .arg(MaxRequestValues));
        }
        request = wire::decodeRequest(frame);
    } catch (const VeskError &error) {
        m_engine->session().logRequestTrouble(
            QStringLiteral("malformed request from %1 : %2").arg(m_peer, error.message()));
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
}

qsizetype SessionWorker::requestLimit() const
{
    return m_engine && m_engine->session().isLoggedIn()
               ? MaxRequestSize
               : std::min(MaxRequestSize, m_config.limits.maxRequestSizeBeforeLogin);
}

void SessionWorker::armIdleTimer()
{
    ServerSession &session = m_engine->session();
    if (!session.isLoggedIn()) {
        // The time to log in runs from the connection's start: requests do not extend it.
        if (!m_loginClock)
            m_loginClock = std::make_unique<QDeadlineTimer>(m_config.limits.loginIdleTimeout);
        m_idleTimer->start(std::chrono::milliseconds(m_loginClock->remainingTime()));
        return;
    }
    m_loginClock.reset();
    if (session.db().inTransaction()) {
        // Counted from the transaction's last statement, not from the last request.
        const qint64 left =
            m_config.limits.transactionIdleTimeout.count() - session.db().msSinceLastStatement();
        m_idleTimer->start(std::chrono::milliseconds(std::max<qint64>(0, left)));
    } else {
        m_idleTimer->stop();
    }
}

void SessionWorker::idleTimeout()
{
    if (m_finished)
        return;
    ServerSession &session = m_engine->session();
    if (session.isLoggedIn()) {
        if (session.db().inTransaction() &&
            session.db().msSinceLastStatement() < m_config.limits.transactionIdleTimeout.count()) {
            armIdleTimer();
            return;
        }
        m_engine->expireTransaction();
        return;
    }
    qInfo().noquote() << "closing idle connection" << m_peer;
    closeWith(QStringLiteral("Время ожидания входа в систему истекло; соединение закрыто"));
}

void SessionWorker::closeWith(const QString &message)
{
    auto *tls = qobject_cast<QSslSocket *>(m_socket);
    if (m_config.tls && tls && !tls->isEncrypted()) {
        // Nothing can be said to a peer that never finished the handshake.
        m_socket->abort();
        finish();
        return;
    }
    sendFailure(0, message);
    disconnectSoon();
}

void SessionWorker::disconnectSoon()
{
    m_socket->disconnectFromHost();
    QTimer::singleShot(CloseGraceMs, this, [this] {
        if (m_finished)
            return;
        m_socket->abort();
        finish();
    });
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
