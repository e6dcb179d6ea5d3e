#include "VeskApplication.h"

#include "AppIcon.h"
#include "Dialogs.h"
#include "VeskError.h"

#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

namespace vesk {

namespace {

// A read-only edit takes the window's colour, as the user knows it from other programs, so it
// does not invite typing. Watches every edit of the program through the application.
class ReadOnlyLook : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ReadOnlyChange) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base,
                                 QApplication::palette(edit).color(
                                     edit->isReadOnly() ? QPalette::Window : QPalette::Base));
                edit->setPalette(palette);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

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
    setWindowIcon(ApplicationIcon());
    installEventFilter(new ReadOnlyLook(this));
    // Matches the desktop entry, so the desktop groups the windows under its icon.
    setDesktopFileName(QStringLiteral("vesk-manager"));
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
