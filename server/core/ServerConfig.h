#pragma once

#include "AnswerStream.h"
#include "DatabaseUrl.h"

#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <chrono>
#include <optional>

namespace vesk::server {

// What one server process lets its clients take: connections, memory before login, time
// holding a transaction, password guesses. Each is a command-line option; tests shorten them.
struct ServerLimits
{
    int maxConnections = 200;
    int maxConnectionsPerAddress = 50;
    // Password checks take 64 MiB each (argon2id); more logins wait for a free check.
    int maxConcurrentLoginChecks = 4;
    // A connection that has not logged in this long after connecting is closed, whatever it
    // sent meanwhile.
    std::chrono::milliseconds loginIdleTimeout{60'000};
    // Requests before login are small (DoLogin, Vesk_SetBaseName); larger ones are refused.
    qsizetype maxRequestSizeBeforeLogin = 64 * 1024;
    // An open transaction with no statement for this long is rolled back, so that it cannot
    // keep other sessions from writing (pings and refused requests do not count).
    std::chrono::milliseconds transactionIdleTimeout{30'000};
    // After this many failed logins in a row a login name is refused for lockDuration.
    int loginFailuresBeforeLock = 10;
    std::chrono::seconds loginLockDuration{15 * 60};
    // Login names whose failures are kept at most (unknown names count too).
    qint64 maxLoginFailureNames = 10000;
    // An open answer the client did not ask to receive in parts is refused above this size:
    // it would be held whole in memory until a slow reader took it.
    qsizetype maxWholeAnswerBytes = 8 * 1024 * 1024;
};

// The databases a server offers, by the names Vesk_SetBaseName selects; the first one is
// where a session starts. A name only picks an entry here: it is never a path or SQL text.
struct ServerConfig
{
    static constexpr const char *DefaultName = "vesk";

    QList<QPair<QString, DatabaseUrl>> databases;
    ServerLimits limits;
    // Set when the server speaks TLS (its certificate and key); plain TCP otherwise.
    std::optional<QSslConfiguration> tls;
    // A streamed open answer is sent in frames of about this many bytes.
    qsizetype answerChunkBytes = wire::OpenAnswerWriter::DefaultChunkBytes;

    const DatabaseUrl &defaultDatabase() const { return databases.constFirst().second; }
    QString defaultName() const { return databases.constFirst().first; }
    std::optional<DatabaseUrl> find(const QString &name) const;
};

} // namespace vesk::server
