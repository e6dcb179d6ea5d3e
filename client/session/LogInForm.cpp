/*
 * Builds a fixed-size login dialog that stays on top, with name and password fields, OK and cancel
 * buttons, and a ">>" button that runs an action set by the caller. The caller presets the name,
 * calls prepare before each showing, and reads userId and password once the dialog is accepted.
 */
#include "LogInForm.h"

#include "Dialogs.h"
#include "VeskApplication.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vesk {

TLogInForm::TLogInForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("LogInForm"));
    setWindowTitle(Dialogs::applicationTitle());
    setFixedSize(270, 120);

    edUserID = new QLineEdit(this);
    edUserID->setObjectName(QStringLiteral("edUserID"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral(">>"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Имя"), this), 0, 0);
    fields->addWidget(edUserID, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Пароль"), this), 1, 0);
    fields->addWidget(edPassword, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // With no action set, ">>" does nothing.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        if (m_settingsAction)
            runGuarded(m_settingsAction);
    });
}

void TLogInForm::prepare()
{
    // A name the caller already put in is kept. The desktop name fills only an empty field, and it
    // may itself be empty.
    if (edUserID->text().isEmpty())
        edUserID->setText(desktopUserName());
    // Cleared on every showing, so a rejected password is never sent again by a plain OK.
    edPassword->clear();
    // The cursor starts in the first field the user still has to fill.
    (edUserID->text().isEmpty() ? edUserID : edPassword)->setFocus();
}

QString TLogInForm::userId() const
{
    return edUserID->text();
}

QString TLogInForm::password() const
{
    return edPassword->text();
}

QString TLogInForm::desktopUserName()
{
    // USER is tried first, then USERNAME; the result is empty when neither is set.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

} // namespace vesk
