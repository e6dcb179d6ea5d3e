#include "ServiceRegistry.h"

namespace vesk::server {

QList<FieldType> ProviderDef::fieldTypes() const
{
    QList<FieldType> types;
    for (const FieldDef &field : fields)
        types.append(field.type);
    return types;
}

void ServiceRegistry::addProvider(ProviderDef provider)
{
    Q_ASSERT(!m_providers.contains(provider.name.toLower()));
    const QString key = provider.name.toLower();
    m_providers.insert(key, std::move(provider));
}

void ServiceRegistry::addMethod(MethodDef method)
{
    Q_ASSERT(!m_methods.contains(method.name.toLower()));
    const QString key = method.name.toLower();
    m_methods.insert(key, std::move(method));
}

const ProviderDef *ServiceRegistry::provider(const QString &name) const
{
    const auto it = m_providers.constFind(name.toLower());
    return it == m_providers.cend() ? nullptr : &*it;
}

const MethodDef *ServiceRegistry::method(const QString &name) const
{
    const auto it = m_methods.constFind(name.toLower());
    return it == m_methods.cend() ? nullptr : &*it;
}

} // namespace vesk::server
