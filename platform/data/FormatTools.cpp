/*
 * Formats numbers, dates and field values as Russian display text, reads loose numeric text back
 * as a double, and builds the change-list lines that describe an edited value. FormatFloat splits
 * a pattern into positive, negative and zero sections and lays the digits out with formatSection.
 * FormatDateTime walks runs of pattern letters. formatFieldValue picks one of these by field type.
 * ListValueChange compares values through plainText before describing them with DescribeValue.
 * Number separators come from the shared formatSettings, which is seeded once from the system
 * locale.
 */
#include "FormatTools.h"

#include "Decimal.h"

#include <QLocale>

namespace vesk {

namespace {

// Indexed by month - 1; FormatDateGenitive rewrites these long names into their genitive form.
const char16_t *const longMonths[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",
                                      u"Май",    u"Июнь",    u"Июль",     u"Август",
                                      u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t *const shortMonths[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                       u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
// Sunday first, as QDate::dayOfWeek() % 7 counts.
const char16_t *const longDays[] = {u"воскресенье", u"понедельник", u"вторник", u"среда",
                                    u"четверг",     u"пятница",     u"суббота"};
// Indexed the same Sunday-first way as longDays.
const char16_t *const shortDays[] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};

// Splits at ';' outside quotes.
QStringList sections(const QString &format)
{
    // Starts with one empty section so that text before the first ';' has a place to go. A
    // trailing ';' leaves an empty last section, and quote characters stay in the text for
    // formatSection to read.
    QStringList result{QString()};
    // Holds the open quote character; only the same character closes it, so a ' inside "..." does
    // not end the quote.
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            result << QString();
            continue;
        }
        result.last() += c;
    }
    return result;
}

QString shortest(double value)
{
    // Fifteen significant digits hide binary noise: 0.1+0.2 prints as "0.3". Very large or very
    // small values come out in exponent form.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', formatSettings().decimalSeparator);
    return text;
}

// A first pass reads the placeholders 0 # . , and the literal text, and a second pass builds the
// number. Example: "#,##0.00" with 1234.5 gives minInt 1, maxDec 2 and minDec 2; with separators '
// ' and ',' the result is "1 234,50".
QString formatSection(const QString &section, double value, bool withSign)
{
    QString prefix, suffix;
    int minInt = 0, minDec = 0, maxDec = 0;
    bool grouping = false, seenPlaceholder = false, afterPoint = false, numberDone = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString &literal = seenPlaceholder ? suffix : prefix;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            literal += section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            // Once literal text follows a placeholder the number is finished, so any later 0, #, .
            // or , is copied as text.
            if (seenPlaceholder)
                numberDone = true;
            i = end < 0 ? section.size() : end;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#' || c == u'.' || c == u',';
        if (!placeholder || numberDone) {
            literal += c;
            if (seenPlaceholder)
                numberDone = true;
            continue;
        }
        seenPlaceholder = true;
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            // A comma before the point turns grouping on; a comma after the point changes nothing.
            grouping = grouping || !afterPoint;
        } else if (afterPoint) {
            // Each decimal placeholder allows one more digit, and minDec stops at the last '0', so
            // "0.0#" keeps one to two decimals.
            ++maxDec;
            if (c == u'0')
                minDec = maxDec;
        } else if (c == u'0') {
            ++minInt;
        }
    }
    // A section without placeholders prints only its literal text, as a zero section of "-" does.
    if (!seenPlaceholder)
        return prefix;

    QString digits = QString::number(std::abs(value), 'f', maxDec);
    QString intPart = digits, decPart;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0) {
        intPart = digits.left(point);
        decPart = digits.mid(point + 1);
    }
    // Drops optional trailing zeros: with "0.##", 2.5 becomes "2.50" and then "2.5", while 3
    // becomes "3".
    while (decPart.size() > minDec && decPart.endsWith(u'0'))
        decPart.chop(1);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // Without a '0' before the point a zero integer part vanishes, so "#.##" prints 0.5 as ".5".
    if (intPart == u"0" && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    if (grouping) {
        // Inserts a separator every three digits from the right: "1234567" gets them at positions
        // 4 and then 1.
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, formatSettings().thousandSeparator);
    }
    QString number = intPart;
    if (!decPart.isEmpty())
        number += formatSettings().decimalSeparator + decPart;
    // Tests the rounded text rather than value, so -0.001 under "0.00" prints "0.00" with no minus
    // sign.
    const bool zero = !std::any_of(digits.begin(), digits.end(),
                                   [](QChar d) { return d.isDigit() && d != u'0'; });
    // Negative sections pass withSign false; they show abs(value) and carry their own marks, such
    // as "(0.00)".
    const QString sign = withSign && value < 0 && !zero ? QStringLiteral("-") : QString();
    return sign + prefix + number + suffix;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Text of a value as the change lists compare it.
QString plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    // Dates go through the DateTime display rule, so a midnight value compares as its date only.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return formatFieldValue(FieldType::DateTime, value, QString());
    return value.toString().trimmed();
}

// Bool and char types do not count as numbers here; DescribeValue shows Bool as words instead.
bool isNumber(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return true;
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

FormatSettings &formatSettings()
{
    // Initialised on first call and returned by reference, so a change made by any caller affects
    // all later FormatFloat output.
    static FormatSettings settings{QLocale::system().decimalPoint().at(0),
                                   QLocale::system().groupSeparator().at(0)};
    return settings;
}

// Example: for "0.00;(0.00);-", -5 gives "(5.00)" and 0 gives "-". An empty format uses
// shortest().
QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return shortest(value);
    const QStringList parts = sections(format);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return formatSection(parts[1], value, false);
    // The zero test is exact, so 0.001 still uses the first section and may print "0.00".
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        return formatSection(parts[2], value, false);
    return formatSection(parts[0], value, true);
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            // Moves past the closing quote; an unmatched quote takes the rest of the format as
            // text.
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype n = 1;
        // Groups a run of one letter case-insensitively, so "DD" and "dd" are the same token.
        while (i + n < format.size() && format[i + n].toLower() == lower)
            ++n;
        i += n;
        switch (lower.unicode()) {
        case u'd':
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += twoDigits(d.day());
            else if (n == 3)
                out += QString::fromUtf16(shortDays[d.dayOfWeek() % 7]);
            else
                out += QString::fromUtf16(longDays[d.dayOfWeek() % 7]);
            lastWasHour = false;
            break;
        case u'm':
            // An "m" or "mm" after an hour means minutes. Only d, m and y clear the flag, so in
            // "hh:mm" the ':' does not stop the "mm" from reading as minutes.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += twoDigits(d.month());
            } else if (n == 3) {
                out += QString::fromUtf16(shortMonths[d.month() - 1]);
            } else {
                out += QString::fromUtf16(longMonths[d.month() - 1]);
            }
            lastWasHour = false;
            break;
        case u'y':
            // One or two letters give the year modulo 100: 2026 becomes "26".
            out += n <= 2 ? twoDigits(d.year() % 100) : QString::number(d.year());
            lastWasHour = false;
            break;
        case u'h':
            out += n == 1 ? QString::number(t.hour()) : twoDigits(t.hour());
            lastWasHour = true;
            break;
        case u'n':
            out += n == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            break;
        case u's':
            out += n == 1 ? QString::number(t.second()) : twoDigits(t.second());
            break;
        case u'z':
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(t.msec());
            break;
        case u'/':
            // Each '/' becomes '.'.
            out += QString(n, u'.');
            break;
        default:
            // Any other character, including an unrecognised letter run, is copied unchanged.
            out += QString(n, c);
            break;
        }
    }
    return out;
}

QString formatFieldValue(FieldType type, const QVariant &value, const QString &displayFormat)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        // With a display format, integers go through FormatFloat as doubles.
        return displayFormat.isEmpty() ? QString::number(value.toLongLong())
                                       : FormatFloat(displayFormat, value.toDouble());
    case FieldType::Float:
    case FieldType::Decimal:
        return FormatFloat(displayFormat, VariantToFloat(value));
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!displayFormat.isEmpty())
            return FormatDateTime(displayFormat, dt);
        // A midnight value shows its date only; here "mm" is the month because no hour comes
        // before it.
        return FormatDateTime(dt.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy")
                                                       : QStringLiteral("dd.mm.yyyy hh:nn:ss"),
                              dt);
    }
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case FieldType::Bytes:
        return QString();
    default:
        return value.toString();
    }
}

// Spaces and non-breaking spaces are removed and a comma is read as the point: "1 234,5" gives
// 1234.5. "1,234.5" becomes "1.234.5" and yields 0, as empty or unparsable text does.
double StrToFloatClean(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.replace(u',', u'.');
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? v : 0;
}

double VariantToFloat(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toDouble();
    // Strings go through the lenient parse; other types use QVariant's own conversion, and a
    // failed one yields 0.
    if (value.typeId() == QMetaType::QString)
        return StrToFloatClean(value.toString());
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : 0;
}

QString DayOfWeekName(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // Sunday (7) gets its own literal. Days 1 to 6 equal their index in the Sunday-first table.
    if (date.dayOfWeek() == 7)
        return QStringLiteral("воскресение");
    return QString::fromUtf16(longDays[date.dayOfWeek()]);
}

QDateTime DayBoundary(bool end, const QDateTime &date)
{
    // End gives the last millisecond of the same day; otherwise midnight.
    return QDateTime(date.date(), end ? QTime(23, 59, 59, 999) : QTime(0, 0));
}

QString FormatDateGenitive(const QString &format, const QDateTime &date)
{
    // Day 0 of the old date system (30.12.1899) and anything before it means "no date".
    if (!date.isValid() || date.date() <= QDate(1899, 12, 30))
        return QString();
    QString text = FormatDateTime(format, date);
    // Only a format with month names ("mmm" or longer) is changed; numeric months are returned as
    // they are.
    if (!format.contains(QLatin1String("mmm"), Qt::CaseInsensitive))
        return text;
    // Turns long month names into the genitive by case-insensitive replacement in the whole text,
    // e.g. "Январь" becomes "Января" and "Август" becomes "Августа".
    switch (date.date().month()) {
    case 1:
    case 9:
    case 10:
    case 11:
    case 12:
        text.replace(QStringLiteral("рь"), QStringLiteral("ря"), Qt::CaseInsensitive);
        break;
    case 2:
    case 4:
    case 7:
        text.replace(QStringLiteral("ль"), QStringLiteral("ля"), Qt::CaseInsensitive);
        break;
    case 3:
        text.replace(QStringLiteral("Март"), QStringLiteral("Марта"), Qt::CaseInsensitive);
        break;
    case 5:
        text.replace(QStringLiteral("Май"), QStringLiteral("Мая"), Qt::CaseInsensitive);
        break;
    case 6:
        text.replace(QStringLiteral("Июнь"), QStringLiteral("Июня"), Qt::CaseInsensitive);
        break;
    case 8:
        text.replace(QStringLiteral("Август"), QStringLiteral("Августа"), Qt::CaseInsensitive);
        break;
    }
    return text;
}

QString DescribeValue(const QVariant &value, bool quote, const QString &numberFormat)
{
    // Numbers use numberFormat, and an empty numberFormat uses shortest().
    if (value.isValid() && !value.isNull() && isNumber(value))
        return FormatFloat(numberFormat, VariantToFloat(value));
    QString text;
    if (value.typeId() == QMetaType::Bool)
        text = value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    else
        text = plainText(value);
    // Invalid, null and blank values all show as the same "not set" text.
    if (text.isEmpty())
        text = QStringLiteral("не задано");
    return quote ? u'"' + text + u'"' : text;
}

void ListValueChange(const QVariant &oldValue, const QVariant &newValue, const QString &label,
                     const QString &numberFormat, bool detailed, QStringList &list)
{
    // Compared by plainText, so values of different types with the same text count as unchanged:
    // int 5 and the string " 5 " both give "5".
    if (plainText(oldValue) == plainText(newValue))
        return;
    QString line = QStringLiteral("изменено ") + label;
    // Detailed lines add both values quoted, in the form: old -> new.
    if (detailed)
        line += QStringLiteral(": ") + DescribeValue(oldValue, true, numberFormat)
            + QStringLiteral(" -> ") + DescribeValue(newValue, true, numberFormat);
    list << line;
}

} // namespace vesk
