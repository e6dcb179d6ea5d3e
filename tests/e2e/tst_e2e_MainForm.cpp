#include "RegistryKey.h"
#include "ShellFixture.h"
#include "uDM.h"
#include "uMainForm.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

namespace {

// Captions of the visible actions of a menu, separators left out, submenus by their title.
QStringList visibleItems(const QMenu *menu)
{
    QStringList items;
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            items << action->text();
    }
    return items;
}

} // namespace

// The main window after a real login: commands by the user's rights, status bar, window list,
// placement and the closing question.
class TestMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        m_server->start();
    }
    void init() { m_fixture = std::make_unique<ShellFixture>(); }
    void cleanup()
    {
        m_form.reset();
        m_dm.reset();
        m_fixture.reset();
    }

    void commandsFollowTheRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("createMenu");
        QTest::addColumn<QStringList>("dropDown");
        const QString wh = "Создать складскую операцию";
        const QString fin = "Создать финансовую операцию";
        const QString zac = "Создать взаимозачетную операцию";
        const QString empty = "Создать пустую операцию";
        const QString reserve = "Создать резерв";
        const QString import = "Импорт операций";
        QTest::newRow("manager") << "manager" << QStringList{wh, fin, zac, empty}
                                 << QStringList{wh, fin, zac, reserve, empty, import};
        QTest::newRow("clerk without offsets") << "clerk" << QStringList{wh, fin, empty}
                                               << QStringList{wh, fin, reserve, empty, import};
    }
    void commandsFollowTheRights()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, createMenu);
        QFETCH(QStringList, dropDown);
        TMainForm &form = logIn(user);
        QCOMPARE(visibleItems(form.findChild<QMenu *>("mnuCreate")), createMenu);
        QCOMPARE(visibleItems(form.tbCreate->menu()), dropDown);
        QCOMPARE(form.statusPanels.first()->text(), "Пользователь: " + m_dm->UserFIO);
        QCOMPARE(form.windowTitle(), QStringLiteral("1.1 АРМ Менеджера"));
    }

    void rightsOfTheRestrictedDemoUser()
    {
        TMainForm &form = logIn("ppp");
        // Exactly the rights the server grants; the always-present commands stay.
        QCOMPARE(form.aNewWH->isVisible(), m_dm->CheckRight(1, QVariant()));
        QCOMPARE(form.aNewFin->isVisible(), m_dm->CheckRight(2, QVariant()));
        QCOMPARE(form.aNewZac->isVisible(), m_dm->CheckRight(4, QVariant()));
        QVERIFY(form.aNewEmpty->isVisible());
        QVERIFY(form.Action2->isVisible());
    }

    void menusAsDesigned()
    {
        TMainForm &form = logIn("manager");
        QStringList titles;
        for (QAction *action : form.menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"Данные", "Себестоимость", "Отчеты", "&Окна"}));
        QCOMPARE(
            visibleItems(form.findChild<QMenu *>("mnuData")),
            (QStringList{"Создать", "Каталоги", "Архив", "Документы", "Переназначения", "Выход"}));
        QCOMPARE(visibleItems(form.mnuWindows),
                 (QStringList{"&Рядом", "&Каскадом", "&Упорядочить", "&Свернуть все"}));
        // Every command has its window: enabled, with its caption as its tool tip.
        for (QAction *command :
             {form.aDocuments, form.aOrdersList, form.aWHState, form.aImport, form.aExit}) {
            QVERIFY(command->isEnabled());
            QCOMPARE(command->toolTip(), command->text());
        }
        QCOMPARE(form.aNewWH->toolTip(), QStringLiteral("Создать"));
        QCOMPARE(form.statusPanels.size(), 4);
        QCOMPARE(form.statusPanels[0]->width(), 270);
    }

    void windowListAndArrangement()
    {
        TMainForm &form = logIn("manager");
        form.show();
        auto *first = new QWidget;
        first->setWindowTitle("Первое");
        auto *second = new QWidget;
        second->setWindowTitle("Второе");
        form.addChildWindow(first);
        form.addChildWindow(second);
        Q_EMIT form.mnuWindows->aboutToShow();
        const QStringList items = visibleItems(form.mnuWindows);
        QCOMPARE(items.mid(4), (QStringList{"&1 Первое", "&2 Второе"}));
        form.aMinimizeAll->trigger();
        for (QMdiSubWindow *child : form.mdiArea()->subWindowList())
            QVERIFY(child->isMinimized());
    }

    void captionFromTheIniFile()
    {
        TMainForm &form = logIn("manager", QStringLiteral("АРМ склада №2"));
        QCOMPARE(form.windowTitle(), QStringLiteral("АРМ склада №2"));
        QCOMPARE(Dialogs::applicationTitle(), QStringLiteral("АРМ склада №2"));
    }

    void commandErrorsReachTheErrorBox()
    {
        TMainForm &form = logIn("clerk");
        form.setCommand(form.aArc, [this] { m_dm->RequireRight(4, QVariant()); });
        QVERIFY(form.aArc->isEnabled());
        ScriptedDialogs dialogs;
        form.aArc->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.startsWith("У вас нет прав на операцию \""));
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::Critical);
    }

    void uniqueChildWindowsOpenOnce()
    {
        TMainForm &form = logIn("manager");
        form.show();
        int created = 0;
        const auto archive = [&created] {
            ++created;
            auto *window = new QWidget;
            window->setWindowTitle("Архив");
            return window;
        };
        QWidget *first = form.showUniqueChild("ArcVesk", archive, true);
        form.addChildWindow(new QWidget);
        QWidget *again = form.showUniqueChild("ArcVesk", archive, true);
        QCOMPARE(again, first);
        QCOMPARE(created, 1);
        QCOMPARE(form.mdiArea()->subWindowList().size(), 2);
        QCOMPARE(form.mdiArea()->activeSubWindow()->widget(), first);
        QVERIFY(form.mdiArea()->activeSubWindow()->isMaximized());
    }

    // "Состояние склада" opens a new window of its own each time, after right 2010; without
    // the right nothing opens and the error box says why.
    void warehouseStateOpensANewWindowEachTime_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("windows");
        QTest::newRow("manager: two windows") << "manager" << 2;
        QTest::newRow("clerk without the right: none") << "clerk" << 0;
    }
    void warehouseStateOpensANewWindowEachTime()
    {
        QFETCH(QString, user);
        QFETCH(int, windows);
        TMainForm &form = logIn(user);
        QVERIFY(form.aWHState->isEnabled());
        ScriptedDialogs dialogs;
        form.aWHState->trigger();
        form.aWHState->trigger();
        QList<QWidget *> opened;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"MovWH" && window->isVisible())
                opened << window;
        }
        QCOMPARE(opened.size(), windows);
        for (QWidget *window : opened) {
            QCOMPARE(window->windowTitle().left(16), QStringLiteral("Состояние склада"));
            QVERIFY(!window->parentWidget()); // its own button on the task bar
            window->close();
        }
        QCOMPARE(dialogs.messages.size(), windows == 0 ? 2 : 0);
        for (const auto &message : dialogs.messages)
            QVERIFY(message.text.startsWith("У вас нет прав на операцию \"Состояние склада\""));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void closingQuestion_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no keeps the window") << QMessageBox::No << false;
        QTest::newRow("yes ends the program") << QMessageBox::Yes << true;
        QTest::newRow("default is no") << QMessageBox::NoButton << false;
    }
    void closingQuestion()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, closed);
        TMainForm &form = logIn("manager");
        form.show();
        ScriptedDialogs dialogs;
        if (answer != QMessageBox::NoButton)
            dialogs.answers << answer;
        form.aExit->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Завершать работу с программой?"));
        QCOMPARE(dialogs.messages[0].caption, Dialogs::applicationTitle());
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(form.isVisible(), !closed);
    }

    // Nothing stored yet: the window fills the screen so the archive's tool bar fits.
    void firstRunFillsTheScreen()
    {
        const QString kept = RegistryKey::storeFile();
        QTemporaryDir fresh;
        RegistryKey::setStoreFile(fresh.filePath("store.json"));
        TMainForm &form = logIn("manager");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const bool maximized = form.isMaximized();
        m_form.reset();
        RegistryKey::setStoreFile(kept);
        QVERIFY(maximized);
    }

    void placementKeptBetweenRuns()
    {
        {
            TMainForm &form = logIn("manager");
            form.show();
            form.setGeometry(30, 40, 700, 500);
            form.showMaximized();
            m_form.reset(); // destroyed: saves its placement
        }
        const auto reg = RegistryKey::open(RegistryKey::root() + "MainForm", false);
        QVERIFY(reg);
        QCOMPARE(reg->readInteger("WindowState"), 2);
        TMainForm again(*m_dm);
        again.show();
        QVERIFY(again.isMaximized());
    }

private:
    TMainForm &logIn(const QString &user, const QString &caption = {})
    {
        m_form.reset();
        m_dm.reset();
        Dialogs::setApplicationTitle(QStringLiteral("Vesk Manager"));
        ShellFixture::writeServerIni(*m_server);
        if (!caption.isEmpty())
            ShellFixture::writeIni({{QStringLiteral("Capt"), caption}});
        ScriptedDialogs dialogs;
        dialogs.dialogScripts.append(ShellFixture::login(user, m_server->password()));
        m_dm = std::make_unique<TDM>();
        m_dm->startUp();
        if (m_dm->LoginFailed)
            qFatal("login as %s failed: %s", qPrintable(user),
                   qPrintable(dialogs.texts().join('|')));
        m_form = std::make_unique<TMainForm>(*m_dm);
        return *m_form;
    }

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TMainForm> m_form;
};

QTEST_MAIN(TestMainForm)
#include "tst_e2e_MainForm.moc"
