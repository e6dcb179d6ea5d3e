#pragma once

#include "Frame.h"
#include "ServerEngine.h"

#include <QObject>
#include <memory>
#include <optional>

class QDeadlineTimer;
class QTcpSocket;
class QTimer;

namespace vesk::server {

class LoginThrottle;
class ServiceRegistry;
struct ServerConfig;

// Serves one client connection on a thread of its own: cuts the byte stream into frames,
// hands each request to a ServerEngine and writes the answer back. A frame that cannot be decoded
// or is too large gets an error answer; the connection is closed only when the stream is out
// of step. Closing the connection rolls back an open transaction with the engine's database.
// Before login only small requests are taken, and a connection that has not logged in within the
// login time of its start is closed (under TLS too when it never finishes the handshake); after
// login, an open transaction with no statement for a while is rolled back (ServerLimits).
// One request is taken at a time, and the next only once its answer is on its way: what the
// worker holds for one connection stays bounded whatever the peer sends.
class SessionWorker : public QObject, private ServerEngine::AnswerChannel
{
    Q_OBJECT

public:
    // Requests above this size are refused (their bytes are skipped, the session goes on).
    static constexpr qsizetype MaxRequestSize = 16 * 1024 * 1024;
    // A request expands to more memory than its bytes (each value a node of its own): one
    // holding more values than this is refused before it is decoded.
    static constexpr qint64 MaxRequestValues = 2'000'000;
    // What is read from the peer ahead of the request being taken. A request is taken only
    // once the answers before it are nearly out: a peer that does not read its answers is not
    // read from either.
    static constexpr qint64 ReadAheadBytes = 256 * 1024;
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;

    SessionWorker(qintptr socketDescriptor, const ServiceRegistry &registry,
                  const ServerConfig &config, LoginThrottle &throttle);
    ~SessionWorker() override;

    // Runs on the worker's thread once it started.
    void start();

Q_SIGNALS:
    void finished();

private:
    void readAvailable();
    // Takes up the next request later on, once (further calls meanwhile are one call).
    void scheduleRead();
    // False when the stream is out of step and the connection has to go.
    bool readHeader();
    void handleFrame(const QByteArray &frame);
    // While an open answer streams: frames go out as the peer takes them (a bounded amount
    // waits in the socket), and a cancel request that arrives is taken up between frames.
    void send(const QByteArray &frame) override;
    bool stopRequested() override;
    void sendFailure(quint64 id, const QString &message);
    void finish();
    // The largest request taken now: small until the session has logged in.
    qsizetype requestLimit() const;
    // Restarts the idle timer for the session's state: waiting for login, or in a transaction.
    void armIdleTimer();
    void idleTimeout();
    // Sends the last words and closes; a peer that does not take them is cut off soon after.
    void closeWith(const QString &message);
    void disconnectSoon();

    qintptr m_descriptor;
    const ServiceRegistry &m_registry;            // not owned
    const ServerConfig &m_config;                 // not owned
    LoginThrottle &m_throttle;                    // not owned
    QTcpSocket *m_socket = nullptr;               // child
    QTimer *m_idleTimer = nullptr;                // child
    std::unique_ptr<QDeadlineTimer> m_loginClock; // runs until the session logs in
    std::unique_ptr<ServerEngine> m_engine;
    wire::FrameReader m_reader;
    qint64 m_skip = 0; // bytes of a refused oversized request still to drop
    QString m_peer;
    bool m_finished = false;
    bool m_answering = false;    // inside the engine: reading and closing wait until it ends
    bool m_disconnected = false; // the peer went away meanwhile
    bool m_readScheduled = false;
    std::optional<quint64> m_cancelId; // a cancel request taken up during the answer
};

} // namespace vesk::server
