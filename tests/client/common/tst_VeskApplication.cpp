/*
 * Runs inside a VeskApplication built in main and checks what that application sets up for every
 * window: Russian texts on standard buttons and toolkit menus, read-only line edits painted with
 * the window colour, the program icon, and how thrown exceptions end. Each test of errors or
 * questions creates a ScriptedDialogs object first. The test reads back from it the texts of the
 * boxes that would have been shown, and feeds it answers for questions, so no modal box blocks the
 * run. AcceptWhenSaved, runGuarded, the connection-lost handler and exceptions thrown from slots
 * are all judged by what that object recorded.
 */
#include "DialogButtons.h"
#include "ScriptedDialogs.h"
#include "VeskApplication.h"
#include "VeskError.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace vesk;
using test::ScriptedDialogs;

namespace {

// Runs a test body inside the workstation's own application object.
VeskApplication *g_app = nullptr;

} // namespace

class TestVeskApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standardButtonsSpeakRussian()
    {
        // Constructing the boxes is enough: the button texts already come from the translations
        // the application installed, and nothing is shown.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QMessageBox box(QMessageBox::Question, "Вопрос", "Удалить?",
                        QMessageBox::Yes | QMessageBox::No);
        // The message box keeps the mnemonic ampersand, so the expected texts include it.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
    }

    // The toolkit's own menus: no English word left in them.
    void toolkitMenusSpeakRussian_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("text field") << "edit";
        QTest::newRow("window system menu") << "mdi";
    }
    void toolkitMenusSpeakRussian()
    {
        QFETCH(QString, menu);
        QLineEdit edit(QStringLiteral("текст"));
        QMdiArea area;
        std::unique_ptr<QMenu> editMenu;
        QMenu *shown = nullptr;
        if (menu == "edit") {
            // The context menu belongs to the caller and is freed by editMenu; the system menu
            // belongs to the subwindow, so shown never owns it.
            editMenu.reset(edit.createStandardContextMenu());
            shown = editMenu.get();
        } else {
            // The area takes the new widget as its child and deletes it when the area goes out of
            // scope.
            QMdiSubWindow *child = area.addSubWindow(new QWidget);
            shown = child->systemMenu();
        }
        QStringList texts;
        for (const QAction *action : shown->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        // Without this an empty menu would pass the Latin check below vacuously.
        QVERIFY(!texts.isEmpty());
        // Two Latin letters in a row count as an English word; the shortcut after the tab is cut
        // off first, so "Копировать" followed by a tab and "Ctrl+C" is checked only as
        // "Копировать".
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString &text : texts)
            QVERIFY2(!latin.match(text.section(u'\t', 0, 0)).hasMatch(),
                     qPrintable(texts.join('|')));
    }

    // OK of a dialog that saves: a refusal is shown and the dialog stays with its text.
    void refusedSaveKeepsTheDialog_data()
    {
        QTest::addColumn<int>("outcome"); // 0 refused with a message, 1 not saved, 2 saved
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("server's message") << 0 << QStringList{"Название длиннее 255 символов"};
        QTest::newRow("not saved, no message") << 1 << QStringList{"Ошибка при сохранении"};
        QTest::newRow("saved") << 2 << QStringList{};
    }
    void refusedSaveKeepsTheDialog()
    {
        QFETCH(int, outcome);
        QFETCH(QStringList, shown);
        ScriptedDialogs dialogs;
        QDialog dialog;
        auto *name = new QLineEdit(QStringLiteral("Склад №1"), &dialog);
        dialog.show();
        // The lambda plays the save: by the checks below, only a true return accepts and hides the
        // dialog; false shows the generic message, a VeskError shows its own text, and in both
        // cases the dialog stays open.
        const bool saved = AcceptWhenSaved(&dialog, [outcome] {
            if (outcome == 0)
                throw VeskError("Название длиннее 255 символов");
            return outcome == 2;
        });
        QCOMPARE(saved, outcome == 2);
        QCOMPARE(dialogs.texts(), shown);
        QCOMPARE(dialog.isVisible(), !saved);
        // A dialog that was never closed reports Rejected, so the unsaved rows expect that initial
        // result.
        QCOMPARE(dialog.result(), saved ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The typed text survives a refusal, so the user can correct it and press OK again.
        QCOMPARE(name->text(), QStringLiteral("Склад №1"));
    }

    void readOnlyFieldsLookReadOnly()
    {
        QLineEdit edit;
        const QColor editable = edit.palette().color(QPalette::Base);
        const QColor window = QApplication::palette(&edit).color(QPalette::Window);
        // Precondition: if the two colours matched, the read-only comparison below would prove
        // nothing.
        QVERIFY(editable != window);
        edit.setReadOnly(true);
        QCOMPARE(edit.palette().color(QPalette::Base), window);
        edit.setReadOnly(false);
        QCOMPARE(edit.palette().color(QPalette::Base), editable);
    }

    // The program's own picture, not the toolkit's logo, at every size a desktop asks for.
    void ownIcon()
    {
        // windowIcon is application-wide, so this reads what VeskApplication installed.
        const QIcon icon = QApplication::windowIcon();
        for (int size : {16, 32, 48, 256}) {
            // QIcon::pixmap may return a smaller pixmap than asked for, which the width check
            // catches.
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.width(), size);
            // The blue tile behind the picture, the transparent corners around it.
            const QColor tile = image.pixelColor(size / 8, size / 2);
            QVERIFY2(tile.blue() > 120 && tile.red() < 100, qPrintable(tile.name()));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        }
    }

    // A lost connection goes to the handler the session layer installs, not to the error box.
    void lostConnectionGoesToItsHandler()
    {
        ScriptedDialogs dialogs;
        QStringList handled;
        // The handler captures handled by reference, so it is removed below before that list goes
        // out of scope.
        setConnectionLostHandler([&](const QString &reason) { handled << reason; });
        // runGuarded reports false for any thrown exception; with a handler installed,
        // ConnectionLost reaches only the handler and shows no box.
        QVERIFY(!runGuarded([] { throw ConnectionLost("Соединение разорвано"); }));
        QVERIFY(!runGuarded([] { throw VeskError("Отказано"); }));
        setConnectionLostHandler({});
        // With no handler installed, ConnectionLost falls back to the ordinary error box, hence
        // "Нет соединения" among the shown texts.
        QVERIFY(!runGuarded([] { throw ConnectionLost("Нет соединения"); }));
        QCOMPARE(handled, QStringList{"Соединение разорвано"});
        QCOMPARE(dialogs.texts(), (QStringList{"Отказано", "Нет соединения"}));
    }

    void errorsReachingTheEventLoop_data()
    {
        QTest::addColumn<int>("kind"); // 0 VeskError, 1 SilentAbort, 2 nothing thrown
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("error shown") << 0 << QStringList{"Ошибка сервера"};
        QTest::newRow("silent abort shows nothing") << 1 << QStringList{};
        QTest::newRow("no error") << 2 << QStringList{};
    }
    void errorsReachingTheEventLoop()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        ScriptedDialogs dialogs;
        // The title becomes the caption of every error box, as the loop below checks.
        Dialogs::setApplicationTitle("Vesk Manager");
        QWidget window;
        window.setWindowTitle("Окно");
        auto *button = new QPushButton("Пуск", &window);
        bool afterClick = false;
        QObject::connect(button, &QPushButton::clicked, &window, [&] {
            if (kind == 0)
                throw VeskError("Ошибка сервера");
            if (kind == 1)
                throw SilentAbort();
        });
        window.show();
        // The slot throws inside the click; reaching the next line shows the exception was dealt
        // with by the application rather than unwinding out of mouseClick.
        QTest::mouseClick(button, Qt::LeftButton);
        afterClick = true;
        QVERIFY(afterClick);
        QCOMPARE(dialogs.texts(), shown);
        // For the silent-abort and no-error rows messages is empty, so the loop checks nothing
        // there.
        for (const auto &message : dialogs.messages) {
            QCOMPARE(message.caption, QStringLiteral("Vesk Manager"));
            QCOMPARE(message.icon, QMessageBox::Critical);
        }
        // The window is left as it was.
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Окно"));
    }

    void runGuardedTellsWhetherTheActionEnded()
    {
        ScriptedDialogs dialogs;
        QVERIFY(runGuarded([] {}));
        // SilentAbort also ends the action with false but shows nothing; only the VeskError text
        // is recorded.
        QVERIFY(!runGuarded([] { throw SilentAbort(); }));
        QVERIFY(!runGuarded([] { throw VeskError("Нет связи"); }));
        QCOMPARE(dialogs.texts(), QStringList{"Нет связи"});
    }

    void questionAnsweredByTheInstalledHandler()
    {
        ScriptedDialogs dialogs;
        // Answers are used in order: Q1 gets No, Q2 gets Yes, and Q3 finds none left.
        dialogs.answers = {QMessageBox::No, QMessageBox::Yes};
        QVERIFY(!Dialogs::question(nullptr, "T", "Q1"));
        QVERIFY(Dialogs::question(nullptr, "T", "Q2"));
        // Unanswered: the box's default button.
        QVERIFY(!Dialogs::question(nullptr, "T", "Q3", QMessageBox::Warning, QMessageBox::No));
        QCOMPARE(dialogs.texts(), (QStringList{"Q1", "Q2", "Q3"}));
    }
};

int main(int argc, char *argv[])
{
    // The application is built before the test object and qExec, so its translations, palette,
    // icon and exception handling are in place for every test; g_app keeps it reachable from the
    // tests.
    VeskApplication app(argc, argv);
    g_app = &app;
    TestVeskApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_VeskApplication.moc"
