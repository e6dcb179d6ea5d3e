#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Helpers the windows share for their client datasets: applying changes, re-adding rows as
// new ones, sorting by a clicked column, change lists and server transactions.
namespace vesk {

class ClientDataSet;
class Field;
class ServerConnection;

// Posts a pending edit; when there are changes (or force) drops the local filter, writes
// linkValue into linkField of every row (when linkField is not empty) and applies with no
// errors allowed. True when no error was reported or raised.
bool ApplyDataSet(ClientDataSet &dataSet, const QString &linkField, qint64 linkValue,
                  bool force);
// Reopens the dataset with "@" + paramName = -888 and appends the remembered rows as new.
void RebuildAsNew(ClientDataSet &dataSet, const QString &paramName, const QString &skipField);
void CopyExtDataAsNew(ClientDataSet &dataSet);
void CopyWareLinesAsNew(ClientDataSet &dataSet);

// Ascending, then descending, then ascending again on repeated calls; errors are swallowed.
void SortClientDataSet(ClientDataSet &dataSet, const QString &fieldName);
void SortByField(Field *field);
// 0 not sorted by the field, 1 descending, 2 ascending.
int SortStateOfField(const Field *field);

// Adds the change of a field (old -> new value of the current row) when the dataset has
// pending changes and the field exists.
void ListFieldChange(ClientDataSet &dataSet, const QString &fieldName, const QString &label,
                     const QString &numberFormat, bool detailed, QStringList &list);

// The value of a field in the current row; Null when the dataset is closed or has no rows.
QVariant CurrentFieldValue(const ClientDataSet &dataSet, const QString &fieldName);

void ServerBeginTrans(ServerConnection &connection);
void ServerCommitTrans(ServerConnection &connection);
void ServerRollbackTrans(ServerConnection &connection);

} // namespace vesk
