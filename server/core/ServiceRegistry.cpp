/*
 * Keeps providers and methods in hashes keyed by the lower-cased name, so every lookup ignores
 * case. Registration refuses an entry without its access declaration. The name lists give the
 * names as registered, sorted without regard to case.
 */
#include "ServiceRegistry.h"

#include "VeskError.h"

namespace vesk::server {

QList<FieldType> ProviderDef::fieldTypes() const
{
    QList<FieldType> types;
    for (const FieldDef &field : fields)
        types.append(field.type);
    return types;
}

namespace {

VeskError undeclared(const QString &name)
{
    return VeskError(
        QStringLiteral("%1: не объявлено, кому и к каким данным разрешен вызов").arg(name));
}

} // namespace

void ServiceRegistry::addProvider(ProviderDef provider)
{
    // A provider that takes changes must also declare applyAccess; a read-only one needs access
    // alone.
    if (!provider.access.declared() || (provider.applyRow && !provider.applyAccess.declared()))
        throw undeclared(provider.name);
    // Duplicates are asserted against only in builds with asserts; otherwise insert replaces the
    // entry under the same key.
    Q_ASSERT(!m_providers.contains(provider.name.toLower()));
    const QString key = provider.name.toLower();
    m_providers.insert(key, std::move(provider));
}

void ServiceRegistry::addMethod(MethodDef method)
{
    if (!method.access.declared())
        throw undeclared(method.name);
    Q_ASSERT(!m_methods.contains(method.name.toLower()));
    const QString key = method.name.toLower();
    m_methods.insert(key, std::move(method));
}

const ProviderDef *ServiceRegistry::provider(const QString &name) const
{
    const auto it = m_providers.constFind(name.toLower());
    // The pointer stays valid while the hash is unchanged, which holds once start-up registration
    // is over.
    return it == m_providers.cend() ? nullptr : &*it;
}

const MethodDef *ServiceRegistry::method(const QString &name) const
{
    const auto it = m_methods.constFind(name.toLower());
    return it == m_methods.cend() ? nullptr : &*it;
}

QStringList ServiceRegistry::providerNames() const
{
    QStringList names;
    // Hash order is arbitrary, so the names are sorted to give a stable list.
    for (const ProviderDef &provider : m_providers)
        names.append(provider.name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList ServiceRegistry::methodNames() const
{
    QStringList names;
    for (const MethodDef &method : m_methods)
        names.append(method.name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace vesk::server
