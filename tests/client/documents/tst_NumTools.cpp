/*
 * Data-driven Qt tests for the number helpers. NumToWords spells a digit string as Russian words,
 * and PluralForm picks one of three forms from a number's last digits. AmountInWords and
 * AmountInDigits format a money amount with a currency name and a minor-unit label. Each test slot
 * has a _data slot that fills a table whose columns the test fetches by name with QFETCH, so one
 * comparison runs per row.
 */
#include "NumTools.h"

#include <QtTest>

using namespace vesk;

class TestNumTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numToWords_data();
    void numToWords();
    void pluralForm_data();
    void pluralForm();
    void amountInWords_data();
    void amountInWords();
    void amountInDigits_data();
    void amountInDigits();
};

void TestNumTools::numToWords_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("words");

    // Most digit strings carry a leading 0, and the expected words show that leading zeros add
    // nothing: 0001250 reads like 01250, and an empty string reads like 0. The dash in 0-5 and the
    // x in 0x1 add nothing either. Thousands take feminine forms (Одна, Две) while millions and
    // above take masculine ones (Один, Два), and each noun follows the plural rule: 21000 gives
    // Двадцать одна тысяча but 22000 gives Двадцать две тысячи.
    const QList<std::pair<const char *, const char *>> rows = {
        {"0", "Ноль"},
        {"000", "Ноль"},
        {"", "Ноль"},
        {"01", "Один"},
        {"02", "Два"},
        {"05", "Пять"},
        {"010", "Десять"},
        {"011", "Одиннадцать"},
        {"019", "Девятнадцать"},
        {"021", "Двадцать один"},
        {"040", "Сорок"},
        {"090", "Девяносто"},
        {"0100", "Сто"},
        {"0111", "Сто одиннадцать"},
        {"0112", "Сто двенадцать"},
        {"0999", "Девятьсот девяносто девять"},
        {"01000", "Одна тысяча"},
        {"02000", "Две тысячи"},
        {"03000", "Три тысячи"},
        {"04000", "Четыре тысячи"},
        {"05000", "Пять тысяч"},
        {"011000", "Одиннадцать тысяч"},
        {"012000", "Двенадцать тысяч"},
        {"021000", "Двадцать одна тысяча"},
        {"021001", "Двадцать одна тысяча один"},
        {"022000", "Двадцать две тысячи"},
        {"0111000", "Сто одиннадцать тысяч"},
        {"0200000", "Двести тысяч"},
        {"01000000", "Один миллион"},
        {"01000001", "Один миллион один"},
        {"02000000", "Два миллиона"},
        {"05000000", "Пять миллионов"},
        {"011000000", "Одиннадцать миллионов"},
        {"021000000", "Двадцать один миллион"},
        {"022000000", "Двадцать два миллиона"},
        {"01000000000", "Один миллиард"},
        {"05000000000", "Пять миллиардов"},
        {"01000000000000", "Один триллион"},
        {"03000000000000000", "Три квадриллиона"},
        {"05000000000000000000", "Пять квинтиллинов"},
        {"01000000000000000000000", "Один секстиллион"},
        {"02000000000000000000000000", "Два септиллиона"},
        {"01000000000000000000000000000", "Один"},
        {"01250", "Одна тысяча двести пятьдесят"},
        {"0001250", "Одна тысяча двести пятьдесят"},
        {"01234", "Одна тысяча двести тридцать четыре"},
        {"0-5", "Пять"},
        {"0x1", "Один"},
        {"1", "Один"},
        {"12", "Двенадцать"},
    };
    // An empty string would give an empty row tag, so that row is tagged (empty); every other row
    // is tagged by its digits.
    for (const auto &[digits, words] : rows)
        QTest::addRow("%s", *digits ? digits : "(empty)")
            << QString::fromUtf8(digits) << QString::fromUtf8(words);
}

void TestNumTools::numToWords()
{
    QFETCH(QString, digits);
    QFETCH(QString, words);
    QCOMPARE(NumToWords(digits), words);
}

void TestNumTools::pluralForm_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("form");

    // The form follows the last two digits. 11 to 14 give many; otherwise a last digit of 1 gives
    // one, 2 to 4 give few, and the rest give many. For 0104 the last two digits are 04, so it
    // gives few. Empty or non-numeric input, including x1, falls to many, whereas NumToWords reads
    // 0x1 as Один.
    const QList<std::pair<const char *, const char *>> rows = {
        {"1", "one"},
        {"2", "few"},
        {"4", "few"},
        {"5", "many"},
        {"0", "many"},
        {"11", "many"},
        {"12", "many"},
        {"14", "many"},
        {"21", "one"},
        {"22", "few"},
        {"111", "many"},
        {"101", "one"},
        {"1000000000000", "many"},
        {"", "many"},
        {"abc", "many"},
        {"x1", "many"},
        {"0104", "few"},
    };
    for (const auto &[number, form] : rows)
        QTest::addRow("%s", *number ? number : "(empty)")
            << QString::fromUtf8(number) << QString::fromUtf8(form);
}

void TestNumTools::pluralForm()
{
    QFETCH(QString, number);
    QFETCH(QString, form);
    QCOMPARE(
        PluralForm(number, QStringLiteral("one"), QStringLiteral("few"), QStringLiteral("many")),
        form);
}

void TestNumTools::amountInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("phrase");

    // In every row the currency name is appended exactly as given, not inflected by the amount,
    // and the kopecks always take two digits: 0.07 shows 07 and 1234.5 shows 50.
    QTest::newRow("1234.5") << 1234.5 << "Одна тысяча двести тридцать четыре рубль 50 коп.";
    QTest::newRow("0.07") << 0.07 << "Ноль рубль 07 коп.";
    QTest::newRow("1") << 1.0 << "Один рубль 00 коп.";
    QTest::newRow("2") << 2.0 << "Два рубль 00 коп.";
    QTest::newRow("5") << 5.0 << "Пять рубль 00 коп.";
    QTest::newRow("11") << 11.0 << "Одиннадцать рубль 00 коп.";
    QTest::newRow("21.99") << 21.99 << "Двадцать один рубль 99 коп.";
    QTest::newRow("111.01") << 111.01 << "Сто одиннадцать рубль 01 коп.";
    QTest::newRow("1000000000000") << 1e12 << "Один триллион рубль 00 коп.";
    // 1.999 rounds to 2.00 rather than truncating to 1.99, so the whole part becomes two.
    QTest::newRow("fraction rounds to whole cents") << 1.999 << "Два рубль 00 коп.";
}

void TestNumTools::amountInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, phrase);
    QCOMPARE(AmountInWords(amount, QStringLiteral("рубль"), QStringLiteral("коп.")), phrase);
}

void TestNumTools::amountInDigits_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("widened");
    QTest::addColumn<QString>("digits");

    // A point is added after the currency name, but a name that already ends in a point does not
    // get a second one.
    QTest::newRow("offset act") << 1500.25 << "руб" << false << "1500 руб. 25 коп.";
    QTest::newRow("currency with its own point") << 1500.25 << "руб." << false
                                                 << "1500 руб. 25 коп.";
    // Setting widened shows up only as a second space before the kopecks.
    QTest::newRow("second form") << 1180.0 << "руб" << true << "1180 руб.  00 коп.";
    // Rounding the cents up carries into the whole part: 2.995 becomes 3 руб. 00 коп., not 2 руб.
    // 100 коп.
    QTest::newRow("x.995 rounds up to the next unit") << 2.995 << "руб" << false
                                                      << "3 руб. 00 коп.";
    // 1180 / 118 * 18 is computed in floating point, yet the expected text is exactly 180 руб. 00
    // коп., so the amount is rounded to cents before its whole part is taken.
    QTest::newRow("VAT of 1180 at 18 %") << 1180.0 / 118.0 * 18.0 << "руб" << false
                                         << "180 руб. 00 коп.";
    // The %1 stays in the output as typed, so the currency name is never treated as a QString::arg
    // pattern.
    QTest::newRow("a percent sign in a name is plain text") << 5.5 << "%1" << false
                                                            << "5 %1. 50 коп.";
}

void TestNumTools::amountInDigits()
{
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(bool, widened);
    QFETCH(QString, digits);
    // The minor-unit label is the same коп. for every row; only the amount, the currency and the
    // widened flag vary.
    QCOMPARE(AmountInDigits(amount, currency, QStringLiteral("коп."), widened), digits);
}

QTEST_GUILESS_MAIN(TestNumTools)
#include "tst_NumTools.moc"
