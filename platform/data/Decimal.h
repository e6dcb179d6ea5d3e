#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace vesk {

// An exact decimal with four digits after the point: money and quantities.
// Held as a 64-bit count of ten-thousandths; arithmetic never goes through binary floats
// except in the explicit fromDouble/toDouble conversions.
class Decimal
{
public:
    static constexpr qint64 Scale = 10000;
    static constexpr int Digits = 4;

    constexpr Decimal() = default;
    static constexpr Decimal fromUnits(qint64 units) { return Decimal(units); }
    static constexpr Decimal fromInt(qint64 value) { return Decimal(value * Scale); }
    // Rounds half away from zero to four digits.
    static Decimal fromDouble(double value);
    // Accepts "-1234.5", "0,0001", "12" (surrounding blanks allowed); nullopt when not a number
    // or when it needs more than four decimals or does not fit.
    static std::optional<Decimal> fromString(QStringView text);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const;
    // Shortest exact text with '.' as the separator: "1234.5", "-0.0001", "0".
    QString toString() const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr auto operator<=>(const Decimal &) const = default;

    Decimal operator-() const { return Decimal(-m_units); }
    Decimal operator+(Decimal other) const { return Decimal(m_units + other.m_units); }
    Decimal operator-(Decimal other) const { return Decimal(m_units - other.m_units); }
    Decimal &operator+=(Decimal other) { m_units += other.m_units; return *this; }
    Decimal &operator-=(Decimal other) { m_units -= other.m_units; return *this; }
    // Products and quotients are rounded half away from zero to four digits.
    Decimal operator*(Decimal other) const;
    Decimal operator/(Decimal other) const; // throws VeskError on division by zero

private:
    constexpr explicit Decimal(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// Registers the QVariant conversions Decimal <-> double / QString / qlonglong.
// Called by every unit that puts Decimals into QVariants; safe to call many times.
void registerDecimalType();

} // namespace vesk

Q_DECLARE_METATYPE(vesk::Decimal)
