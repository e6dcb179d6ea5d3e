#pragma once

#include "LoginThrottle.h"
#include "ServerConfig.h"

#include <QTcpServer>

namespace vesk::server {

class ServiceRegistry;

// Accepts workstation connections and gives each a SessionWorker on a thread of its own.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    TcpListener(const ServiceRegistry &registry, ServerConfig config, QObject *parent = nullptr);
    ~TcpListener() override;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    const ServiceRegistry &m_registry; // not owned
    ServerConfig m_config;
    LoginThrottle m_throttle;
};

} // namespace vesk::server
