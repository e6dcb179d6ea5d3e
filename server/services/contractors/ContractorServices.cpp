/*
 * Provides helpers shared by the contractor services and registers those services. The helpers
 * build AND-joined SQL filters, normalise text and ids (throwing VeskError on bad input) and check
 * that rows exist. For saves, lockStamped reads and locks a row with its last_updated,
 * requireStamp compares the client's stamp and updateStamped writes only if last_updated is still
 * the locked value, in that order inside one transaction.
 */
#include "ContractorServices.h"

#include "ContractorServices_p.h"
#include "Database.h"
#include "RowSource.h"
#include "ServerSession.h"
#include "StaleRowCheck.h"
#include "VeskError.h"

#include <QDateTime>

namespace vesk::server {

namespace contractors {

// The base query must already end in a WHERE clause such as "WHERE 1 = 1". The values are appended
// in the same order as their placeholders.
void SqlFilter::add(const QString &condition, const QVariantList &conditionValues)
{
    sql += QStringLiteral(" AND ") + condition;
    values += conditionValues;
}

QVariant nullable(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant optionalText(const QVariant &value, int maxLength, const QString &caption)
{
    // The length is measured after trimming. With maxLength 1, "  ab " becomes "ab", and its size
    // of 2 throws.
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    if (text.size() > maxLength) {
        throw VeskError(
            QStringLiteral("Поле \"%1\" длиннее %2 символов").arg(caption).arg(maxLength));
    }
    return text;
}

QString requiredText(const QVariant &value, int maxLength, const QString &caption,
                     const QString &emptyMessage)
{
    // An empty value comes back as Null and throws emptyMessage. Text that is too long throws the
    // length message first.
    const QVariant text = optionalText(value, maxLength, caption);
    if (text.isNull())
        throw VeskError(emptyMessage);
    return text.toString();
}

bool rowExists(Database &db, const QString &table, const QString &idColumn, qint64 id)
{
    // Any matching row gives a valid scalar, and no row gives an invalid one.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, idColumn), {id})
        .isValid();
}

bool currencyAcceptable(Database &db, const QVariant &currency)
{
    const std::optional<qint64> id = positiveId(currency);
    // Null or no currency is accepted. Only a given id must exist.
    return !id || rowExists(db, QStringLiteral("currency"), QStringLiteral("id_cur"), *id);
}

std::optional<StampedRow> lockStamped(Database &db, const QString &table, const QString &idColumn,
                                      qint64 id, const QStringList &columns)
{
    // The requested columns are typed as Integer, and last_updated is appended last as DateTime.
    QList<FieldType> types(columns.size(), FieldType::Integer);
    types << FieldType::DateTime;
    // With columns {id_business} this builds "SELECT id_business, last_updated FROM contragent
    // WHERE id_contragent = ?", plus " FOR UPDATE" outside SQLite.
    const QList<QVariantList> found = db.rows(
        QStringLiteral("SELECT %1last_updated FROM %2 WHERE %3 = ?")
                .arg(columns.isEmpty() ? QString()
                                       : columns.join(QStringLiteral(", ")) + QStringLiteral(", "),
                     table, idColumn) +
            (db.dialect().isSqlite() ? QString() : QStringLiteral(" FOR UPDATE")),
        {id}, types);
    if (found.isEmpty())
        return std::nullopt;
    StampedRow row;
    // The requested values come first, and the stored last_updated follows at index
    // columns.size().
    row.values = found[0].mid(0, columns.size());
    row.stored = found[0].value(columns.size());
    row.stamp = changeStamp(row.stored);
    return row;
}

// Fewer arguments than index + 1 pass no stamp at all to requireVersion.
void requireStamp(const MethodArgs &args, int index, const StampedRow &row)
{
    StaleRowCheck::requireVersion(
        args.count() > index ? std::optional(args.value(index)) : std::nullopt, row.stamp);
}

void updateStamped(Database &db, const QString &table, const QString &idColumn, qint64 id,
                   const QString &sets, const QVariantList &values, const StampedRow &row)
{
    // sets must not be empty, because a comma follows it.
    QString sql = QStringLiteral("UPDATE %1 SET %2, last_updated = ? WHERE %3 = ? AND ")
                      .arg(table, sets, idColumn);
    // The bound order is the caller's values, then the new timestamp, then the id, then the stored
    // stamp if one is added below.
    QVariantList bound = values + QVariantList{QDateTime::currentDateTime(), id};
    // A Null stamp is matched with IS NULL, because "= ?" with Null matches no row in SQL.
    if (row.stored.isNull()) {
        sql += QStringLiteral("last_updated IS NULL");
    } else {
        sql += QStringLiteral("last_updated = ?");
        bound << row.stored;
    }
    // Exactly one row must be updated. Zero means the row changed after the lock or was deleted.
    if (db.run(sql, bound) != 1)
        throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
}

} // namespace contractors

void registerContractorServices(ServiceRegistry &registry)
{
    registerCAGroupServices(registry);
    registerContrAgentServices(registry);
    registerReprServices(registry);
    registerContactCommentServices(registry);
}

} // namespace vesk::server
