#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace vesk {

// The login dialog: collects a login name and a password; the checks are made by the caller.
class TLogInForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLogInForm(QWidget *parent = nullptr);

    // Run by ">>": the settings dialog in its server-only form.
    void setSettingsAction(std::function<void()> action) { m_settingsAction = std::move(action); }
    // Each time the dialog is about to be shown: presets the name with the desktop user when
    // it is empty, clears the password and puts the focus there.
    void prepare();

    QString userId() const;
    QString password() const;

    QLineEdit *edUserID = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

    // The name of the desktop user of this session (USER, or USERNAME on Windows).
    static QString desktopUserName();

private:
    std::function<void()> m_settingsAction;
};

} // namespace vesk
