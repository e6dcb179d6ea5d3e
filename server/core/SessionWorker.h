#pragma once

#include "Frame.h"

#include <QObject>
#include <memory>

class QTcpSocket;
class QTimer;

namespace vesk::server {

class ServerEngine;
class LoginThrottle;
class ServiceRegistry;
struct ServerConfig;

// Serves one client connection on a thread of its own: cuts the byte stream into frames,
// hands each request to a ServerEngine and writes the answer back. A frame that cannot be decoded
// or is too large gets an error answer; the connection is closed only when the stream is out
// of step. Closing the connection rolls back an open transaction with the engine's database.
// Before login only small requests are taken and an idle connection is closed; after it, an
// open transaction left idle is rolled back (ServerLimits).
class SessionWorker : public QObject
{
    Q_OBJECT

public:
    // Requests above this size are refused (their bytes are skipped, the session goes on).
    static constexpr qsizetype MaxRequestSize = 16 * 1024 * 1024;

    SessionWorker(qintptr socketDescriptor, const ServiceRegistry &registry,
                  const ServerConfig &config, LoginThrottle &throttle);
    ~SessionWorker() override;

    // Runs on the worker's thread once it started.
    void start();

Q_SIGNALS:
    void finished();

private:
    void readAvailable();
    // False when the stream is out of step and the connection has to go.
    bool readHeader();
    void handleFrame(const QByteArray &frame);
    void send(const QByteArray &payload);
    void sendFailure(quint64 id, const QString &message);
    void finish();
    // The largest request taken now: small until the session has logged in.
    qsizetype requestLimit() const;
    // Restarts the idle timer for the session's state: waiting for login, or in a transaction.
    void armIdleTimer();
    void idleTimeout();

    qintptr m_descriptor;
    const ServiceRegistry &m_registry; // not owned
    const ServerConfig &m_config;      // not owned
    LoginThrottle &m_throttle;         // not owned
    QTcpSocket *m_socket = nullptr;    // child
    QTimer *m_idleTimer = nullptr;     // child
    std::unique_ptr<ServerEngine> m_engine;
    wire::FrameReader m_reader;
    qint64 m_skip = 0; // bytes of a refused oversized request still to drop
    QString m_peer;
    bool m_finished = false;
};

} // namespace vesk::server
