/*
 * A text dialog with a line edit that can be masked and limited in length; check() refuses only
 * empty text.
 */
#include "FrmInputBoxStr.h"

#include <QLineEdit>

namespace vesk {

TFrmInputBoxStr::TFrmInputBoxStr(QWidget *owner, QChar passwordChar, int maxLength)
    : InputBoxBase(owner)
{
    setObjectName(QStringLiteral("FrmInputBoxStr"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edValue"));
    m_edit->setMinimumWidth(200);
    // Qt draws its own mask character; any password character asks for it.
    if (!passwordChar.isNull())
        m_edit->setEchoMode(QLineEdit::Password);
    // A negative maxLength leaves the edit's default limit in place.
    if (maxLength >= 0)
        m_edit->setMaxLength(maxLength);
    setEditor(m_edit);
    setFocusProxy(m_edit);
}

bool TFrmInputBoxStr::check()
{
    // Unlike TFrmInputBox, blank-only text passes this check.
    if (m_edit->text().isEmpty()) {
        refuse(QStringLiteral("Не введены данные"), QStringLiteral("Не введено значение"));
        return false;
    }
    return true;
}

} // namespace vesk
