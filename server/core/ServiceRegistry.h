#pragma once

#include "DataPacket.h"
#include "MethodArgs.h"
#include "ParamList.h"
#include "RowSource.h"

#include <QHash>
#include <functional>

namespace vesk::server {

class ServerSession;

// A named dataset of the server ("ds..."): its fields, declared explicitly, and the handler
// that answers the rows (values in field order): a list, or the cursor of Database::rows,
// which the answer reads while it is being sent. Providers that accept changes also have an
// apply handler, called once per changed row; it throws VeskError to refuse the row.
struct ProviderDef
{
    QString name;
    QList<FieldDef> fields;
    std::function<RowSource(ServerSession &, ParamList &)> open;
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

private:
    QHash<QString, ProviderDef> m_providers;
    QHash<QString, MethodDef> m_methods;
};

} // namespace vesk::server
