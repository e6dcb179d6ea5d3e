/*
 * Field stores no value of its own: every read and write goes through its ClientDataSet, and the
 * as...() accessors turn the returned QVariant into one type, using the Null defaults the header
 * lists.
 */
#include "Field.h"

#include "ClientDataSet.h"
#include "FormatTools.h"
#include "RowStore.h"

namespace vesk {

Field::Field(ClientDataSet *dataSet, const FieldDef &def, bool calculated)
    : m_dataSet(dataSet), m_def(def), m_calculated(calculated)
{
}

const QString &Field::displayLabel() const
{
    // An empty label falls back to the field name.
    return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel;
}

QVariant Field::value() const
{
    return m_dataSet->fieldValue(*this);
}

QVariant Field::oldValue() const
{
    return m_dataSet->fieldOldValue(*this);
}

bool Field::isNull() const
{
    return value().isNull();
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return qint64(v.value<Decimal>().toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    return ok ? i : qint64(v.toDouble());
}

double Field::asFloat() const
{
    return VariantToFloat(value());
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float:
        // Float uses FormatFloat with an empty format, and DateTime and Boolean use
        // formatFieldValue with an empty format. displayText differs by passing the field's own
        // display format.
        return FormatFloat(QString(), v.toDouble());
    case FieldType::DateTime:
    case FieldType::Boolean:
        return formatFieldValue(m_def.type, v, QString());
    case FieldType::Decimal:
        return v.value<Decimal>().toString();
    default:
        return v.toString();
    }
}

QDateTime Field::asDateTime() const
{
    return value().toDateTime();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (m_def.type == FieldType::Decimal)
        return !v.value<Decimal>().isZero();
    return v.toBool();
}

Decimal Field::asDecimal() const
{
    const QVariant v = value();
    if (v.isNull())
        return Decimal();
    // The value goes through normalizeValue for the Decimal type before it is extracted.
    return normalizeValue(FieldType::Decimal, v).value<Decimal>();
}

QString Field::displayText() const
{
    return formatFieldValue(m_def.type, value(), m_displayFormat);
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(*this, value);
}

} // namespace vesk
