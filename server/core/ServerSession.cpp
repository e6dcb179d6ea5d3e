/*
 * Holds the state of one connection: the configured database in use, opened on first use, the
 * logged-in user, the log budget and values kept for the session. selectDatabase drops the
 * connection and the login together, because users belong to a database. logIn passes through the
 * login locks and the throttle (a turn per name, an attempt, a check slot) before a password is
 * verified. On failure it waits out a delay and then throws.
 */
#include "ServerSession.h"

#include "LoginLocks.h"
#include "LoginThrottle.h"
#include "PasswordHash.h"
#include "Rights.h"
#include "UserStore.h"
#include "VeskError.h"

#include <QDebug>
#include <QThread>

namespace vesk::server {

namespace {

// Checked when the login is unknown, so that unknown and known logins take the same time.
const QString &decoyHash()
{
    // Hashed once on first use; verifying against it makes an unknown login cost one password
    // check, like a known one.
    static const QString hash = PasswordHash::hash(QStringLiteral("decoy"));
    return hash;
}

} // namespace

ServerSession::ServerSession(const ServerConfig &config, LoginThrottle &throttle, QString peer)
    : m_config(config), m_throttle(throttle), m_peer(std::move(peer)),
      m_url(config.defaultDatabase())
{}

ServerSession::~ServerSession() = default;

Database &ServerSession::db()
{
    // Opened on the first call, on the calling thread; selectDatabase resets it, so the next call
    // opens the new URL.
    if (!m_db)
        m_db = std::make_unique<Database>(m_url);
    return *m_db;
}

qint64 ServerSession::userId() const
{
    if (!m_userId)
        throw VeskError(QStringLiteral("Вход в систему не выполнен"));
    return *m_userId;
}

void ServerSession::selectDatabase(const QString &name)
{
    const auto url = m_config.find(name);
    if (!url)
        throw VeskError(QStringLiteral("База данных \"%1\" не настроена на сервере").arg(name));
    // Tests m_db first, so no connection is opened just to ask about a transaction.
    if (m_db && m_db->inTransaction())
        throw VeskError(QStringLiteral("Нельзя сменить базу данных внутри транзакции"));
    // Closing the old connection, switching the URL and logging out happen together.
    m_db.reset();
    m_url = *url;
    m_userId.reset();
    m_login.clear();
}

void ServerSession::logIn(const QString &login, const QString &password)
{
    if (m_db && m_db->inTransaction())
        throw VeskError(QStringLiteral("Нельзя войти заново внутри открытой транзакции"));
    LoginLocks locks(db(), m_config.limits);
    // Refused before any password is checked: a guess made now would not count. Attempts of
    // one name are judged one after the other, each after the failure before it was counted.
    LoginThrottle::NameTurn turn(m_throttle, login);
    const bool hadFailures = locks.requireOpen(login);
    LoginThrottle::Attempt attempt(m_throttle, m_peer, hadFailures);
    bool valid = false;
    std::optional<UserStore::User> user;
    {
        // The slot covers only the lookup and the password check; it is released at the end of
        // this block, before the failure delay, so a sleeping failure holds none of the concurrent
        // checks.
        const LoginThrottle::CheckSlot slot(m_throttle);
        user = UserStore(db()).find(login);
        // A disabled user fails without a password check; an unknown user runs the decoy check,
        // and the comma operator discards its result for false.
        valid = user ? !user->disabled && PasswordHash::verify(user->passwordHash, password)
                     : (PasswordHash::verify(decoyHash(), password), false);
    }
    if (!valid) {
        // The longer of the throttle's delay and the lock's delay. The session's thread sleeps it
        // before the refusal is sent.
        const auto delay = std::max(attempt.failed(), locks.failed(login));
        turn.release(); // counted: the next attempt of the name meets its delay
        qInfo().noquote() << "login failed:" << login << "from" << m_peer;
        QThread::msleep(static_cast<unsigned long>(delay.count()));
        throw VeskError(QStringLiteral("Неверное имя или пароль"));
    }
    // The success is recorded before the name's turn is released, so the next attempt for the name
    // sees the failures cleared.
    locks.succeeded(login, hadFailures);
    turn.release();
    m_userId = user->id;
    m_login = user->login;
    qInfo().noquote() << "login:" << login << "from" << m_peer;
}

void ServerSession::requireRight(int code, const QVariant &business)
{
    Rights::require(db(), userId(), code, business);
}

void ServerSession::logRequestTrouble(const QString &line)
{
    // A line over budget is dropped but counted; the next line let through is preceded by the
    // count of lines left out.
    if (!m_logBudget.take())
        return;
    if (const qint64 skipped = m_logBudget.takeSkipped())
        qInfo().noquote() << "(" << skipped << "similar lines from" << m_peer << "left out)";
    qInfo().noquote() << line;
}

qint64 ServerSession::requireOwnUser(qint64 claimedUserId) const
{
    // userId() throws when nobody is logged in, so this also requires a login.
    if (claimedUserId != userId())
        throw VeskError(QStringLiteral("Запрос данных другого пользователя запрещен"));
    return claimedUserId;
}

} // namespace vesk::server
