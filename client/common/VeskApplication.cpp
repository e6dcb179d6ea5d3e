#include "VeskApplication.h"

#include "Dialogs.h"
#include "StandardTexts.h"
#include "VeskError.h"

namespace vesk {

VeskApplication::VeskApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    installTranslator(new StandardTexts(this));
}

bool VeskApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool runGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const VeskError &error) {
        Dialogs::showError(error.message());
    } catch (const SilentAbort &) {
    } catch (const std::exception &error) {
        // Not one of ours: still better shown than ending the program with unsaved work.
        Dialogs::showError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace vesk
