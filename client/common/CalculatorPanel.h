#pragma once

#include <QVariant>
#include <QWidget>

class QLineEdit;

namespace vesk {

// A pocket calculator with its display: digits, the four operations, "=", sign change, clear
// and backspace, from the mouse or the keyboard ("." and "," both give the decimal separator).
// Every result is rounded to two decimals, halves away from zero.
class CalculatorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CalculatorPanel(QWidget *parent = nullptr);

    // Null shows an empty display.
    void setValue(const QVariant &value);
    // The number on the display; Null when the display is empty.
    QVariant value() const;
    QString displayText() const;
    QLineEdit *display() const { return m_display; }

    // Feeds one key of the calculator: '0'-'9', '.', ',', '+', '-', '*', '/', '=', 'C'
    // (clear), '<' (backspace), '~' (sign change).
    void press(QChar key);

    static double roundTo2(double value);

Q_SIGNALS:
    // Enter was pressed: the pending operation is done and the value is final.
    void confirmed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyPending();
    void showNumber(double value);
    double displayNumber() const;

    QLineEdit *m_display = nullptr;
    double m_accumulator = 0;
    QChar m_pending;        // operation waiting for its second operand
    bool m_startNew = true; // the next digit starts a new number
};

} // namespace vesk
