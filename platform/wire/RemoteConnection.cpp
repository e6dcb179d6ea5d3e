/*
 * Keeps one blocking connection to the application server over a QSslSocket, plain or TLS, and
 * turns each public call into numbered request frames and their answers. Every request goes out
 * through send(), which numbers and writes it, and answers come in through readFrame(), which
 * feeds socket bytes into m_reader until a whole frame is ready. exchange() pairs the two for
 * single answers, while openColumns() reads a stream of frames and may slip a cancel in between.
 * Any socket failure, timeout or out-of-step frame closes the socket, clears the reader and raises
 * ConnectionLost, so open() must be called before the next request.
 */
#include "RemoteConnection.h"

#include "AnswerStream.h"
#include "RowStore.h"

#include <QLocale>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <optional>

namespace vesk::wire {

namespace {

// Reading a big answer in pieces keeps what sits in memory close to what has arrived.
constexpr qint64 ReadChunk = 256 * 1024;

} // namespace

RemoteConnection::RemoteConnection(QObject *parent)
    : QObject(parent), m_socket(new QSslSocket(this))
{}

RemoteConnection::~RemoteConnection() = default;

void RemoteConnection::setHost(const QString &host)
{
    m_host = host;
}

void RemoteConnection::setPort(quint16 port)
{
    m_port = port;
}

void RemoteConnection::setTls(bool enabled, const QString &certificateFile)
{
    m_tls = enabled;
    m_certificateFile = certificateFile;
}

void RemoteConnection::setTimeout(int ms)
{
    // Clamped to at least 1 ms, so setTimeout(0) or setTimeout(-5) both give 1 ms and -1 never
    // reaches the socket waits, where Qt reads it as waiting without limit.
    m_timeoutMs = std::max(1, ms);
}

QString RemoteConnection::effectiveHost() const
{
    // Trims on every call: an empty or blank host maps to the loopback address, and " srv "
    // becomes "srv".
    return m_host.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : m_host.trimmed();
}

QString RemoteConnection::address() const
{
    // Used in error texts, e.g. host srv and port 211 give "srv:211".
    return QStringLiteral("%1:%2").arg(effectiveHost()).arg(m_port);
}

void RemoteConnection::open()
{
    if (isOpen())
        return;
    // Reached only when not open: aborts a socket that is still connecting, or connected without
    // the handshake TLS now requires, and drops any buffered bytes so the new connection starts
    // with an empty frame reader.
    close();
    if (m_tls) {
        openEncrypted();
        return;
    }
    m_socket->connectToHost(effectiveHost(), m_port);
    if (!m_socket->waitForConnected(m_timeoutMs)) {
        // The cause is read before close() aborts the socket, so the message names the failure
        // that happened while connecting.
        const QString reason = socketErrorText();
        close();
        throw ConnectionLost(
            QStringLiteral("Не удалось соединиться с сервером %1: %2").arg(address(), reason));
    }
    // Requests are small and each waits for its answer: do not let them sit in Nagle's buffer.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void RemoteConnection::openEncrypted()
{
    // Starts from the process-wide defaults, so the system's authorities stay trusted and the file
    // only adds to them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!m_certificateFile.isEmpty()) {
        const QList<QSslCertificate> trusted = QSslCertificate::fromPath(m_certificateFile);
        // fromPath gives an empty list when the file is missing or holds no readable certificate;
        // this is a VeskError raised before any connection is attempted.
        if (trusted.isEmpty())
            throw VeskError(QStringLiteral("Не удалось прочитать сертификат сервера из файла %1")
                                .arg(m_certificateFile));
        configuration.addCaCertificates(trusted);
    }
    // With VerifyPeer the handshake fails unless the chain is trusted and the certificate matches
    // the name given to connectToHostEncrypted.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(configuration);
    m_socket->connectToHostEncrypted(effectiveHost(), m_port);
    if (!m_socket->waitForEncrypted(m_timeoutMs)) {
        // Handshake errors exist only when the server was reached and its certificate was doubted;
        // an empty list means connecting itself failed or timed out.
        QStringList reasons;
        for (const QSslError &error : m_socket->sslHandshakeErrors())
            reasons.append(error.errorString());
        if (reasons.isEmpty()) {
            // Not a doubt about the server's certificate: the server could not be reached.
            const QString reason = socketErrorText();
            close();
            throw ConnectionLost(
                QStringLiteral("Не удалось соединиться с сервером %1: %2").arg(address(), reason));
        }
        // A certificate problem raises VeskError rather than ConnectionLost, with every handshake
        // error joined by "; ".
        close();
        throw VeskError(QStringLiteral("Не удалось установить защищённое соединение с сервером "
                                       "%1: %2")
                            .arg(address(), reasons.join(QStringLiteral("; "))));
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void RemoteConnection::close()
{
    // abort() drops the socket at once without flushing; clearing m_reader discards any partial
    // frame so a later connection does not take stale bytes as the start of its answer.
    m_socket->abort();
    m_reader.clear();
}

bool RemoteConnection::isOpen() const
{
    // With TLS on, a connected socket counts as open only after the handshake finished, so open()
    // reconnects a half-negotiated socket.
    return m_socket->state() == QAbstractSocket::ConnectedState &&
           (!m_tls || m_socket->isEncrypted());
}

void RemoteConnection::ping()
{
    Request request;
    request.op = Op::Ping;
    // The answer is discarded; a refusal or a broken connection still throws from exchange().
    exchange(request);
}

DataPacket RemoteConnection::openProvider(const QString &provider, const QList<Param> &params)
{
    return toDataPacket(openColumns(provider, params, [](const QList<FieldDef> &fields) {
        return std::make_unique<RowStore>(fields);
    }));
}

ColumnPacket RemoteConnection::openColumns(const QString &provider, const QList<Param> &params,
                                           const StoreFactory &makeStore)
{
    if (!isOpen())
        throw ConnectionLost(QStringLiteral("Нет соединения с сервером %1").arg(address()));
    Request request;
    request.op = Op::Open;
    request.name = provider;
    request.params = params;
    // Asks the server to send the answer in several frames, read one at a time by the loop below.
    request.stream = true;
    // Set once a cancel has been sent; from then on the progress callback is not asked again and
    // the loop only drains the rest of the open's answer.
    std::optional<quint64> cancelId;
    send(request); // a value the wire cannot carry is refused before anything is sent
    // Whatever way the open ends, the progress shown for it goes.
    const std::shared_ptr<void> done(nullptr, [progress = m_openProgress](void *) {
        if (progress)
            progress(0, true);
    });
    try {
        // The loop keeps reading frames while answer.readFrame reports that more follow.
        OpenAnswerReader answer(request.id, makeStore);
        try {
            while (answer.readFrame(readFrame())) {
                // When the callback returns false, a Cancel request with the next id is sent, but
                // the open's remaining frames are still read so the stream stays in step for the
                // cancel's own answer.
                if (!cancelId && m_openProgress && !m_openProgress(answer.rowCount(), false)) {
                    Request cancel;
                    cancel.op = Op::Cancel;
                    send(cancel);
                    cancelId = cancel.id;
                }
            }
        } catch (const WireError &) {
            // Rethrown to the outer handler, ahead of the VeskError clause below, so a broken
            // stream always closes the connection.
            throw;
        } catch (const VeskError &) {
            // The server ended the answer: refused, or stopped at our request.
            if (!cancelId)
                throw;
        }
        // After a cancel, the Cancel request's own answer follows the open's answer; reading it
        // leaves the connection usable, and SilentAbort tells the caller the open was abandoned by
        // request.
        if (cancelId) {
            readCancelAnswer(*cancelId);
            throw SilentAbort();
        }
        return answer.take();
    } catch (const WireError &error) {
        // The stream is out of step: nothing read from it later could be trusted.
        close();
        // The socket is already closed, so the caller must open() again before the next request.
        throw ConnectionLost(error.message());
    }
}

void RemoteConnection::readCancelAnswer(quint64 cancelId)
{
    // The frame right after the cancelled open's answer must be an ok answer carrying the cancel's
    // id; anything else is a WireError, which openColumns turns into ConnectionLost.
    const Response response = decodeResponse(readFrame(), Op::Cancel);
    if (response.id != cancelId || !response.ok) {
        throw WireError(QStringLiteral("Ошибка протокола: пришёл ответ на запрос %1 "
                                       "вместо ответа на запрос %2")
                            .arg(response.id)
                            .arg(cancelId));
    }
}

ApplyResult RemoteConnection::applyUpdates(const QString &provider, const QList<Param> &params,
                                           const QList<DeltaRow> &delta)
{
    Request request;
    request.op = Op::Apply;
    request.name = provider;
    request.params = params;
    request.delta = delta;
    // Only the apply part of the response is returned; a refusal has already thrown in exchange().
    return exchange(request).apply;
}

QVariant RemoteConnection::call(const QString &method, QVariantList &args)
{
    Request request;
    request.op = Op::Call;
    request.name = method;
    request.args = args;
    Response response = exchange(request);
    // The server sends every argument back, possibly changed; a different count is refused before
    // args is overwritten, so on that error the caller's list stays as it was.
    if (response.args.size() != args.size()) {
        throw VeskError(QStringLiteral("Сервер вернул %1 аргументов метода %2 вместо %3")
                            .arg(response.args.size())
                            .arg(method)
                            .arg(args.size()));
    }
    args = response.args;
    return response.result;
}

void RemoteConnection::beginTrans()
{
    QVariantList args;
    // No arguments are passed and the result is ignored; a refusal throws VeskError from call().
    call(QStringLiteral("BeginTruns"), args);
}

void RemoteConnection::commitTrans()
{
    QVariantList args;
    call(QStringLiteral("CommitTrans"), args);
}

void RemoteConnection::rollbackTrans()
{
    QVariantList args;
    call(QStringLiteral("RollbackTrans"), args);
}

Response RemoteConnection::exchange(Request request)
{
    if (!isOpen())
        throw ConnectionLost(QStringLiteral("Нет соединения с сервером %1").arg(address()));
    Response response;
    send(request);
    try {
        response = decodeResponse(readFrame(), request.op);
        // A server that could not even read the request's id answers with id 0.
        const bool unreadRequest = !response.ok && response.id == 0;
        if (response.id != request.id && !unreadRequest) {
            throw WireError(QStringLiteral("Ошибка протокола: пришёл ответ на запрос %1 "
                                           "вместо ответа на запрос %2")
                                .arg(response.id)
                                .arg(request.id));
        }
    } catch (const WireError &error) {
        // The stream is out of step: nothing read from it later could be trusted.
        close();
        throw ConnectionLost(error.message());
    }
    // A refusal leaves the connection open: the server's own error text is raised and the next
    // request can follow.
    if (!response.ok)
        throw VeskError(response.error);
    return response;
}

void RemoteConnection::send(Request &request)
{
    // Ids start at 1 and grow for the life of the object, with no reset in close(); no request
    // gets id 0, which lets exchange() read 0 as an unread request.
    request.id = ++m_lastId;
    // A value the wire cannot carry is refused here, before anything is sent.
    m_socket->write(encodeFrame(encodeRequest(request)));
    // Blocks until the socket has passed every byte on, so the request is out before the answer is
    // awaited.
    waitForBytesWritten();
}

void RemoteConnection::waitForBytesWritten()
{
    // Loops because one wait may flush only part of the buffer; each wait gets the full timeout,
    // so a slow but steady flush does not time out.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_timeoutMs))
            failConnection();
    }
}

QByteArray RemoteConnection::readFrame()
{
    for (;;) {
        // A frame already complete in the reader is returned before touching the socket, so frames
        // that arrived together are not waited for again.
        if (auto frame = m_reader.takeFrame())
            return *frame;
        // Waits only when the socket holds no unread bytes; a timeout or error here throws from
        // failConnection().
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_timeoutMs))
            failConnection();
        // Reads at most min(m_reader.bytesNeeded(), ReadChunk) bytes per pass; with bytesNeeded()
        // at 1,000,000 each pass takes 262,144.
        m_reader.append(m_socket->read(std::min<qint64>(m_reader.bytesNeeded(), ReadChunk)));
    }
}

void RemoteConnection::failConnection()
{
    // The timeout flag and the cause are taken before close() aborts the socket.
    const bool timedOut = m_socket->error() == QAbstractSocket::SocketTimeoutError;
    const QString reason = socketErrorText();
    close();
    if (timedOut) {
        // Seconds in Russian number format: 60000 ms shows as 60 and 1500 ms as 1,5.
        throw ConnectionLost(QStringLiteral("Сервер не ответил за %1 с")
                                 .arg(QLocale(QLocale::Russian).toString(m_timeoutMs / 1000.0)));
    }
    throw ConnectionLost(
        QStringLiteral("Соединение с сервером %1 разорвано: %2").arg(address(), reason));
}

QString RemoteConnection::socketErrorText() const
{
    // The socket's own texts are English; the user reads the cause in Russian.
    switch (m_socket->error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("сервер отказал в соединении (не запущен или порт указан неверно)");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("компьютер с таким именем не найден");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("нет доступа к сети");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("истекло время ожидания");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("ошибка сети");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("не хватает системных ресурсов");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QStringLiteral("адрес не поддерживается системой");
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("временная ошибка сети, повторите попытку");
    default:
        // Other errors keep Qt's own text inside the Russian wording.
        return QStringLiteral("ошибка сети (%1)").arg(m_socket->errorString());
    }
}

} // namespace vesk::wire
