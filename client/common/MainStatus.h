#pragma once

#include <QString>
#include <functional>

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

} // namespace vesk
