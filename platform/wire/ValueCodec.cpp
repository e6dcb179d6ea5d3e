#include "ValueCodec.h"

#include "Decimal.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <limits>

namespace vesk::wire {

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

[[noreturn]] void fail(const QString &what)
{
    throw WireError(QStringLiteral("Ошибка протокола: ") + what);
}

[[noreturn]] void failDateTime()
{
    fail(QStringLiteral("дата-время должно быть текстом RFC 3339 со смещением (тег 0) "
                        "или числом секунд (тег 1)"));
}

// --- writing -----------------------------------------------------------------------------

void writeDateTime(QCborStreamWriter &writer, const QDateTime &dateTime)
{
    // Written with the sender's own offset, so the text reads as the user's clock time.
    const QDateTime local = dateTime.toLocalTime();
    writer.append(QCborKnownTags::DateTimeString);
    writer.append(local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs));
}

void writeAt(QCborStreamWriter &writer, const QVariant &value, int depth)
{
    if (depth > MaxValueNesting)
        fail(QStringLiteral("значение вложено глубже %1 уровней").arg(MaxValueNesting));
    if (!value.isValid() || value.isNull()) {
        writer.append(nullptr);
        return;
    }
    registerDecimalType();
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        writer.append(QCborKnownTags::Decimal);
        writer.startArray(2);
        writer.append(qint64(-Decimal::Digits));
        writer.append(value.value<Decimal>().units());
        writer.endArray();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        writer.append(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        writer.append(qint64(value.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 unsignedValue = value.toULongLong();
        if (unsignedValue > quint64(Int64Max))
            fail(QStringLiteral("целое %1 не помещается в 64 бита со знаком").arg(unsignedValue));
        writer.append(qint64(unsignedValue));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        writer.append(value.toDouble());
        return;
    case QMetaType::QString:
        writer.append(value.toString());
        return;
    case QMetaType::QByteArray:
        writer.append(value.toByteArray());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        if (dateTime.isValid())
            writeDateTime(writer, dateTime);
        else
            writer.append(nullptr);
        return;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (date.isValid())
            writeDateTime(writer, date.startOfDay());
        else
            writer.append(nullptr);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        writer.startArray(quint64(list.size()));
        for (const QVariant &item : list)
            writeAt(writer, item, depth + 1);
        writer.endArray();
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        writer.startMap(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writer.append(it.key());
            writeAt(writer, it.value(), depth + 1);
        }
        writer.endMap();
        return;
    }
    default:
        fail(QStringLiteral("значение типа %1 не может быть передано")
                 .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// --- reading -----------------------------------------------------------------------------

[[noreturn]] void failDecimalShape()
{
    fail(QStringLiteral("десятичное число (тег 4) должно быть массивом "
                        "[порядок, мантисса] из двух целых"));
}

// Scales mantissa * 10^exponent to ten-thousandths, refusing anything not exact.
Decimal toDecimal(qint64 exponent, qint64 mantissa)
{
    qint64 units = mantissa;
    qint64 shift = 0;
    if (qAddOverflow(exponent, qint64(Decimal::Digits), &shift))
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

QDateTime fromRfc3339(const QVariant &tagged)
{
    if (tagged.typeId() != QMetaType::QString)
        failDateTime();
    const QDateTime dateTime = QDateTime::fromString(tagged.toString(), Qt::ISODateWithMs);
    // Without an offset the text would mean a different instant on each side.
    if (!dateTime.isValid() || dateTime.timeSpec() == Qt::LocalTime)
        failDateTime();
    return dateTime.toLocalTime();
}

QDateTime fromEpochSeconds(const QVariant &tagged)
{
    // About ±30,000 years: far beyond any real date, and safe to scale to milliseconds.
    constexpr double MaxSeconds = 1e12;
    double seconds = 0;
    if (tagged.typeId() == QMetaType::LongLong)
        seconds = double(tagged.toLongLong());
    else if (tagged.typeId() == QMetaType::Double)
        seconds = tagged.toDouble();
    else
        failDateTime();
    if (!std::isfinite(seconds) || std::abs(seconds) > MaxSeconds)
        failDateTime();
    const qint64 ms = tagged.typeId() == QMetaType::LongLong ? tagged.toLongLong() * 1000
                                                             : qRound64(seconds * 1000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

class DocumentReader
{
public:
    explicit DocumentReader(const QByteArray &bytes) : m_reader(bytes), m_size(bytes.size()) {}

    QVariant readAll()
    {
        QVariant value = readItem(0);
        if (m_reader.currentOffset() != m_size)
            fail(QStringLiteral("лишние байты после сообщения в позиции %1")
                     .arg(m_reader.currentOffset()));
        return value;
    }

private:
    [[noreturn]] void failStream()
    {
        fail(QStringLiteral("неверные данные CBOR (%1) в позиции %2")
                 .arg(m_reader.lastError().toString())
                 .arg(m_reader.currentOffset()));
    }

    void check()
    {
        if (m_reader.lastError() != QCborError::NoError)
            failStream();
    }

    void advance()
    {
        m_reader.next();
        check();
    }

    void enter(int depth)
    {
        if (depth >= MaxNesting)
            fail(QStringLiteral("данные вложены глубже %1 уровней").arg(MaxNesting));
        if (!m_reader.enterContainer())
            failStream();
    }

    void leave()
    {
        check();
        if (!m_reader.leaveContainer())
            failStream();
    }

    template <typename Result, typename Chunk>
    Result readChunks(Chunk (QCborStreamReader::*readChunk)())
    {
        Result result;
        auto chunk = (m_reader.*readChunk)();
        while (chunk.status == QCborStreamReader::Ok) {
            result += chunk.data;
            chunk = (m_reader.*readChunk)();
        }
        if (chunk.status == QCborStreamReader::Error)
            failStream();
        return result;
    }

    // The reader stands on an integer.
    qint64 readInteger()
    {
        qint64 value = 0;
        if (m_reader.isUnsignedInteger()) {
            const quint64 unsignedValue = m_reader.toUnsignedInteger();
            if (unsignedValue > quint64(Int64Max))
                fail(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
            value = qint64(unsignedValue);
        } else {
            // The magnitude of the negative number; 0 stands for 2^64.
            const quint64 magnitude = quint64(m_reader.toNegativeInteger());
            if (magnitude == 0 || magnitude > quint64(Int64Max) + 1)
                fail(QStringLiteral("целое число вне 64-битного диапазона со знаком"));
            value = -qint64(magnitude - 1) - 1;
        }
        advance();
        return value;
    }

    // Read in place rather than as a generic array: money columns are the bulk of big answers.
    Decimal readDecimal(int depth)
    {
        if (!m_reader.isArray())
            failDecimalShape();
        enter(depth);
        qint64 parts[2] = {0, 0};
        int count = 0;
        while (m_reader.hasNext()) {
            if (count == 2 || !m_reader.isInteger())
                failDecimalShape();
            parts[count++] = readInteger();
        }
        leave();
        if (count != 2)
            failDecimalShape();
        return toDecimal(parts[0], parts[1]);
    }

    QVariant readItem(int depth)
    {
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger:
            return QVariant(qlonglong(readInteger()));
        case QCborStreamReader::ByteArray:
            return QVariant(readChunks<QByteArray>(&QCborStreamReader::readByteArray));
        case QCborStreamReader::String:
            return QVariant(readChunks<QString>(&QCborStreamReader::readString));
        case QCborStreamReader::Array: {
            enter(depth);
            QVariantList list;
            while (m_reader.hasNext())
                list.append(readItem(depth + 1));
            leave();
            return list;
        }
        case QCborStreamReader::Map: {
            enter(depth);
            QVariantMap map;
            while (m_reader.hasNext()) {
                if (!m_reader.isString())
                    fail(QStringLiteral("ключи структуры должны быть текстом"));
                const QString key = readChunks<QString>(&QCborStreamReader::readString);
                map.insert(key, readItem(depth + 1));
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
            fail(QStringLiteral("неподдерживаемое значение CBOR (простой тип %1)")
                     .arg(int(m_reader.toSimpleType())));
        case QCborStreamReader::Invalid:
            failStream();
        }
        fail(QStringLiteral("неподдерживаемое значение CBOR"));
    }

    QVariant readTagged(int depth)
    {
        if (depth >= MaxNesting)
            fail(QStringLiteral("данные вложены глубже %1 уровней").arg(MaxNesting));
        const QCborTag tag = m_reader.toTag();
        advance();
        switch (quint64(tag)) {
        case quint64(QCborKnownTags::Decimal):
            return QVariant::fromValue(readDecimal(depth + 1));
        case quint64(QCborKnownTags::DateTimeString):
            return QVariant(fromRfc3339(readItem(depth + 1)));
        case quint64(QCborKnownTags::UnixTime_t):
            return QVariant(fromEpochSeconds(readItem(depth + 1)));
        default:
            fail(QStringLiteral("неизвестный тег CBOR %1").arg(quint64(tag)));
        }
    }

    QCborStreamReader m_reader;
    qsizetype m_size;
};

} // namespace

void writeValue(QCborStreamWriter &writer, const QVariant &value)
{
    writeAt(writer, value, 0);
}

QVariant readDocument(const QByteArray &bytes)
{
    registerDecimalType();
    DocumentReader reader(bytes);
    return reader.readAll();
}

} // namespace vesk::wire
