#pragma once

#include "Database.h"
#include "ServerConfig.h"
#include "ServerLog.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace vesk::server {

class LoginThrottle;

// The state of one client connection: which configured database it uses (opened on first
// use, on the calling thread) and who logged in. Services read the user and the database here.
class ServerSession
{
public:
    ServerSession(const ServerConfig &config, LoginThrottle &throttle, QString peer);
    ~ServerSession();

    Database &db();
    const QString &peer() const { return m_peer; }
    const ServerConfig &config() const { return m_config; }
    bool isLoggedIn() const { return m_userId.has_value(); }
    // Throws VeskError when nobody is logged in.
    qint64 userId() const;
    const QString &login() const { return m_login; }

    // Switches to another configured database; logs the user out (users belong to a database).
    void selectDatabase(const QString &name);
    // Checks the password; throws "Неверное имя или пароль" (after a growing delay) on failure.
    void logIn(const QString &login, const QString &password);
    // Throws "У вас нет прав на операцию ..." unless the user holds the right.
    void requireRight(int code, const QVariant &business = QVariant());
    // A user id sent by the client must be the logged-in user's own: nobody reads another
    // user's rights or businesses. Answers the id; throws VeskError otherwise.
    qint64 requireOwnUser(qint64 claimedUserId) const;
    // Writes a line about what this connection sent, unless it has used up its share of the log.
    void logRequestTrouble(const QString &line);

    // A value a service keeps for the rest of this session only (the id of the last row it
    // created for this client); Null when nothing was kept under the key.
    void remember(const QString &key, const QVariant &value) { m_memo.insert(key, value); }
    QVariant recalled(const QString &key) const { return m_memo.value(key); }

private:
    const ServerConfig &m_config; // not owned
    LoginThrottle &m_throttle;    // not owned
    QString m_peer;
    DatabaseUrl m_url;
    std::unique_ptr<Database> m_db;
    std::optional<qint64> m_userId;
    QString m_login;
    LogBudget m_logBudget;
    QHash<QString, QVariant> m_memo;
};

} // namespace vesk::server
