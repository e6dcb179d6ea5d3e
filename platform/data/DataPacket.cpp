/*
 * Maps each field type to its wire name and back, and turns QVariant values into the one
 * representation each field type is held in. Both name lookups scan the same table, so the table
 * alone ties a type to its name. normalizeValue converts a value and throws VeskError when it
 * cannot, while hasRepresentation is the exact check that tells whether that conversion can be
 * skipped.
 */
#include "DataPacket.h"

#include "VeskError.h"

#include <QDateTime>

namespace vesk {

namespace {

struct TypeName
{
    FieldType type;
    const char16_t *name;
};

// Each enumerator appears once. A type left out would get an empty name from fieldTypeName and
// could never be read back by fieldTypeFromName.
constexpr TypeName typeNames[] = {
    {FieldType::Integer, u"int"},       {FieldType::AutoInc, u"autoinc"},
    {FieldType::Float, u"float"},       {FieldType::Decimal, u"decimal"},
    {FieldType::Boolean, u"bool"},      {FieldType::String, u"string"},
    {FieldType::FixedString, u"fixedstring"}, {FieldType::Memo, u"memo"},
    {FieldType::DateTime, u"datetime"}, {FieldType::Bytes, u"bytes"},
};

// Marked noreturn so that a case in normalizeValue can end with this call, as the Boolean case
// does, with no return after it. The message names the value's text and the type's wire name.
[[noreturn]] void notConvertible(FieldType type, const QVariant &value)
{
    throw VeskError(QStringLiteral("Значение \"%1\" не может быть преобразовано к типу %2")
                        .arg(value.toString(), fieldTypeName(type)));
}

} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto &entry : typeNames) {
        if (entry.type == type)
            return QString::fromUtf16(entry.name);
    }
    // Reached only for a type that has no entry in the table.
    return QString();
}

std::optional<FieldType> fieldTypeFromName(QStringView name)
{
    for (const auto &entry : typeNames) {
        // The comparison is exact and case-sensitive, so "INT" yields nullopt, not Integer.
        if (name == QStringView(entry.name))
            return entry.type;
    }
    return std::nullopt;
}

bool hasRepresentation(FieldType type, const QVariant &value)
{
    // Checks the exact held type, not whether it converts. QVariant(5) holds an int, so for an
    // Integer field it answers false, because Integer values are held as qlonglong.
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return value.typeId() == QMetaType::LongLong;
    case FieldType::Float:
        return value.typeId() == QMetaType::Double;
    case FieldType::Decimal:
        return value.metaType() == QMetaType::fromType<Decimal>();
    case FieldType::Boolean:
        return value.typeId() == QMetaType::Bool;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return value.typeId() == QMetaType::QString;
    case FieldType::DateTime:
        return value.typeId() == QMetaType::QDateTime;
    case FieldType::Bytes:
        return value.typeId() == QMetaType::QByteArray;
    }
    return false;
}

QVariant normalizeValue(FieldType type, const QVariant &value)
{
    // Invalid and null variants both become the invalid QVariant that stands for Null, whatever
    // the type, so no case below ever sees a Null.
    if (!value.isValid() || value.isNull())
        return QVariant();
    registerDecimalType();
    const QMetaType decimalType = QMetaType::fromType<Decimal>();
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // A Decimal goes through double, and the cast truncates toward zero: 12.9 yields 12 and
        // -2.7 yields -2.
        if (value.metaType() == decimalType)
            return QVariant(static_cast<qlonglong>(value.value<Decimal>().toDouble()));
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Text such as "3.7" fails toLongLong, so the double route takes it and truncates it to 3.
        // Text that is no number at all throws.
        if (!ok) {
            const double d = value.toDouble(&ok);
            if (!ok)
                notConvertible(type, value);
            return QVariant(static_cast<qlonglong>(d));
        }
        return QVariant(v);
    }
    case FieldType::Float: {
        if (value.metaType() == decimalType)
            return QVariant(value.value<Decimal>().toDouble());
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            notConvertible(type, value);
        return QVariant(v);
    }
    case FieldType::Decimal: {
        if (value.metaType() == decimalType)
            return value;
        // Text is parsed as a Decimal directly, not through double, so its digits are kept as
        // written. A failed parse throws.
        if (value.typeId() == QMetaType::QString) {
            const auto d = Decimal::fromString(value.toString());
            if (!d)
                notConvertible(type, value);
            return QVariant::fromValue(*d);
        }
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QVariant::fromValue(Decimal::fromDouble(value.toDouble()));
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            notConvertible(type, value);
        return QVariant::fromValue(Decimal::fromInt(v));
    }
    case FieldType::Boolean:
        // Only true, 1, false and 0 are accepted, after trimming and lowering case: " TRUE " gives
        // true and "yes" throws. Values that are not strings go through QVariant::toBool.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == u"true" || s == u"1")
                return QVariant(true);
            if (s == u"false" || s == u"0")
                return QVariant(false);
            notConvertible(type, value);
        }
        return QVariant(value.toBool());
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        // A Decimal is turned into text by Decimal::toString, not by QVariant's own conversion.
        if (value.metaType() == decimalType)
            return QVariant(value.value<Decimal>().toString());
        return QVariant(value.toString());
    case FieldType::DateTime: {
        // Values are held in local time, so a QDateTime is converted to local time. A QDate
        // becomes the start of that day.
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().toLocalTime());
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        // Any other value, such as text, is tried through QVariant::toDateTime, and an invalid
        // result throws.
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            notConvertible(type, value);
        return QVariant(dt.toLocalTime());
    }
    case FieldType::Bytes:
        return QVariant(value.toByteArray());
    }
    return value;
}

} // namespace vesk
