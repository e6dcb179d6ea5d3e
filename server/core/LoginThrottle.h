#pragma once

#include "ServerConfig.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <chrono>

namespace vesk::server {

// Slows down password guessing from one peer address and bounds the password checks that run
// at once. Failures per address are counted here, in memory, shared by all session threads;
// a success does not reset them (a valid login between guesses must not lift the delay).
// Failures per login name live in the database (LoginLocks).
class LoginThrottle
{
public:
    static constexpr std::chrono::milliseconds FirstDelay{250};
    static constexpr std::chrono::milliseconds MaxDelay{8000};

    explicit LoginThrottle(const ServerLimits &limits = {});

    // The delay after the given number of failures in a row: doubling, capped.
    static std::chrono::milliseconds delayAfter(int failures);

    // One login attempt from an address, from before its password check until its answer.
    // Throws VeskError when the address failed moments ago, or when it has failures and
    // another of its attempts is still running: parallel connections then guess no faster
    // than one connection.
    class Attempt
    {
    public:
        Attempt(LoginThrottle &throttle, const QString &address);
        ~Attempt();
        Attempt(const Attempt &) = delete;
        Attempt &operator=(const Attempt &) = delete;
        // Counts a failure; answers the delay before it is reported.
        std::chrono::milliseconds failed();

    private:
        LoginThrottle &m_throttle; // not owned
        QString m_address;
    };

    // Holds one of the password checks allowed at once; waits for a free one and throws
    // VeskError when none frees up in time.
    class CheckSlot
    {
    public:
        explicit CheckSlot(LoginThrottle &throttle);
        ~CheckSlot();
        CheckSlot(const CheckSlot &) = delete;
        CheckSlot &operator=(const CheckSlot &) = delete;

    private:
        QSemaphore &m_checks; // not owned
    };

private:
    struct Entry
    {
        int failures = 0;
        QDateTime last;
        QDateTime notBefore;
        int running = 0; // attempts between their start and their answer
    };
    void begin(const QString &address);
    void end(const QString &address);
    std::chrono::milliseconds failed(const QString &address);
    void forgetStale(const QDateTime &now);

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QSemaphore m_checks;
};

} // namespace vesk::server
