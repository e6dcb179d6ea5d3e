#pragma once

#include "DataPacket.h"
#include "MethodArgs.h"
#include "ParamList.h"

#include <QHash>
#include <functional>

namespace vesk::server {

class Database;
class ServerSession;

// A named dataset of the server ("ds..."): its fields, declared explicitly, and the handler
// that answers the rows (values in field order). Providers that accept changes also have an
// apply handler, called once per changed row; it throws VeskError to refuse the row.
struct ProviderDef
{
    QString name;
    QList<FieldDef> fields;
    std::function<QList<QVariantList>(ServerSession &, ParamList &)> open;
    std::function<void(ServerSession &, ParamList &, const DeltaRow &)> applyRow;

    QList<FieldType> fieldTypes() const;
};

// A named server method: positional arguments by reference, one result value.
// Methods that change data run in a transaction of their own unless the session has one open.
struct MethodDef
{
    QString name;
    std::function<QVariant(ServerSession &, MethodArgs &)> call;
    bool changesData = false;
    bool allowedBeforeLogin = false;
};

// Every provider and method the server answers, found by name (case-insensitive).
// Services fill it once at start-up; afterwards it is only read, from every session thread.
class ServiceRegistry
{
public:
    void addProvider(ProviderDef provider);
    void addMethod(MethodDef method);
    const ProviderDef *provider(const QString &name) const;
    const MethodDef *method(const QString &name) const;

    // Work the demo data set needs beyond its SQL scripts (data made by a service's own code),
    // run by the demo load inside its transaction, in the order added.
    using DemoStep = std::function<void(Database &)>;
    void addDemoStep(DemoStep step) { m_demoSteps.append(std::move(step)); }
    const QList<DemoStep> &demoSteps() const { return m_demoSteps; }

private:
    QHash<QString, ProviderDef> m_providers;
    QHash<QString, MethodDef> m_methods;
    QList<DemoStep> m_demoSteps;
};

} // namespace vesk::server
