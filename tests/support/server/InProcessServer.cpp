/*
 * Builds a fresh test database, migrates it and loads the demo data under a random password, then
 * registers every service. Each session gets its own ServerEngine, while all sessions share the
 * registry, config and login throttle.
 */
#include "InProcessServer.h"

#include "AllServices.h"
#include "Database.h"
#include "DemoLoader.h"
#include "Migrator.h"
#include "UserStore.h"

#include <QRandomGenerator>

namespace vesk::test {

InProcessServer::InProcessServer(TestDatabase::Backend backend)
    : m_database(backend),
      m_password(QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate64(), 0, 36))
{
    server::initServerResources();
    m_config.databases.append({QString::fromLatin1(server::ServerConfig::DefaultName),
                               server::DatabaseUrl::parse(m_database.url())});
    {
        // The scope destroys this Database before the services are registered.
        server::Database db(m_config.defaultDatabase());
        server::Migrator(db).migrate();
        server::DemoLoader(db).load(m_password);
    }
    server::registerAllServices(m_registry);
}

InProcessSession InProcessServer::newSession(const QString &peer)
{
    InProcessSession session;
    session.engine =
        std::make_unique<server::ServerEngine>(m_registry, m_config, m_throttle, peer);
    // The connection refers to the engine, and because it is declared after the engine it is
    // destroyed first.
    session.connection = std::make_unique<server::InProcessConnection>(*session.engine);
    return session;
}

void InProcessServer::addUser(const QString &login, const QString &fio, int right,
                              std::optional<qint64> business)
{
    server::Database db(m_config.defaultDatabase());
    server::UserStore users(db);
    users.add(login, fio, false, m_password);
    users.grant(login, right, business);
}

InProcessSession InProcessServer::logIn(const QString &login)
{
    InProcessSession session = newSession();
    QVariantList args{login, m_password};
    // The result of DoLogin is not examined here.
    session.connection->call(QStringLiteral("DoLogin"), args);
    return session;
}

} // namespace vesk::test
