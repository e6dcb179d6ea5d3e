// The archive: one row per goods line of a business's operations over a period, the names of
// the business's extra values, and the ids the accounting system gave passed-on operations.
#include "ArchiveServices.h"

#include "Database.h"
#include "GoodsServices_p.h"
#include "Operations_p.h"
#include "ServerSession.h"
#include "Rights.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

namespace vesk::server {

// Declared here and defined with the reassignment list; registerArchiveServices calls it last, so
// registering the archive also adds dsRelink.
void registerRelinkServices(ServiceRegistry &registry);

namespace {

using operations::ArchiveRight;
using operations::ExtraSlots;

// The fields of dsVeskList. Their order must match the column order of veskListSelect position by
// position, so adding or moving a field means changing the SELECT the same way.
QList<FieldDef> veskListFields()
{
    using T = FieldType;
    // The fixed head: the operation, its creator and business, its currencies and amounts, its
    // source and counterpart objects, the goods line and the document fields.
    QList<FieldDef> fields{
        {QStringLiteral("id_Vesk_Oper"), T::AutoInc, 0, true},
        {QStringLiteral("OperVid"), T::Integer},
        {QStringLiteral("id_UserCreator"), T::Integer},
        {QStringLiteral("CreatorFIO"), T::String, 152, true},
        {QStringLiteral("id_business"), T::Integer},
        {QStringLiteral("BusinessName"), T::String, 50},
        {QStringLiteral("BusinessNum"), T::String, 5},
        {QStringLiteral("DateLocal"), T::DateTime},
        {QStringLiteral("Correct"), T::Boolean},
        {QStringLiteral("OperTypeIn"), T::Boolean},
        {QStringLiteral("Id_CurrencyOper"), T::Integer},
        {QStringLiteral("CurrencyOperName"), T::String, 30},
        {QStringLiteral("CurrencyOperShortName"), T::String, 10},
        {QStringLiteral("AmountOper"), T::Float, 0, true},
        {QStringLiteral("AmountOper2"), T::Float, 0, true},
        {QStringLiteral("PriceOper"), T::Float, 0, true},
        {QStringLiteral("id_Measure"), T::Integer},
        {QStringLiteral("MeasureName"), T::String, 50, true},
        {QStringLiteral("Id_CurrencySys"), T::Integer},
        {QStringLiteral("CurrencySysName"), T::String, 30},
        {QStringLiteral("CurrencySysShortName"), T::String, 10},
        {QStringLiteral("SummSys"), T::Float, 0, true},
        {QStringLiteral("id_Acc"), T::Integer},
        {QStringLiteral("id_Warehouse"), T::Integer},
        {QStringLiteral("id_Manufact"), T::Integer},
        {QStringLiteral("SrcName"), T::String, 50, true},
        {QStringLiteral("id_Repr"), T::Integer},
        {QStringLiteral("id_Acc_Ext"), T::Integer},
        {QStringLiteral("id_Warehouse_Ext"), T::Integer},
        {QStringLiteral("id_Manufact_Ext"), T::Integer},
        {QStringLiteral("ReprName"), T::String, 255, true},
        {QStringLiteral("ReprWHName"), T::String, 10, true},
        {QStringLiteral("id_Goods"), T::Integer},
        {QStringLiteral("WareName"), T::String, 255},
        {QStringLiteral("id_DocType"), T::Integer},
        {QStringLiteral("Imp_PayBasic"), T::String, 1000},
        {QStringLiteral("AccInv_PayAssignment"), T::String, 1000},
        {QStringLiteral("Contract"), T::String, 1000},
        {QStringLiteral("CheckDate"), T::DateTime},
        {QStringLiteral("ID_Main"), T::Integer},
        {QStringLiteral("DateVized"), T::DateTime},
        {QStringLiteral("Vized"), T::Boolean, 0, true},
        {QStringLiteral("OpComment"), T::String, 1000},
    };
    // Every digit slot comes first, then every string slot. Were ExtraSlots 3, this gives Dig1,
    // Dig2, Dig3, Str1, Str2, Str3, the same order in which the two loops of veskListSelect emit
    // x.digN and x.strN.
    for (int i = 1; i <= ExtraSlots; ++i)
        fields.append({QStringLiteral("Dig%1").arg(i), T::Float});
    for (int i = 1; i <= ExtraSlots; ++i)
        fields.append({QStringLiteral("Str%1").arg(i), T::String, 100});
    // The tail after the extra values: the sign of the operation (Koeff) and its label, the mirror
    // flag, both distributions, the sent flag, the operation sum, the direction label and the
    // representative's contractor with its group.
    fields += {
        {QStringLiteral("Koeff"), T::Integer},
        {QStringLiteral("KoeffName"), T::String, 50, true},
        {QStringLiteral("is_Mirr"), T::Boolean, 0, true},
        {QStringLiteral("id_FormalDistrib"), T::Integer},
        {QStringLiteral("FormalDistribName"), T::String, 50},
        {QStringLiteral("id_FuncDistrib"), T::Integer},
        {QStringLiteral("FuncDistribName"), T::String, 50},
        {QStringLiteral("Sended"), T::Boolean, 0, true},
        {QStringLiteral("SummOper"), T::Float, 0, true},
        {QStringLiteral("TypeName"), T::String, 30, true},
        {QStringLiteral("id_ContrAgent"), T::Integer},
        {QStringLiteral("ContrAgentName"), T::String, 50},
        {QStringLiteral("id_CAGroup"), T::Integer},
    };
    return fields;
}

} // namespace

// The columns of veskListFields(), in order. Goods columns are Null for operations without
// goods lines (financial, offset, empty), which give one row each.
QString veskListSelect(bool extraValues, const QString &filter)
{
    // Each slot gives exactly one column whether or not extra values are shown, so the column
    // count still equals veskListFields(). Without extraValues a slot is a literal NULL; with two
    // slots the digit part reads "NULL, NULL, ". The join to oper_ext_data stays in the query
    // either way.
    QString extra;
    for (int i = 1; i <= ExtraSlots; ++i)
        extra += extraValues ? QStringLiteral("x.dig%1, ").arg(i) : QStringLiteral("NULL, ");
    for (int i = 1; i <= ExtraSlots; ++i)
        extra += extraValues ? QStringLiteral("x.str%1, ").arg(i) : QStringLiteral("NULL, ");
    // The goods line w is LEFT JOINed, so an operation with three goods lines gives three rows and
    // one without goods gives one row. Price, system sum and operation sum fall back from the line
    // to the operation through COALESCE. ReprName takes the representative's name, then his
    // trimmed full name (Null when all parts are empty), then the external account, warehouse or
    // manufact. Koeff 1 and -1 get their own labels; every other value gets the
    // contractor-settlement label. The filter is inserted with AND after the period, so its '?'
    // follow the three. Ordering by date, operation and goods line keeps the lines of one
    // operation together.
    return QStringLiteral(
               "SELECT o.id_vesk_oper, o.oper_vid, o.id_user_creator, u.fio, o.id_business, "
               "b.name, b.num, o.date_local, o.correct, o.oper_type_in, o.id_cur_oper, co.name, "
               "co.short_name, w.amount_oper, w.amount_base, COALESCE(w.price_oper, o.price_oper), "
               "w.id_measure, m.name, o.id_cur_sys, cs.name, cs.short_name, "
               "COALESCE(w.summ_sys, o.summ_sys), o.id_acc, o.id_warehouse, o.id_manufact, "
               "COALESCE(a.name, wh.name, mf.name), o.id_repr, o.id_acc_ext, o.id_warehouse_ext, "
               "o.id_manufact_ext, COALESCE(p.name, NULLIF(TRIM(COALESCE(p.last_name, '') || ' ' || "
               "COALESCE(p.first_name, '') || ' ' || COALESCE(p.middle_name, '')), ''), ae.name, "
               "whe.name, mfe.name), "
               "CASE WHEN o.id_repr IS NOT NULL THEN 'Предст.' "
               "WHEN o.id_acc_ext IS NOT NULL THEN 'Счет' "
               "WHEN o.id_warehouse_ext IS NOT NULL THEN 'Склад' "
               "WHEN o.id_manufact_ext IS NOT NULL THEN 'Подразд.' END, "
               "w.id_goods, g.name, o.id_doc_type, o.imp_pay_basic, o.acc_inv_pay_assignment, "
               "o.contract, o.check_date, o.id_main, o.date_vized, o.vized, o.op_comment, ")
        + extra
        + QStringLiteral(
               "o.koeff, CASE o.koeff WHEN 1 THEN 'Прибыль' WHEN -1 THEN 'Затрата' "
               "ELSE 'Расчет с контрагентом' END, o.is_mirr, o.id_formal_distrib, fd.name, "
               "o.id_func_distrib, fn.name, o.sended, COALESCE(w.summ_oper, o.summ_oper), "
               "CASE WHEN o.oper_type_in = 1 THEN 'Приход' ELSE 'Расход' END, "
               "p.id_contragent, ca.name, ca.id_ca_group "
               "FROM vesk_oper o "
               "JOIN business b ON b.id_business = o.id_business "
               "LEFT JOIN vesk_oper_ware w ON w.id_vesk_oper = o.id_vesk_oper "
               "LEFT JOIN goods g ON g.id_goods = w.id_goods "
               "LEFT JOIN measure m ON m.id_measure = w.id_measure "
               "LEFT JOIN users u ON u.id_user = o.id_user_creator "
               "LEFT JOIN currency co ON co.id_cur = o.id_cur_oper "
               "LEFT JOIN currency cs ON cs.id_cur = o.id_cur_sys "
               "LEFT JOIN account a ON a.id_acc = o.id_acc "
               "LEFT JOIN warehouse wh ON wh.id_warehouse = o.id_warehouse "
               "LEFT JOIN manufact mf ON mf.id_manufact = o.id_manufact "
               "LEFT JOIN repr p ON p.id_repr = o.id_repr "
               "LEFT JOIN account ae ON ae.id_acc = o.id_acc_ext "
               "LEFT JOIN warehouse whe ON whe.id_warehouse = o.id_warehouse_ext "
               "LEFT JOIN manufact mfe ON mfe.id_manufact = o.id_manufact_ext "
               "LEFT JOIN contragent ca ON ca.id_contragent = p.id_contragent "
               "LEFT JOIN formal_distrib fd ON fd.id_formal_distrib = o.id_formal_distrib "
               "LEFT JOIN func_distrib fn ON fn.id_func_distrib = o.id_func_distrib "
               "LEFT JOIN oper_ext_data x ON x.id_vesk_oper = o.id_vesk_oper "
               "WHERE o.id_business = ? AND o.deleted = 0 AND o.date_local >= ? "
               "AND o.date_local <= ? ")
        + (filter.isEmpty() ? QString() : QStringLiteral("AND ") + filter + QLatin1Char(' '))
        + QStringLiteral("ORDER BY o.date_local, o.id_vesk_oper, w.id_vesk_oper_ware");
}

namespace {

// A missing, Null or unreadable parameter converts to an invalid QDateTime. That case is refused
// with a VeskError naming the parameter.
QDateTime requiredDate(ParamList &params, QStringView name)
{
    const QVariant value = params.value(name);
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        throw VeskError(QStringLiteral("Не задана дата периода (%1)").arg(name));
    return date;
}

// Params @id_business, @DateFrom and @DateTo (both days included). The list is read for the
// session's user, who needs the archive right in the business; @id_user is not consulted.
ProviderDef veskList()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsVeskList");
    provider.fields = veskListFields();
    // The declared access only makes the core check that the user sees @id_business, which any
    // right there grants. open still demands the archive right itself.
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    // The field list is captured by value, so every open reads its rows with the definitions the
    // provider declares.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        const qint64 business = params.requiredInt(u"@id_business");
        // The right is checked before the dates are read, so a user without it is refused whatever
        // period he sends.
        session.requireRight(ArchiveRight, business);
        // The two bounds fill the second and third '?' of the SELECT, as inclusive limits on
        // date_local.
        const QDateTime from = requiredDate(params, u"@DateFrom");
        const QDateTime to = requiredDate(params, u"@DateTo");
        // Extra values only for holders of their right, as the operation record shows them;
        // a restricted user's list leaves out operations touching groups hidden from him.
        const bool extraValues =
            Rights::has(session.db(), session.userId(), operations::ExtraValuesRight, business);
        // The condition is written for the alias o of the SELECT. Its values are appended after
        // business, from and to because the filter sits after the period in the WHERE.
        const SqlCondition shown = Visibility(session).visibleOperations(QStringLiteral("o"));
        return session.db().rows(veskListSelect(extraValues, shown.sql),
                                 QVariantList{business, from, to} + shown.values, fields);
    };
    return provider;
}

// Param @id_business: the names of its extra values.
ProviderDef extDataDict()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsExtDataDict");
    provider.fields = {
        {QStringLiteral("id_Oper_ExtDataNames"), FieldType::Integer},
        {QStringLiteral("id_business"), FieldType::Integer},
        {QStringLiteral("Type"), FieldType::Integer},
        {QStringLiteral("NumPrm"), FieldType::Integer},
        {QStringLiteral("ParName"), FieldType::String, 100},
        {QStringLiteral("Visible"), FieldType::Boolean},
    };
    // Seeing the business is all that is required; unlike dsVeskList, open checks no further
    // right.
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    provider.open = [types = provider.fieldTypes()](ServerSession &session, ParamList &params) {
        // Sorting by type and then slot number keeps the names of one kind together, in slot
        // order.
        return session.db().rows(
            QStringLiteral("SELECT id_oper_ext_data_names, id_business, type, num_prm, par_name, "
                           "visible FROM oper_ext_data_names WHERE id_business = ? "
                           "ORDER BY type, num_prm"),
            {params.requiredInt(u"@id_business")}, types);
    };
    return provider;
}

// (accounting id, operation id) -> 1: the operation is stored as passed on to the accounting
// system under that id. Refused for an unknown or deleted operation and without the archive
// right in the operation's business.
QVariant expSetId(ServerSession &session, MethodArgs &args)
{
    // Argument 0 is the accounting system's id and argument 1 the operation here. The message for
    // a missing id names the operation.
    const QVariant accountingId = args.value(0);
    const qint64 operation = args.toInt(1);
    // Both an absent argument (invalid) and an explicit Null are refused.
    if (!accountingId.isValid() || accountingId.isNull())
        throw VeskError(QStringLiteral("Не задан номер операции в системе учета для операции %1")
                            .arg(operation));
    // The id must convert to a 64-bit integer: "12" passes as 12, while "abc" fails and is refused
    // with its own text.
    bool ok = false;
    const qint64 idOper = accountingId.toLongLong(&ok);
    if (!ok)
        throw VeskError(QStringLiteral("Неверный номер операции в системе учета: %1")
                            .arg(accountingId.toString()));
    Database &db = session.db();
    // An unknown or deleted operation gives no row. The check below treats the invalid result as
    // not found.
    const QVariant business =
        db.scalar(QStringLiteral("SELECT id_business FROM vesk_oper WHERE id_vesk_oper = ? "
                                 "AND deleted = 0"),
                  {operation});
    if (!business.isValid())
        throw VeskError(QStringLiteral("Операция %1 не найдена").arg(operation));
    // The right is checked against the business just read from the row, in addition to the
    // declaration registered for the method.
    session.requireRight(ArchiveRight, business.toLongLong());
    // The update stores the accounting id, marks the operation as sent and stamps last_updated
    // with the local current time. It does not repeat deleted = 0, since the lookup above already
    // kept deleted rows out.
    db.exec(QStringLiteral("UPDATE vesk_oper SET id_oper = ?, sended = 1, last_updated = ? "
                           "WHERE id_vesk_oper = ?"),
            {idOper, QDateTime::currentDateTime(), operation});
    // Success always returns 1; every refusal leaves by exception.
    return 1;
}

} // namespace

void registerArchiveServices(ServiceRegistry &registry)
{
    registry.addProvider(veskList());
    registry.addProvider(extDataDict());
    // The declaration names the operation row in argument 1, so the core checks the archive right
    // in that row's business before expSetId runs.
    registry.addMethod({QStringLiteral("ExpSetID"), expSetId, true,
                        Access::change(ArchiveRight, {row(operations::OperationRow, arg(1))})});
    registerRelinkServices(registry);
}

} // namespace vesk::server
