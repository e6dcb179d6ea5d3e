#pragma once

#include <QApplication>
#include <functional>

namespace vesk {

// The workstation's application object. A VeskError that reaches the event loop is shown in
// the standard error box and the window stays as it was; a SilentAbort ends the action quietly.
class VeskApplication : public QApplication
{
    Q_OBJECT
public:
    VeskApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs an action the way the event loop would: a VeskError is shown in the standard error box,
// a SilentAbort shows nothing, a ConnectionLost goes to the connection-lost handler. Returns
// true when the action ran to its end.
bool runGuarded(const std::function<void()> &action);

// What happens when an action finds the server connection lost; the session layer offers to
// log in again. Without a handler (or with an empty one) the loss is shown as an error.
void setConnectionLostHandler(std::function<void(const QString &reason)> handler);

} // namespace vesk
