/*
 * Reads and writes the positional arguments of one method call, kept in a list the caller owns.
 * value() checks the index and turns a Null argument into an invalid QVariant. The typed readers
 * build on value() and rewrap conversion errors so the message gives the method name and the
 * 1-based argument number. positiveId turns an id from a request into an optional positive id.
 */
#include "MethodArgs.h"

#include "DataPacket.h"
#include "VeskError.h"

namespace vesk::server {

QVariant MethodArgs::value(int index) const
{
    // An index past the end means the caller sent too few arguments, so index + 1 is reported as
    // the smallest count needed. For example, index 2 asks for at least 3.
    if (index < 0 || index >= m_args.size())
        throw VeskError(QStringLiteral("Метод %1: не хватает аргументов (нужно не меньше %2)")
                            .arg(m_method)
                            .arg(index + 1));
    const QVariant &raw = m_args.at(index);
    return raw.isNull() ? QVariant() : raw;
}

std::optional<qint64> MethodArgs::toOptionalInt(int index) const
{
    const QVariant raw = value(index);
    if (!raw.isValid())
        return std::nullopt;
    try {
        // Any VeskError from normalizeValue is replaced by one that names this argument.
        return normalizeValue(FieldType::Integer, raw).toLongLong();
    } catch (const VeskError &) {
        throw VeskError(QStringLiteral("Метод %1: аргумент %2 должен быть целым числом")
                            .arg(m_method)
                            .arg(index + 1));
    }
}

qint64 MethodArgs::toInt(int index) const
{
    const auto result = toOptionalInt(index);
    if (!result)
        throw VeskError(
            QStringLiteral("Метод %1: аргумент %2 не задан").arg(m_method).arg(index + 1));
    return *result;
}

QString MethodArgs::toText(int index) const
{
    return value(index).toString();
}

void MethodArgs::set(int index, const QVariant &value)
{
    if (index < 0 || index >= m_args.size())
        throw VeskError(QStringLiteral("Метод %1: не хватает аргументов (нужно не меньше %2)")
                            .arg(m_method)
                            .arg(index + 1));
    m_args[index] = value;
}

std::optional<qint64> positiveId(const QVariant &value, const QString &what)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    if (!ok)
        throw VeskError(QStringLiteral("Неверный код%1: %2").arg(what, value.toString()));
    // For example, "15" gives 15, 0 or -1 give none, and "abc" has already thrown above.
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vesk::server
