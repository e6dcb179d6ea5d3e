/*
 * Writes QVariant values as CBOR through a QCborStreamWriter and reads a whole CBOR document back
 * into a QVariant through ValueReader. writeAt recurses through lists and maps with a depth
 * counter, maps each supported metatype to one CBOR item and throws WireError through failProtocol
 * for anything else. writeAt uses writeEpochMs and writeDecimalUnits for dates and Decimal values,
 * so values inside a QVariant and plain numbers written directly get the same encoding.
 */
#include "ValueCodec.h"

#include "Decimal.h"
#include "ValueReader_p.h"

#include <QDateTime>
#include <QStringList>
#include <limits>

namespace vesk::wire {

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

[[noreturn]] void fail(const QString &what)
{
    failProtocol(what);
}

// --- writing -----------------------------------------------------------------------------

void writeAt(QCborStreamWriter &writer, const QVariant &value, int depth)
{
    // Depth 0 is the top value, so a value nested at depth 17 is refused before anything of it is
    // written.
    if (depth > MaxValueNesting)
        fail(QStringLiteral("значение вложено глубже %1 уровней").arg(MaxValueNesting));
    if (!value.isValid() || value.isNull()) {
        writer.append(nullptr);
        return;
    }
    registerDecimalType();
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        writeDecimalUnits(writer, value.value<Decimal>().units());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        writer.append(value.toBool());
        return;
    // Each of these signed and small unsigned types fits in qint64 and goes as a plain integer.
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
        // Unsigned values above 2^63-1 are refused rather than wrapped: 2^63 fails, 2^63-1 is
        // written.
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
        // An invalid date-time goes as null instead of failing.
        if (dateTime.isValid())
            writeEpochMs(writer, dateTime.toMSecsSinceEpoch());
        else
            writer.append(nullptr);
        return;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A date goes as the instant of its local midnight, so it reads back as a QDateTime, not a
        // QDate.
        if (date.isValid())
            writeEpochMs(writer, date.startOfDay().toMSecsSinceEpoch());
        else
            writer.append(nullptr);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // A QStringList becomes a QVariantList of texts here and is written as an array.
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
            // QVariantMap keys are QString, so keys always go out as text, as the reader requires.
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

} // namespace

void writeEpochMs(QCborStreamWriter &writer, qint64 epochMs)
{
    writer.append(QCborKnownTags::UnixTime_t);
    // Whole seconds go as an integer, the rest as a float: 3000 ms gives 3, 1500 ms gives 1.5.
    if (epochMs % 1000 == 0)
        writer.append(epochMs / 1000);
    else
        writer.append(double(epochMs) / 1000.0);
}

void writeDecimalUnits(QCborStreamWriter &writer, qint64 units)
{
    writer.append(QCborKnownTags::Decimal);
    writer.startArray(2);
    // The exponent is the negated Digits and the mantissa the raw units: with four digits, units
    // 12345 go as [-4, 12345], that is 1.2345.
    writer.append(qint64(-Decimal::Digits));
    writer.append(units);
    writer.endArray();
}

void writeValue(QCborStreamWriter &writer, const QVariant &value)
{
    writeAt(writer, value, 0);
}

QVariant readDocument(const QByteArray &bytes)
{
    registerDecimalType();
    ValueReader reader(bytes);
    QVariant value = reader.readItem(0);
    // Rejects any bytes left after the first item.
    reader.expectEnd();
    return value;
}

} // namespace vesk::wire
