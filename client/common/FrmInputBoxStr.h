#pragma once

#include "InputBoxBase.h"

class QLineEdit;

namespace vesk {

// Asks for one text, optionally hidden behind a password character and limited in length.
class TFrmInputBoxStr : public InputBoxBase
{
    Q_OBJECT
public:
    // passwordChar 0: shown as typed; maxLength -1: no limit.
    TFrmInputBoxStr(QWidget *owner, QChar passwordChar, int maxLength);
    QLineEdit *edit() const { return m_edit; }

protected:
    bool check() override;

private:
    QLineEdit *m_edit = nullptr;
};

} // namespace vesk
