#pragma once

#include <QStringList>

namespace vesk::server {

class ServiceRegistry;

// The vesk-server command line: database selection, --init, --demo, the administrative
// subcommands (user, grant, revoke, list, history) and, when no subcommand is given, listening.
class ServerCli
{
public:
    explicit ServerCli(const ServiceRegistry &registry) : m_registry(registry) {}

    // Runs the command; answers the process exit code. Needs a QCoreApplication.
    int run(const QStringList &arguments);

private:
    const ServiceRegistry &m_registry; // not owned
};

} // namespace vesk::server
