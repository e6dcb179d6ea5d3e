// The cost module: shared checks of its write paths, the units and tariffs it knows by code,
// and the registration of its providers and methods.
#include "CostServices.h"

#include "Cost_p.h"
#include "Database.h"
#include "MethodArgs.h"
#include "OperationServices.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <QDateTime>
#include <cmath>

namespace vesk::server {

namespace cost {

const RowKind Order{
    QStringLiteral("SELECT id_business, NULL FROM inv_project WHERE id_project = ?")};
const RowKind TimeItem{
    QStringLiteral("SELECT p.id_business, NULL FROM inv_time_item i "
                   "JOIN inv_project p ON p.id_project = i.id_project WHERE i.id_time_item = ?")};
const RowKind WareLine{
    QStringLiteral("SELECT p.id_business, NULL FROM inv_ware w "
                   "JOIN inv_project p ON p.id_project = w.id_project WHERE w.id_inv_ware = ?")};

QVariant money(const QVariant &value, const QString &caption)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Four decimals of a 64-bit count: keep well inside it.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 1e12) {
        throw VeskError(
            QStringLiteral("Недопустимое значение поля \"%1\": %2").arg(caption, value.toString()));
    }
    return QVariant::fromValue(Decimal::fromDouble(number));
}

QVariant hours(const QVariant &value, const QString &caption)
{
    const QVariant exact = money(value, caption);
    if (exact.isNull())
        return exact;
    const Decimal amount = exact.value<Decimal>();
    if (amount < Decimal()) {
        throw VeskError(QStringLiteral("Время не может быть отрицательным: \"%1\" = %2")
                            .arg(caption, amount.toString()));
    }
    if (amount > Decimal::fromDouble(MaxHours)) {
        throw VeskError(QStringLiteral("Слишком большое время: \"%1\" = %2 ч. (не более %3 ч.)")
                            .arg(caption, amount.toString())
                            .arg(MaxHours, 0, 'f', 0));
    }
    return exact;
}

QVariant text(const QVariant &value, int maxLength, const QString &caption)
{
    const QString trimmed = value.isNull() ? QString() : value.toString().trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    if (trimmed.size() > maxLength) {
        throw VeskError(
            QStringLiteral("Поле \"%1\" длиннее %2 символов").arg(caption).arg(maxLength));
    }
    return trimmed;
}

std::optional<OrderState> lockOrder(Database &db, qint64 id)
{
    // A write of the row itself: PostgreSQL locks the row, SQLite takes its write lock.
    if (db.run(QStringLiteral("UPDATE inv_project SET id_inv = id_inv WHERE id_project = ?"),
               {id}) == 0)
        return std::nullopt;
    const QList<QVariantList> found = db.rows(
        QStringLiteral("SELECT prj_num, check_date, check_date_fact, send_fact, last_updated "
                       "FROM inv_project WHERE id_project = ?"),
        {id},
        {FieldType::Integer, FieldType::DateTime, FieldType::DateTime, FieldType::DateTime,
         FieldType::DateTime});
    if (found.isEmpty())
        return std::nullopt;
    const QVariantList &row = found[0];
    OrderState state;
    state.id = id;
    if (!row[0].isNull())
        state.number = row[0].toLongLong();
    state.planVisa = !row[1].isNull();
    state.factVisa = !row[2].isNull();
    state.sent = !row[3].isNull();
    state.lastUpdated = changeStamp(row[4]);
    return state;
}

void lockOrderNumbers(Database &db)
{
    // A writing statement starts a transaction asked for by the client for real, so that the
    // lock below lasts until it ends; on SQLite it takes the write lock, which is enough.
    db.run(QStringLiteral("UPDATE inv_project SET id_inv = id_inv WHERE 1 = 0"));
    if (db.dialect().isSqlite())
        return;
    constexpr int OrderNumberLocks = 7302; // the lock space of order numbers
    db.run(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(?, 0)) AS locked"),
           {OrderNumberLocks});
}

void requireFreeNumber(Database &db, qint64 number, qint64 exceptOrder)
{
    if (db.scalar(QStringLiteral("SELECT 1 FROM inv_project WHERE prj_num = ? "
                                 "AND disabled = ? AND id_project <> ?"),
                  {number, false, exceptOrder})
            .isValid()) {
        throw VeskError(QStringLiteral("Заказ с номером %1 уже есть").arg(number));
    }
}

std::optional<qint64> orderNumber(Database &db, qint64 id)
{
    const QVariant number =
        db.scalar(QStringLiteral("SELECT prj_num FROM inv_project WHERE id_project = ?"), {id});
    if (!number.isValid() || number.isNull())
        return std::nullopt;
    return number.toLongLong();
}

namespace {

// (business, code) -> the coefficient of the business under the code; Null when none.
QVariant coefficient(ServerSession &session, MethodArgs &args)
{
    const QList<QVariantList> found =
        session.db().rows(QStringLiteral("SELECT value FROM inv_coef "
                                         "WHERE id_business = ? AND code = ?"),
                          {args.toInt(0), args.toInt(1)}, {FieldType::Decimal});
    if (found.isEmpty() || found[0][0].isNull())
        return QVariant();
    return found[0][0].value<Decimal>().toDouble();
}

// (code) -> the manufacturing unit the cost module knows under the code.
QVariant unitByCode(ServerSession &session, MethodArgs &args)
{
    const QVariant unit = session.db().scalar(
        QStringLiteral("SELECT id_manufact FROM inv_unit_code WHERE code = ?"), {args.toInt(0)});
    if (!unit.isValid())
        throw VeskError(QStringLiteral("Неизвестный код участка производства: %1")
                            .arg(args.value(0).toString()));
    return unit.toLongLong();
}

// (section 1-4, out line id, out hour price) -> 1; the price is the latest tariff in force
// now, Null when the line has none yet.
QVariant linePrice(ServerSession &session, MethodArgs &args)
{
    const qint64 section = args.toInt(0);
    Database &db = session.db();
    const QVariant line =
        db.scalar(QStringLiteral("SELECT id_lines FROM inv_line WHERE section_num = ?"), {section});
    if (!line.isValid())
        throw VeskError(QStringLiteral("Неизвестный участок производства № %1").arg(section));
    const QList<QVariantList> tariff =
        db.rows(QStringLiteral("SELECT hour_price FROM inv_line_tariff WHERE id_lines = ? "
                               "AND date_from <= ? ORDER BY date_from DESC LIMIT 1"),
                {line, QDateTime::currentDateTime()}, {FieldType::Decimal});
    args.set(1, line.toLongLong());
    args.set(2, tariff.isEmpty() ? QVariant() : QVariant(tariff[0][0].value<Decimal>().toDouble()));
    return 1;
}

} // namespace

} // namespace cost

void registerCostServices(ServiceRegistry &registry)
{
    using namespace cost;
    registerOrderServices(registry);
    registerOrderLineServices(registry);
    registry.addMethod(
        {QStringLiteral("GetINV_Form"), coefficient, false, Access::see({business(arg(0))})});
    // Unit codes and line tariffs are the cost module's shared settings.
    registry.addMethod({QStringLiteral("Inv_GetMN"), unitByCode, false, Access::anyUser()});
    registry.addMethod({QStringLiteral("INV_LinesPrice"), linePrice, false, Access::anyUser()});
    registry.addDemoStep([](Database &db) {
        writeCostDemoOperations(db);
        recountStock(db);
    });
}

} // namespace vesk::server
