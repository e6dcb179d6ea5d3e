#pragma once

#include "DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Number, date and text formatting in Russian as the windows use it.
namespace vesk {

// The separators numbers are written and read with; taken from the system locale at start
// (',' and a non-breaking space in Russian), changeable for tests.
struct FormatSettings
{
    QChar decimalSeparator;
    QChar thousandSeparator;
};
FormatSettings &formatSettings();

// Delphi-style number format: "0", "0.00", "#,##0.00", "0.##", "#,##0.00 р.";
// ';' separates positive;negative;zero sections; quoted text is copied. An empty format
// gives the shortest exact text.
QString FormatFloat(const QString &format, double value);
// Delphi-style date format: "dd.mm.yyyy", "d mmmm yyyy", "hh:nn:ss", "dddd", "ddd".
// Month names are the nominative ones ("Март"); see FormatDateGenitive.
QString FormatDateTime(const QString &format, const QDateTime &value);

// A field value as grids show it: numbers and dates with the display format (dates without
// one as "dd.mm.yyyy", with " hh:nn:ss" when the time is not midnight), booleans "Да"/"Нет",
// Null and bytes as "".
QString formatFieldValue(FieldType type, const QVariant &value, const QString &displayFormat);

// The numeric value of a variant; 0 for Null, empty or a text that is not a number.
double VariantToFloat(const QVariant &value);
// Trims, drops blanks and non-breaking spaces, accepts ',' or '.' as the decimal separator;
// 0 when empty or not a number.
double StrToFloatClean(const QString &text);
// "воскресение", "понедельник", ... "суббота".
QString DayOfWeekName(const QDate &date);
// The day at 00:00:00.000, or with end at 23:59:59.999.
QDateTime DayBoundary(bool end, const QDateTime &date);
// FormatDateTime with month names put into the genitive ("8 Марта 2026"); an invalid date
// gives "".
QString FormatDateGenitive(const QString &format, const QDateTime &date);

// Texts of values for the lists of changes shown before a save.
// Empty/Null/blank -> "не задано"; bool -> "Да"/"Нет"; numbers -> FormatFloat(numberFormat)
// (never quoted); the rest trimmed text. quote encloses non-numbers in double quotes.
QString DescribeValue(const QVariant &value, bool quote, const QString &numberFormat);
// Adds "изменено <label>[: old -> new]" to list when the trimmed texts differ.
void ListValueChange(const QVariant &oldValue, const QVariant &newValue, const QString &label,
                     const QString &numberFormat, bool detailed, QStringList &list);

} // namespace vesk
