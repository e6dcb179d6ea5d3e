#pragma once

#include "InputBoxBase.h"

class QLineEdit;
class QToolButton;

namespace vesk {

class CalculatorPanel;

// Asks for one text, or (numeric) a number typed or worked out on a drop-down calculator.
// Characters outside the allowed set are dropped with a beep.
class TFrmInputBox : public InputBoxBase
{
    Q_OBJECT
public:
    TFrmInputBox(QWidget *owner, bool numeric, const QString &allowedChars);

    void setValue(const QString &value);
    QString value() const;
    QLineEdit *edit() const { return m_edit; }
    CalculatorPanel *calculator() const { return m_calculator; }

protected:
    bool check() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QString m_allowed;
    CalculatorPanel *m_calculator = nullptr; // numeric boxes only
};

} // namespace vesk
