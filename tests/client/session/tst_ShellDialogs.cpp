/*
 * Tests the settings and login dialogs shown at start-up, and how TDM saves and reads the
 * connection settings. The widget tests drive the dialogs directly. The round-trip and
 * machine-default tests first redirect RegistryKey and IniFile to a temporary directory, then let
 * ScriptedDialogs answer, in turn, each modal dialog that TDM opens. Each of those tests resets
 * the paths to empty at its end.
 */
#include "IniFile.h"
#include "LogInForm.h"
#include "RegistryKey.h"
#include "Settings.h"
#include "client/common/ScriptedDialogs.h"
#include "uDM.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

using namespace vesk;
using test::ScriptedDialogs;

// The two start-up dialogs on their own (the login itself is tested against a real server).
class TestShellDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("port");
        QTest::newRow("point dropped") << "8.0"
                                       << "80";
        QTest::newRow("comma dropped") << "2,110"
                                       << "2110";
        QTest::newRow("letters dropped") << "21a1"
                                         << "211";
    }
    void portTakesDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, port);
        TSettings settings;
        settings.show();
        // keyClicks sends one key per character, so each non-digit is dropped as it is typed: 8.0
        // becomes 80.
        QTest::keyClicks(settings.edPort, typed);
        QCOMPARE(settings.edPort->text(), port);
    }

    void serverOnlyHidesThePreferences()
    {
        TSettings settings;
        settings.setServerOnly(true);
        settings.show();
        QVERIFY(!settings.cbShowSplash->isVisible());
        // Server-only mode leaves a dialog 73 + 41 + 27 = 141 pixels high, and all 12 preference
        // boxes still exist though hidden.
        QCOMPARE(settings.height(), 73 + 41 + 27);
        QCOMPARE(settings.preferenceBoxes().size(), 12);
        QCOMPARE(settings.windowTitle(), QStringLiteral("Настройки"));
    }

    void loginDialogPresets_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("focused"); // where typing starts
        QTest::newRow("empty name takes the desktop user")
            << "desktop-user" << "" << "desktop-user" << "edPassword";
        QTest::newRow("remembered name kept") << "desktop-user" << "manager" << "manager"
                                              << "edPassword";
        // With no desktop user and no name typed, focus goes to the name field instead of the
        // password.
        QTest::newRow("no name known: typing starts in the name") << "" << "" << ""
                                                                  << "edUserID";
    }
    void loginDialogPresets()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, focused);
        // Both USER and USERNAME are set because either one may supply the desktop user name,
        // depending on the platform.
        qputenv("USER", desktop.toUtf8());
        qputenv("USERNAME", desktop.toUtf8());
        TLogInForm form;
        form.show();
        // The form must be the active window for QApplication::focusWidget to report where typing
        // starts.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.edUserID->setText(name);
        // A stale password checks that prepare() clears it.
        form.edPassword->setText("old secret");
        form.prepare();
        QCOMPARE(form.edUserID->text(), shown);
        QCOMPARE(form.edPassword->text(), QString());
        QCOMPARE(form.edPassword->echoMode(), QLineEdit::Password);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(form.size(), QSize(270, 120));
    }

    // What the settings dialog saves is what the next start reads and shows again.
    void preferencesRoundTrip_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("checked");
        for (int box = 0; box < 12; ++box) {
            // A throwaway TSettings supplies each box's objectName for the row tag, giving one on
            // row and one off row for each of the 12 boxes.
            const QString name = TSettings().preferenceBoxes().at(box)->objectName();
            QTest::addRow("%s on", qPrintable(name)) << box << true;
            QTest::addRow("%s off", qPrintable(name)) << box << false;
        }
    }
    void preferencesRoundTrip()
    {
        QFETCH(int, box);
        QFETCH(bool, checked);
        QTemporaryDir dir;
        // All three stores point into the temporary directory, so no real settings are read or
        // written.
        RegistryKey::setStoreFile(dir.filePath("store.json"));
        IniFile::setPath(dir.filePath("vesk-manager.ini"));
        IniFile::setSystemPath(dir.filePath("machine.ini"));
        ScriptedDialogs dialogs;
        // Answers the settings dialog: sets the chosen box, the server and the port, then accepts.
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &settings = dynamic_cast<TSettings &>(dialog);
            settings.preferenceBoxes().at(box)->setChecked(checked);
            settings.edServer->setText("server-1");
            settings.edPort->setText("2110");
            return int(QDialog::Accepted);
        });
        {
            // This TDM lives only in the block, so it is destroyed before the ini file is read and
            // before the second start.
            TDM dm;
            QVERIFY(dm.ShowSettingsDialog(false));
        }
        QSettings ini(IniFile::path(), QSettings::IniFormat);
        QCOMPARE(ini.value("AppServer/HostName").toString(), QStringLiteral("server-1"));
        QCOMPARE(ini.value("AppServer/Port").toString(), QStringLiteral("2110"));

        // Starts at the opposite of the expected value, so the comparison fails if the last script
        // never runs.
        bool shown = !checked;
        // The start shows the login first, which is rejected here; the settings dialog reopened
        // below is answered next.
        dialogs.dialogScripts.append([](QDialog &) { return int(QDialog::Rejected); }); // login
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            shown = dynamic_cast<TSettings &>(dialog).preferenceBoxes().at(box)->isChecked();
            return int(QDialog::Rejected);
        });
        TDM next;
        next.startUp(); // reads the preferences, then the login is cancelled
        // The rejected login sets LoginFailed, and HostName proves the saved server was read at
        // start-up.
        QVERIFY(next.LoginFailed);
        QCOMPARE(next.HostName, QStringLiteral("server-1"));
        next.ShowSettingsDialog(false);
        QCOMPARE(shown, checked);
        // Empty paths undo the redirection so later tests use the default locations.
        RegistryKey::setStoreFile(QString());
        IniFile::setPath(QString());
        IniFile::setSystemPath(QString());
    }

    // The machine's default names the server until the user has settings of their own; what
    // the user saves goes to their own file, never to the machine's.
    void machineDefaultServer_data()
    {
        QTest::addColumn<QString>("own");      // HostName of the user's own file; empty: none
        QTest::addColumn<QString>("machine");  // of the machine's file; empty: none
        QTest::addColumn<QString>("host");     // what the start reads; empty: it asks
        QTest::newRow("machine default") << "" << "vesk-host" << "vesk-host";
        QTest::newRow("own settings win") << "own-host" << "vesk-host" << "own-host";
        QTest::newRow("neither: the settings are asked for") << "" << "" << "";
    }
    void machineDefaultServer()
    {
        QFETCH(QString, own);
        QFETCH(QString, machine);
        QFETCH(QString, host);
        QTemporaryDir dir;
        RegistryKey::setStoreFile(dir.filePath("store.json"));
        IniFile::setPath(dir.filePath("user/vesk-manager.ini"));
        IniFile::setSystemPath(dir.filePath("etc/vesk-manager.ini"));
        // Writes a host name and port 2118 into one ini file; the expected port below is 2118 in
        // every row.
        const auto write = [](const QString &path, const QString &hostName) {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue("AppServer/HostName", hostName);
            ini.setValue("AppServer/Port", "2118");
        };
        if (!own.isEmpty())
            write(IniFile::path(), own);
        if (!machine.isEmpty())
            write(IniFile::systemPath(), machine);
        // A snapshot of the machine file, empty if it is absent, proves that saving leaves it byte
        // for byte unchanged.
        const QByteArray machineBefore = [&] {
            QFile file(IniFile::systemPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        bool asked = false;
        ScriptedDialogs dialogs;
        // One script covers both starts. If a settings dialog comes first, it is filled and
        // accepted; otherwise the first dialog is the login, which is rejected.
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            if (auto *settings = dynamic_cast<TSettings *>(&dialog)) {
                asked = true;
                settings->edServer->setText("typed-host");
                settings->edPort->setText("2118");
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected); // the login
        });
        // Rejects the next dialog, which is the login when the settings dialog came first.
        dialogs.dialogScripts.append([](QDialog &) { return int(QDialog::Rejected); });
        TDM dm;
        dm.startUp();
        // Settings are asked for only in the row where neither file names a server, and then the
        // typed host is used.
        QCOMPARE(asked, host.isEmpty());
        QCOMPARE(dm.HostName, host.isEmpty() ? QStringLiteral("typed-host") : host);
        QCOMPARE(dm.Port, QStringLiteral("2118"));
        // SaveSettings must create the user's own file and leave the machine's file as it was.
        dm.SaveSettings();
        QVERIFY(QFileInfo::exists(IniFile::path()));
        QFile machineFile(IniFile::systemPath());
        QCOMPARE(machineFile.open(QIODevice::ReadOnly) ? machineFile.readAll() : QByteArray(),
                 machineBefore);
        RegistryKey::setStoreFile(QString());
        IniFile::setPath(QString());
        IniFile::setSystemPath(QString());
    }
};

QTEST_MAIN(TestShellDialogs)
#include "tst_ShellDialogs.moc"
