#pragma once

#include "DataPacket.h"

#include <optional>

namespace vesk::server {

// The parameters of a provider call, found by name (case-insensitive, as the stored-procedure
// parameters they stand for), with typed readers that reject malformed values.
class ParamList
{
public:
    explicit ParamList(QList<Param> &params) : m_params(params) {}

    // Null (invalid QVariant) when the parameter is missing or Null.
    QVariant value(QStringView name) const;
    bool isNull(QStringView name) const { return !value(name).isValid(); }
    std::optional<qint64> optionalInt(QStringView name) const;
    qint64 requiredInt(QStringView name) const;
    std::optional<bool> optionalBool(QStringView name) const;
    // Writes an output value, adding the parameter when the caller did not send it.
    void setValue(QStringView name, FieldType type, const QVariant &value);

private:
    QList<Param> &m_params; // not owned
};

} // namespace vesk::server
