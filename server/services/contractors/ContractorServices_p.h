#pragma once

#include "MethodArgs.h"

#include "Visibility.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace vesk::server {

class Database;
class ServerSession;
class ServiceRegistry;

void registerCAGroupServices(ServiceRegistry &registry);
void registerContrAgentServices(ServiceRegistry &registry);
void registerReprServices(ServiceRegistry &registry);
void registerContactCommentServices(ServiceRegistry &registry);

namespace contractors {

// Contractors, representatives and their groups are changed by the holders of this right.
constexpr int ChangeRight = 10;
// What an adding or changing method answers when the change was not made.
constexpr qint64 NotSaved = -1;

// The WHERE part of a list query, grown condition by condition with its bound values.
struct SqlFilter
{
    QString sql;
    QVariantList values;
    void add(const QString &condition, const QVariantList &conditionValues = {});
    void add(const SqlCondition &condition) { add(condition.sql, condition.values); }
};

QVariant nullable(std::optional<qint64> id);

// Text trimmed; Null when blank. Throws when it is longer than the column holds.
QVariant optionalText(const QVariant &value, int maxLength, const QString &caption);
// Text trimmed; throws emptyMessage when blank and a message of its own when too long.
QString requiredText(const QVariant &value, int maxLength, const QString &caption,
                     const QString &emptyMessage);

// Whether a row with that id exists; the table and column are fixed by the caller's code.
bool rowExists(Database &db, const QString &table, const QString &idColumn, qint64 id);
// A currency argument is acceptable when it is Null or names a known currency.
bool currencyAcceptable(Database &db, const QVariant &currency);

// The last_updated of a contractor or representative, read under the row's lock (PostgreSQL;
// SQLite writes one transaction at a time) together with the other columns asked for; nullopt
// when there is no such row. The table, the (integer) columns and the key are fixed by the
// caller's code.
struct StampedRow
{
    QVariantList values;
    QVariant stored; // last_updated as the database holds it
    QVariant stamp;  // the same as the change stamp a dialog reads
};
std::optional<StampedRow> lockStamped(Database &db, const QString &table, const QString &idColumn,
                                      qint64 id, const QStringList &columns);
// Refuses the save when the dialog sent the stamp it read (argument at index) and the record
// has been saved since.
void requireStamp(const MethodArgs &args, int index, const StampedRow &row);
// Runs "UPDATE <table> SET <sets>, last_updated = now WHERE <idColumn> = id" only while the
// stamp is still the one locked; no row changed means the record was rewritten meanwhile.
void updateStamped(Database &db, const QString &table, const QString &idColumn, qint64 id,
                   const QString &sets, const QVariantList &values, const StampedRow &row);

} // namespace contractors

} // namespace vesk::server
