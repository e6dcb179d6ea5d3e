// Currencies with their current rates.
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "ShellServices_p.h"

#include <QDateTime>
#include <QSqlQuery>

namespace vesk::server {

namespace {

struct Rate
{
    Decimal value;
    QDateTime since;
};

// The rate of one unit in the base currency in force now; none when never set.
std::optional<Rate> currentRate(Database &db, qint64 idCur)
{
    QSqlQuery query = db.exec(QStringLiteral("SELECT rate, rate_date FROM currency_rate "
                                             "WHERE id_cur = ? AND rate_date <= ? "
                                             "ORDER BY rate_date DESC LIMIT 1"),
                              {idCur, QDateTime::currentDateTime()});
    if (!query.next())
        return std::nullopt;
    return Rate{db.dialect().moneyFromDb(query.value(0)),
                db.dialect().dateTimeFromDb(query.value(1))};
}

// A rate against another currency than the base one: both sides are base-currency rates.
double crossRate(const Rate &rate, const std::optional<Rate> &reference)
{
    if (!reference)
        return rate.value.toDouble();
    if (reference->value.isZero())
        return 0;
    return rate.value.toDouble() / reference->value.toDouble();
}

ProviderDef currencies()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCur2");
    provider.fields = {
        {QStringLiteral("Id_Currency"), FieldType::AutoInc, 0, true},
        {QStringLiteral("Name"), FieldType::String, 30, true},
        {QStringLiteral("ShortName"), FieldType::String, 10, true},
        {QStringLiteral("ISOCode"), FieldType::FixedString, 3, true},
        {QStringLiteral("NumberCode"), FieldType::FixedString, 3, true},
        {QStringLiteral("FastAccess"), FieldType::Boolean, 0, true},
        {QStringLiteral("Value"), FieldType::Integer, 0, true},
        {QStringLiteral("Rate"), FieldType::Float, 0, true},
        {QStringLiteral("AvForPay"), FieldType::Boolean, 0, true},
        {QStringLiteral("Base"), FieldType::Boolean, 0, true},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, true},
        {QStringLiteral("Id_URL"), FieldType::Integer, 0, true},
    };
    // @FastAccess true: the quick-access currencies only (Null: all); @AvForPay true: those
    // available for payments only. Rates are per unit against the currency of @id_Bsn when
    // given (that currency is then the base one), else against the system's base currency.
    provider.open = [](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        QString sql = QStringLiteral("SELECT id_cur, name, short_name, code, num_code, "
                                     "fast_access, av_for_pay, is_base FROM currency WHERE 1 = 1");
        if (params.optionalBool(u"@FastAccess").value_or(false))
            sql += QStringLiteral(" AND fast_access = 1");
        if (params.optionalBool(u"@AvForPay").value_or(false))
            sql += QStringLiteral(" AND av_for_pay = 1");
        sql += QStringLiteral(" ORDER BY id_cur");

        std::optional<qint64> referenceCur;
        if (const auto business = params.optionalInt(u"@id_Bsn")) {
            const QVariant cur = db.scalar(
                QStringLiteral("SELECT id_cur FROM business WHERE id_business = ?"), {*business});
            if (cur.isValid() && !cur.isNull())
                referenceCur = cur.toLongLong();
        }
        const std::optional<Rate> reference =
            referenceCur ? currentRate(db, *referenceCur) : std::nullopt;
        // Read every currency first: on PostgreSQL a query being read blocks the connection
        // for the rate queries below.
        const QList<QVariantList> stored = db.rows(
            sql, {},
            {FieldType::Integer, FieldType::String, FieldType::String, FieldType::String,
             FieldType::String, FieldType::Boolean, FieldType::Boolean, FieldType::Boolean});
        QList<QVariantList> rows;
        for (const QVariantList &currency : stored) {
            const qint64 id = currency[0].toLongLong();
            const bool isBase = referenceCur ? id == *referenceCur : currency[7].toBool();
            const std::optional<Rate> rate = currentRate(db, id);
            QVariant value = 0;
            QVariant rateValue = 0.0;
            if (isBase) {
                value = 1;
                rateValue = 1.0;
            } else if (rate) {
                value = 1;
                rateValue = crossRate(*rate, reference);
            }
            rows.append({id, currency[1], currency[2], currency[3], currency[4], currency[5], value,
                         rateValue, currency[6], isBase,
                         rate ? changeStamp(rate->since) : QVariant(), QVariant()});
        }
        return rows;
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_Bsn")))});
    return provider;
}

// (id, out name, out short name, out rate per unit in the base currency) -> 1 when found.
MethodDef currencyById()
{
    return {QStringLiteral("CurByID"),
            [](ServerSession &session, MethodArgs &args) -> QVariant {
                Database &db = session.db();
                const qint64 id = args.toInt(0);
                const QList<QVariantList> found =
                    db.rows(QStringLiteral("SELECT name, short_name, is_base FROM currency "
                                           "WHERE id_cur = ?"),
                            {id}, {FieldType::String, FieldType::String, FieldType::Boolean});
                if (found.isEmpty())
                    return 0;
                const bool isBase = found[0][2].toBool();
                const std::optional<Rate> rate = currentRate(db, id);
                args.set(1, found[0][0]);
                args.set(2, found[0][1]);
                args.set(3, isBase ? 1.0 : rate ? rate->value.toDouble() : 0.0);
                return 1;
            },
            false, Access::anyUser()};
}

} // namespace

void registerCurrencyServices(ServiceRegistry &registry)
{
    registry.addProvider(currencies());
    registry.addMethod(currencyById());
}

} // namespace vesk::server
