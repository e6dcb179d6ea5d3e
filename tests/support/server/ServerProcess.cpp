/*
 * Starts the vesk-server binary as a child process on a throw-away database and waits until its
 * log names the port it listens on, while runCommand runs the same binary once more for a one-shot
 * subcommand. port() holds a real value only after start() returns. stop() ends the child, first
 * politely and then by force. The destructor calls stop(), so the server has quit before the
 * database member is torn down. The log is a file in the database's folder, read anew on every
 * call to log().
 */
#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <stdexcept>

namespace vesk::test {

namespace {

constexpr int StartTimeoutMs = 60000;

QString randomPassword()
{
    // The text "pw" followed by a random 64-bit number in base 36, so each ServerProcess gets its
    // own demo password made only of letters and digits.
    return QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
}

} // namespace

ServerProcess::ServerProcess(TestDatabase::Backend backend)
    : m_database(backend), m_password(randomPassword())
{}

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::binary()
{
    const QString path = qEnvironmentVariable("VESK_SERVER_BIN");
    // An unset or empty variable throws, so every caller gets either a usable path or an
    // exception.
    if (path.isEmpty())
        throw std::runtime_error("VESK_SERVER_BIN is not set");
    return path;
}

void ServerProcess::start(const QStringList &options)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(binary());
    // Port 0: the server takes a free port and names it in its log, so no two test runs race
    // for one port.
    m_process->setArguments(QStringList{QStringLiteral("--db"), m_database.url(),
                                        QStringLiteral("--init"), QStringLiteral("--demo"),
                                        QStringLiteral("--demo-password"), m_password,
                                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                            options);
    // A file, not a pipe: a long test that never reads the log cannot stall the server.
    m_process->setStandardErrorFile(logPath());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start();
    static const QRegularExpression listening(QStringLiteral(R"(listening on [\d.]+:(\d+))"));
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A server that has already exited ends the wait early, and the throw below then carries
        // whatever it logged.
        if (m_process->state() == QProcess::NotRunning)
            break;
        // Serves as a 100 ms pause between looks at the log that ends early when the process
        // exits.
        m_process->waitForFinished(100);
        const auto match = listening.match(log());
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return;
        }
    }
    // Ends a server that still runs but never announced its port within the deadline, so no child
    // outlives the failed start.
    stop();
    throw std::runtime_error("vesk-server did not start:\n" + log().toStdString());
}

void ServerProcess::stop()
{
    // m_process is reset at the end, so a second call, such as the destructor's after an explicit
    // stop(), returns here.
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // terminate() only asks the process to quit; after 10 seconds without an exit it is
        // killed.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    m_process.reset();
}

bool ServerProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ServerProcess::logPath() const
{
    return QDir(m_database.folder()).filePath(QStringLiteral("server.log"));
}

QString ServerProcess::log() const
{
    QFile file(logPath());
    // Before the server has written anything the file may not exist, which reads as an empty log.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

ServerProcess::Result ServerProcess::runCommand(const QStringList &arguments,
                                                const QByteArray &input) const
{
    QProcess process;
    // Only --db and the caller's arguments are passed, with no --init, --demo or --listen, so the
    // command works on the database that start() set up.
    process.start(binary(), QStringList{QStringLiteral("--db"), m_database.url()} + arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("vesk-server could not be started");
    process.write(input);
    // Closing standard input gives the command end of input after the bytes written, so a command
    // reading to the end does not wait forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("vesk-server command did not finish");
    }
    // A crash rather than a normal exit yields -1, so it cannot pass as exit code 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace vesk::test
