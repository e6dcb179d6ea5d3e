#pragma once

#include "InProcessConnection.h"
#include "LoginThrottle.h"
#include "ServerConfig.h"
#include "ServerEngine.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"

#include <memory>
#include <optional>

namespace vesk::test {

// One session of an InProcessServer: its engine and a ServerConnection over it.
struct InProcessSession
{
    std::unique_ptr<server::ServerEngine> engine;
    std::unique_ptr<server::InProcessConnection> connection;
};

// The real services on a fresh database holding the demo data set, without a socket:
// sessions are engines in the calling thread. Build it once per test class (migrations and
// demo users cost a second), open sessions per test.
class InProcessServer
{
public:
    // Extra databases are not made; config() names the one database "vesk".
    explicit InProcessServer(TestDatabase::Backend backend = TestDatabase::Backend::Sqlite);

    const QString &password() const { return m_password; }
    const TestDatabase &database() const { return m_database; }
    const server::ServerConfig &config() const { return m_config; }
    server::ServiceRegistry &registry() { return m_registry; }

    // A session nobody logged into yet.
    InProcessSession newSession(const QString &peer = QStringLiteral("127.0.0.1"));
    // A session logged in as the demo user; throws VeskError when the login fails.
    InProcessSession logIn(const QString &login);
    // Adds a user with the demo password who holds the one right, in one business or (no
    // business) in all; logIn() takes him like a demo user.
    void addUser(const QString &login, const QString &fio, int right,
                 std::optional<qint64> business = std::nullopt);

private:
    TestDatabase m_database;
    QString m_password;
    server::ServerConfig m_config;
    server::ServiceRegistry m_registry;
    server::LoginThrottle m_throttle;
};

} // namespace vesk::test
