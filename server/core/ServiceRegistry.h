#pragma once

#include "Access.h"
#include "DataPacket.h"
#include "MethodArgs.h"
#include "ParamList.h"
#include "RowSource.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace vesk::server {

class Database;
class ServerSession;

// Every provider and method declares who may call it and what it touches (Access.h); the
// core checks the declaration against the request and the database before the handler runs,
// and refuses at start-up to register a provider or method that declares nothing. How to
// declare:
// - Access::beforeLogin(): login and the choice of the database only;
// - Access::anyUser(): the user's own data and the shared catalogues (read);
// - Access::administrator(): changes of the shared catalogues (measures, currencies);
// - Access::see({targets}): reads; every target must be visible to the user;
// - Access::change(right, {targets}): changes; the user needs the right in the business of
//   every target.
// Targets say where an id is and what it is: business(param("@id_business")) or
// business(arg(1)) for a business; row(rows::Contractor, arg(0)) for a row, whose business and
// group the core reads from the database; destination(rows::ContractorGroup, arg(2)) for the
// group a row goes into; field("id_Contact") names a field of a changed row of an apply.
// A Null or negative id is not checked: a list asked for "every business" must limit its
// rows itself with Visibility::visibleBusinesses and visibleGroups.
//
// A named dataset of the server ("ds..."): its fields, declared explicitly, and the handler
// that answers the rows (values in field order): a list, or the cursor of Database::rows,
// which the answer reads while it is being sent. Providers that accept changes also have an
// apply handler, called once per changed row; it throws VeskError to refuse the row. The core
// checks applyAccess for every changed row before the handler sees it.
struct ProviderDef
{
    QString name;
    QList<FieldDef> fields;
    std::function<RowSource(ServerSession &, ParamList &)> open;
    std::function<void(ServerSession &, ParamList &, const DeltaRow &)> applyRow;
    // Optional: called once with every row of an apply, after the core's checks of all of
    // them and before the first row is handled (a provider locks there what its rows will
    // change, in one order, so that two applies never wait for each other crosswise).
    std::function<void(ServerSession &, ParamList &, const QList<DeltaRow> &)> beforeRows;
    Access access;
    Access applyAccess;

    QList<FieldType> fieldTypes() const;
};

// A named server method: positional arguments by reference, one result value.
// Methods that change data run in a transaction of their own unless the session has one open.
struct MethodDef
{
    QString name;
    std::function<QVariant(ServerSession &, MethodArgs &)> call;
    bool changesData = false;
    Access access;
};

// Every provider and method the server answers, found by name (case-insensitive).
// Services fill it once at start-up; afterwards it is only read, from every session thread.
class ServiceRegistry
{
public:
    // Both throw VeskError for a provider or method without its access declaration.
    void addProvider(ProviderDef provider);
    void addMethod(MethodDef method);
    const ProviderDef *provider(const QString &name) const;
    const MethodDef *method(const QString &name) const;
    QStringList providerNames() const;
    QStringList methodNames() const;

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
