#pragma once

#include "ServerConfig.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QWaitCondition>
#include <chrono>

namespace vesk::server {

// Slows down password guessing from one peer address, takes one password check at a time per
// login name and bounds the password checks that run at once. Failures per address are counted
// here, in memory, shared by all session threads; a success does not reset them (a valid login
// between guesses must not lift the delay). Failures per login name live in the database
// (LoginLocks).
//
// The two limits combine so that an address slows guessing without shutting out its honest
// users: a name that has failures on record is refused while its own delay runs (LoginLocks)
// and, from an address with recent failures, while the address's delay runs or another of its
// attempts is in progress; a name without failures is never refused for its address's
// failures. Every failure is answered only after the longer of the name's and the address's
// delays.
class LoginThrottle
{
public:
    static constexpr std::chrono::milliseconds FirstDelay{250};
    static constexpr std::chrono::milliseconds MaxDelay{8000};

    explicit LoginThrottle(const ServerLimits &limits = {});

    // The delay after the given number of failures in a row: doubling, capped.
    static std::chrono::milliseconds delayAfter(int failures);

    // One login attempt from an address, from before its password check until its answer.
    // For a name that has failed before (nameHasFailures), throws VeskError when the address
    // failed moments ago, or when it has failures and another of its attempts is still
    // running: parallel connections then guess no faster than one connection.
    class Attempt
    {
    public:
        Attempt(LoginThrottle &throttle, const QString &address, bool nameHasFailures);
        ~Attempt();
        Attempt(const Attempt &) = delete;
        Attempt &operator=(const Attempt &) = delete;
        // Counts a failure; answers the delay before it is reported.
        std::chrono::milliseconds failed();

    private:
        LoginThrottle &m_throttle; // not owned
        QString m_address;
    };

    // The turn of one login name: a second attempt of the same name waits until the first has
    // been checked and, when it failed, counted, so that a burst of guesses sent at once is
    // judged one after the other against the name's delay and lock. Throws VeskError when the
    // turn does not come in time.
    class NameTurn
    {
    public:
        NameTurn(LoginThrottle &throttle, const QString &login);
        ~NameTurn();
        NameTurn(const NameTurn &) = delete;
        NameTurn &operator=(const NameTurn &) = delete;
        // Lets the next attempt of the name go (the outcome of this one is recorded).
        void release();

    private:
        LoginThrottle &m_throttle; // not owned
        QString m_key;
        bool m_held = false;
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
    void begin(const QString &address, bool nameHasFailures);
    void end(const QString &address);
    std::chrono::milliseconds failed(const QString &address);
    void forgetStale(const QDateTime &now);

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QSet<QString> m_namesInCheck;
    QWaitCondition m_nameReleased;
    QSemaphore m_checks;
};

} // namespace vesk::server
