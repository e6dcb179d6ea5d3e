#include "ValueCodec.h"

#include "Decimal.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QDateTime>
#include <QStringList>
#include <limits>

namespace vesk::wire {

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr QCborTag DecimalTag = QCborTag(QCborKnownTags::Decimal);

[[noreturn]] void fail(const QString &what)
{
    throw WireError(QStringLiteral("Ошибка протокола: ") + what);
}

void checkNesting(int depth)
{
    if (depth > MaxValueNesting)
        fail(QStringLiteral("значение вложено глубже %1 уровней").arg(MaxValueNesting));
}

QCborValue encodeDateTime(const QDateTime &dateTime)
{
    // Written with the sender's own offset, so the text reads as the user's clock time.
    const QDateTime local = dateTime.toLocalTime();
    const QString text =
        local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
    return QCborValue(QCborKnownTags::DateTimeString, text);
}

QCborValue encodeAt(const QVariant &value, int depth)
{
    checkNesting(depth);
    if (!value.isValid() || value.isNull())
        return QCborValue(nullptr);
    registerDecimalType();
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const qint64 units = value.value<Decimal>().units();
        return QCborValue(DecimalTag, QCborArray{-Decimal::Digits, units});
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QCborValue(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 unsignedValue = value.toULongLong();
        if (unsignedValue > quint64(Int64Max))
            fail(QStringLiteral("целое %1 не помещается в 64 бита со знаком").arg(unsignedValue));
        return QCborValue(qint64(unsignedValue));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? encodeDateTime(dateTime) : QCborValue(nullptr);
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? encodeDateTime(date.startOfDay()) : QCborValue(nullptr);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QCborArray array;
        for (const QVariant &item : value.toList())
            array.append(encodeAt(item, depth + 1));
        return array;
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), encodeAt(it.value(), depth + 1));
        return map;
    }
    default:
        fail(QStringLiteral("значение типа %1 не может быть передано")
                 .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// Scales mantissa * 10^exponent to ten-thousandths, refusing anything not exact.
Decimal decodeDecimal(const QCborValue &tagged)
{
    const QCborArray parts = tagged.toArray();
    if (!tagged.isArray() || parts.size() != 2 || !parts.at(0).isInteger()
        || !parts.at(1).isInteger()) {
        fail(QStringLiteral("десятичное число (тег 4) должно быть массивом "
                            "[порядок, мантисса] из двух целых"));
    }
    qint64 units = parts.at(1).toInteger();
    qint64 shift = 0;
    if (qAddOverflow(parts.at(0).toInteger(), qint64(Decimal::Digits), &shift))
        fail(QStringLiteral("порядок десятичного числа вне допустимого диапазона"));
    // Each step either ends the loop or moves a digit, and a 64-bit mantissa has at most 19.
    for (; units != 0 && shift > 0; --shift) {
        if (qMulOverflow(units, qint64(10), &units))
            fail(QStringLiteral("десятичное число слишком велико"));
    }
    for (; units != 0 && shift < 0; ++shift) {
        if (units % 10 != 0)
            fail(QStringLiteral("десятичное число имеет больше %1 знаков после запятой")
                     .arg(Decimal::Digits));
        units /= 10;
    }
    return Decimal::fromUnits(units);
}

QVariant decodeAt(const QCborValue &value, int depth)
{
    switch (value.type()) {
    case QCborValue::Null:
        return QVariant();
    case QCborValue::Integer:
        return QVariant(qlonglong(value.toInteger()));
    case QCborValue::Double:
        return QVariant(value.toDouble());
    case QCborValue::False:
    case QCborValue::True:
        return QVariant(value.toBool());
    case QCborValue::String:
        return QVariant(value.toString());
    case QCborValue::ByteArray:
        return QVariant(value.toByteArray());
    case QCborValue::DateTime: {
        // Tags 0 and 1 arrive here already parsed; a text without an offset would be
        // ambiguous, so it is refused like any other malformed date.
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid() || dateTime.timeSpec() == Qt::LocalTime)
            fail(QStringLiteral("дата-время должно быть текстом RFC 3339 со смещением "
                                "(тег 0) или числом секунд (тег 1)"));
        return QVariant(dateTime.toLocalTime());
    }
    case QCborValue::Array: {
        checkNesting(depth + 1);
        QVariantList list;
        for (const QCborValue &item : value.toArray())
            list.append(decodeAt(item, depth + 1));
        return list;
    }
    case QCborValue::Map: {
        checkNesting(depth + 1);
        QVariantMap map;
        const QCborMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (!it.key().isString())
                fail(QStringLiteral("ключи структуры должны быть текстом"));
            map.insert(it.key().toString(), decodeAt(it.value(), depth + 1));
        }
        return map;
    }
    case QCborValue::Tag:
        if (value.tag() == DecimalTag)
            return QVariant::fromValue(decodeDecimal(value.taggedValue()));
        if (value.tag() == QCborTag(QCborKnownTags::DateTimeString)
            || value.tag() == QCborTag(QCborKnownTags::UnixTime_t)) {
            fail(QStringLiteral("неверная дата-время: ожидается текст RFC 3339 со смещением "
                                "(тег 0) или число секунд (тег 1)"));
        }
        fail(QStringLiteral("неизвестный тег CBOR %1").arg(quint64(value.tag())));
    default:
        fail(QStringLiteral("неподдерживаемое значение CBOR (тип %1)").arg(int(value.type())));
    }
}

[[noreturn]] void failStream(QCborStreamReader &reader)
{
    fail(QStringLiteral("неверные данные CBOR (%1) в позиции %2")
             .arg(reader.lastError().toString())
             .arg(reader.currentOffset()));
}

struct ScanBudget
{
    qint64 items = MaxDocumentItems;
    qint64 containers = MaxDocumentContainers;
};

// Walks the stream without building anything, so depth, counts and integer range are checked
// before QCborValue (whose own nesting limit is far deeper) materialises the document.
void scanItem(QCborStreamReader &reader, int depth, ScanBudget &budget)
{
    if (depth > MaxDocumentNesting)
        fail(QStringLiteral("данные вложены глубже %1 уровней").arg(MaxDocumentNesting));
    if (--budget.items < 0)
        fail(QStringLiteral("в сообщении больше %1 значений").arg(MaxDocumentItems));
    switch (reader.type()) {
    case QCborStreamReader::UnsignedInteger:
        if (reader.toUnsignedInteger() > quint64(Int64Max))
            fail(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
        reader.next();
        break;
    case QCborStreamReader::NegativeInteger: {
        // Holds -1 - n as n + 1; 0 stands for 2^64.
        const quint64 magnitude = quint64(reader.toNegativeInteger());
        if (magnitude == 0 || magnitude > quint64(Int64Max) + 1)
            fail(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
        reader.next();
        break;
    }
    case QCborStreamReader::Array:
    case QCborStreamReader::Map:
        if (--budget.containers < 0)
            fail(QStringLiteral("в сообщении больше %1 массивов и структур")
                     .arg(MaxDocumentContainers));
        if (!reader.enterContainer())
            failStream(reader);
        while (reader.lastError() == QCborError::NoError && reader.hasNext())
            scanItem(reader, depth + 1, budget);
        if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
            failStream(reader);
        break;
    case QCborStreamReader::Tag:
        reader.next();
        if (reader.lastError() != QCborError::NoError)
            failStream(reader);
        scanItem(reader, depth + 1, budget);
        break;
    case QCborStreamReader::Invalid:
        failStream(reader);
    default:
        reader.next();
        break;
    }
    if (reader.lastError() != QCborError::NoError)
        failStream(reader);
}

} // namespace

QCborValue encodeValue(const QVariant &value)
{
    return encodeAt(value, 0);
}

QVariant decodeValue(const QCborValue &value)
{
    return decodeAt(value, 0);
}

QCborValue parseDocument(const QByteArray &bytes)
{
    QCborStreamReader reader(bytes);
    ScanBudget budget;
    scanItem(reader, 0, budget);
    if (reader.currentOffset() != bytes.size())
        fail(QStringLiteral("лишние байты после сообщения в позиции %1")
                 .arg(reader.currentOffset()));
    QCborParserError error;
    QCborValue document = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        fail(QStringLiteral("неверные данные CBOR (%1) в позиции %2")
                 .arg(error.errorString())
                 .arg(error.offset));
    return document;
}

} // namespace vesk::wire
