#include "GoodsServices.h"

#include "Database.h"
#include "MethodArgs.h"
#include "GoodsServices_p.h"
#include "VeskError.h"

#include <QDateTime>
#include <QtEndian>

namespace vesk::server {

QList<QVariantList> rowsForFields(Database &db, const QString &sql, const QVariantList &values,
                                  const QList<FieldDef> &fields)
{
    QList<FieldType> types;
    for (const FieldDef &field : fields) {
        if (field.type == FieldType::Float)
            types.append(FieldType::Decimal);
        else if (field.type == FieldType::Bytes)
            types.append(FieldType::DateTime);
        else
            types.append(field.type);
    }
    QList<QVariantList> rows = db.rows(sql, values, types);
    for (QVariantList &row : rows) {
        for (int i = 0; i < fields.size(); ++i) {
            if (row[i].isNull())
                continue;
            if (fields[i].type == FieldType::Float)
                row[i] = row[i].value<Decimal>().toDouble();
            else if (fields[i].type == FieldType::Bytes)
                row[i] = changeStamp(row[i]);
        }
    }
    return rows;
}

QVariant changeStamp(const QVariant &dateTime)
{
    if (!dateTime.isValid() || dateTime.isNull())
        return QVariant();
    QByteArray bytes(8, '\0');
    qToBigEndian<qint64>(dateTime.toDateTime().toMSecsSinceEpoch(), bytes.data());
    return bytes;
}

std::optional<qint64> categoryArgument(const QVariant &value)
{
    return vesk::server::positiveId(value, QStringLiteral(" категории"));
}

QVariant optionalText(const QVariant &value, int maxLength, const QString &label)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    if (text.size() > maxLength) {
        throw VeskError(
            QStringLiteral("Значение поля \"%1\" длиннее %2 символов").arg(label).arg(maxLength));
    }
    return text;
}

QString requiredName(const QVariant &value, int maxLength, const QString &emptyMessage)
{
    const QVariant name = optionalText(value, maxLength, QStringLiteral("Название"));
    if (name.isNull())
        throw VeskError(emptyMessage);
    return name.toString();
}

bool containsText(const QString &text, const QString &part)
{
    return text.contains(part.trimmed(), Qt::CaseInsensitive);
}

void registerGoodsServices(ServiceRegistry &registry)
{
    registerCategoryServices(registry);
    registerWareServices(registry);
    registerStockServices(registry);
}

} // namespace vesk::server
