#pragma once

#include <QElapsedTimer>
#include <QString>

namespace vesk::server {

// The server's log lines carry texts from outside (login names, method names, errors quoting
// them). Every message is passed through loggable() before it is written, so that a newline
// cannot forge a line and a huge name cannot flood the log.
QString loggable(const QString &message, qsizetype maxLength = 2000);

// The lines one connection may have written about what it sends: a burst, then one a second.
// A client that floods the server with bad requests cannot flood its log; the lines held back
// are counted and told with the next line let through (or when the connection ends).
class LogBudget
{
public:
    static constexpr int Burst = 20;

    LogBudget();
    // True when a line may be written now; false counts it as held back.
    bool take();
    // Lines held back since the last one written, and forgets them.
    qint64 takeSkipped();

private:
    QElapsedTimer m_clock;
    qint64 m_refilledMs = 0;
    int m_left = Burst;
    qint64 m_skipped = 0;
};

// Sets the time-stamped line format and routes every message through loggable().
void installServerLog();

} // namespace vesk::server
