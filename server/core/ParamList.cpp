/*
 * Looks up and writes named parameters in a list the caller owns, using a case-insensitive linear
 * search. The typed readers treat a missing or Null parameter as absent and rewrap conversion
 * errors with the parameter name.
 */
#include "ParamList.h"

#include "VeskError.h"

namespace vesk::server {

QVariant ParamList::value(QStringView name) const
{
    // If a name repeats, the first parameter with that name wins.
    for (const Param &param : m_params) {
        if (name.compare(param.name, Qt::CaseInsensitive) == 0)
            return param.value.isNull() ? QVariant() : param.value;
    }
    return QVariant();
}

std::optional<qint64> ParamList::optionalInt(QStringView name) const
{
    const QVariant raw = value(name);
    if (!raw.isValid())
        return std::nullopt;
    try {
        // normalizeValue's error is replaced by one that names the parameter.
        return normalizeValue(FieldType::Integer, raw).toLongLong();
    } catch (const VeskError &) {
        throw VeskError(QStringLiteral("Параметр %1: ожидается целое число").arg(name));
    }
}

qint64 ParamList::requiredInt(QStringView name) const
{
    const auto result = optionalInt(name);
    if (!result)
        throw VeskError(QStringLiteral("Не задан параметр %1").arg(name));
    return *result;
}

std::optional<bool> ParamList::optionalBool(QStringView name) const
{
    const QVariant raw = value(name);
    if (!raw.isValid())
        return std::nullopt;
    try {
        return normalizeValue(FieldType::Boolean, raw).toBool();
    } catch (const VeskError &) {
        throw VeskError(QStringLiteral("Параметр %1: ожидается логическое значение").arg(name));
    }
}

void ParamList::setValue(QStringView name, FieldType type, const QVariant &value)
{
    for (Param &param : m_params) {
        // An existing parameter keeps its own type and only its value changes. The given type is
        // used only when a new parameter is appended.
        if (name.compare(param.name, Qt::CaseInsensitive) == 0) {
            param.value = value;
            return;
        }
    }
    m_params.append(Param{name.toString(), type, value});
}

} // namespace vesk::server
