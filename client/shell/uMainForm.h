#pragma once

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolButton;

namespace vesk {

class TDM;

// The MDI frame of the workstation: menus, tool bar, status bar and the window list. Commands
// whose windows do not exist yet stay disabled until a handler is set for them.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(TDM &dm, QWidget *parent = nullptr);
    ~TMainForm() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // Makes a command do something: enables its action and runs the handler guarded.
    void setCommand(QAction *action, std::function<void()> handler);
    // Adds a window as an MDI child and shows it.
    QWidget *addChildWindow(QWidget *window);
    // The windows that exist once: the child of that object name is brought to the front
    // (maximised when asked), or created by create() and added.
    QWidget *showUniqueChild(const QString &objectName, const std::function<QWidget *()> &create,
                             bool maximise);
    // The open MDI child of that object name; nullptr when there is none.
    QWidget *findChildWindow(const QString &objectName) const;
    // "Архив": the archive window, made for a business the user picks, or brought to the front.
    void OpenArchive();

    // Creating operations.
    QAction *aNewWH = nullptr;
    QAction *aNewFin = nullptr;
    QAction *aNewZac = nullptr;
    QAction *aNewEmpty = nullptr;
    QAction *Action2 = nullptr;
    // Windows.
    QAction *aArc = nullptr;
    QAction *aCat = nullptr;
    QAction *aShowRelinkView = nullptr;
    QAction *aDocuments = nullptr;
    QAction *aOrdersList = nullptr;
    QAction *aWHState = nullptr;
    QAction *aImport = nullptr;
    QAction *aExit = nullptr;
    // The window menu.
    QAction *aTile = nullptr;
    QAction *aCascade = nullptr;
    QAction *aArrange = nullptr;
    QAction *aMinimizeAll = nullptr;

    QMenu *mnuWindows = nullptr;
    QToolButton *tbCreate = nullptr;
    QList<QLabel *> statusPanels;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &caption, bool available);
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void applyRights();
    void fillWindowMenu();
    void arrangeMinimized();
    void showOperationInArchive(int id);

    TDM &m_dm;
    QMdiArea *m_mdiArea = nullptr;
    QList<QAction *> m_windowListActions;
    bool m_placementRestored = false;
};

} // namespace vesk
