#pragma once

#include "IniFile.h"
#include "RegistryKey.h"
#include "ServerProcess.h"
#include "uDM.h"
#include "client/common/ScriptedDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace vesk::test {

// A fresh settings store and ini file location per test, and helpers to answer the login and
// settings dialogs of the start-up.
class ShellFixture
{
public:
    ShellFixture() : m_dir(std::make_unique<QTemporaryDir>())
    {
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
        IniFile::setPath(m_dir->filePath(QStringLiteral("vesk-manager.ini")));
        // The machine's own default (an installed package's) stays out of the tests.
        IniFile::setSystemPath(m_dir->filePath(QStringLiteral("machine/vesk-manager.ini")));
    }
    ~ShellFixture()
    {
        IniFile::setPath(QString());
        IniFile::setSystemPath(QString());
        RegistryKey::setStoreFile(QString());
    }

    // Writes the ini file with the given keys of section AppServer.
    static void writeIni(const QVariantMap &keys)
    {
        QSettings ini(IniFile::path(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("AppServer"));
        for (auto it = keys.begin(); it != keys.end(); ++it)
            ini.setValue(it.key(), it.value());
        ini.endGroup();
        ini.sync();
    }
    static void writeServerIni(const ServerProcess &server)
    {
        writeIni({{QStringLiteral("HostName"), server.host()},
                  {QStringLiteral("Port"), QString::number(server.port())}});
    }

    // A login attempt typed into the login dialog.
    static ScriptedDialogs::DialogScript login(const QString &name, const QString &password)
    {
        return [name, password](QDialog &dialog) {
            auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("edUserID"));
            auto *secret = dialog.findChild<QLineEdit *>(QStringLiteral("edPassword"));
            user->setText(name);
            secret->setText(password);
            return int(QDialog::Accepted);
        };
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A real server with the demo data and the workstation's data module logged in to it as one
// demo user: how every window test against the server begins.
class LoggedInSession
{
public:
    // Starts the server and logs in; false, with the texts of the boxes shown, on failure.
    bool start(const QString &login = QStringLiteral("manager"),
               TestDatabase::Backend backend = TestDatabase::Backend::Sqlite)
    {
        m_server = std::make_unique<ServerProcess>(backend);
        m_server->start();
        m_fixture = std::make_unique<ShellFixture>();
        ShellFixture::writeServerIni(*m_server);
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login(login, m_server->password()));
        m_dm = std::make_unique<TDM>();
        m_dm->startUp();
        m_failure = dialogs.texts().join(QLatin1Char('|'));
        return !m_dm->LoginFailed;
    }
    ServerProcess &server() { return *m_server; }
    TDM &dm() { return *m_dm; }
    const QString &failure() const { return m_failure; }

private:
    // Declared so that the data module goes first and the server last.
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<TDM> m_dm;
    QString m_failure;
};

} // namespace vesk::test
