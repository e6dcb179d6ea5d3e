/*
 * Checks the CBOR value codec by encoding Qt values with writeValue and reading bytes back with
 * readDocument. It covers round trips, exact encodings, hand-built inputs, and inputs and values
 * the codec must refuse with a WireError. The helpers in the anonymous namespace write CBOR one
 * item at a time, so a test controls each tag and its content. Results are compared through
 * wireText renderings. initTestCase fixes the time zone and registers the decimal type before any
 * data row is built, so date-time expectations and decimal values are the same on every machine.
 */
#include "Decimal.h"
#include "ValueCodec.h"
#include "WireText.h"

#include <QCborStreamWriter>
#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <QtTest>
#include <ctime>
#include <functional>
#include <limits>

using namespace vesk;
using namespace vesk::wire;
using vesk::test::wireText;

namespace {

// Builds a decimal QVariant from text; the parse result is dereferenced unchecked, so only texts
// that parse as decimals may be passed.
QVariant decimal(const char *text)
{
    return QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(text)));
}

// CBOR written item by item, so tags carry exactly the content a test gives them.
QByteArray cborOf(const std::function<void(QCborStreamWriter &)> &write)
{
    // The writer appends into bytes, which is returned only after the callback has written every
    // item.
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    write(writer);
    return bytes;
}

// Writes the tag header and then the content as a separate item through writeValue, so the content
// uses the codec's own encoding of that QVariant.
QByteArray tagged(quint64 tag, const QVariant &content)
{
    return cborOf([&](QCborStreamWriter &writer) {
        writer.append(QCborTag(tag));
        writeValue(writer, content);
    });
}

// Tag 4 over a two-item array, exponent first and mantissa second; readsInput expects
// decimalTag(-2, 12345) to read as 123.45, that is 12345 × 10^-2.
QByteArray decimalTag(qint64 exponent, qint64 mantissa)
{
    return tagged(4, QVariantList{exponent, mantissa});
}

// The text carries its own offset, and the result is moved to local time, so each expectation
// shares the zone fixed in initTestCase.
QDateTime local(const char *isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs).toLocalTime();
}

// One value encoded as a whole document, the same bytes a round trip feeds to readDocument.
QByteArray encoded(const QVariant &value)
{
    return cborOf([&](QCborStreamWriter &writer) { writeValue(writer, value); });
}

// Under CBOR, each 0x81 opens an array of one item and the final 0xf6 is null, so nestedArrays(2)
// is two arrays deep around a null.
QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, char(0x81)) + QByteArray(1, char(0xf6));
}

} // namespace

// Qt Test runs the private slots in order and gives each test the rows of its _data slot of the
// same name.
class tst_WireValueCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void writesDateTimeAsEpochSeconds();
    void readsInput_data();
    void readsInput();
    void refusesValue_data();
    void refusesValue();
    void refusesToEncode_data();
    void refusesToEncode();
    void refusesDocument_data();
    void refusesDocument();
};

void tst_WireValueCodec::initTestCase()
{
    // A fixed zone without daylight saving keeps the expected texts the same everywhere.
    qputenv("TZ", "MSK-3");
    // tzset makes the C runtime reread TZ after qputenv; without it, local-time conversions could
    // still use the old zone.
    tzset();
    // initTestCase runs before any data slot, so the type is registered before rows that hold
    // Decimal values are built.
    registerDecimalType();
}

void tst_WireValueCodec::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    // Each row has an input and an expected value; row is for cases where the decoder returns a
    // different type, and same uses the value as its own expectation.
    const auto row = [](const char *name, const QVariant &value, const QVariant &expected) {
        QTest::newRow(name) << value << expected;
    };
    const auto same = [&](const char *name, const QVariant &value) { row(name, value, value); };
    same("null", QVariant());
    same("zero", QVariant(0LL));
    same("negative integer", QVariant(-42LL));
    same("int64 max", QVariant(std::numeric_limits<qlonglong>::max()));
    same("int64 min", QVariant(std::numeric_limits<qlonglong>::min()));
    // Integers of any width come back as qlonglong, so plain int and uint rows expect 7LL.
    row("int becomes qlonglong", QVariant(7), QVariant(7LL));
    row("uint becomes qlonglong", QVariant(7u), QVariant(7LL));
    same("float", QVariant(1.5));
    same("negative float", QVariant(-1e-300));
    // 0.25 is exact in single precision, so it reads back as the double 0.25 with nothing lost.
    row("single float", QVariant(0.25f), QVariant(0.25));
    same("true", QVariant(true));
    same("false", QVariant(false));
    same("text", QVariant(QStringLiteral("Остаток на складе")));
    same("empty text", QVariant(QString(u""_qs)));
    same("bytes with zeros", QVariant(QByteArray("\0\1\xff", 3)));
    same("decimal zero", decimal("0"));
    same("decimal", decimal("1234.5678"));
    same("smallest negative decimal", decimal("-0.0001"));
    // Decimals at both ends of the 64-bit unit range must survive the trip unchanged.
    same("decimal max",
         QVariant::fromValue(Decimal::fromUnits(std::numeric_limits<qint64>::max())));
    same("decimal min",
         QVariant::fromValue(Decimal::fromUnits(std::numeric_limits<qint64>::min())));
    same("date-time", QVariant(local("2026-02-01T10:20:30.456+03:00")));
    same("date-time in another offset", QVariant(local("2025-07-15T23:59:59.999-05:00")));
    // A QDate is written as the start of that day in the fixed local zone.
    row("date becomes start of day", QVariant(QDate(2026, 3, 8)),
        QVariant(QDate(2026, 3, 8).startOfDay()));
    // An invalid date-time has no time to write and reads back as null.
    row("invalid date-time is null", QVariant(QDateTime()), QVariant());
    same("nested list", QVariant(QVariantList{1LL, QStringLiteral("a"),
                                              QVariantList{QVariant(), decimal("2.5")}}));
    // A string list is written as an array and comes back as a QVariantList of strings.
    row("string list", QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}),
        QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("y")}));
    same("map", QVariant(QVariantMap{{QStringLiteral("id"), 5LL},
                                     {QStringLiteral("sum"), decimal("-10.01")}}));
}

void tst_WireValueCodec::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    // Comparing wireText renderings rather than QVariants catches a value that comes back with
    // another type but an equal QVariant conversion.
    QCOMPARE(wireText(readDocument(encoded(value))), wireText(expected));
}

void tst_WireValueCodec::writesDateTimeAsEpochSeconds()
{
    // 10:00 Moscow time is 07:00 UTC: tag 1, whole seconds as an integer, milliseconds as the
    // fraction of a double.
    QCOMPARE(encoded(QDateTime(QDate(2026, 2, 1), QTime(10, 0))).toHex(),
             QByteArray("c11a697ef9f0"));
    QCOMPARE(encoded(QDateTime(QDate(2026, 2, 1), QTime(10, 0, 0, 7))).toHex(),
             QByteArray("c1fb41da5fbe7c0072b0"));
    // tag 4, [-4, 123000]
    QCOMPARE(encoded(decimal("12.3")).toHex(), QByteArray("c482231a0001e078"));
}

void tst_WireValueCodec::readsInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QVariant>("expected");
    // The expected value is built from milliseconds; for example, 1700000000.25 seconds becomes
    // 1700000000250 ms.
    const auto epoch = [](qint64 ms) { return QVariant(QDateTime::fromMSecsSinceEpoch(ms)); };
    QTest::newRow("tag 1 integer seconds") << tagged(1, 1700000000LL) << epoch(1700000000000);
    QTest::newRow("tag 1 fractional seconds") << tagged(1, 1700000000.25) << epoch(1700000000250);
    // -86400 seconds is one day before the epoch, so -86400000 ms.
    QTest::newRow("tag 1 before 1970") << tagged(1, -86400LL) << epoch(-86400000);
    QTest::newRow("tag 0 in UTC") << tagged(0, QStringLiteral("2026-02-01T07:00:00Z"))
                                  << QVariant(local("2026-02-01T10:00:00+03:00"));
    // 00:30 at -02:00 is 02:30 UTC, which is 05:30 at the +03:00 zone set in initTestCase.
    QTest::newRow("tag 0 with a negative offset")
        << tagged(0, QStringLiteral("2026-02-01T00:30:00.5-02:00"))
        << QVariant(local("2026-02-01T05:30:00.500+03:00"));
    QTest::newRow("decimal, exponent -2") << decimalTag(-2, 12345) << decimal("123.45");
    QTest::newRow("decimal, exponent 0") << decimalTag(0, -7) << decimal("-7");
    // A positive exponent scales up: 12 × 10^3 = 12000.
    QTest::newRow("decimal, positive exponent") << decimalTag(3, 12) << decimal("12000");
    // 1234500 × 10^-6 = 1.2345 with no digit lost, so six fractional digits are accepted as long
    // as those past the fourth are zero.
    QTest::newRow("decimal, exponent -6 exact") << decimalTag(-6, 1234500) << decimal("1.2345");
    // A zero mantissa is zero whatever the exponent, even -1000.
    QTest::newRow("decimal zero, any exponent") << decimalTag(-1000, 0) << decimal("0");
    QTest::newRow("map of values")
        << QByteArray::fromHex("a2616ef66162f5")
        << QVariant(QVariantMap{{QStringLiteral("n"), QVariant()}, {QStringLiteral("b"), true}});
    QTest::newRow("half-precision float") << QByteArray::fromHex("f93e00") << QVariant(1.5);
    QTest::newRow("single-precision float") << QByteArray::fromHex("fa3fc00000") << QVariant(1.5);
    QTest::newRow("indefinite-length array")
        << QByteArray::fromHex("9f0102ff") << QVariant(QVariantList{1LL, 2LL});
    QTest::newRow("chunked text") << QByteArray::fromHex("7f62d09f62d180ff")
                                  << QVariant(QStringLiteral("Пр"));
    // Builds the same shape as nestedArrays(MaxNesting): MaxNesting lists around a null, the
    // deepest input accepted; one level more is refused in refusesDocument.
    QVariant deepest;
    for (int depth = 0; depth < MaxNesting; ++depth)
        deepest = QVariantList{deepest};
    QTest::newRow("nesting at the limit") << nestedArrays(MaxNesting) << deepest;
    QTest::newRow("int64 min") << QByteArray::fromHex("3b7fffffffffffffff")
                               << QVariant(std::numeric_limits<qlonglong>::min());
}

void tst_WireValueCodec::readsInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QVariant, expected);
    QCOMPARE(wireText(readDocument(input)), wireText(expected));
}

void tst_WireValueCodec::refusesValue_data()
{
    QTest::addColumn<QByteArray>("input");
    // The message column is only a fragment that the WireError text must contain, not the whole
    // message.
    QTest::addColumn<QString>("message");
    QTest::newRow("tag 0 not a date") << tagged(0, QStringLiteral("yesterday")) << "дата-время";
    QTest::newRow("tag 0 without offset")
        << tagged(0, QStringLiteral("2026-02-01T10:00:00")) << "дата-время";
    QTest::newRow("tag 0 on a number") << tagged(0, 5LL) << "дата-время";
    QTest::newRow("tag 1 on text") << tagged(1, QStringLiteral("1700000000")) << "дата-время";
    // 1e300 seconds is far beyond any QDateTime range.
    QTest::newRow("tag 1 out of range") << tagged(1, 1e300) << "дата-время";
    // 123451 × 10^-5 = 1.23451 needs a fifth fractional digit, one more than the decimal keeps.
    QTest::newRow("decimal with a fifth digit") << decimalTag(-5, 123451) << "знаков после";
    // Max × 10^1 does not fit in 64 bits.
    QTest::newRow("decimal too large")
        << decimalTag(1, std::numeric_limits<qint64>::max()) << "слишком велико";
    QTest::newRow("decimal exponent overflow")
        << decimalTag(std::numeric_limits<qint64>::max(), 1) << "порядок";
    // Tag 4 content must be an array of exactly two integers; these three rows break the type, the
    // count and the item type in turn.
    QTest::newRow("decimal not an array") << tagged(4, 5LL) << "тег 4";
    QTest::newRow("decimal of three") << tagged(4, QVariantList{1LL, 2LL, 3LL}) << "тег 4";
    QTest::newRow("decimal of floats") << tagged(4, QVariantList{-4LL, 1.5}) << "тег 4";
    QTest::newRow("unknown tag") << tagged(99, 1LL) << "тег CBOR 99";
    QTest::newRow("bignum") << QByteArray::fromHex("c249010000000000000000") << "тег CBOR 2";
    QTest::newRow("undefined") << QByteArray::fromHex("f7") << "неподдерживаемое";
    QTest::newRow("simple value") << QByteArray::fromHex("f863") << "неподдерживаемое";
    QTest::newRow("map with integer key") << QByteArray::fromHex("a10102") << "ключи";
}

void tst_WireValueCodec::refusesValue()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    try {
        readDocument(input);
        // Reached only if readDocument returned, meaning the input was accepted.
        QFAIL("accepted");
    } catch (const WireError &error) {
        // The actual message is printed on failure, so a wrong but thrown error is easy to spot.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void tst_WireValueCodec::refusesToEncode_data()
{
    QTest::addColumn<QVariant>("value");
    // QPoint has no wire form, so writing it must throw.
    QTest::newRow("point") << QVariant(QPoint(1, 2));
    QTest::newRow("unsigned above int64") << QVariant(std::numeric_limits<qulonglong>::max());
    // The loop runs MaxValueNesting + 1 times, wrapping the integer one level deeper than the
    // writer allows.
    QVariant deep = 1LL;
    for (int i = 0; i <= MaxValueNesting; ++i)
        deep = QVariantList{deep};
    QTest::newRow("nested too deep") << deep;
}

void tst_WireValueCodec::refusesToEncode()
{
    QFETCH(QVariant, value);
    // Passes only if encoding throws a WireError; returning normally fails the row.
    QVERIFY_THROWS_EXCEPTION(WireError, encoded(value));
}

void tst_WireValueCodec::refusesDocument_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "CBOR";
    QTest::newRow("truncated array") << QByteArray::fromHex("8201") << "CBOR";
    QTest::newRow("truncated text") << QByteArray::fromHex("6461") << "CBOR";
    // The first byte is a complete item, so the refusal comes from the bytes left over after it.
    QTest::newRow("trailing bytes") << QByteArray::fromHex("0100") << "лишние байты";
    QTest::newRow("lone break") << QByteArray::fromHex("ff") << "CBOR";
    QTest::newRow("invalid UTF-8") << QByteArray::fromHex("62c328") << "CBOR";
    // These headers claim lengths far beyond the bytes present, and must fail as bad CBOR.
    QTest::newRow("array claiming 2^32 items")
        << QByteArray::fromHex("9b00000001000000000102") << "CBOR";
    QTest::newRow("bytes claiming 2^40") << QByteArray::fromHex("5b0000010000000000ff") << "CBOR";
    // Values that CBOR can hold but a signed 64-bit integer cannot; int64 min itself is accepted
    // in readsInput.
    QTest::newRow("unsigned above int64")
        << QByteArray::fromHex("1bffffffffffffffff") << "64-битного";
    QTest::newRow("negative below int64")
        << QByteArray::fromHex("3b8000000000000000") << "64-битного";
    QTest::newRow("minus 2^64") << QByteArray::fromHex("3bffffffffffffffff") << "64-битного";
    QTest::newRow("nested too deep") << nestedArrays(MaxNesting + 1) << "вложены";
    // Far past the limit, this checks that the depth refusal still comes out as a WireError at
    // this size.
    QTest::newRow("very deep nesting") << nestedArrays(100000) << "вложены";
    // 100000 tag headers around one integer; the message names the tag being read when the limit
    // is hit.
    QTest::newRow("deep tags") << QByteArray(100000, char(0xc0)) + QByteArray(1, char(0x01))
                               << "(тег 0)";
    QTest::newRow("deep decimal tags")
        << QByteArray(100000, char(0xc4)) + QByteArray(1, char(0x01)) << "(тег 4)";
}

void tst_WireValueCodec::refusesDocument()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        // Same check as refusesValue, for input that is malformed or breaks document limits.
        readDocument(bytes);
        QFAIL("accepted");
    } catch (const WireError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(tst_WireValueCodec)
#include "tst_WireValueCodec.moc"
