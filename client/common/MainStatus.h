#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QMdiSubWindow;
class QWidget;

// The main window's status bar as a service: lists report their counts here and the main
// window, when there is one, shows them on its panels (counted from 0).
namespace vesk {

using MainStatusHandler = std::function<void(int panel, const QString &text)>;

// The main window installs its handler; an empty handler removes it again.
void SetMainStatusHandler(MainStatusHandler handler);
// Shows the text on the panel; does nothing while no handler is installed.
void ShowMainStatus(int panel, const QString &text);
// The same on behalf of a frame. A frame inside a dialog (a selector's list, a property
// dialog's page) leaves the main window's panels to the window the user works in.
void ShowFrameStatus(const QWidget *frame, int panel, const QString &text);
// Empties the panel if the frame was the last to show something there.
void ClearFrameStatus(const QWidget *frame, int panel);

// A frame's text on one panel ("Всего товаров: 5"): shown on behalf of the frame, taken off
// when the frame is hidden (its page left, its window closed) or its window in the main
// window's MDI area gives way to another one, and shown again when the frame comes back, so the
// status bar never speaks of a list the user no longer works in.
class FrameStatus : public QObject
{
public:
    FrameStatus(QWidget *frame, int panel); // a child of the frame
    ~FrameStatus() override;
    void show(const QString &text);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();
    bool inActiveWindow() const;

    QPointer<QMdiSubWindow> m_window; // the MDI window holding the frame, once shown
    QWidget *m_frame; // the parent
    int m_panel;
    QString m_text;
};

} // namespace vesk
