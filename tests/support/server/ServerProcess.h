#pragma once

#include "TestDatabase.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <memory>

namespace vesk::test {

// A real vesk-server (the binary named by VESK_SERVER_BIN) on a free loopback port with a
// fresh database holding the demo data set (users manager, clerk, ppp with password()).
// start() returns once the server listens; the destructor stops it.
class ServerProcess
{
public:
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    explicit ServerProcess(TestDatabase::Backend backend = TestDatabase::Backend::Sqlite);
    ~ServerProcess();

    // Throws std::runtime_error (with the server's log) when it does not come up.
    // Options are further command-line options for the listening server (limits, timeouts).
    void start(const QStringList &options = {});
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    const QString &password() const { return m_password; }
    const TestDatabase &database() const { return m_database; }
    // What the server wrote to standard error so far.
    QString log() const;

    // Runs the binary once more on the same database (administrative subcommands):
    // --db URL, then the arguments; input goes to its standard input.
    Result runCommand(const QStringList &arguments, const QByteArray &input = {}) const;
    static QString binary();

private:
    QString logPath() const;

    TestDatabase m_database;
    std::unique_ptr<QProcess> m_process;
    QString m_password;
    quint16 m_port = 0;
};

} // namespace vesk::test
