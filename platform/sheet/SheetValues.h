#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Value conversions shared by the workbook writer and the template filler, so that a text,
// a rounded number or a date lands in a cell the same way wherever it comes from.
namespace vesk::sheet {

// A text that a spreadsheet would take as a plain number ("12", "-3.5", "0,25", "1 234,5"):
// digits with an optional sign and one decimal separator ('.' or ','), group blanks allowed.
std::optional<double> plainNumber(const QString &text);

// The value rounded half away from zero to the given number of decimals, as a number format
// such as "0.##" shows it.
double roundDecimals(double value, int decimals);

// Days since 30.12.1899 with the time of day as the fraction (the spreadsheet date serial).
double dateSerial(const QDateTime &value);
QDateTime dateFromSerial(double serial);

// Shortest text that reads back as the same double ("1.26", "1e-05").
QString numberText(double value);

} // namespace vesk::sheet
