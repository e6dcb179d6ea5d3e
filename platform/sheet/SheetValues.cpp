/*
 * Converts between cell values and their texts, numbers and dates. plainNumber accepts only plain
 * digit texts with optional group blanks and a decimal separator. roundDecimals rounds half away
 * from zero, and the two serial functions map dates to days since 30.12.1899.
 */
#include "SheetValues.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace vesk::sheet {

std::optional<double> plainNumber(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d{1,3}([ \\x{00A0}]\\d{3})+|\\d+)([.,]\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 40 || !pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QString clean = trimmed;
    clean.remove(QLatin1Char(' '))
        .remove(QChar(0x00A0))
        .replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = clean.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

double roundDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Rounds the value as it is written with 15 significant digits, so that 1.005 (held as
    // 1.00499999...) rounds up as its written form says.
    const double factor = std::pow(10.0, decimals);
    const double scaled = value * factor;
    if (std::fabs(scaled) > 1e15)
        return value;
    // The nudge is 1e-13 of the scaled value: 1.005 × 100 gives 100.49999999999999, which becomes
    // about 100.50000000001 and rounds to 101, so the result is 1.01.
    const double nudge = std::copysign(std::fabs(scaled) * 1e-13, scaled);
    return std::round(scaled + nudge) / factor;
}

double dateSerial(const QDateTime &value)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(value.date());
    const double seconds =
        value.time().isValid() ? value.time().msecsSinceStartOfDay() / 1000.0 : 0.0;
    return double(days) + seconds / 86400.0;
}

QDateTime dateFromSerial(double serial)
{
    static const QDate epoch(1899, 12, 30);
    // Flooring keeps the fraction positive for negative serials: -0.25 gives day -1 plus 0.75,
    // i.e. 29.12.1899 18:00.
    const double days = std::floor(serial);
    const qint64 msecs = std::llround((serial - days) * 86400000.0);
    return QDateTime(epoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

QString numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace vesk::sheet
