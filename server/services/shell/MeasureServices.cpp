// Units of measure: the list every goods line picks from, kept by catalogue editors.
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "ShellServices_p.h"
#include "VeskError.h"

namespace vesk::server {

namespace {

QString requiredName(const QVariant &value)
{
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        throw VeskError(QStringLiteral("Не задано наименование единицы измерения"));
    return name;
}

void applyMeasure(ServerSession &session, ParamList &, const DeltaRow &row)
{
    Database &db = session.db();
    switch (row.kind) {
    case DeltaRow::Kind::Insert:
        db.insert(QStringLiteral("INSERT INTO measure (name, short_name) VALUES (?, ?) "
                                 "RETURNING id_measure"),
                  {requiredName(row.newValues.value(QStringLiteral("Name"))),
                   row.newValues.value(QStringLiteral("ShortName"))});
        return;
    case DeltaRow::Kind::Update: {
        const QVariant id = row.oldValues.value(QStringLiteral("id_Measure"));
        // Only the changed fields are sent; the others keep their stored values.
        if (row.newValues.contains(QStringLiteral("Name"))) {
            db.exec(QStringLiteral("UPDATE measure SET name = ? WHERE id_measure = ?"),
                    {requiredName(row.newValues.value(QStringLiteral("Name"))), id});
        }
        if (row.newValues.contains(QStringLiteral("ShortName"))) {
            db.exec(QStringLiteral("UPDATE measure SET short_name = ? WHERE id_measure = ?"),
                    {row.newValues.value(QStringLiteral("ShortName")), id});
        }
        return;
    }
    case DeltaRow::Kind::Delete:
        db.exec(QStringLiteral("DELETE FROM measure WHERE id_measure = ?"),
                {row.oldValues.value(QStringLiteral("id_Measure"))});
        return;
    }
}

} // namespace

void registerMeasureServices(ServiceRegistry &registry)
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsMeasureGetList");
    provider.fields = {
        {QStringLiteral("id_Measure"), FieldType::AutoInc, 0, true},
        {QStringLiteral("Name"), FieldType::String, 50, false},
        {QStringLiteral("ShortName"), FieldType::String, 10, false},
    };
    // Measures are shared by every business; @id_Business is accepted and not needed.
    provider.open = [types = provider.fieldTypes()](ServerSession &session, ParamList &) {
        return session.db().rows(QStringLiteral("SELECT id_measure, name, short_name "
                                                "FROM measure ORDER BY id_measure"),
                                 {}, types);
    };
    provider.applyRow = applyMeasure;
    // Every business uses the same measures: only an administrator changes them.
    provider.access = Access::anyUser();
    provider.applyAccess = Access::administrator();
    registry.addProvider(provider);
}

} // namespace vesk::server
