#include "LoginThrottle.h"

#include <QMutexLocker>

namespace vesk::server {

namespace {

constexpr qint64 ForgetAfterSeconds = 15 * 60;
constexpr qsizetype MaxEntries = 10000;

} // namespace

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
    auto delay = FirstDelay;
    for (int i = 1; i < entry.failures && delay < MaxDelay; ++i)
        delay *= 2;
    return std::min(delay, MaxDelay);
}

void LoginThrottle::succeeded(const QString &address)
{
    QMutexLocker locker(&m_mutex);
    m_entries.remove(address);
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

} // namespace vesk::server
