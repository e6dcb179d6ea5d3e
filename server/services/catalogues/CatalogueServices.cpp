/*
 * Shared helpers of the catalogue services: a fixed table layout for each group kind, and the
 * parsing of group and name arguments. registerCatalogueServices registers the group, object and
 * locate services in that order.
 */
#include "CatalogueServices.h"

#include "CatalogueServices_p.h"
#include "Database.h"
#include "MethodArgs.h"
#include "ServerSession.h"
#include "VeskError.h"

#include <QList>

namespace vesk::server {

const GroupTable &groupTable(qint64 kind)
{
    // Four layouts: only account groups form a tree, and only representative groups lack a
    // show_in_root column.
    static const QList<GroupTable> tables{
        {AccountGroups, QStringLiteral("acc_group"), QStringLiteral("id_acc_group"),
         QStringLiteral("account"), QStringLiteral("id_acc"), QStringLiteral("id_acc_group"), true,
         true},
        {ReprGroups, QStringLiteral("repr_group"), QStringLiteral("id_repr_group"),
         QStringLiteral("repr"), QStringLiteral("id_repr"), QStringLiteral("id_repr_group"), false,
         false},
        {ManufactGroups, QStringLiteral("manufact_group"), QStringLiteral("id_manufact_group"),
         QStringLiteral("manufact"), QStringLiteral("id_manufact"),
         QStringLiteral("id_manufact_group"), true, false},
        {WarehouseGroups, QStringLiteral("warehouse_group"), QStringLiteral("id_warehouse_group"),
         QStringLiteral("warehouse"), QStringLiteral("id_warehouse"),
         QStringLiteral("id_warehouse_group"), true, false},
    };
    // A linear search over the four entries. An unknown kind, for example 7, falls through to the
    // throw.
    for (const GroupTable &table : tables) {
        if (table.kind == kind)
            return table;
    }
    throw VeskError(QStringLiteral("Неизвестный вид групп: %1").arg(kind));
}

std::optional<qint64> groupArgument(const QVariant &value)
{
    return vesk::server::positiveId(value, QStringLiteral(" группы"));
}

QString nameArgument(const QVariant &value, int maxLength, const QString &emptyMessage)
{
    // The name is trimmed before both checks, so "  ab  " counts as 2 characters and a name of
    // spaces only counts as empty.
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        throw VeskError(emptyMessage);
    if (name.size() > maxLength)
        throw VeskError(QStringLiteral("Название длиннее %1 символов").arg(maxLength));
    return name;
}

void registerCatalogueServices(ServiceRegistry &registry)
{
    registerGroupServices(registry);
    registerObjectServices(registry);
    registerLocateServices(registry);
}

} // namespace vesk::server
