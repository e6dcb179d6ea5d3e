/*
 * A calculator widget: a read-only line edit shows the number being typed or the last result, and
 * both the button grid and the keys caught by the event filter feed single characters into
 * press(). press() keeps a pending operator in m_pending and a running value in m_accumulator. An
 * operator or "=" folds the display into the accumulator through applyPending(), which rounds to
 * cents with roundTo2() and writes the result back through showNumber(). The display uses the
 * locale's decimal separator, so displayNumber() turns it back into a dot before parsing.
 */
#include "CalculatorPanel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

namespace vesk {

namespace {

// The first character of the current locale's decimal point, such as ',' or '.'; it is used both
// for the separator button's caption and inside the display text.
QChar separator()
{
    return QLocale().decimalPoint().at(0);
}

} // namespace

CalculatorPanel::CalculatorPanel(QWidget *parent) : QWidget(parent)
{
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setAlignment(Qt::AlignRight);
    m_display->setReadOnly(true);
    // The filter turns keys typed while the display has focus into press() calls; being read-only,
    // the display is never edited directly.
    m_display->installEventFilter(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_display, 0, 0, 1, 4);
    // keys and captions are parallel: keys[i] is the character passed to press() and captions[i]
    // is its label. Four buttons fill each row, so "=" (i = 18) lands at row 1 + 18/4 = 5, column
    // 18 % 4 = 2, and spans columns 2 and 3.
    const char *keys[] = {"C", "<", "~", "/", "7", "8", "9", "*", "4", "5",
                          "6", "-", "1", "2", "3", "+", "0", ".", "="};
    const QStringList captions = {
        QStringLiteral("C"), QStringLiteral("←"),  QStringLiteral("±"), QStringLiteral("/"),
        QStringLiteral("7"), QStringLiteral("8"),  QStringLiteral("9"), QStringLiteral("*"),
        QStringLiteral("4"), QStringLiteral("5"),  QStringLiteral("6"), QStringLiteral("-"),
        QStringLiteral("1"), QStringLiteral("2"),  QStringLiteral("3"), QStringLiteral("+"),
        QStringLiteral("0"), QString(separator()), QStringLiteral("=")};
    for (int i = 0; i < int(std::size(keys)); ++i) {
        auto *button = new QPushButton(captions.at(i), this);
        // NoFocus keeps the focus on the display after a click, so typed keys still reach the
        // event filter; autoDefault off keeps these buttons from acting as a dialog's default
        // button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        const QChar key = QLatin1Char(keys[i][0]);
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        const int row = 1 + i / 4;
        const int column = i % 4;
        if (key == QLatin1Char('='))
            grid->addWidget(button, row, column, 1, 2);
        else
            grid->addWidget(button, row, column);
    }
    setFocusProxy(m_display);
}

// Example: 2.345 scales to 234.4999…; adding 0.5 plus a tolerance of about 2.3e-7 reaches at least
// 235, and trunc gives 2.35. Negative values mirror this, so -2.345 gives -2.35 (halves away from
// zero).
double CalculatorPanel::roundTo2(double value)
{
    // A binary double holds 2.345 as 2.34499999...; a tolerance far below a cent keeps
    // the half that the user sees from being rounded the wrong way.
    const double scaled = value * 100.0;
    // The tolerance grows with the magnitude, so it stays proportional to the representation error
    // of large values; for |scaled| below 1 it is 1e-9.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    const double shifted = scaled >= 0 ? scaled + 0.5 + tolerance : scaled - 0.5 - tolerance;
    return std::trunc(shifted) / 100.0;
}

void CalculatorPanel::setValue(const QVariant &value)
{
    // A value set from outside starts a fresh calculation: no pending operator, and the next digit
    // replaces the shown number.
    m_pending = QChar();
    m_accumulator = 0;
    m_startNew = true;
    if (value.isNull() || !value.isValid())
        m_display->clear();
    else
        showNumber(value.toDouble());
}

QVariant CalculatorPanel::value() const
{
    if (m_display->text().isEmpty())
        return {};
    return displayNumber();
}

QString CalculatorPanel::displayText() const
{
    return m_display->text();
}

double CalculatorPanel::displayNumber() const
{
    QString text = m_display->text();
    text.replace(separator(), QLatin1Char('.'));
    return text.toDouble();
}

void CalculatorPanel::showNumber(double value)
{
    // Examples: 2.50 gives "2.5"; 100.00 gives "100." and then "100", because the loop stops once
    // the dot is last; -0.001 gives "-0.00", then "-0", then "0".
    QString text = QString::number(value, 'f', 2);
    // Trailing zeros of the decimals say nothing.
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0'))))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    text.replace(QLatin1Char('.'), separator());
    m_display->setText(text);
}

void CalculatorPanel::applyPending()
{
    // With no pending operator the result is the operand itself, so "=" alone only re-rounds the
    // display; division by zero yields 0 instead of infinity.
    const double operand = displayNumber();
    double result = operand;
    if (m_pending == QLatin1Char('+'))
        result = m_accumulator + operand;
    else if (m_pending == QLatin1Char('-'))
        result = m_accumulator - operand;
    else if (m_pending == QLatin1Char('*'))
        result = m_accumulator * operand;
    else if (m_pending == QLatin1Char('/'))
        result = operand == 0 ? 0 : m_accumulator / operand;
    // The accumulator is stored already rounded, so 1 / 3 * 3 computes 0.33 * 3 = 0.99.
    m_accumulator = roundTo2(result);
    m_pending = QChar();
    showNumber(m_accumulator);
}

void CalculatorPanel::press(QChar key)
{
    QString text = m_display->text();
    // A digit after an operator or a result replaces the display, and so does a digit after a lone
    // "0", so "0" then "5" shows "5" and not "05".
    if (key.isDigit()) {
        if (m_startNew || text == QStringLiteral("0"))
            text.clear();
        m_display->setText(text + key);
        m_startNew = false;
    } else if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
        // A separator right after a result starts "0,"; a second separator in the same number is
        // ignored.
        if (m_startNew)
            text = QStringLiteral("0");
        if (!text.contains(separator()))
            m_display->setText(text + separator());
        m_startNew = false;
    } else if (QStringLiteral("+-*/").contains(key)) {
        // On an empty display the operator is only recorded. With an operator pending and a new
        // number typed, the chain is computed at once (2 + 3 + shows 5). A second operator pressed
        // right after another only replaces it, because the display already holds the accumulator.
        if (!text.isEmpty()) {
            if (!m_pending.isNull() && !m_startNew)
                applyPending();
            else
                m_accumulator = displayNumber();
        }
        m_pending = key;
        m_startNew = true;
    } else if (key == QLatin1Char('=')) {
        // The result stays on the display with m_startNew set, so the next digit starts a new
        // number.
        if (!text.isEmpty())
            applyPending();
        m_startNew = true;
    } else if (key == QLatin1Char('C')) {
        setValue(QVariant());
    } else if (key == QLatin1Char('<')) {
        // Backspace works only on a number being typed; a result or an externally set value cannot
        // be chopped. Chopping the last character leaves an empty display, which value() reports
        // as null.
        if (!m_startNew) {
            text.chop(1);
            m_display->setText(text);
        }
    } else if (key == QLatin1Char('~')) {
        // Going through showNumber() rounds the number to two decimals and drops a trailing
        // separator, so "1," becomes "-1".
        if (!text.isEmpty())
            showNumber(-displayNumber());
    }
}

bool CalculatorPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Events for other objects, and events other than key presses, go to the base class.
    if (watched != m_display || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    switch (keyEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(QLatin1Char('='));
        // The signal follows the pending operation, so value() already holds the final result when
        // it fires.
        Q_EMIT confirmed();
        return true;
    case Qt::Key_Backspace:
        press(QLatin1Char('<'));
        return true;
    case Qt::Key_Delete:
        press(QLatin1Char('C'));
        return true;
    // Returning false passes these keys on unhandled, so Escape and Tab keep their usual handling
    // in the surrounding window.
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const QString text = keyEvent->text();
    // Only single characters of the calculator's alphabet are taken; 'C' and '~' are not reachable
    // this way. Any other key returns false and reaches the read-only display.
    if (text.size() == 1 && QStringLiteral("0123456789.,+-*/=").contains(text.at(0))) {
        press(text.at(0));
        return true;
    }
    return false;
}

} // namespace vesk
