/*
 * Tests CheckExcelInstalled, which stops the current action by throwing SilentAbort after one
 * critical message with no caption when no spreadsheet program is found. It passes silently when
 * one is found. The default check's result must match SpreadsheetService's own answer.
 */
#include "CheckExcel.h"
#include "ScriptedDialogs.h"
#include "SpreadsheetService.h"
#include "VeskError.h"

#include <QTest>

using namespace vesk;
using test::ScriptedDialogs;

class TestCheckExcel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkStopsTheActionWithoutAProgram_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("program registered") << true;
        QTest::newRow("no program") << false;
    }
    void checkStopsTheActionWithoutAProgram()
    {
        QFETCH(bool, available);
        ScriptedDialogs dialogs;
        bool stopped = false;
        try {
            // The injected lambda replaces the desktop lookup, so both outcomes are tested on any
            // machine.
            CheckExcelInstalled([available] { return available; });
        } catch (const SilentAbort &) {
            stopped = true;
        }
        QCOMPARE(stopped, !available);
        if (available) {
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].text, QStringLiteral("Excel не установлен!"));
            QCOMPARE(dialogs.messages[0].caption, QString());
            QCOMPARE(dialogs.messages[0].icon, QMessageBox::Critical);
        }
    }

    void defaultCheckAsksTheDesktop()
    {
        ScriptedDialogs dialogs;
        // The expected outcome is taken from SpreadsheetService itself, so this case holds on
        // machines with and without a program.
        const bool available = sheet::SpreadsheetService::spreadsheetProgramAvailable();
        bool stopped = false;
        try {
            CheckExcelInstalled();
        } catch (const SilentAbort &) {
            stopped = true;
        }
        QCOMPARE(stopped, !available);
    }
};

QTEST_MAIN(TestCheckExcel)
#include "tst_CheckExcel.moc"
