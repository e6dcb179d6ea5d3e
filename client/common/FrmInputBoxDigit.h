#pragma once

#include "InputBoxBase.h"

#include <QVariant>

namespace vesk {

class CalculatorPanel;

// Asks for a number on a calculator; the value is rounded to two decimals. The box keeps its
// placement between runs.
class TFrmInputBoxDigit : public InputBoxBase
{
    Q_OBJECT
public:
    explicit TFrmInputBoxDigit(QWidget *owner);
    ~TFrmInputBoxDigit() override;

    void setValue(const QVariant &value);
    // The calculator's value rounded to two decimals; Null when the display is empty.
    QVariant value() const;
    CalculatorPanel *calculator() const { return m_calculator; }

protected:
    bool check() override;
    void showEvent(QShowEvent *event) override;

private:
    CalculatorPanel *m_calculator = nullptr;
};

} // namespace vesk
