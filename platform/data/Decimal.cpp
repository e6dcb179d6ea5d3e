/*
 * Implements Decimal's conversions and rounded arithmetic over its 64-bit count of
 * ten-thousandths, plus its one-time QVariant registration. Multiplication and division widen to
 * __int128 so the intermediate product cannot overflow 64 bits. roundedQuotient is the single
 * place where a wide value is narrowed back, rounding half away from zero.
 */
#include "Decimal.h"

#include "VeskError.h"

#include <QVariant>
#include <cmath>
#include <limits>
#include <mutex>

namespace vesk {

namespace {

// Rounds half away from zero. The divisor is made positive first, and when twice the remainder
// reaches it, the quotient moves one step away from zero: 25/10 gives 3, -25/10 gives -3, 24/10
// gives 2.
qint64 roundedQuotient(__int128 numerator, __int128 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    __int128 quotient = numerator / denominator;
    __int128 remainder = numerator % denominator;
    if (remainder < 0)
        remainder = -remainder;
    if (remainder * 2 >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return static_cast<qint64>(quotient);
}

} // namespace

Decimal Decimal::fromDouble(double value)
{
    // The product is already in ten-thousandths, and llround rounds halves away from zero, so
    // 1.23456 becomes 12346 units.
    return Decimal(static_cast<qint64>(std::llround(value * Scale)));
}

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Both '.' and ',' act as the point; a second separator rejects the text.
        if (c == u'.' || c == u',') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            const int digit = c.unicode() - '0';
            if (seenPoint) {
                // Beyond four decimals only zeros are accepted: "1.50000" parses, while "1.00001"
                // gives nullopt.
                if (fractionDigits == Digits) {
                    if (digit != 0)
                        return std::nullopt;
                    continue;
                }
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else {
                // Rejects the digit if appending it would make whole * Scale exceed the qint64
                // maximum, checked before the multiplication so that nothing overflows.
                if (whole > (std::numeric_limits<qint64>::max() / Scale - digit) / 10)
                    return std::nullopt;
                whole = whole * 10 + digit;
            }
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or a lone point, such as "-" or ".", is not a number.
    if (!seenDigit)
        return std::nullopt;
    // Pads the fraction out to four digits, so ".5" gives fraction 5000.
    for (int d = fractionDigits; d < Digits; ++d)
        fraction *= 10;
    const qint64 units = whole * Scale + fraction;
    return Decimal(negative ? -units : units);
}

double Decimal::toDouble() const
{
    return static_cast<double>(m_units) / Scale;
}

QString Decimal::toString() const
{
    const bool negative = m_units < 0;
    // Negation goes through unsigned arithmetic, so the most negative count still yields its
    // magnitude.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(m_units) : m_units;
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // Left-pads the ten-thousandths to four digits, then drops trailing zeros: 10500 units
        // give "0500", then "05", so the result is "1.05".
        QString digits = QString::number(fraction).rightJustified(Digits, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

Decimal Decimal::operator*(Decimal other) const
{
    return Decimal(roundedQuotient(static_cast<__int128>(m_units) * other.m_units, Scale));
}

Decimal Decimal::operator/(Decimal other) const
{
    if (other.m_units == 0)
        throw VeskError(QStringLiteral("Деление на ноль"));
    // The dividend is scaled up first so the quotient stays in ten-thousandths: 1 / 3 gives 3333
    // units, that is 0.3333.
    return Decimal(roundedQuotient(static_cast<__int128>(m_units) * Scale, other.m_units));
}

void registerDecimalType()
{
    // call_once makes repeated and concurrent calls register only once.
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Decimal>();
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        // Conversion to qlonglong rounds half away from zero, so 2.5 gives 3.
        QMetaType::registerConverter<Decimal, qlonglong>(
            [](const Decimal &d) { return static_cast<qlonglong>(roundedQuotient(d.units(), Decimal::Scale)); });
    });
}

} // namespace vesk
