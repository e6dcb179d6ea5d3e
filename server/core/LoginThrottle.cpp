#include "LoginThrottle.h"

#include "VeskError.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace vesk::server {

namespace {

constexpr qint64 ForgetAfterSeconds = 15 * 60;
constexpr qsizetype MaxEntries = 10000;
constexpr int CheckWaitMs = 30000;
constexpr qsizetype MaxNameKeyLength = 64; // as the failures per name count it

} // namespace

LoginThrottle::LoginThrottle(const ServerLimits &limits)
    : m_checks(std::max(1, limits.maxConcurrentLoginChecks))
{}

std::chrono::milliseconds LoginThrottle::delayAfter(int failures)
{
    auto delay = FirstDelay;
    for (int i = 1; i < failures && delay < MaxDelay; ++i)
        delay *= 2;
    return failures <= 0 ? std::chrono::milliseconds(0) : std::min(delay, MaxDelay);
}

void LoginThrottle::begin(const QString &address, bool nameHasFailures)
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.find(address);
    if (it == m_entries.end())
        return;
    if (nameHasFailures && it->failures > 0 &&
        (it->notBefore > QDateTime::currentDateTimeUtc() || it->running > 0))
        throw VeskError(QStringLiteral("Слишком частые попытки входа; повторите через "
                                       "несколько секунд"));
    it->running += 1;
}

void LoginThrottle::end(const QString &address)
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.find(address);
    if (it != m_entries.end() && it->running > 0)
        it->running -= 1;
}

LoginThrottle::Attempt::Attempt(LoginThrottle &throttle, const QString &address,
                                bool nameHasFailures)
    : m_throttle(throttle), m_address(address)
{
    m_throttle.begin(m_address, nameHasFailures);
}

LoginThrottle::Attempt::~Attempt()
{
    m_throttle.end(m_address);
}

std::chrono::milliseconds LoginThrottle::Attempt::failed()
{
    return m_throttle.failed(m_address);
}

std::chrono::milliseconds LoginThrottle::failed(const QString &address)
{
    QMutexLocker locker(&m_mutex);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_entries.size() >= MaxEntries)
        forgetStale(now);
    Entry &entry = m_entries[address];
    if (entry.last.isValid() && entry.last.secsTo(now) > ForgetAfterSeconds)
        entry.failures = 0;
    entry.failures += 1;
    entry.last = now;
    const auto delay = delayAfter(entry.failures);
    entry.notBefore = now.addMSecs(delay.count());
    // This attempt runs on until its answer: it counts as running from now on.
    if (entry.running == 0)
        entry.running = 1;
    return delay;
}

void LoginThrottle::forgetStale(const QDateTime &now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->last.secsTo(now) > ForgetAfterSeconds)
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Under a flood of fresh addresses keep the map bounded all the same.
    if (m_entries.size() >= MaxEntries)
        m_entries.clear();
}

LoginThrottle::NameTurn::NameTurn(LoginThrottle &throttle, const QString &login)
    : m_throttle(throttle), m_key(login.left(MaxNameKeyLength))
{
    QMutexLocker locker(&m_throttle.m_mutex);
    QDeadlineTimer deadline(CheckWaitMs);
    while (m_throttle.m_namesInCheck.contains(m_key)) {
        if (!m_throttle.m_nameReleased.wait(&m_throttle.m_mutex, deadline))
            throw VeskError(QStringLiteral("Сервер занят проверкой других входов; повторите "
                                           "вход"));
    }
    m_throttle.m_namesInCheck.insert(m_key);
    m_held = true;
}

LoginThrottle::NameTurn::~NameTurn()
{
    release();
}

void LoginThrottle::NameTurn::release()
{
    if (!m_held)
        return;
    m_held = false;
    QMutexLocker locker(&m_throttle.m_mutex);
    m_throttle.m_namesInCheck.remove(m_key);
    m_throttle.m_nameReleased.wakeAll();
}

LoginThrottle::CheckSlot::CheckSlot(LoginThrottle &throttle) : m_checks(throttle.m_checks)
{
    if (!m_checks.tryAcquire(1, CheckWaitMs))
        throw VeskError(QStringLiteral("Сервер занят проверкой других входов; повторите вход"));
}

LoginThrottle::CheckSlot::~CheckSlot()
{
    m_checks.release();
}

} // namespace vesk::server
