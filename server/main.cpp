// vesk-server: the application server of the workstation. Everything lives in the libraries;
// this only wires the services into the registry and runs the command line.
#include "AllServices.h"
#include "LocalTimeZone.h"
#include "Migrator.h"
#include "ServerCli.h"
#include "ServerLog.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    vesk::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-server"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    vesk::server::installServerLog();
    vesk::server::initServerResources();
    vesk::server::ServiceRegistry registry;
    try {
        vesk::server::registerAllServices(registry);
    } catch (const vesk::VeskError &error) {
        qCritical().noquote() << error.message();
        return 1;
    }
    return vesk::server::ServerCli(registry).run(QCoreApplication::arguments());
}
