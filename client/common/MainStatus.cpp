/*
 * Routes status-bar text from list frames to one installed handler, and keeps each frame's text on
 * the main window's panels in step with the frame's visibility and the activation of its MDI
 * window. The free functions share a process-wide handler and a map from panel to the frame that
 * last wrote there. Clearing empties a panel only when that map still names the frame, so one
 * frame cannot wipe another's text. FrameStatus remembers its text and watches its frame's Show
 * and Hide events. It also follows the active state of the enclosing QMdiSubWindow, showing the
 * text again or clearing it as that window gains or loses focus.
 */
#include "MainStatus.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vesk {

namespace {

// A function-local static is built on first use, so status calls made during start-up find a
// valid, empty handler.
MainStatusHandler &handler()
{
    static MainStatusHandler instance;
    return instance;
}

// Which frame last wrote on each panel (compared only, never used).
QHash<int, const QWidget *> &panelOwners()
{
    static QHash<int, const QWidget *> owners;
    return owners;
}

} // namespace

void SetMainStatusHandler(MainStatusHandler handler)
{
    vesk::handler() = std::move(handler);
}

void ShowMainStatus(int panel, const QString &text)
{
    if (handler())
        handler()(panel, text);
}

void ShowFrameStatus(const QWidget *frame, int panel, const QString &text)
{
    // A frame whose top-level window is a dialog never claims a panel; a null frame passes this
    // test and is recorded as the owner.
    if (frame && qobject_cast<const QDialog *>(frame->window()))
        return;
    // Replaces any earlier owner, so the last frame to write owns the panel.
    panelOwners().insert(panel, frame);
    ShowMainStatus(panel, text);
}

void ClearFrameStatus(const QWidget *frame, int panel)
{
    // A null frame never clears, and neither does a frame whose panel another frame has since
    // taken over.
    if (!frame || panelOwners().value(panel) != frame)
        return;
    panelOwners().remove(panel);
    ShowMainStatus(panel, QString());
}

FrameStatus::FrameStatus(QWidget *frame, int panel) : QObject(frame), m_frame(frame), m_panel(panel)
{
    // The filter is what lets Show and Hide of the frame reach eventFilter below.
    frame->installEventFilter(this);
}

FrameStatus::~FrameStatus()
{
    // Releases the panel only if this frame still owns it.
    ClearFrameStatus(m_frame, m_panel);
}

void FrameStatus::show(const QString &text)
{
    m_text = text;
    // Finds the sub-window before the activity check, which depends on m_window.
    followWindow();
    if (inActiveWindow())
        ShowFrameStatus(m_frame, m_panel, text);
}

void FrameStatus::clear()
{
    m_text.clear();
    // Emptying m_text keeps a later Show or window activation from bringing the old text back.
    ClearFrameStatus(m_frame, m_panel);
}

bool FrameStatus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame) {
        if (event->type() == QEvent::Hide)
            ClearFrameStatus(m_frame, m_panel);
        else if (event->type() == QEvent::Show) {
            followWindow();
            if (!m_text.isEmpty() && inActiveWindow())
                ShowFrameStatus(m_frame, m_panel, m_text);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameStatus::followWindow()
{
    QMdiSubWindow *window = nullptr;
    // Walks up the parents to the nearest QMdiSubWindow; the result stays null for a frame outside
    // any MDI area.
    for (QWidget *w = m_frame; w && !window; w = w->parentWidget())
        window = qobject_cast<QMdiSubWindow *>(w);
    // Connects again only when the frame has moved to a different sub-window, so one window is
    // never connected twice.
    if (!window || window == m_window)
        return;
    // Drops the old window's connection, so its state changes no longer touch this frame's panel.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    connect(window, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                const bool was = before.testFlag(Qt::WindowActive);
                const bool is = now.testFlag(Qt::WindowActive);
                // Losing activation clears the panel. Gaining it shows the text again, but only if
                // there is text and the frame is visible.
                if (was && !is)
                    ClearFrameStatus(m_frame, m_panel);
                else if (!was && is && !m_text.isEmpty() && m_frame->isVisible())
                    ShowFrameStatus(m_frame, m_panel, m_text);
            });
}

// Another MDI window in front takes the panels; a frame outside the MDI area always has them.
bool FrameStatus::inActiveWindow() const
{
    if (!m_window)
        return true;
    QMdiArea *area = m_window->mdiArea();
    return !area || !area->activeSubWindow() || area->activeSubWindow() == m_window;
}

} // namespace vesk
