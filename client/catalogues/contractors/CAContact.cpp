/*
 * Builds a dialog that edits the four fields of one contact, one line edit per row of a static
 * table. It checks the person and the means of contact when OK is pressed. EditContact runs the
 * dialog modally and copies the fields back only on acceptance.
 */
#include "CAContact.h"

#include "Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace vesk {

TCAContact::TCAContact(const TContact &contact, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TCAContact"));
    setWindowTitle(QStringLiteral("Контактная информация"));
    struct Row
    {
        const char *name;
        const char *caption;
        int maxLength;
    };
    // Rows follow the TContact order, so row i, contact[i] and m_edits[i] are always the same
    // field; the loop runs m_edits.size() (4) times.
    static const Row rows[] = {{"edFIO", "Контактное лицо", 255},
                               {"edPost", "Должность", 50},
                               {"edPhone", "Телефон", 50},
                               {"edEmail", "e-mail", 50}};
    auto *layout = new QFormLayout(this);
    for (size_t i = 0; i < m_edits.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(rows[i].name));
        edit->setMaxLength(rows[i].maxLength);
        edit->setText(contact[i]);
        layout->addRow(QString::fromUtf8(rows[i].caption), edit);
        m_edits[i] = edit;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCAContact::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

TContact TCAContact::contact() const
{
    TContact result;
    for (size_t i = 0; i < m_edits.size(); ++i)
        result[i] = m_edits[i]->text();
    return result;
}

void TCAContact::accept()
{
    QLineEdit *missing = nullptr;
    QString text;
    // Text made only of spaces counts as empty because of trimmed(). The post (index 2 of the
    // captions, m_edits[1]) is never checked.
    if (m_edits[0]->text().trimmed().isEmpty()) {
        missing = m_edits[0];
        text = QStringLiteral("Не введено контактное лицо");
    } else if (m_edits[2]->text().trimmed().isEmpty() && m_edits[3]->text().trimmed().isEmpty()) {
        missing = m_edits[2];
        text = QStringLiteral("Не введена контактная информация");
    }
    if (missing) {
        Dialogs::error(this, QStringLiteral("Введены не все данные"), text);
        missing->setFocus();
        // Returning without QDialog::accept keeps the dialog open with the input intact.
        return;
    }
    QDialog::accept();
}

bool EditContact(TContact &contact, QWidget *parent)
{
    TCAContact dialog(contact, parent);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // On Cancel the caller's contact is left unchanged.
    contact = dialog.contact();
    return true;
}

} // namespace vesk
