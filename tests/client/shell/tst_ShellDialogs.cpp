/*
 * Tests the settings and login dialogs directly, without a server. It checks that the port field
 * keeps only digits, that server-only mode hides the preferences and sets the height, and that
 * prepare() presets the login name and clears the password.
 */
#include "LogInForm.h"
#include "Settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace vesk;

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
        QTest::keyClicks(settings.edPort, typed);
        // keyClicks types one character at a time, so each non-digit is dropped as typed: 2,110
        // gives 2110.
        QCOMPARE(settings.edPort->text(), port);
    }

    void serverOnlyHidesThePreferences()
    {
        TSettings settings;
        settings.setServerOnly(true);
        settings.show();
        QVERIFY(!settings.cbShowSplash->isVisible());
        // With the preferences hidden the height is 73 + 41 + 27 = 141 pixels, yet all 12 boxes
        // still exist.
        QCOMPARE(settings.height(), 73 + 41 + 27);
        QCOMPARE(settings.preferenceBoxes().size(), 12);
        QCOMPARE(settings.windowTitle(), QStringLiteral("Настройки"));
    }

    void loginDialogPresets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty name takes the desktop user") << ""
                                                           << "desktop-user";
        QTest::newRow("remembered name kept") << "manager"
                                              << "manager";
    }
    void loginDialogPresets()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // Only USER is set, so the empty-name row relies on the desktop user name being taken from
        // USER.
        qputenv("USER", "desktop-user");
        TLogInForm form;
        form.show();
        form.edUserID->setText(name);
        form.edPassword->setText("old secret");
        form.prepare();
        // An empty name is replaced by the desktop user, while a name already typed is kept.
        QCOMPARE(form.edUserID->text(), shown);
        QCOMPARE(form.edPassword->text(), QString());
        QCOMPARE(form.edPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(form.size(), QSize(270, 120));
    }
};

QTEST_MAIN(TestShellDialogs)
#include "tst_ShellDialogs.moc"
