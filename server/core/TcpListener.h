#pragma once

#include "LoginThrottle.h"
#include "ServerConfig.h"

#include <QHash>
#include <QTcpServer>

namespace vesk::server {

class ServiceRegistry;

// Accepts workstation connections and gives each a SessionWorker on a thread of its own, up to
// the connection limits of the configuration (in total and per peer address); a connection
// beyond them is told so and closed.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    TcpListener(const ServiceRegistry &registry, ServerConfig config, QObject *parent = nullptr);
    ~TcpListener() override;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void refuse(qintptr socketDescriptor, const QString &message);

    const ServiceRegistry &m_registry; // not owned
    ServerConfig m_config;
    LoginThrottle m_throttle;
    int m_connections = 0;
    QHash<QString, int> m_connectionsByAddress;
};

} // namespace vesk::server
