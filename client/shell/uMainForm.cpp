/*
 * Builds the workstation's main MDI frame: it makes the actions, routes every enabled one through
 * setCommand to a handler run under runGuarded, and places them in the menus and the tool bar,
 * with child windows hosted in one QMdiArea. Windows that exist once go through showUniqueChild,
 * which either finds a child by object name with findChildWindow or creates one and adds it with
 * addChildWindow, and then activates it. The status bar's four labels reach the rest of the
 * program through SetMainStatusHandler, which the destructor clears again. Placement is restored
 * on the first show and saved in the destructor under one key, and closing asks for confirmation
 * first.
 */
#include "uMainForm.h"

#include "ArcVesk.h"
#include "Dialogs.h"
#include "LayoutPersistence.h"
#include "MainStatus.h"
#include "OperImp_Vesk.h"
#include "OperLaunch.h"
#include "RegistryKey.h"
#include "RelinkView.h"
#include "VeskEnt.h"
#include "fRelinkView.h"
#include "uMovWHVesk.h"
#include "uInvList.h"
#include "frVeskEntFrame.h"
#include "VeskApplication.h"
#include "uDM.h"
#include "uDocList.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace vesk {

namespace {
// Used as the form's object name and as the suffix of the placement key, so showEvent and the
// destructor read and write the same key.
const QString kFormName = QStringLiteral("MainForm");
// Minimum size of the Create button and of every button made by addButton in createToolBar.
const QSize kButtonSize(78, 36 + 14); // the image height plus a line of caption
} // namespace

// Only a reference to dm is kept, so the TDM must outlive the form.
TMainForm::TMainForm(TDM &dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("1.1 АРМ Менеджера"));
    resize(816, 639);

    // Every child window lives in this area; findChildWindow, fillWindowMenu and arrangeMinimized
    // all walk its subWindowList.
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    // Commands whose windows are not part of the program yet stay disabled until a handler
    // is set for them with setCommand().
    aNewWH = makeAction("aNewWH", QStringLiteral("Создать складскую операцию"), false);
    aNewWH->setToolTip(QStringLiteral("Создать"));
    aNewFin = makeAction("aNewFin", QStringLiteral("Создать финансовую операцию"), false);
    aNewZac = makeAction("aNewZac", QStringLiteral("Создать взаимозачетную операцию"), false);
    aNewEmpty = makeAction("aNewEmpty", QStringLiteral("Создать пустую операцию"), false);
    Action2 = makeAction("Action2", QStringLiteral("Создать резерв"), false);
    // Each creates an operation in its editor; the archive then shows it.
    using Create = std::function<bool(int &)>;
    // Each entry pairs a create action with an editor call that writes the new operation's id into
    // its argument and returns true when an operation was saved; Action2 calls the same ware
    // editor as aNewWH with only the last flag set.
    const QList<QPair<QAction *, Create>> creators{
        {aNewWH, [this](int &id) {
             return EditWareOperation(id, false, false, false, false, false, this);
         }},
        {aNewFin, [this](int &id) {
             return EditFinOperation(id, false, false, false, false, this);
         }},
        {aNewZac, [this](int &id) { return EditOffsetOperation(id, false, false, false, this); }},
        {aNewEmpty, [this](int &id) { return EditEmptyOperation(id, false, this); }},
        {Action2, [this](int &id) {
             return EditWareOperation(id, false, false, false, false, true, this);
         }},
    };
    for (const auto &[action, create] : creators) {
        // setCommand enables the action, which makeAction created disabled; the creator is
        // captured by value, so each action keeps its own copy after the list goes out of scope.
        setCommand(action, [this, create] {
            // The id starts at -1 and is only used when the editor reports success.
            int id = -1;
            if (create(id))
                showOperationInArchive(id);
        });
    }
    aArc = makeAction("aArc", QStringLiteral("Архив"), false);
    aArc->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    aCat = makeAction("aCat", QStringLiteral("Каталоги"), false);
    aCat->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The catalog opens once and is maximised; a second trigger only brings the existing window
    // forward.
    setCommand(aCat, [this] {
        showUniqueChild(
            QStringLiteral("VeskEnt"),
            [] {
                // The window stays in a unique_ptr until Open returns, so an exception from Open
                // destroys it; release then hands it to showUniqueChild, which adds it to the MDI
                // area.
                auto window = std::make_unique<TVeskEnt>();
                window->Open(TfVeskEntFrame::AllBusinesses, 0);
                return window.release();
            },
            true);
    });
    aShowRelinkView = makeAction("aShowRelinkView", QStringLiteral("Переназначения"), false);
    // OpenArchive does its own right check and creation, so the archive does not go through a
    // create lambda here.
    setCommand(aArc, [this] { OpenArchive(); });
    setCommand(aShowRelinkView, [this] {
        showUniqueChild(
            QStringLiteral("RelinkView"),
            [] {
                auto window = std::make_unique<TRelinkView>();
                window->frame()->Refresh();
                return window.release();
            },
            true);
    });
    aDocuments = makeAction("aDocuments", QStringLiteral("Документы"), false);
    setCommand(aDocuments, [this] {
        // The right is checked before showUniqueChild, so it also applies when the journal is
        // already open and would only be brought forward.
        DM->RequireRight(26, QVariant());
        showUniqueChild(
            QStringLiteral("DocList"),
            [] {
                // A journal that cannot read its list is not shown; the error says why.
                auto window = std::make_unique<TDocList>();
                window->Initialize(QVariant(), 0);
                return window.release();
            },
            true);
    });
    aOrdersList = makeAction("aOrdersList", QStringLiteral("Список заказов"), false);
    aWHState = makeAction("aWHState", QStringLiteral("Состояние склада"), false);
    aImport = makeAction("aImport", QStringLiteral("Импорт операций"), false);
    setCommand(aImport, [] { ImportOperations(); });
    setCommand(aWHState, [] { OpenMovWH(QVariant(), true); });
    setCommand(aOrdersList, [this] {
        // Right 1001 is required on every trigger, including when the order list is already open.
        m_dm.RequireRight(1001, QVariant());
        showUniqueChild(
            QStringLiteral("InvList"),
            [] {
                auto window = std::make_unique<TInvList>();
                window->Refresh();
                return window.release();
            },
            true);
    });
    // Exit is available without a handler; closing goes through closeEvent and its confirmation.
    aExit = makeAction("aExit", QStringLiteral("Выход"), true);
    connect(aExit, &QAction::triggered, this, &QWidget::close);

    aTile = makeAction("aTile", QStringLiteral("&Рядом"), true);
    connect(aTile, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    aCascade = makeAction("aCascade", QStringLiteral("&Каскадом"), true);
    connect(aCascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    aArrange = makeAction("aArrange", QStringLiteral("&Упорядочить"), true);
    connect(aArrange, &QAction::triggered, this, &TMainForm::arrangeMinimized);
    aMinimizeAll = makeAction("aMinimizeAll", QStringLiteral("&Свернуть все"), true);
    // Minimises every child, and showMinimized leaves each child's own state otherwise unchanged;
    // aArrange then lines them up.
    connect(aMinimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *child : m_mdiArea->subWindowList())
            child->showMinimized();
    });

    // Menus and tool bar take the action pointers made above, so they must be built after every
    // makeAction call.
    createMenus();
    createToolBar();
    createStatusBar();

    // statusPanels has entries only after createStatusBar, so panel 0 is filled here rather than
    // earlier.
    statusPanels.first()->setText(QStringLiteral("Пользователь: ") + m_dm.UserFIO);
    // With no caption from dm, the default title set at the top of the constructor stays.
    if (!m_dm.Capt.isNull()) {
        Dialogs::setApplicationTitle(m_dm.Capt.toString());
        setWindowTitle(m_dm.Capt.toString());
    }
    // Runs last, once the actions are in menus and on the tool bar, since hiding an action hides
    // all its entries.
    applyRights();
}

TMainForm::~TMainForm()
{
    // The handler captured the status labels, which die with the form, so it is replaced with an
    // empty one before they go.
    SetMainStatusHandler({});
    // The layout is saved even when the store cannot be written: the program is ending anyway.
    runGuarded([this] { SaveFormPlacement(this, RegistryKey::root() + kFormName); });
}

// Right 7 is checked before anything else, so it applies to both creating and re-showing the
// archive.
void TMainForm::OpenArchive()
{
    m_dm.RequireRight(7, QVariant());
    // TArcVesk::Create is only called when no archive exists; when it returns null nothing is
    // shown.
    if (!findChildWindow(QStringLiteral("ArcVesk"))) {
        std::unique_ptr<TArcVesk> window = TArcVesk::Create(this);
        if (!window)
            return;
        // The lambda captures window by reference; showUniqueChild calls it at once, since
        // findChildWindow has just found no archive, and takes ownership through release.
        showUniqueChild(QStringLiteral("ArcVesk"), [&window] { return window.release(); }, true);
        return;
    }
    // The archive exists, so showUniqueChild never calls the empty create function and only brings
    // the window forward.
    showUniqueChild(QStringLiteral("ArcVesk"), {}, true);
}

// The call is made by name, so the archive window must offer an invokable
// ArchiveShowOperation(int); if it does not, invokeMethod returns false and nothing is shown.
void TMainForm::showOperationInArchive(int id)
{
    // The archive, when open, shows the operation just saved; nothing happens otherwise.
    if (QWidget *archive = findChildWindow(QStringLiteral("ArcVesk")))
        QMetaObject::invokeMethod(archive, "ArchiveShowOperation", Q_ARG(int, id));
}

// Actions are parented to the form and die with it; available decides only the starting enabled
// state.
QAction *TMainForm::makeAction(const char *name, const QString &caption, bool available)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(available);
    return action;
}

// Each call adds another connection, so setting a command twice on one action runs both handlers.
void TMainForm::setCommand(QAction *action, std::function<void()> handler)
{
    action->setEnabled(true);
    // runGuarded wraps every command, so an error in a handler is handled there instead of leaving
    // the Qt slot.
    connect(action, &QAction::triggered, this,
            [handler = std::move(handler)] { runGuarded(handler); });
}

QWidget *TMainForm::addChildWindow(QWidget *window)
{
    // The returned pointer is the QMdiSubWindow wrapper, not the window passed in.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    // Closing the sub-window deletes it with the widget inside, so a later findChildWindow no
    // longer finds it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return sub;
}

QWidget *TMainForm::findChildWindow(const QString &objectName) const
{
    // The name is matched on the inner widget, as set by showUniqueChild; a window added straight
    // with addChildWindow is found only if it named itself.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == objectName)
            return sub->widget();
    }
    return nullptr;
}

QWidget *TMainForm::showUniqueChild(const QString &objectName,
                                    const std::function<QWidget *()> &create, bool maximise)
{
    // create is called only when no child of that name exists, and it must then return a non-null
    // window.
    QWidget *window = findChildWindow(objectName);
    if (!window) {
        window = create();
        window->setObjectName(objectName);
        addChildWindow(window);
    }
    // The window's parent is the QMdiSubWindow made by addChildWindow, which is what gets
    // maximised, activated and raised.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (maximise)
        sub->showMaximized();
    m_mdiArea->setActiveSubWindow(sub);
    sub->raise();
    return window;
}

void TMainForm::createMenus()
{
    // Tool tips are shown in the menus so that each action's tool tip appears there too.
    QMenu *data = menuBar()->addMenu(QStringLiteral("Данные"));
    data->setObjectName(QStringLiteral("mnuData"));
    data->setToolTipsVisible(true);
    QMenu *create = data->addMenu(QStringLiteral("Создать"));
    create->setObjectName(QStringLiteral("mnuCreate"));
    // Action2 and aImport are not in this menu; they are reached only through the tool bar's
    // Create pop-up.
    create->addActions({aNewWH, aNewFin, aNewZac, aNewEmpty});
    data->addSeparator();
    data->addAction(aCat);
    data->addAction(aArc);
    data->addAction(aDocuments);
    data->addSeparator();
    data->addAction(aShowRelinkView);
    data->addSeparator();
    data->addAction(aExit);

    QMenu *cost = menuBar()->addMenu(QStringLiteral("Себестоимость"));
    cost->setObjectName(QStringLiteral("mnuCost"));
    cost->setToolTipsVisible(true);
    cost->addAction(aOrdersList);
    QMenu *reports = menuBar()->addMenu(QStringLiteral("Отчеты"));
    reports->setObjectName(QStringLiteral("mnuReports"));
    reports->setToolTipsVisible(true);
    reports->addAction(aWHState);

    mnuWindows = menuBar()->addMenu(QStringLiteral("&Окна"));
    mnuWindows->setObjectName(QStringLiteral("mnuWindows"));
    // The window list is rebuilt each time the menu opens, so it always matches the current
    // children and the active one.
    connect(mnuWindows, &QMenu::aboutToShow, this, &TMainForm::fillWindowMenu);
    fillWindowMenu();
}

void TMainForm::fillWindowMenu()
{
    // clear drops the items made below, while aTile, aCascade, aArrange and aMinimizeAll belong to
    // the form and are added back.
    mnuWindows->clear();
    mnuWindows->addActions({aTile, aCascade, aArrange, aMinimizeAll});
    const QList<QMdiSubWindow *> children = m_mdiArea->subWindowList();
    if (!children.isEmpty())
        mnuWindows->addSeparator();
    for (int i = 0; i < children.size(); ++i) {
        QMdiSubWindow *child = children.at(i);
        QAction *item =
            mnuWindows->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == m_mdiArea->activeSubWindow());
        connect(item, &QAction::triggered, this,
                [this, child] { m_mdiArea->setActiveSubWindow(child); });
    }
}

void TMainForm::arrangeMinimized()
{
    // Minimised children are lined up along the bottom of the frame, left to right.
    int x = 0;
    for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
        if (!child->isMinimized())
            continue;
        const QSize size = child->size();
        // Example: two minimised children each 160 wide sit at x 0 and x 160, with their bottom
        // edges on the bottom of the viewport.
        child->move(x, m_mdiArea->viewport()->height() - size.height());
        x += size.width();
    }
}

void TMainForm::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // The pop-up is owned by the form and holds the same action objects as the menus, so enabled
    // and visible states match in both.
    auto *createMenu = new QMenu(this);
    createMenu->setObjectName(QStringLiteral("pmCreate"));
    createMenu->addActions({aNewWH, aNewFin, aNewZac, Action2});
    createMenu->addSeparator();
    createMenu->addAction(aNewEmpty);
    createMenu->addSeparator();
    createMenu->addAction(aImport);
    createMenu->setToolTipsVisible(true); // the commands not in this version say so

    tbCreate = new QToolButton(bar);
    tbCreate->setObjectName(QStringLiteral("tbCreate"));
    tbCreate->setText(QStringLiteral("Создать"));
    tbCreate->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    tbCreate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // InstantPopup makes a click open the menu, since tbCreate has no action of its own.
    tbCreate->setPopupMode(QToolButton::InstantPopup);
    tbCreate->setMenu(createMenu);
    tbCreate->setMinimumSize(kButtonSize);
    bar->addWidget(tbCreate);

    const auto addButton = [bar](QAction *action, const QString &caption) {
        auto *button = new QToolButton(bar);
        // The button follows the action's enabled and visible state and triggers it when clicked.
        button->setDefaultAction(action);
        // The caption is set after the default action, so it replaces the action's text on this
        // button only; the catalog caption is padded with spaces to widen its button.
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // At least the designed size; a longer caption widens its button, never clips it.
        button->setMinimumSize(kButtonSize);
        bar->addWidget(button);
    };
    addButton(aArc, aArc->text());
    addButton(aCat, QStringLiteral("    Каталоги    "));
}

void TMainForm::createStatusBar()
{
    // Panel 0 holds the user name; the other three are filled by index through the status handler.
    for (int width : {270, 90, 80, 200}) {
        auto *panel = new QLabel(statusBar());
        // A long text widens its panel rather than being cut off.
        panel->setMinimumWidth(width);
        panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
        statusPanels.append(panel);
    }
    // The handler captures a copy of the label list, so later changes to statusPanels do not reach
    // it.
    SetMainStatusHandler([panels = statusPanels](int panel, const QString &text) {
        // An index outside the four panels, such as 4 or -1, is ignored.
        if (panel >= 0 && panel < panels.size())
            panels[panel]->setText(text);
    });
}

void TMainForm::applyRights()
{
    // A hidden action hides its menu items and tool bar entries with it.
    aNewWH->setVisible(m_dm.CheckRight(1, QVariant()));
    // Only these three actions depend on rights; aNewEmpty and Action2 stay visible whatever
    // rights the user has.
    aNewFin->setVisible(m_dm.CheckRight(2, QVariant()));
    aNewZac->setVisible(m_dm.CheckRight(4, QVariant()));
}

void TMainForm::showEvent(QShowEvent *event)
{
    // showEvent fires on every show, for example after the frame is restored from minimised, but
    // placement is applied only on the first.
    if (!m_placementRestored) {
        m_placementRestored = true;
        runGuarded([this] {
            // The same key the destructor writes on exit.
            const QString key = RegistryKey::root() + kFormName;
            // The first run fills the screen; from then on the user's own placement wins.
            if (!RegistryKey::open(key, false)) {
                // The screen's free area too, for a desktop that does not maximise on request.
                if (const QScreen *current = screen())
                    setGeometry(current->availableGeometry());
                // Maximised state is added to the existing window state rather than replacing it.
                setWindowState(windowState() | Qt::WindowMaximized);
            } else
                RestoreFormPlacement(this, key);
        });
    }
    // The base handler runs on every show, including the first.
    QMainWindow::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The default button is No, so pressing Enter declines to quit.
    if (Dialogs::question(this, Dialogs::applicationTitle(),
                          QStringLiteral("Завершать работу с программой?"), QMessageBox::Warning,
                          QMessageBox::No)) {
        // The children are closed before the frame accepts its own close.
        m_mdiArea->closeAllSubWindows();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace vesk
