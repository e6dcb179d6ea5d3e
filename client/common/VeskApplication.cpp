#include "VeskApplication.h"

#include "Dialogs.h"
#include "VeskError.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vesk {

VeskApplication::VeskApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The toolkit's own menus, buttons and standard dialogs in Russian, from the translations
    // the distribution ships with Qt.
    auto *toolkit = new QTranslator(this);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (toolkit->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                      QStringLiteral("_"), folder))
        installTranslator(toolkit);
    else
        qWarning("Qt's Russian translations (qtbase_ru.qm) are missing in %s", qPrintable(folder));
}

bool VeskApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

namespace {

std::function<void(const QString &)> &connectionLostHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

} // namespace

void setConnectionLostHandler(std::function<void(const QString &reason)> handler)
{
    connectionLostHandler() = std::move(handler);
}

bool runGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const ConnectionLost &error) {
        if (const auto &handler = connectionLostHandler())
            runGuarded([&] { handler(error.message()); });
        else
            Dialogs::showError(error.message());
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
