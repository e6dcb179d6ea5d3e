/*
 * Checks the client's widget helpers on real widgets. Most cases show a window and wait until it
 * is exposed before QTest sends mouse or key events. Each case builds its widgets on the stack,
 * calls one helper and compares widget state afterwards. Data functions run the same case by mouse
 * and by keyboard, or over several program paths.
 */
#include "ControlHelpers.h"
#include "IniFile.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace vesk;

class TestControlHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Ticking check items one after another keeps the menu open; each tick is reported.
    void checkMenuStaysOpen_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void checkMenuStaysOpen()
    {
        QFETCH(bool, byKey);
        QMenu menu;
        QAction *first = menu.addAction(QStringLiteral("Складские операции"));
        QAction *second = menu.addAction(QStringLiteral("Финансовые операции"));
        for (QAction *action : {first, second}) {
            action->setCheckable(true);
            // Both actions start checked, so each trigger must untick one. A menu that closed
            // after the first trigger would fail the visibility check on the second.
            action->setChecked(true);
        }
        KeepMenuOpenOnToggle(&menu);
        int reported = 0;
        connect(&menu, &QMenu::triggered, this, [&reported] { ++reported; });
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        for (QAction *action : {first, second}) {
            if (byKey) {
                // In the keyboard row the action is made active first so that Return triggers it.
                // The mouse row clicks the centre of the action's geometry instead.
                menu.setActiveAction(action);
                QTest::keyClick(&menu, Qt::Key_Return);
            } else {
                QTest::mouseClick(&menu, Qt::LeftButton, {},
                                  menu.actionGeometry(action).center());
            }
            QVERIFY(menu.isVisible());
            QVERIFY(!action->isChecked());
        }
        // One triggered signal per action, 2 in all: keeping the menu open must not swallow the
        // report.
        QCOMPARE(reported, 2);
    }

    // Digits typed into a date field land in the section the user clicked or tabbed into,
    // without selecting the section first.
    void dateFieldTakesDigitsAtOnce_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QDate>("date");
        // Every row starts from 01.01.2026. Digits change only the section reached: "15" on the
        // day gives the 15th, "07" on the month gives July, and "2025" on the year changes only
        // the year. Tab lands on the day.
        QTest::newRow("click on the day") << true << 0 << "15" << QDate(2026, 1, 15);
        QTest::newRow("click on the month") << true << 1 << "07" << QDate(2026, 7, 1);
        QTest::newRow("click on the year") << true << 2 << "2025" << QDate(2025, 1, 1);
        QTest::newRow("tab into the field") << false << 0 << "09" << QDate(2026, 1, 9);
    }
    void dateFieldTakesDigitsAtOnce()
    {
        QFETCH(bool, byClick);
        QFETCH(int, section);
        QFETCH(QString, digits);
        QFETCH(QDate, date);
        QWidget window;
        // A line edit comes first so focus can start outside the date field and be moved in by Tab
        // or by a click.
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *edit = new QDateEdit(QDate(2026, 1, 1), &window);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        layout->addWidget(before);
        layout->addWidget(edit);
        TypeDigitsIntoDateSections(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        if (byClick) {
            // The user clicks inside the text (the field's inner line), between two digits.
            auto *line = edit->findChild<QLineEdit *>();
            QVERIFY(line);
            const QFontMetrics metrics(line->font());
            const QString text = line->text();
            // The offsets index into "dd.MM.yyyy" text, and the click lands 3 pixels past the
            // width of the text up to that offset. For the month, that is just after "01.0",
            // between the month's two digits.
            const int offsets[] = {1, 4, 8};
            const int x = 3
                          + metrics.horizontalAdvance(text.left(offsets[section]));
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
        } else {
            QTest::keyClick(before, Qt::Key_Tab);
        }
        QTRY_VERIFY(edit->hasFocus());
        QTest::qWait(10);
        QTest::keyClicks(edit, digits);
        QCOMPARE(edit->date(), date);
    }

    void controlTreeDisabledAndEnabled()
    {
        QWidget window;
        auto *group = new QGroupBox(&window);
        auto *inner = new QWidget(group);
        auto *edit = new QLineEdit(inner);
        auto *combo = new QComboBox(group);
        auto *outside = new QLineEdit(&window);
        // The name window_ avoids clashing with the widget named window. A disabled edit's Base
        // colour is expected to become the palette's Window colour, and to return to Base on
        // enabling.
        const QColor window_ = QApplication::palette().color(QPalette::Window);
        const QColor base = QApplication::palette().color(QPalette::Base);

        DisableControlTree(group);
        QVERIFY(!group->isEnabled());
        QVERIFY(!edit->isEnabled());
        QVERIFY(!combo->isEnabled());
        // Only the given widget and its descendants change. The edit beside the group stays
        // enabled.
        QVERIFY(outside->isEnabled());
        QCOMPARE(edit->palette().color(QPalette::Base), window_);

        EnableControlTree(group);
        QVERIFY(edit->isEnabled());
        QVERIFY(combo->isEnabled());
        QCOMPARE(edit->palette().color(QPalette::Base), base);
    }

    void ownerFormIsTheNearestWindow()
    {
        QDialog dialog;
        auto *box = new QGroupBox(&dialog);
        auto *edit = new QLineEdit(box);
        QCOMPARE(OwnerForm(edit), &dialog);
        QCOMPARE(OwnerForm(&dialog), &dialog);
        // A plain QObject has no window, so no owner form is found.
        QObject loose;
        QCOMPARE(OwnerForm(&loose), nullptr);
    }

    void gridMouseCellFindsTheCell()
    {
        QStandardItemModel model(3, 2);
        QTableView grid;
        grid.setModel(&model);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QRect cell = grid.visualRect(model.index(2, 1));
        const QModelIndex found = GridMouseCell(&grid, cell.center().x(), cell.center().y());
        QCOMPARE(found.row(), 2);
        QCOMPARE(found.column(), 1);
        // The view's bottom-right corner is expected to lie past the last row and column of the
        // 3x2 model, so no cell is found there.
        QVERIFY(!GridMouseCell(&grid, 299, 199).isValid());
        GridRedrawOff(&grid);
        QVERIFY(!grid.updatesEnabled());
        GridRedrawOn(&grid);
        QVERIFY(grid.updatesEnabled());
    }

    void clipboardGetsTextButNotEmptyText()
    {
        CopyTextToClipboard(QStringLiteral("Сумма\t10"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Сумма\t10"));
        // An empty text leaves the clipboard as it was.
        CopyTextToClipboard(QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Сумма\t10"));
    }

    void iniFileBesideTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("windows program") << "C:/Vesk/VeskMng.exe"
                                         << "C:/Vesk/VeskMng.ini";
        QTest::newRow("no extension") << "/opt/vesk/bin/vesk-manager"
                                      << "/opt/vesk/bin/vesk-manager.ini";
        // Only a file's extension is replaced. A dot in a folder name is not taken as one, and a
        // name with no extension gets ".ini" appended.
        QTest::newRow("dotted folder") << "/opt/v.1/vesk"
                                       << "/opt/v.1/vesk.ini";
    }
    void iniFileBesideTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(IniFile::pathForProgram(program), ini);
    }
};

QTEST_MAIN(TestControlHelpers)
#include "tst_ControlHelpers.moc"
