#include "LoginLocks.h"

#include "Database.h"
#include "LoginThrottle.h"
#include "VeskError.h"

#include <QDateTime>

namespace vesk::server {

namespace {

constexpr qint64 ForgetAfterMs = 15 * 60 * 1000;
constexpr qsizetype MaxKeyLength = 64;

// Names longer than any login are counted by their start.
QString keyOf(const QString &login)
{
    return login.left(MaxKeyLength);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

bool LoginLocks::requireOpen(const QString &login)
{
    const QList<QVariantList> rows =
        m_db.rows(QStringLiteral("SELECT failures, last_failure, locked_until FROM login_failure "
                                 "WHERE login = ?"),
                  {keyOf(login)}, {FieldType::Integer, FieldType::Integer, FieldType::Integer});
    if (rows.isEmpty())
        return false;
    const qint64 now = nowMs();
    const QVariantList &row = rows.constFirst();
    if (!row[2].isNull() && row[2].toLongLong() > now)
        throw VeskError(QStringLiteral("Вход под этим именем временно заблокирован после "
                                       "неудачных попыток; повторите позже или обратитесь к "
                                       "администратору"));
    const qint64 wait = LoginThrottle::delayAfter(row[0].toInt()).count();
    if (row[1].toLongLong() + wait > now)
        throw VeskError(QStringLiteral("Слишком частые попытки входа; повторите через "
                                       "несколько секунд"));
    return true;
}

std::chrono::milliseconds LoginLocks::failed(const QString &login)
{
    const qint64 now = nowMs();
    // Failures long past and locks run out are forgotten on the way.
    m_db.exec(QStringLiteral("DELETE FROM login_failure WHERE last_failure < ? AND "
                             "(locked_until IS NULL OR locked_until < ?)"),
              {now - ForgetAfterMs, now});
    m_db.exec(QStringLiteral("INSERT INTO login_failure (login, failures, last_failure) "
                             "VALUES (?, 1, ?) ON CONFLICT (login) DO UPDATE SET "
                             "failures = login_failure.failures + 1, "
                             "last_failure = excluded.last_failure"),
              {keyOf(login), now});
    // Beyond the bound the oldest names go, those not locked first.
    const qint64 names =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM login_failure")).toLongLong();
    if (names > m_limits.maxLoginFailureNames) {
        const qint64 excess = names - m_limits.maxLoginFailureNames;
        const int cleared =
            m_db.run(QStringLiteral("DELETE FROM login_failure WHERE login IN (SELECT login FROM "
                                    "login_failure WHERE login <> ? AND (locked_until IS NULL OR "
                                    "locked_until < ?) ORDER BY last_failure LIMIT ?)"),
                     {keyOf(login), now, excess});
        if (cleared < excess) {
            m_db.run(QStringLiteral("DELETE FROM login_failure WHERE login IN (SELECT login FROM "
                                    "login_failure WHERE login <> ? ORDER BY last_failure "
                                    "LIMIT ?)"),
                     {keyOf(login), excess - cleared});
        }
    }
    const int failures = m_db.scalar(QStringLiteral("SELECT failures FROM login_failure "
                                                    "WHERE login = ?"),
                                     {keyOf(login)})
                             .toInt();
    if (failures >= m_limits.loginFailuresBeforeLock) {
        const qint64 lockMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_limits.loginLockDuration)
                .count();
        m_db.exec(QStringLiteral("UPDATE login_failure SET failures = 0, locked_until = ? "
                                 "WHERE login = ?"),
                  {now + lockMs, keyOf(login)});
    }
    return LoginThrottle::delayAfter(failures);
}

void LoginLocks::succeeded(const QString &login, bool hadFailures)
{
    if (hadFailures)
        unlock(login);
}

bool LoginLocks::unlock(const QString &login)
{
    return m_db.exec(QStringLiteral("DELETE FROM login_failure WHERE login = ?"), {keyOf(login)})
               .numRowsAffected() > 0;
}

} // namespace vesk::server
