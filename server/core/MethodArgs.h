#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace vesk::server {

// The positional arguments of a method call, passed by reference: a method writes its outputs
// back with set(). Typed readers reject missing or malformed arguments with a clear message.
class MethodArgs
{
public:
    MethodArgs(const QString &method, QVariantList &args) : m_method(method), m_args(args) {}

    int count() const { return int(m_args.size()); }
    // Null when the argument is Null; throws when the caller sent fewer arguments.
    QVariant value(int index) const;
    qint64 toInt(int index) const;
    std::optional<qint64> toOptionalInt(int index) const;
    QString toText(int index) const;
    void set(int index, const QVariant &value);

private:
    QString m_method;
    QVariantList &m_args; // not owned
};

// An id as a request names it: a positive id, or none for Null, 0 and the negative markers
// ("every", "no group"). Throws "Неверный код<what>: ..." for a value that is no number;
// `what` names the kind, e.g. " группы".
std::optional<qint64> positiveId(const QVariant &value, const QString &what = QString());

} // namespace vesk::server
