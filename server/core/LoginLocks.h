#pragma once

#include "ServerConfig.h"

#include <QString>
#include <chrono>

namespace vesk::server {

class Database;

// Failed logins per login name, kept in the database so that every server process on it and
// the administrator's command line see the same counts. A name that fails too often in a row
// is refused for a while (never for good, so that a stranger cannot shut a user out for long);
// only that name's own successful login, the lock running out or the administrator reset it.
class LoginLocks
{
public:
    LoginLocks(Database &db, const ServerLimits &limits) : m_db(db), m_limits(limits) {}

    // Throws VeskError when the name is locked or failed moments ago.
    void requireOpen(const QString &login);
    // Counts a failure (locking the name at the limit); answers the delay before it is reported.
    std::chrono::milliseconds failed(const QString &login);
    void succeeded(const QString &login);
    // Lifts a lock and forgets the failures; answers whether the name had any.
    bool unlock(const QString &login);

private:
    Database &m_db;          // not owned
    ServerLimits m_limits;
};

} // namespace vesk::server
