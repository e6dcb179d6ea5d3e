/*
 * Makes log text harmless and limits how much a single connection can write. loggable escapes line
 * breaks, control and format characters and cuts long texts. LogBudget is a token bucket that lets
 * a burst of 20 lines through, then about one a second. installServerLog must run first: it stores
 * the previous handler that escapingHandler passes every escaped message to.
 */
#include "ServerLog.h"

#include <utility>

namespace vesk::server {

namespace {

QtMessageHandler previousHandler = nullptr;

void escapingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    previousHandler(type, context, loggable(message));
}

} // namespace

// Each character becomes one to six output characters, and the loop stops once out reaches
// maxLength; 3000 plain characters with the default 2000 end in "... (1000 more characters)".
// Doubling the backslash keeps escapes unambiguous.
QString loggable(const QString &message, qsizetype maxLength)
{
    QString out;
    out.reserve(std::min(message.size(), maxLength) + 16);
    qsizetype i = 0;
    for (; i < message.size() && out.size() < maxLength; ++i) {
        const QChar c = message.at(i);
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                 c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (i < message.size())
        out += QStringLiteral("... (%1 more characters)").arg(message.size() - i);
    return out;
}

LogBudget::LogBudget()
{
    m_clock.start();
}

bool LogBudget::take()
{
    const qint64 now = m_clock.elapsed();
    // One line is earned per whole second since the last refill, capped at Burst; m_refilledMs
    // moves by whole seconds only, so after 2.5 s two lines are earned and the half second carries
    // over.
    const qint64 earned = (now - m_refilledMs) / 1000;
    if (earned > 0) {
        m_left = int(std::min<qint64>(Burst, m_left + earned));
        m_refilledMs += earned * 1000;
    }
    if (m_left == 0) {
        ++m_skipped;
        return false;
    }
    --m_left;
    return true;
}

qint64 LogBudget::takeSkipped()
{
    return std::exchange(m_skipped, 0);
}

void installServerLog()
{
    qSetMessagePattern(
        QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning: %{endif}"
                       "%{if-critical}error: %{endif}%{message}"));
    // The previous handler is kept because it does the actual writing.
    previousHandler = qInstallMessageHandler(escapingHandler);
}

} // namespace vesk::server
