/*
 * A modal dialog that edits one comment's text and type, with EditComment as the call that runs
 * it. The constructor fills a plain text memo cut to maxLength and a button group whose ids are
 * the type values 0, 1 and -1. accept refuses a blank text. EditComment reads type() and text()
 * back only after the dialog was accepted.
 */
#include "Comment.h"

#include "Dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

TComment::TComment(int type, const QString &text, int maxLength, QWidget *parent)
    : QDialog(parent), m_maxLength(maxLength)
{
    setObjectName(QStringLiteral("TComment"));
    setWindowTitle(QStringLiteral("Комментарий"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mmComment"));
    m_memo->setPlainText(text.left(maxLength));
    // The memo keeps no more than the stored column takes.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        const QString current = m_memo->toPlainText();
        // With a limit of 255, pasting 300 characters sets the first 255; that reset fires
        // textChanged once more, which finds 255 and stops.
        if (current.size() > m_maxLength)
            m_memo->setPlainText(current.left(m_maxLength));
    });
    m_typeBox = new QGroupBox(QStringLiteral("Тип комментария"), this);
    m_types = new QButtonGroup(this);
    auto *typeLayout = new QVBoxLayout(m_typeBox);
    const std::pair<int, const char *> choices[] = {
        {0, "Не определен"}, {1, "Положительный"}, {-1, "Отрицательный"}};
    for (const auto &[value, caption] : choices) {
        auto *button = new QRadioButton(QString::fromUtf8(caption), m_typeBox);
        // Each radio button's group id is its type value, so checkedId() in type() returns the
        // value directly.
        m_types->addButton(button, value);
        typeLayout->addWidget(button);
    }
    // A type with no button, such as -13 or 5, leaves the undefined (0) button checked.
    if (QAbstractButton *chosen = m_types->button(type))
        chosen->setChecked(true);
    else
        m_types->button(0)->setChecked(true);
    m_typeBox->setVisible(type != -13);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TComment::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addWidget(m_typeBox);
    layout->addWidget(buttons);
}

int TComment::type() const
{
    return m_types->checkedId();
}

QString TComment::text() const
{
    return m_memo->toPlainText();
}

void TComment::accept()
{
    // A text of only spaces or line breaks counts as empty; the dialog stays open and keeps what
    // was typed.
    if (m_memo->toPlainText().trimmed().isEmpty()) {
        Dialogs::error(this, QStringLiteral("Не введен комментарий"),
                       QStringLiteral("Не введен текст комментария. Пустые комментари "
                                      "добавлять нельзя."));
        m_memo->setFocus();
        return;
    }
    QDialog::accept();
}

bool EditComment(int &type, QString &text, int maxLength, QWidget *parent)
{
    TComment dialog(type, text, maxLength, parent);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // With a type of -13 the choice is hidden, and the caller's type stays as it was passed in.
    if (type != -13)
        type = dialog.type();
    text = dialog.text();
    return true;
}

} // namespace vesk
