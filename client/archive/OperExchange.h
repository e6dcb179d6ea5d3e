#pragma once

#include "DataPacket.h"
#include "VeskError.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

namespace vesk {

class ClientDataSet;
class ServerConnection;

// Exchange files of operations (.ads): what the export writes and what the import reads and
// sends. No windows here: the export and import windows ask the user and show progress; this
// file knows the fields, the checks of a file and the calls that create its operations.

// The refusal of a file whose operations are of more than one business.
class MixedBusinessesError : public VeskError
{
public:
    MixedBusinessesError();
};

// The fields of the export list, in the order the export writes them.
QList<FieldDef> ExportFieldDefs();

// The key of a caption row of the export (the names of the business's extra values).
constexpr int CaptionRowKey = -1;

// One operation of a file: the values of DCh_Oper_Vesk but the target business and the user
// (the 23 arguments with those two left Null), and its goods lines (the 6 values of
// DCh_OperWare_Vesk after the operation id).
struct ImportOperation
{
    qint64 key = 0;
    QVariantList args;
    QList<QVariantList> lines;
};

struct ImportPlan
{
    QVariant business; // of the file's rows
    QList<ImportOperation> operations;
    int rowCount = 0;
    // The names of the goods the lines name, to be found in the target business.
    QSet<QString> goodsNames() const;
};

// Loads and checks an exchange file: a damaged, truncated or foreign file, a file of a newer
// format, a file whose rows are of two businesses, a row of an unknown kind, goods on an
// operation that takes none, and a file without operations are refused with a Russian message.
// The progress callback, when given, hears (row, count) while the rows are checked.
void LoadExchangeFile(ClientDataSet &data, const QString &path);
void LoadExchangeBytes(ClientDataSet &data, const QByteArray &bytes, const QString &fileName);
ImportPlan PlanImport(ClientDataSet &data, const std::function<void(int, int)> &progress = {});

// The goods names of the plan that the business has no goods item of; the comparison ignores
// spaces around a name, as the server's does.
QStringList MissingGoods(ServerConnection &connection, const QVariant &business,
                         const ImportPlan &plan);

// Creates the plan's operations in the business, in the caller's transaction; answers the new
// ids. The progress callback hears (operation, count).
QList<qint64> SendImport(ServerConnection &connection, const QVariant &business,
                         const QVariant &userId, const ImportPlan &plan,
                         const std::function<void(int, int)> &progress = {});

} // namespace vesk
