/*
 * Every message box, modal dialog and file dialog goes through one replaceable DialogHandler. The
 * static Dialogs methods forward to the installed handler, or to a lazily created default instance
 * when none is installed; the default shows real Qt dialogs. error, information, warning and
 * question all funnel into message(). The file also holds the application title used as the
 * caption of the standard error box.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace vesk {

namespace {

DialogHandler &defaultHandler()
{
    // A function-local static, created on first use, so handler() always has an object to return.
    static DialogHandler instance;
    return instance;
}

// Set only by setHandler; null selects the default. The installed handler must outlive its use
// until it is replaced or reset.
DialogHandler *g_handler = nullptr; // not owned
QString g_title = QStringLiteral("Vesk Manager");

} // namespace

QMessageBox::StandardButton DialogHandler::message(QWidget *parent, QMessageBox::Icon icon,
                                                   const QString &caption, const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    // fitCaption runs before exec(), so the added spacer counts when the box sizes itself.
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    Dialogs::fitCaption(box);
    // For a box built from standard buttons, exec() returns the StandardButton the user chose.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int DialogHandler::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

QString DialogHandler::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    // Qt's own dialog speaks the loaded Russian translation; a desktop's may not.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString DialogHandler::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void DialogHandler::beep()
{
    QApplication::beep();
}

void Dialogs::fitCaption(QMessageBox &box)
{
    // The title bar holds the caption beside the window's icon and its buttons; the box itself
    // only sizes to its text, so a long caption on a short question was cut.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    // The caption width is measured in the font Qt uses for MDI sub-window title bars.
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
    constexpr int TitleBarExtras = 140; // icon, close button and margins of a title bar
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    // Any layout other than a QGridLayout leaves the box unchanged.
    if (!grid)
        return;
    // Example: a caption 300 px wide adds a zero-height spacer at least 440 px wide in a new
    // bottom row spanning all columns, so the box widens without growing taller.
    grid->addItem(new QSpacerItem(captionWidth + TitleBarExtras, 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

DialogHandler *Dialogs::setHandler(DialogHandler *handler)
{
    // Returning the previous handler lets a test restore it: old = setHandler(&mine); …
    // setHandler(old).
    DialogHandler *previous = g_handler;
    g_handler = handler;
    return previous;
}

DialogHandler &Dialogs::handler()
{
    return g_handler ? *g_handler : defaultHandler();
}

QMessageBox::StandardButton Dialogs::message(QWidget *parent, QMessageBox::Icon icon,
                                             const QString &caption, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return handler().message(parent, icon, caption, text, buttons, defaultButton);
}

void Dialogs::error(QWidget *parent, const QString &caption, const QString &text)
{
    message(parent, QMessageBox::Critical, caption, text);
}

void Dialogs::information(QWidget *parent, const QString &caption, const QString &text)
{
    message(parent, QMessageBox::Information, caption, text);
}

void Dialogs::warning(QWidget *parent, const QString &caption, const QString &text)
{
    message(parent, QMessageBox::Warning, caption, text);
}

bool Dialogs::question(QWidget *parent, const QString &caption, const QString &text,
                       QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton)
{
    // Any answer other than Yes gives false.
    return message(parent, icon, caption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultButton) == QMessageBox::Yes;
}

void Dialogs::showError(const QString &text)
{
    // With no active window the box has no parent.
    error(QApplication::activeWindow(), applicationTitle(), text);
}

int Dialogs::exec(QDialog &dialog)
{
    return handler().execDialog(dialog);
}

QString Dialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter)
{
    return handler().openFileName(parent, caption, dir, filter);
}

QString Dialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter)
{
    return handler().saveFileName(parent, caption, dir, filter);
}

void Dialogs::beep()
{
    handler().beep();
}

QString Dialogs::applicationTitle()
{
    return g_title;
}

void Dialogs::setApplicationTitle(const QString &title)
{
    g_title = title;
}

} // namespace vesk
