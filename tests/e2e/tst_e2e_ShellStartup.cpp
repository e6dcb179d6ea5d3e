/*
 * Runs the workstation's start-up (TDM::startUp) against a real server process and checks what the
 * user sees and what the session ends up holding. One ServerProcess serves the whole run, while
 * each test gets a fresh ShellFixture and writes its own ini file or machine defaults before
 * starting a TDM. ScriptedDialogs answers the dialogs in the order they open, through the scripts
 * a test appends, and records each dialog's name and each message box's caption, text and icon.
 * The tests then compare those records with the expected sequence and inspect the TDM's fields,
 * the ini file and the registry.
 */
#include "LogInForm.h"
#include "RemoteConnection.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "VeskError.h"
#include "uDM.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {
// The message box text expected after each wrong password.
const QString kWrongName = QStringLiteral("Неверное имя или пароль");
// The registry key that receives the user name after a successful login and the ShowSplash value
// after the settings dialog.
const QString kMainKey = QStringLiteral("\\SOFTWARE\\Norvel\\VeskMng");
} // namespace

// The start-up of the workstation against a real server: settings, login attempts, session.
class TestShellStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Started once for all tests. Tests that need a dead port start and stop a ServerProcess of
    // their own, so this one keeps running.
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        m_server->start();
    }
    void init()
    {
        // A new fixture for each test, so that settings files written by one test do not reach the
        // next.
        m_fixture = std::make_unique<ShellFixture>();
        // Reset before every test because the "caption" row of iniVariants changes the application
        // title, which is compared against the expected title.
        Dialogs::setApplicationTitle(QStringLiteral("Vesk Manager"));
    }
    void cleanup() { m_fixture.reset(); }

    // One row per login sequence. Each password answers one login dialog in turn, "<right>" stands
    // for the server's real password, and messages lists the boxes expected in order. For example,
    // "two wrong then right" gives two wrong-name boxes and a session.
    void loginAttempts_data()
    {
        QTest::addColumn<QStringList>("passwords"); // "-" cancels the dialog
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("loggedIn");
        const QString right = QStringLiteral("<right>");
        QTest::newRow("right at once") << QStringList{right} << QStringList{} << true;
        QTest::newRow("two wrong then right")
            << QStringList{"x1", "x2", right} << QStringList{kWrongName, kWrongName} << true;
        QTest::newRow("three wrong")
            << QStringList{"x1", "x2", "x3"}
            << QStringList{kWrongName, kWrongName, kWrongName,
                           "Вы трижды неверно ввели пароль. Число попыток исчерпано. "
                           "Обратитесь к админисратору системы"}
            << false;
        QTest::newRow("cancelled") << QStringList{"-"} << QStringList{} << false;
        QTest::newRow("wrong then cancelled")
            << QStringList{"x1", "-"} << QStringList{kWrongName} << false;
    }
    void loginAttempts()
    {
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, messages);
        QFETCH(bool, loggedIn);
        ShellFixture::writeServerIni(*m_server);
        ScriptedDialogs dialogs;
        QStringList namesSeen;
        QStringList passwordsSeen;
        for (const QString &password : passwords) {
            // The scripts run later, inside dm.startUp(), so each one keeps its own copy of its
            // password. The lists are captured by reference so that the test can read what every
            // dialog showed.
            dialogs.dialogScripts.append([&, password](QDialog &dialog) {
                // A reference dynamic_cast throws std::bad_cast if some other dialog opens here,
                // which fails the test.
                auto &form = dynamic_cast<TLogInForm &>(dialog);
                namesSeen << form.edUserID->text();
                passwordsSeen << form.edPassword->text();
                if (password == "-")
                    return int(QDialog::Rejected);
                const QString typed = password == "<right>" ? m_server->password() : password;
                return ShellFixture::login(QStringLiteral("manager"), typed)(dialog);
            });
        }
        TDM dm;
        dm.startUp();
        QCOMPARE(dialogs.texts(), messages);
        // LoginFailed is true exactly when the row expects no session.
        QCOMPARE(dm.LoginFailed, !loggedIn);
        // Every attempt after the first keeps the name and starts with an empty password.
        for (int i = 1; i < namesSeen.size(); ++i) {
            QCOMPARE(namesSeen[i], QStringLiteral("manager"));
            QCOMPARE(passwordsSeen[i], QString());
        }
        // Only the "three wrong" row has four messages; its last one is the lockout box.
        if (messages.size() == 4) {
            QCOMPARE(dialogs.messages.last().caption, QStringLiteral("В доступе отказано!!!"));
            QCOMPARE(dialogs.messages.last().icon, QMessageBox::Critical);
        }
        if (loggedIn) {
            QVERIFY(!dm.UserFIO.isEmpty());
            QVERIFY(dm.id_User.toInt() > 0);
            QVERIFY(!dm.BusinessList.isEmpty());
            // The password is not kept in the session after login.
            QVERIFY(dm.Password.isEmpty());
            QCOMPARE(RegistryKey::open(kMainKey, false)->readString("UserID"),
                     QStringLiteral("manager"));
            // The name comes back preset at the next start.
            TDM again;
            ScriptedDialogs next;
            QString preset;
            next.dialogScripts.append([&](QDialog &dialog) {
                preset = dynamic_cast<TLogInForm &>(dialog).edUserID->text();
                return int(QDialog::Rejected);
            });
            again.startUp();
            QCOMPARE(preset, QStringLiteral("manager"));
        }
    }

    // Each row gives the ini entries and the host and title expected after login. The port is
    // added in the test body from the running server.
    void iniVariants_data()
    {
        QTest::addColumn<QVariantMap>("ini");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        QTest::newRow("host and port") << QVariantMap{{"HostName", "127.0.0.1"}} << "127.0.0.1"
                                       << ""
                                       << "Vesk Manager";
        QTest::newRow("empty host is this computer") << QVariantMap{{"HostName", ""}} << ""
                                                     << ""
                                                     << "Vesk Manager";
        QTest::newRow("caption") << QVariantMap{{"HostName", "127.0.0.1"},
                                                {"Capt", "Склад, офис 2"}}
                                 << "127.0.0.1"
                                 << ""
                                 << "Склад, офис 2";
    }
    void iniVariants()
    {
        QFETCH(QVariantMap, ini);
        QFETCH(QString, host);
        QFETCH(QString, title);
        // Every row gets the live server's port, so each row can log in and only host and caption
        // vary.
        ini.insert("Port", QString::number(m_server->port()));
        ShellFixture::writeIni(ini);
        ScriptedDialogs dialogs;
        QString dialogCaption;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            dialogCaption = dialog.windowTitle();
            return ShellFixture::login("manager", m_server->password())(dialog);
        });
        TDM dm;
        dm.startUp();
        QCOMPARE(dialogs.texts(), QStringList{});
        QVERIFY(!dm.LoginFailed);
        QCOMPARE(dm.HostName, host);
        QCOMPARE(dialogCaption, title);
        QCOMPARE(Dialogs::applicationTitle(), title);
        // Capt stays null when the ini file has no caption, and the default title is used in that
        // case.
        QCOMPARE(dm.Capt.isNull(), title == "Vesk Manager");
    }

    // The password is not checked here: the test looks only at the defaults filled in when the
    // file names just the database, host "localhost" and port "211".
    void iniWithOnlyDatabaseNameUsesTheDefaults()
    {
        ShellFixture::writeIni({{"DBName", "vesk"}});
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login("manager", "whatever"));
        TDM dm;
        dm.startUp();
        QCOMPARE(dm.HostName, QStringLiteral("localhost"));
        QCOMPARE(dm.Port, QStringLiteral("211"));
        QCOMPARE(dm.DBName, QStringLiteral("vesk"));
    }

    void serverDownGivesTheConnectionMessage()
    {
        // A port nobody listens on: the one the test server had before it was stopped.
        ServerProcess stopped;
        // Starting and then stopping a server yields a port that was just free and now has no
        // listener.
        stopped.start();
        const quint16 port = stopped.port();
        stopped.stop();
        ShellFixture::writeIni(
            {{"HostName", "127.0.0.1"}, {"Port", QString::number(port)}, {"DBName", "base1"}});
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login("manager", "x"));
        TDM dm;
        dm.startUp();
        QVERIFY(dm.LoginFailed);
        QCOMPARE(dialogs.messages.size(), 1);
        const QString text = dialogs.messages[0].text;
        // Only the frame of the message is compared. The connection error between the leading line
        // and the host/database line is left unchecked.
        QVERIFY2(text.startsWith("Произошла ошибка при соединении с сервером. \r\n"),
                 qPrintable(text));
        QVERIFY2(text.endsWith("\r\nhost=127.0.0.1 dbName=base1\r\nПрограмма будет закрыта."),
                 qPrintable(text));
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Vesk Manager"));
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::Critical);
    }

    // Without any ini file the Settings dialog comes first, prefilled with "localhost" and "211"
    // and with the splash option hidden. Accepting it writes the server to the ini file and
    // ShowSplash to the registry, and then the login follows.
    void noIniFileAsksForTheServer()
    {
        ScriptedDialogs dialogs;
        QString shownHost;
        QString shownPort;
        bool prefsHidden = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &settings = dynamic_cast<TSettings &>(dialog);
            shownHost = settings.edServer->text();
            shownPort = settings.edPort->text();
            // isVisibleTo is relative to the dialog, so it gives an answer whether or not the
            // dialog is on screen.
            prefsHidden = !settings.cbShowSplash->isVisibleTo(&settings);
            settings.edServer->setText(m_server->host());
            settings.edPort->setText(QString::number(m_server->port()));
            return int(QDialog::Accepted);
        });
        dialogs.dialogScripts.append(ShellFixture::login("manager", m_server->password()));
        TDM dm;
        dm.startUp();
        QCOMPARE(dialogs.dialogsRun, (QStringList{"Settings", "LogInForm"}));
        QCOMPARE(shownHost, QStringLiteral("localhost"));
        QCOMPARE(shownPort, QStringLiteral("211"));
        QVERIFY(prefsHidden);
        QVERIFY(!dm.LoginFailed);
        QSettings ini(IniFile::path(), QSettings::IniFormat);
        QCOMPARE(ini.value("AppServer/HostName").toString(), m_server->host());
        QCOMPARE(ini.value("AppServer/Port").toString(), QString::number(m_server->port()));
        QVERIFY(RegistryKey::open(kMainKey, false)->valueExists("ShowSplash"));
    }

    // An installed workstation: no file of the user's own, the machine's default names the
    // server; the user logs in without being asked for it.
    void machineDefaultFindsTheServer()
    {
        // Only the machine-wide file is written. The user's own ini file is absent, yet no
        // Settings dialog appears.
        QSettings machine(IniFile::systemPath(), QSettings::IniFormat);
        machine.setValue("AppServer/HostName", m_server->host());
        machine.setValue("AppServer/Port", QString::number(m_server->port()));
        machine.sync();
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login("manager", m_server->password()));
        TDM dm;
        dm.startUp();
        QCOMPARE(dialogs.dialogsRun, QStringList{"LogInForm"});
        QVERIFY(!dm.LoginFailed);
        QCOMPARE(dm.Port, QString::number(m_server->port()));
    }

    void noIniFileAndNoServerEndsTheProgram()
    {
        // With no scripts the Settings dialog is cancelled, the program reports it, and no ini
        // file is created.
        ScriptedDialogs dialogs; // the settings dialog is cancelled
        TDM dm;
        dm.startUp();
        QVERIFY(dm.LoginFailed);
        QCOMPARE(dialogs.dialogsRun, QStringList{"Settings"});
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].caption,
                 QStringLiteral("Необходимо ввести параметры сервера"));
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Не введены параметры сервера. Программа будет закрыта"));
        QVERIFY(!QFileInfo::exists(IniFile::path()));
    }

    void serverChangedFromTheLoginDialog()
    {
        // Port 1 is not the server's port, so logging in only succeeds after the port is
        // corrected.
        ShellFixture::writeIni({{"HostName", "127.0.0.1"}, {"Port", "1"}});
        ScriptedDialogs dialogs;
        // The first script clicks the button that opens Settings while the login dialog is still
        // open. The second script answers that nested dialog before the first script goes on to
        // log in.
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            // ">>" (answered by the next script) with the right server, then the login.
            dialog.findChild<QAbstractButton *>("SpeedButton1")->click();
            return ShellFixture::login("manager", m_server->password())(dialog);
        });
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &settings = dynamic_cast<TSettings &>(dialog);
            settings.edPort->setText(QString::number(m_server->port()));
            return int(QDialog::Accepted);
        });
        TDM dm;
        dm.startUp();
        QCOMPARE(dialogs.dialogsRun, (QStringList{"LogInForm", "Settings"}));
        QVERIFY(!dm.LoginFailed);
        QCOMPARE(dm.Port, QString::number(m_server->port()));
    }

    void sessionOperations()
    {
        ShellFixture::writeServerIni(*m_server);
        ScriptedDialogs dialogs;
        // A "clerk" account, which has right 1 and lacks right 4.
        dialogs.dialogScripts.append(ShellFixture::login("clerk", m_server->password()));
        TDM dm;
        dm.startUp();
        QVERIFY(!dm.LoginFailed);
        const TBsnObj first = dm.BusinessList.first();
        QCOMPARE(dm.BusinessNameByID(first.ID), first.Name);
        // An unknown business id gives empty strings rather than an error.
        QCOMPARE(dm.BusinessNameByID(-777), QString());
        QCOMPARE(dm.BusinessNumByID(-777), QString());
        QVERIFY(dm.CheckRight(1, QVariant()));
        QVERIFY(!dm.CheckRight(4, QVariant()));
        dm.RequireRight(1, QVariant());
        try {
            dm.RequireRight(4, QVariant());
            QFAIL("a missing right must raise an error");
        } catch (const VeskError &error) {
            QVERIFY2(error.message().startsWith("У вас нет прав на операцию \""),
                     qPrintable(error.message()));
            QVERIFY(error.message().endsWith('"'));
            // Longer than the bare template, so the quotes enclose a non-empty operation name.
            QVERIFY(error.message().size() > QString("У вас нет прав на операцию \"\"").size());
        }
        TBsnList withRight;
        // Filtered by right 1, the list can hold at most as many businesses as the full list.
        dm.LoadBusinessList(withRight, dm.id_User, 1);
        QVERIFY(withRight.size() <= dm.BusinessList.size());
    }

private:
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ShellFixture> m_fixture;
};

QTEST_MAIN(TestShellStartup)
#include "tst_e2e_ShellStartup.moc"
