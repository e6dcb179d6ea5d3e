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

    // Throws VeskError when the name is locked or failed moments ago; answers whether the name
    // has failures on record.
    bool requireOpen(const QString &login);
    // Counts a failure (locking the name at the limit); answers the delay before it is reported.
    // The table keeps at most maxLoginFailureNames names: unknown names tried once cannot
    // fill it.
    std::chrono::milliseconds failed(const QString &login);
    // Forgets the name's failures. Writes only when there are some (hadFailures, from
    // requireOpen): an ordinary login never waits for another session's write lock.
    void succeeded(const QString &login, bool hadFailures);
    // Lifts a lock and forgets the failures; answers whether the name had any.
    bool unlock(const QString &login);

private:
    Database &m_db; // not owned
    ServerLimits m_limits;
};

} // namespace vesk::server
