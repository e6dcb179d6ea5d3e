/*
 * Decodes CBOR into QVariants with a QCborStreamReader, checking the reader's error after each
 * step and turning any failure into a WireError with a protocol prefix. readItem dispatches on the
 * item type and recurses into arrays and maps with a depth counter that enter() and readTagged()
 * bound by MaxNesting; tags 4, 0 and 1 go to the Decimal and date-time readers. Integers are
 * narrowed to signed 64 bits, decimals are scaled exactly to Decimal units and epoch seconds are
 * bounded before being turned into milliseconds. readUtf8 reads text in chunks into a caller's
 * buffer, each chunk checked against the input left.
 */
#include "ValueReader_p.h"

#include "ValueCodec.h"

#include <cmath>
#include <limits>

namespace vesk::wire {

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

[[noreturn]] void failDateTime()
{
    failProtocol(QStringLiteral("дата-время должно быть текстом RFC 3339 со смещением (тег 0) "
                                "или числом секунд (тег 1)"));
}

[[noreturn]] void failDecimalShape()
{
    failProtocol(QStringLiteral("десятичное число (тег 4) должно быть массивом "
                                "[порядок, мантисса] из двух целых"));
}

// Scales mantissa * 10^exponent to ten-thousandths, refusing anything not exact.
Decimal toDecimal(qint64 exponent, qint64 mantissa)
{
    qint64 units = mantissa;
    qint64 shift = 0;
    // shift is the power of ten from the input to units: with four digits, exponent -2 and
    // mantissa 150 give shift 2 and 15000 units; exponent -6 and mantissa 1230000 give shift -2
    // and 12300. A zero mantissa stops both loops at once and gives 0.
    if (qAddOverflow(exponent, qint64(Decimal::Digits), &shift))
        failProtocol(QStringLiteral("порядок десятичного числа вне допустимого диапазона"));
    // Each step either ends the loop or moves a digit, and a 64-bit mantissa has at most 19.
    for (; units != 0 && shift > 0; --shift) {
        if (qMulOverflow(units, qint64(10), &units))
            failProtocol(QStringLiteral("десятичное число слишком велико"));
    }
    for (; units != 0 && shift < 0; ++shift) {
        // Divides only when the dropped digit is 0, keeping the value exact: mantissa 12345 with
        // exponent -5 fails because its last 5 would be lost.
        if (units % 10 != 0)
            failProtocol(QStringLiteral("десятичное число имеет больше %1 знаков после запятой")
                             .arg(Decimal::Digits));
        units /= 10;
    }
    return Decimal::fromUnits(units);
}

} // namespace

void failProtocol(const QString &what)
{
    throw WireError(QStringLiteral("Ошибка протокола: ") + what);
}

void ValueReader::failStream()
{
    failProtocol(QStringLiteral("неверные данные CBOR (%1) в позиции %2")
                     .arg(m_reader.lastError().toString())
                     .arg(m_reader.currentOffset()));
}

void ValueReader::check()
{
    // Any reader error becomes a WireError naming the error and its byte position.
    if (m_reader.lastError() != QCborError::NoError)
        failStream();
}

void ValueReader::advance()
{
    m_reader.next();
    check();
}

void ValueReader::enter(int depth)
{
    // depth counts the enclosing containers and tags: with MaxNesting 24, a container entered at
    // depth 24 is refused.
    if (depth >= MaxNesting)
        failProtocol(QStringLiteral("данные вложены глубже %1 уровней").arg(MaxNesting));
    if (!m_reader.enterContainer())
        failStream();
}

void ValueReader::leave()
{
    // Checked first so an error met inside the container is reported as that error rather than as
    // a failed leave.
    check();
    if (!m_reader.leaveContainer())
        failStream();
}

void ValueReader::requireProgress(qint64 before)
{
    // Every item takes at least one byte: a reader that stands still has met input it cannot
    // move past, and would otherwise produce items without end.
    check();
    if (m_reader.currentOffset() <= before)
        failStream();
}

void ValueReader::expectEnd()
{
    check();
    // m_size is the whole input length, so any byte left after the item is refused.
    if (m_reader.currentOffset() != m_size)
        failProtocol(QStringLiteral("лишние байты после сообщения в позиции %1")
                         .arg(m_reader.currentOffset()));
}

template <typename Result, typename Chunk>
Result ValueReader::readChunks(Chunk (QCborStreamReader::*readChunk)())
{
    Result result;
    auto chunk = (m_reader.*readChunk)();
    // Chunks are appended until the reader reports the end of the string, which also covers
    // strings sent in several pieces.
    while (chunk.status == QCborStreamReader::Ok) {
        result += chunk.data;
        chunk = (m_reader.*readChunk)();
    }
    if (chunk.status == QCborStreamReader::Error)
        failStream();
    return result;
}

QString ValueReader::readText()
{
    return readChunks<QString>(&QCborStreamReader::readString);
}

void ValueReader::readUtf8(std::string &into)
{
    into.clear();
    for (;;) {
        const qsizetype chunk = m_reader.currentStringChunkSize();
        // A length the input cannot hold is refused before anything is allocated for it.
        if (chunk < 0 || chunk > m_size - m_reader.currentOffset())
            failStream();
        const size_t at = into.size();
        // The buffer grows by the announced chunk size and is then cut back to the bytes actually
        // read.
        into.resize(at + size_t(chunk));
        const auto result = m_reader.readStringChunk(into.data() + at, chunk);
        if (result.status == QCborStreamReader::Error)
            failStream();
        // At the end of the string no bytes are read, and this resize drops the space reserved for
        // that last step.
        into.resize(at + size_t(result.status == QCborStreamReader::Ok ? result.data : 0));
        if (result.status == QCborStreamReader::EndOfString)
            return;
    }
}

QByteArray ValueReader::readBytes()
{
    return readChunks<QByteArray>(&QCborStreamReader::readByteArray);
}

qint64 ValueReader::readInteger()
{
    qint64 value = 0;
    if (m_reader.isUnsignedInteger()) {
        const quint64 unsignedValue = m_reader.toUnsignedInteger();
        if (unsignedValue > quint64(Int64Max))
            failProtocol(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
        value = qint64(unsignedValue);
    } else if (m_reader.isNegativeInteger()) {
        // The magnitude of the negative number; 0 stands for 2^64.
        const quint64 magnitude = quint64(m_reader.toNegativeInteger());
        if (magnitude == 0 || magnitude > quint64(Int64Max) + 1)
            failProtocol(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
        // -1 has magnitude 1 and gives -(0)-1 = -1; magnitude 2^63 gives -(2^63-1)-1, the smallest
        // qint64, without ever negating 2^63 itself.
        value = -qint64(magnitude - 1) - 1;
    } else {
        failProtocol(QStringLiteral("ожидалось целое число"));
    }
    // The reader moves on only after the value has been taken.
    advance();
    return value;
}

// Read in place rather than as a generic array: money columns are the bulk of big answers.
Decimal ValueReader::readDecimal(int depth)
{
    if (!m_reader.isArray())
        failDecimalShape();
    enter(depth);
    qint64 parts[2] = {0, 0};
    int count = 0;
    while (m_reader.hasNext()) {
        // A third entry or a non-integer part is refused on the spot, before the rest of the array
        // is read.
        if (count == 2 || !m_reader.isInteger())
            failDecimalShape();
        parts[count++] = readInteger();
    }
    leave();
    if (count != 2)
        failDecimalShape();
    return toDecimal(parts[0], parts[1]);
}

qint64 ValueReader::readEpochMs(int depth)
{
    // About ±30,000 years: far beyond any real date, and safe to scale to milliseconds.
    constexpr qint64 MaxSeconds = 1'000'000'000'000;
    if (m_reader.isInteger()) {
        const qint64 seconds = readInteger();
        if (seconds > MaxSeconds || seconds < -MaxSeconds)
            failDateTime();
        // Integer 3 gives 3000 ms; the bound keeps seconds * 1000 within qint64.
        return seconds * 1000;
    }
    // Half, single and double floats all pass through readItem to become a double; any other item
    // leaves an invalid QVariant, which fails the check below.
    const QVariant value = m_reader.isFloat16() || m_reader.isFloat() || m_reader.isDouble()
                               ? readItem(depth)
                               : QVariant();
    if (value.typeId() != QMetaType::Double)
        failDateTime();
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > double(MaxSeconds))
        failDateTime();
    // Rounded to whole milliseconds: 1.5 s gives 1500 ms.
    return qRound64(seconds * 1000);
}

QDateTime ValueReader::readDateTimeText(int depth)
{
    if (!m_reader.isString())
        failDateTime();
    Q_UNUSED(depth);
    const QDateTime dateTime = QDateTime::fromString(readText(), Qt::ISODateWithMs);
    // Without an offset the text would mean a different instant on each side.
    if (!dateTime.isValid() || dateTime.timeSpec() == Qt::LocalTime)
        failDateTime();
    // Converted to local time, like the tag 1 values built in readTagged.
    return dateTime.toLocalTime();
}

QVariant ValueReader::readItem(int depth)
{
    switch (m_reader.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger:
        return QVariant(qlonglong(readInteger()));
    case QCborStreamReader::ByteArray:
        return QVariant(readBytes());
    case QCborStreamReader::String:
        return QVariant(readText());
    case QCborStreamReader::Array: {
        enter(depth);
        QVariantList list;
        while (m_reader.hasNext()) {
            const qint64 before = m_reader.currentOffset();
            list.append(readItem(depth + 1));
            // Called after each element so an element that consumed no bytes stops the loop
            // instead of repeating.
            requireProgress(before);
        }
        leave();
        return list;
    }
    case QCborStreamReader::Map: {
        enter(depth);
        QVariantMap map;
        while (m_reader.hasNext()) {
            // Checked before reading so a non-text key gets its own message.
            if (!m_reader.isString())
                failProtocol(QStringLiteral("ключи структуры должны быть текстом"));
            const qint64 before = m_reader.currentOffset();
            const QString key = readText();
            check();
            // A map with an odd number of items ends right after a key, so no next item means the
            // key has no value.
            if (!m_reader.hasNext())
                failProtocol(QStringLiteral("у ключа \"%1\" нет значения").arg(key));
            // A key seen twice keeps the later value, since QMap::insert replaces.
            map.insert(key, readItem(depth + 1));
            requireProgress(before);
        }
        leave();
        return map;
    }
    case QCborStreamReader::Tag:
        return readTagged(depth);
    case QCborStreamReader::Float16: {
        const double value = double(m_reader.toFloat16());
        advance();
        return QVariant(value);
    }
    case QCborStreamReader::Float: {
        const double value = double(m_reader.toFloat());
        advance();
        return QVariant(value);
    }
    case QCborStreamReader::Double: {
        const double value = m_reader.toDouble();
        advance();
        return QVariant(value);
    }
    case QCborStreamReader::SimpleType:
        if (m_reader.isBool()) {
            const bool value = m_reader.toBool();
            advance();
            return QVariant(value);
        }
        if (m_reader.isNull()) {
            advance();
            return QVariant();
        }
        // Simple types other than true, false and null, such as undefined, are refused.
        failProtocol(QStringLiteral("неподдерживаемое значение CBOR (простой тип %1)")
                         .arg(int(m_reader.toSimpleType())));
    case QCborStreamReader::Invalid:
        failStream();
    }
    failProtocol(QStringLiteral("неподдерживаемое значение CBOR"));
}

QVariant ValueReader::readTagged(int depth)
{
    // A tag counts as one nesting level and its content is read at depth + 1, so chains of tags
    // are bounded like containers.
    if (depth >= MaxNesting)
        failProtocol(QStringLiteral("данные вложены глубже %1 уровней").arg(MaxNesting));
    const QCborTag tag = m_reader.toTag();
    // Moves past the tag number to the item it tags.
    advance();
    switch (quint64(tag)) {
    case quint64(QCborKnownTags::Decimal):
        return QVariant::fromValue(readDecimal(depth + 1));
    case quint64(QCborKnownTags::DateTimeString):
        return QVariant(readDateTimeText(depth + 1));
    case quint64(QCborKnownTags::UnixTime_t):
        return QVariant(QDateTime::fromMSecsSinceEpoch(readEpochMs(depth + 1), Qt::LocalTime));
    default:
        failProtocol(QStringLiteral("неизвестный тег CBOR %1").arg(quint64(tag)));
    }
}

} // namespace vesk::wire
