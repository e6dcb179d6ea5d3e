#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace vesk {

// What answers the workstation's dialogs. The default one shows them to the person at the
// screen; a test installs its own to answer questions, file dialogs and modal windows.
class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                                const QString &caption, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog &dialog);
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter);
    virtual void beep();
};

// The one way window code shows message boxes, modal dialogs and file dialogs.
// Window code never calls QMessageBox or QDialog::exec itself.
class Dialogs
{
public:
    // Replaces the handler (nullptr restores the default one) and returns the previous one;
    // the caller keeps ownership of the handler it installs.
    static DialogHandler *setHandler(DialogHandler *handler);
    static DialogHandler &handler();
    // Widens a message box so that the window manager can show its whole caption.
    static void fitCaption(QMessageBox &box);

    static QMessageBox::StandardButton
    message(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void error(QWidget *parent, const QString &caption, const QString &text);
    static void information(QWidget *parent, const QString &caption, const QString &text);
    static void warning(QWidget *parent, const QString &caption, const QString &text);
    // Yes/No question; true for Yes.
    static bool question(QWidget *parent, const QString &caption, const QString &text,
                         QMessageBox::Icon icon = QMessageBox::Question,
                         QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
    // The application's standard error box: error icon, application title as caption.
    static void showError(const QString &text);

    static int exec(QDialog &dialog);
    static QString openFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                const QString &filter = {});
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                const QString &filter = {});
    static void beep();

    // The application title ("Vesk Manager" unless the ini file gives a caption): the caption
    // of the standard boxes and of the login dialog.
    static QString applicationTitle();
    static void setApplicationTitle(const QString &title);
};

} // namespace vesk
