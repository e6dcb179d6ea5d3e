#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vesk::server {

class Database;
class ServerSession;
class ServiceRegistry;

// Catalogues and their groups are changed by the holders of this right only.
constexpr int CatalogueRight = 10;

// One kind of group as the generic group methods address it (the table kind the workstation
// sends), with the objects it holds. Names are fixed here, never taken from a request.
struct GroupTable
{
    int kind = 0;
    QString table;        // the groups
    QString idColumn;     // their id
    QString memberTable;  // the objects sorted into them
    QString memberId;     // the objects' id
    QString memberColumn; // the objects' group column
    bool hasShowInRoot = true;
    bool isTree = false; // groups nested through id_parent (accounts)
};

enum GroupKind { AccountGroups = 0, ReprGroups = 1, ManufactGroups = 2, WarehouseGroups = 3 };

// Throws VeskError for a kind the server does not know.
const GroupTable &groupTable(qint64 kind);

// A group argument as the workstation sends it: Null, 0 or a negative special node mean
// "no group".
std::optional<qint64> groupArgument(const QVariant &value);
// A name argument trimmed; throws the given message when it is empty and a message of its own
// when it is longer than the column holds.
QString nameArgument(const QVariant &value, int maxLength, const QString &emptyMessage);

void registerGroupServices(ServiceRegistry &registry);
void registerObjectServices(ServiceRegistry &registry);
void registerLocateServices(ServiceRegistry &registry);

} // namespace vesk::server
