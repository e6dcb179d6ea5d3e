/*
 * Spells whole numbers in Russian words and builds the amount phrases of printed documents.
 * NumToWords walks the digits left to right, each taking the hundreds, tens or units word by its
 * place within a group of three, and after a non-zero group's units it adds the scale word whose
 * form PluralForm picks from that units digit. AmountInWords and AmountInDigits both round to
 * whole minor units first, then split into whole and minor parts.
 */
#include "NumTools.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace vesk {

namespace {

using Words = std::array<const char *, 10>;

// Units of the thousands triad: feminine "одна", "две".
constexpr Words kUnitsThousands = {"",      "одна ",  "две ",  "три ",    "четыре ",
                                   "пять ", "шесть ", "семь ", "восемь ", "девять "};
// Units of every other triad.
constexpr Words kUnits = {"",      "один ",  "два ",  "три ",    "четыре ",
                          "пять ", "шесть ", "семь ", "восемь ", "девять "};
constexpr Words kTeens = {"десять ",       "одиннадцать ", "двенадцать ",  "тринадцать ",
                          "четырнадцать ", "пятнадцать ",  "шестнадцать ", "семнадцать ",
                          "восемнадцать ", "девятнадцать "};
constexpr Words kTens = {"",
                         "",
                         "двадцать ",
                         "тридцать ",
                         "сорок ",
                         "пятьдесят ",
                         "шестьдесят ",
                         "семьдесят ",
                         "восемьдесят ",
                         "девяносто "};
constexpr Words kHundreds = {"",         "сто ",      "двести ",  "триста ",    "четыреста ",
                             "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};

struct Scale
{
    const char *one;
    const char *few;
    const char *many;
};

constexpr std::array<Scale, 8> kScales = {{
    {"тысяча ", "тысячи ", "тысяч "},
    {"миллион ", "миллиона ", "миллионов "},
    {"миллиард ", "миллиарда ", "миллиардов "},
    {"триллион ", "триллиона ", "триллионов "},
    {"квадриллион ", "квадриллиона ", "квадриллионов "},
    {"квинтиллион ", "квинтиллиона ", "квинтиллинов "},
    {"секстиллион ", "секстиллиона ", "секстиллионов "},
    {"септиллион ", "септиллиона ", "септиллионов "},
}};

// A character that is not a decimal digit reads as 0, which is how a leading sign or blank adds no
// words.
int digitAt(const QString &text, qsizetype pos)
{
    const QChar ch = text.at(pos);
    return (ch >= u'0' && ch <= u'9') ? ch.unicode() - u'0' : 0;
}

// Upper-cases only the first character, through the current locale, and leaves the rest as it is.
QString upperFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = QLocale().toUpper(text.left(1)).at(0);
    return text;
}

} // namespace

QString NumToWords(const QString &digits)
{
    // A working copy, because a teen overwrites its second digit here with '0'.
    QString work = digits;
    const qsizetype length = work.size();
    QString result;
    // Counts non-zero words in the current group; a group of zeros gets no scale word, so
    // "1000000" prints no "тысяч".
    int nonZero = 0;
    for (qsizetype p = 1; p <= length; ++p) {
        const int d = digitAt(work, p - 1);
        const qsizetype after = length - p;
        // Position within its group of three counted from the right: 1 is units, 2 tens, 0
        // hundreds. For "1234" the digits get 1, 0, 2, 1.
        const int place = int((length - p + 1) % 3);
        if (place == 0) {
            result += QString::fromUtf8(kHundreds[d]);
            if (d > 0)
                ++nonZero;
        } else if (place == 2) {
            if (d == 1) {
                // The teen word covers the next digit, which then counts as 0 for the units
                // step and for the choice of the scale word.
                const int next = p < length ? digitAt(work, p) : 0;
                result += QString::fromUtf8(kTeens[next]);
                if (p < length)
                    work[p] = u'0';
                ++nonZero;
            } else {
                result += QString::fromUtf8(kTens[d]);
                if (d > 0)
                    ++nonZero;
            }
        } else {
            if (d > 0)
                ++nonZero;
            result += QString::fromUtf8(after == 3 ? kUnitsThousands[d] : kUnits[d]);
            // `after` counts the digits to the right; 3, 6 ... 24 pick the eight scale words, e.g.
            // after 6 is kScales[1].
            if (nonZero > 0 && after >= 3 && after <= 24 && after % 3 == 0) {
                const Scale &scale = kScales[after / 3 - 1];
                result += PluralForm(work.mid(p - 1, 1), QString::fromUtf8(scale.one),
                                     QString::fromUtf8(scale.few), QString::fromUtf8(scale.many));
            }
            nonZero = 0;
        }
    }
    qsizetype from = 0;
    qsizetype to = result.size();
    while (from < to && result.at(from).unicode() <= 32)
        ++from;
    while (to > from && result.at(to - 1).unicode() <= 32)
        --to;
    result = result.mid(from, to - from);
    // Nothing but zeros, or an empty string, gives "ноль".
    if (result.isEmpty())
        result = QStringLiteral("ноль");
    return upperFirst(result);
}

QString PluralForm(const QString &number, const QString &one, const QString &few,
                   const QString &many)
{
    bool ok = false;
    // Only the last two characters count: "12" and "112" give `many`, "21" gives `one`, "3" gives
    // `few`; text that does not parse counts as 0, hence `many`.
    int n = number.right(2).toInt(&ok);
    if (!ok)
        n = 0;
    const int r = n % 10;
    if (r == 1 && n != 11)
        return one;
    if (r >= 2 && r <= 4 && (n < 12 || n > 14))
        return few;
    return many;
}

QString AmountInWords(double amount, const QString &currencyName, const QString &minorName)
{
    // Amounts are counted in whole minor units first, so that a fraction like .995 cannot
    // print as "100" minor units.
    const qint64 cents = std::llround(amount * 100.0);
    const qint64 whole = cents / 100;
    // The minor part is taken without sign: -1.5 gives whole -1 and minor 50.
    const qint64 minor = std::abs(cents % 100);
    return NumToWords(QLatin1Char('0') + QString::number(whole)) + QLatin1Char(' ') +
           currencyName + QLatin1Char(' ') +
           QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') + minorName;
}

QString AmountInDigits(double amount, const QString &currencyName, const QString &minorName,
                       bool widened)
{
    const qint64 cents = std::llround(amount * 100.0);
    const qint64 whole = cents / 100;
    const qint64 minor = std::abs(cents % 100);
    QString sign;
    // With a whole part of 0 the number prints no minus of its own, so -0.5 would read "0"; the
    // sign is added to give "-0 руб. 50 коп.".
    if (cents < 0 && whole == 0)
        sign = QStringLiteral("-");
    // A currency name that ends with its own point gets no second one.
    const QString point = currencyName.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
    return sign + QString::number(whole) + QLatin1Char(' ') + currencyName + point +
           QLatin1Char(' ') + (widened ? QStringLiteral(" ") : QString()) +
           QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') + minorName;
}

} // namespace vesk
