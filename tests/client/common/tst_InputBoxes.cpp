/*
 * Exercises the input dialogs, the calculator panel and the progress window through their public
 * entry points, with ScriptedDialogs standing in for the user. Each dialog test queues a script
 * that receives the opened box, drives it through its editor or calculator, and returns the result
 * code the entry point sees. Message boxes, beeps and the names of the dialogs run are recorded on
 * the same ScriptedDialogs object so the tests can check what the user would have been told. Every
 * test gets its own settings store, so placement saved by one test never reaches another.
 */
#include "CalculatorPanel.h"
#include "FrmInputBox.h"
#include "FrmInputBoxDate.h"
#include "FrmInputBoxDigit.h"
#include "FrmInputBoxStr.h"
#include "InputBoxes.h"
#include "PrgForm.h"
#include "RegistryKey.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using test::ScriptedDialogs;

namespace {

// Presses OK and reports whether the box closed with it.
int pressOk(QDialog &dialog)
{
    // A box that refuses the input does not close on accept(), so result() shows whether the OK
    // press actually went through.
    dialog.accept();
    return dialog.result();
}

} // namespace

class TestInputBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // init() runs before every test function, so each one gets a fresh directory and an empty
        // store file.
        m_dir = std::make_unique<QTemporaryDir>();
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
    }

    // Each row is a key sequence for CalculatorPanel::press() and the value shown afterwards,
    // rounded to two decimals.
    void calculatorRoundsEveryResult_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::newRow("half up") << "2.345=" << 2.35;
        // The row name and expected sign show that '~' negates the entry: -2.345 rounds away from
        // zero to -2.35.
        QTest::newRow("negative half away from zero") << "2.345~=" << -2.35;
        QTest::newRow("thirds") << "10/3=" << 3.33;
        // 1.005 sits just below its decimal value in binary, so a plain double rounding would give
        // 1.00; expecting 1.01 checks that rounding follows the decimal digits.
        QTest::newRow("binary trap 1.005") << "1.005=" << 1.01;
        QTest::newRow("sum of tenths") << "0.1+0.2=" << 0.3;
        QTest::newRow("chain") << "2*3+1=" << 7.0;
        // A comma is taken as the decimal point: "1,5" is 1.5, and times 2 gives 3.
        QTest::newRow("comma separator") << "1,5*2=" << 3.0;
        // '<' removes the last digit typed, so "12<3" reads as 13.
        QTest::newRow("backspace") << "12<3=" << 13.0;
        // Division by zero yields 0 rather than infinity or an error.
        QTest::newRow("division by zero gives zero") << "5/0=" << 0.0;
    }
    void calculatorRoundsEveryResult()
    {
        QFETCH(QString, keys);
        QFETCH(double, value);
        CalculatorPanel calculator;
        for (QChar key : keys)
            calculator.press(key);
        QCOMPARE(calculator.value().toDouble(), value);
    }

    void inputNumberReturnsTheRoundedValue_data()
    {
        QTest::addColumn<QVariant>("preset");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("result");
        // An empty preset means the display starts blank, and the typed keys decide the value.
        QTest::newRow("typed with enter") << QVariant() << "2.345=" << QVariant(2.35);
        QTest::newRow("preset kept") << QVariant(12.5) << "" << QVariant(12.5);
        // Presets are rounded as well: 1.234 comes back as 1.23 even when nothing is typed.
        QTest::newRow("preset with more decimals") << QVariant(1.234) << "" << QVariant(1.23);
        QTest::newRow("preset negative") << QVariant(-2.345) << "" << QVariant(-2.35);
    }
    void inputNumberReturnsTheRoundedValue()
    {
        QFETCH(QVariant, preset);
        QFETCH(QString, keys);
        QFETCH(QVariant, result);
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &box = dynamic_cast<TFrmInputBoxDigit &>(dialog);
            for (QChar key : keys)
                box.calculator()->press(key);
            return pressOk(dialog);
        });
        QVariant value = preset;
        QVERIFY(InputNumber(nullptr, "Сумма", "Введите сумму", value));
        QCOMPARE(value.toDouble(), result.toDouble());
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A box opens with the keyboard in its editor: what the user types lands there and Enter
    // takes it.
    void typedKeysReachTheEditor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("number") << "number" << "125" << "125";
        QTest::newRow("number with a fraction") << "number" << "2.5" << "2.5";
        QTest::newRow("text") << "text" << "Sklad 7" << "Sklad 7";
    }
    void typedKeysReachTheEditor()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            // The box has to be visible and active before it holds keyboard focus. Without focus
            // the script returns Rejected, so the QVERIFY fails instead of typing into nothing.
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (!QTest::qWaitForWindowActive(&dialog) || !QApplication::focusWidget())
                return int(QDialog::Rejected);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The Return key alone has to close the box, so result() is read straight after it.
            return dialog.result();
        });
        QVariant value;
        if (kind == QStringLiteral("number")) {
            QVERIFY(InputNumber(nullptr, "Сумма", "Введите сумму", value));
            QCOMPARE(value.toDouble(), result.toDouble());
        } else {
            QVERIFY(InputString(nullptr, "Имя", "Введите имя", QChar(), 50, value));
            QCOMPARE(value.toString(), result);
        }
        QVERIFY(dialogs.messages.isEmpty());
    }

    void inputNumberRefusesAnEmptyDisplay()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([](QDialog &dialog) {
            // 'C' clears the display, leaving nothing for OK to accept.
            dynamic_cast<TFrmInputBoxDigit &>(dialog).calculator()->press(QLatin1Char('C'));
            if (pressOk(dialog) == QDialog::Accepted)
                return int(QDialog::Accepted);
            // After the refusal the script cancels, so InputNumber returns false and must leave
            // the caller's value at 7.
            dialog.reject();
            return dialog.result();
        });
        QVariant value = 7;
        QVERIFY(!InputNumber(nullptr, {}, {}, value));
        QCOMPARE(value, QVariant(7));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Не введены данные"));
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Не введено число"));
        // Only the digit box is run; the refusal message does not open a second input dialog.
        QCOMPARE(dialogs.dialogsRun, QStringList{"FrmInputBoxDigit"});
    }

    void inputNumberKeepsItsPlacement()
    {
        {
            TFrmInputBoxDigit box(nullptr);
            box.move(123, 77);
        }
        QVERIFY(RegistryKey::open(RegistryKey::root() + "FrmInputBoxDigit", false));
        TFrmInputBoxDigit box(nullptr);
        box.show();
        // The second box picks up the saved position when shown, not a default one.
        QCOMPARE(box.geometry().topLeft(), QPoint(123, 77));
    }

    void inputBoxValueChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // Surrounding blanks are kept: the accepted value is compared with " 12 " exactly.
        QTest::newRow("value") << " 12 " << true << ""
                               << "";
        QTest::newRow("empty") << "" << false << ""
                               << "Не введено значение";
        // Input made only of blanks is refused with its own caption and text, unlike the empty
        // case, whose caption is empty.
        QTest::newRow("blanks") << "   " << false << "Не пытайтесь обмануть программу!!!"
                                << "Не надо вводить пробелы, введите нормальное значение";
    }
    void inputBoxValueChecks()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            dynamic_cast<TFrmInputBox &>(dialog).edit()->setText(typed);
            if (pressOk(dialog) == QDialog::Accepted)
                return int(QDialog::Accepted);
            dialog.reject();
            return dialog.result();
        });
        QString value = "old";
        QCOMPARE(InputBoxValue("Заголовок", "Метка", value), accepted);
        QCOMPARE(value, accepted ? typed : QStringLiteral("old"));
        if (accepted) {
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].caption, caption);
            QCOMPARE(dialogs.messages[0].text, text);
            // Both refusals use the critical icon.
            QCOMPARE(dialogs.messages[0].icon, QMessageBox::Critical);
        }
    }

    void allowedCharactersAreEnforcedWithABeep()
    {
        ScriptedDialogs dialogs;
        // The third argument restricts the editor to digits.
        TFrmInputBox box(nullptr, false, "0123456789");
        box.show();
        QTest::keyClicks(box.edit(), "1a2");
        QCOMPARE(box.value(), QStringLiteral("12"));
        // The 'a' is dropped and causes exactly one beep.
        QCOMPARE(dialogs.beeps, 1);
        QTest::keyClick(box.edit(), Qt::Key_Backspace);
        QCOMPARE(box.value(), QStringLiteral("1"));
        // Backspace is an editing key, not a refused character, so it adds no beep.
        QCOMPARE(dialogs.beeps, 1);
    }

    void numericBoxPresetTakesEitherSeparator()
    {
        TFrmInputBox box(nullptr, true, {});
        // The preset uses a comma separator; the box shows it with the current locale's decimal
        // point and keeps the grouping space.
        box.setValue("1 234,5");
        const QChar separator = QLocale().decimalPoint().at(0);
        QCOMPARE(box.value(), QStringLiteral("1 234") + separator + QStringLiteral("5"));
    }

    void inputStringChecksAndLimits()
    {
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([](QDialog &dialog) {
            auto &box = dynamic_cast<TFrmInputBoxStr &>(dialog);
            box.edit()->clear();
            // The first OK is refused because the editor is empty; the box stays open for the
            // second attempt.
            pressOk(dialog); // refused: empty
            box.edit()->insert(QStringLiteral("секрет-пароль"));
            // The inserted text is longer than the limit of 6 passed to InputString, so only its
            // first six characters are kept.
            return pressOk(dialog);
        });
        QVariant value = "x";
        QVERIFY(InputString(nullptr, "Пароль", "Введите", QLatin1Char('*'), 6, value));
        QCOMPARE(value.toString(), QStringLiteral("секрет"));
        // Only the one refusal message appears; the truncated second attempt is accepted without
        // complaint.
        QCOMPARE(dialogs.texts(), QStringList{"Не введено значение"});
    }

    void inputDate_data()
    {
        QTest::addColumn<QVariant>("preset");
        QTest::addColumn<QString>("typed"); // "-": leave the preset
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QStringList>("messages");
        // The typed digits fill the date mask in day, month, year order: "08032026" is 8 March
        // 2026.
        QTest::newRow("typed") << QVariant() << "08032026" << QVariant(QDate(2026, 3, 8))
                               << QStringList{};
        QTest::newRow("preset date")
            << QVariant(QDate(2025, 1, 31)) << "-" << QVariant(QDate(2025, 1, 31)) << QStringList{};
        // A text preset is parsed in day.month.year form, giving 1 February 2026.
        QTest::newRow("preset from text")
            << QVariant("01.02.2026") << "-" << QVariant(QDate(2026, 2, 1)) << QStringList{};
        QTest::newRow("empty refused")
            << QVariant() << "" << QVariant() << QStringList{"Не введена дата"};
        // 31 February does not exist, so it is refused with the same message as an empty date.
        QTest::newRow("impossible date refused")
            << QVariant() << "31022026" << QVariant() << QStringList{"Не введена дата"};
    }
    void inputDate()
    {
        QFETCH(QVariant, preset);
        QFETCH(QString, typed);
        QFETCH(QVariant, result);
        QFETCH(QStringList, messages);
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &box = dynamic_cast<TfrmInputBoxDate &>(dialog);
            if (typed != "-") {
                // Clearing the editor and putting the cursor at 0 makes the typed digits start at
                // the first position of the mask.
                box.edit()->clear();
                box.edit()->setCursorPosition(0);
                QTest::keyClicks(box.edit(), typed);
            }
            if (pressOk(dialog) == QDialog::Accepted)
                return int(QDialog::Accepted);
            dialog.reject();
            return dialog.result();
        });
        QVariant value = preset;
        const bool accepted = InputDate(nullptr, {}, {}, value);
        // An invalid expected result marks a row where the date is refused; the script then
        // cancels, and the preset must survive unchanged.
        QCOMPARE(accepted, result.isValid());
        QCOMPARE(value, accepted ? result : preset);
        QCOMPARE(dialogs.texts(), messages);
    }

    void progressWindow_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("barShown");
        // With maximum 0 there is no percentage: the label shows generic progress text and the bar
        // stays hidden.
        QTest::newRow("no maximum") << 0 << 0 << "Идет выполнение..." << false;
        // 1 of 3 is 33.3%, shown as 33%.
        QTest::newRow("one of three") << 1 << 3 << "Выполнено 33%" << true;
        QTest::newRow("done") << 3 << 3 << "Выполнено 100%" << true;
    }
    void progressWindow()
    {
        QFETCH(int, position);
        QFETCH(int, maximum);
        QFETCH(QString, percent);
        QFETCH(bool, barShown);
        QWidget owner;
        owner.show();
        ShowProgress(&owner, position, maximum, -1, -1, "Загрузка");
        TPrgForm *form = ProgressWindow();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Выполнение..."));
        QCOMPARE(form->lbText->text(), QStringLiteral("Загрузка"));
        QCOMPARE(form->lbPercent->text(), percent);
        QCOMPARE(form->pbMain->isVisible(), barShown);
        // A busy cursor is set while the window is shown and removed by HideProgress().
        QCOMPARE(QGuiApplication::overrideCursor() != nullptr, true);
        HideProgress();
        QVERIFY(!ProgressWindow());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void secondShowProgressUpdatesTheFirstWindow()
    {
        ShowProgress(nullptr, 1, 4, 10, 2, "Шаг 1");
        TPrgForm *first = ProgressWindow();
        // A second ShowProgress reuses the open window. Negative arguments leave their fields as
        // they were, while 5 moves the total bar and the text is replaced.
        ShowProgress(nullptr, -1, -1, -1, 5, "Шаг 2");
        QCOMPARE(ProgressWindow(), first);
        QCOMPARE(first->pbMain->value(), 1); // negative keeps the old position
        QCOMPARE(first->pbMain->maximum(), 4);
        QCOMPARE(first->pbTotal->value(), 5);
        QCOMPARE(first->lbText->text(), QStringLiteral("Шаг 2"));
        HideProgress();
        // A second HideProgress with no window open must not leave an override cursor behind.
        HideProgress(); // nothing shown: only the cursor is restored
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

private:
    // Holds the per-test store directory; replacing it in init() deletes the previous test's
    // store.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestInputBoxes)
#include "tst_InputBoxes.moc"
