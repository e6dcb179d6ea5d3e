/*
 * Builds the shared frame of the input boxes: a label row that the concrete box completes with its
 * editor, and OK and Cancel buttons under it. OK runs the overridden accept(), which closes the
 * box only when the subclass's check() passes. refuse() reports a bad value and gives the focus
 * back to the editor.
 */
#include "InputBoxBase.h"

#include "Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

// Without an owner the active window becomes the parent.
InputBoxBase::InputBoxBase(QWidget *owner)
    : QDialog(owner ? owner : QApplication::activeWindow(),
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_row = new QHBoxLayout;
    m_row->setSpacing(10);
    m_row->addWidget(m_label);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // OK goes through the overridden accept() so check() runs; Отмена closes the box at once.
    connect(ok, &QPushButton::clicked, this, &InputBoxBase::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_row);
    layout->addLayout(buttons);
    // The box keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void InputBoxBase::setTexts(const QString &caption, const QString &label)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    if (!label.isEmpty())
        m_label->setText(label);
}

void InputBoxBase::setEditor(QWidget *editor)
{
    m_editor = editor;
    m_row->addWidget(editor);
    // The label's shortcut moves the focus to the editor.
    m_label->setBuddy(editor);
}

void InputBoxBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

void InputBoxBase::accept()
{
    if (check())
        QDialog::accept();
}

void InputBoxBase::refuse(const QString &caption, const QString &text)
{
    Dialogs::error(this, caption, text);
    if (m_editor)
        m_editor->setFocus();
}

} // namespace vesk
