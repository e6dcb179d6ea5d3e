#pragma once

#include <QString>

// Russian words for whole numbers and the amount phrase printed on documents
// ("Одна тысяча двести тридцать четыре рубль 50 коп.").
namespace vesk {

// Words for a number given as decimal digits, most significant first; leading zeros change
// nothing and a character that is not a digit counts as 0. First letter upper-cased.
QString NumToWords(const QString &digits);

// The form of a counted word for the number (its last two characters decide).
QString PluralForm(const QString &number, const QString &one, const QString &few,
                   const QString &many);

// Whole units in words, the currency name, the minor units as two digits and their name.
QString AmountInWords(double amount, const QString &currencyName, const QString &minorName);

// The amount in digits as the cash receipt order and the offset act print it: whole units, the
// currency name with its point, the minor units as two digits and their name ("1500 руб. 25
// коп."). Rounded to minor units first; `widened` puts one more blank before the minor units.
QString AmountInDigits(double amount, const QString &currencyName, const QString &minorName,
                       bool widened = false);

} // namespace vesk
