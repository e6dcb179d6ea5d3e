/*
 * A date dialog. A masked line edit holds the date as text in the short date format, and setDate()
 * and date() convert between that text and QDate. check() refuses anything that does not parse to
 * a valid date.
 */
#include "FrmInputBoxDate.h"

#include <QLabel>
#include <QLineEdit>

namespace vesk {

TfrmInputBoxDate::TfrmInputBoxDate(QWidget *owner) : InputBoxBase(owner)
{
    setObjectName(QStringLiteral("frmInputBoxDate"));
    setWindowTitle(QStringLiteral("Введите дату"));
    label()->setText(QStringLiteral("Дата"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edDate"));
    m_edit->setInputMask(QStringLiteral("99.99.9999;_"));
    m_edit->setMinimumWidth(100);
    setEditor(m_edit);
    setFocusProxy(m_edit);
}

void TfrmInputBoxDate::setDate(const QDate &date)
{
    // An invalid date clears the edit.
    m_edit->setText(date.isValid() ? date.toString(shortDateFormat()) : QString());
}

QDate TfrmInputBoxDate::date() const
{
    // A partly filled edit, or an impossible day such as 31.02.2024, gives an invalid QDate.
    return QDate::fromString(m_edit->text(), shortDateFormat());
}

bool TfrmInputBoxDate::check()
{
    // An incomplete or impossible date is no date either.
    if (!date().isValid()) {
        refuse(QStringLiteral("Не введены данные"), QStringLiteral("Не введена дата"));
        return false;
    }
    return true;
}

} // namespace vesk
