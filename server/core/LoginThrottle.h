#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <chrono>

namespace vesk::server {

// Slows down password guessing: counts failed logins per peer address and answers how long
// the next failure from there must wait (doubling, capped). Shared by all session threads.
class LoginThrottle
{
public:
    static constexpr std::chrono::milliseconds FirstDelay{250};
    static constexpr std::chrono::milliseconds MaxDelay{8000};

    // Counts a failure and answers the delay before it is reported.
    std::chrono::milliseconds failed(const QString &address);
    void succeeded(const QString &address);

private:
    struct Entry
    {
        int failures = 0;
        QDateTime last;
    };
    void forgetStale(const QDateTime &now);

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

} // namespace vesk::server
