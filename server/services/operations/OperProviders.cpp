// The datasets of the operation editors: the operation record, its goods lines, the empty
// operation, the distributions of a business (and, in OperExtra.cpp, the extra values).
// Every provider reads the operation's business from the database and answers only users who
// may work with that business.
#include "Operations_p.h"

#include "Database.h"
#include "ParamList.h"
#include "Rights.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

namespace vesk::server {

using namespace operations;

namespace {

// Builds and registers the read-side datasets of the operation editors. Each provider pairs a
// field list with an open callback that gets the session and the request parameters and returns
// rows. Rows bind to fields by position, so every SELECT list and every hand-built row must follow
// its field list column for column. For an @id_Vesk_Oper of zero or below, the record and empty
// providers return one template row built in memory, and the goods provider returns none. For a
// positive id they first load the stored header, which fails for an unknown id, and pass it to
// checkReadable before running their query. Changes to goods lines go through lockWareRows for the
// whole batch, then applyWareRow for each row.
FieldDef fieldDef(const char *name, FieldType type, int size = 0, bool readOnly = false)
{
    return {QString::fromLatin1(name), type, size, readOnly};
}

// Linear search by exact, case-sensitive name. The first match wins, and -1 comes back when no
// field has that name.
int fieldIndex(const QList<FieldDef> &fields, QLatin1StringView name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return int(i);
    }
    return -1;
}

// Produces a CASE expression so the kind's display name is computed inside the same query. Codes
// outside the listed ones give an empty string. The column text is pasted into the SQL, so callers
// pass a fixed column expression.
QString kindNameSql(const QString &column)
{
    return QStringLiteral("CASE %1 WHEN 0 THEN 'Пустая операция' WHEN 1 THEN 'Складская "
                          "операция' WHEN 2 THEN 'Финансовая операция' WHEN 4 THEN 'Взаимозачет' "
                          "WHEN 201 THEN 'Резервирование' ELSE '' END")
        .arg(column);
}

// The order here is the contract with recordSql: the i-th field names the i-th selected column,
// and the providers look fields up by name to reach row positions.
QList<FieldDef> recordFields()
{
    using T = FieldType;
    QList<FieldDef> fields{
        fieldDef("id_Vesk_Oper", T::AutoInc, 0, true),
        fieldDef("DateLocal", T::DateTime),
        fieldDef("OperVid", T::Integer),
        fieldDef("id_UserCreator", T::Integer),
        fieldDef("CreatorFIO", T::String, 152),
        fieldDef("id_business", T::Integer),
        fieldDef("Id_CurrencyBsn", T::Integer),
        fieldDef("BusinessName", T::String, 50),
        fieldDef("BusinessNum", T::String, 5),
        fieldDef("Correct", T::Boolean),
        fieldDef("OperTypeIn", T::Boolean),
        fieldDef("Id_CurrencyOper", T::Integer),
        fieldDef("CurrencyOperName", T::String, 30),
        fieldDef("CurrencyOperShortName", T::String, 10),
        fieldDef("PriceOper", T::Float),
        fieldDef("Id_CurrencySys", T::Integer),
        fieldDef("CurrencySysName", T::String, 30),
        fieldDef("CurrencySysShortName", T::String, 10),
        fieldDef("SummSys", T::Float),
        fieldDef("id_Acc", T::Integer),
        fieldDef("id_Warehouse", T::Integer),
        fieldDef("id_Manufact", T::Integer),
        fieldDef("SrcName", T::String, 50),
        fieldDef("SrcID_Main", T::Integer),
        fieldDef("id_Repr", T::Integer),
        fieldDef("id_Acc_Ext", T::Integer),
        fieldDef("id_Warehouse_Ext", T::Integer),
        fieldDef("id_Manufact_Ext", T::Integer),
        fieldDef("ReprName", T::String, 255),
        fieldDef("ReprID_Main", T::Integer),
        fieldDef("Koeff", T::Integer),
        fieldDef("KoeffName", T::String, 50),
        fieldDef("CheckDate", T::DateTime),
        fieldDef("id_FormalDistrib", T::Integer),
        fieldDef("FormalDistribName", T::String, 50),
        fieldDef("id_FuncDistrib", T::Integer),
        fieldDef("FuncDistribName", T::String, 50),
        fieldDef("SummOper", T::Float),
        fieldDef("TypeName", T::String, 30),
        fieldDef("HasViza", T::Boolean),
        fieldDef("id_DocType", T::Integer),
        fieldDef("Imp_PayBasic", T::String, 1000),
        fieldDef("AccInv_PayAssignment", T::String, 1000),
        fieldDef("Contract", T::String, 1000),
        fieldDef("OperCrnName", T::String, 10),
        fieldDef("CurrencyBsnName", T::String, 10),
        fieldDef("OpComment", T::String, 1000),
        fieldDef("OperTypeSIGN", T::Integer),
        fieldDef("HasChild", T::Integer),
    };
    // Dig1..DigN come first and Str1..StrN follow directly; with 3 slots this adds Dig1, Dig2,
    // Dig3, Str1, Str2, Str3. recordProvider blanks 2 × ExtraSlots positions from Dig1 on, which
    // depends on this adjacency.
    for (int i = 1; i <= ExtraSlots; ++i)
        fields.append({QStringLiteral("Dig%1").arg(i), T::Float, 0, false});
    for (int i = 1; i <= ExtraSlots; ++i)
        fields.append({QStringLiteral("Str%1").arg(i), T::String, 100, false});
    // These fields sit after the extra slots, so their positions move whenever ExtraSlots changes.
    // The matching columns close the SELECT in the same order.
    fields += {
        fieldDef("OperVidName", T::String, 50),
        fieldDef("is_Mirr", T::Boolean),
        fieldDef("id_Acc_Group", T::Integer),
        fieldDef("id_Warehouse_Group", T::Integer),
        fieldDef("id_Manufact_Group", T::Integer),
        fieldDef("id_Vesk_Oper_Ext", T::Integer),
        fieldDef("id_ContrAgent", T::Integer),
        fieldDef("ContrAgentName", T::String, 50),
        {QStringLiteral("LastUpdated"), T::Bytes, 8, false},
    };
    return fields;
}

// The own-object name and main id take the first non-null of account, warehouse and manufacturing
// unit. The foreign name is the representative's name, or the joined parts of the representative's
// full name, and the foreign object's name only when no representative is set. HasViza is 1
// exactly when check_date is set. HasChild counts the non-deleted operations whose
// id_vesk_oper_ext points at this one. Every join except business is LEFT, so missing references
// give nulls instead of dropping the row. The only bound parameter is the operation id.
QString recordSql()
{
    // The extra columns come from a LEFT JOIN on oper_ext_data, so an operation without an
    // extra-data row shows null in every slot. They are inserted as %1 between HasChild and
    // OperVidName.
    QStringList extra;
    for (int i = 1; i <= ExtraSlots; ++i)
        extra.append(QStringLiteral("e.dig%1").arg(i));
    for (int i = 1; i <= ExtraSlots; ++i)
        extra.append(QStringLiteral("e.str%1").arg(i));
    return QStringLiteral(
               "SELECT o.id_vesk_oper, o.date_local, o.oper_vid, o.id_user_creator, u.fio, "
               "o.id_business, b.id_cur, b.name, b.num, o.correct, o.oper_type_in, "
               "o.id_cur_oper, co.name, co.short_name, o.price_oper, o.id_cur_sys, cs.name, "
               "cs.short_name, o.summ_sys, o.id_acc, o.id_warehouse, o.id_manufact, "
               "COALESCE(a.name, w.name, m.name), COALESCE(a.id_main, w.id_main, m.id_main), "
               "o.id_repr, o.id_acc_ext, o.id_warehouse_ext, o.id_manufact_ext, "
               "CASE WHEN r.id_repr IS NULL THEN COALESCE(ax.name, wx.name, mx.name) "
               "ELSE COALESCE(r.name, TRIM(COALESCE(r.last_name, '') || ' ' || "
               "COALESCE(r.first_name, '') || ' ' || COALESCE(r.middle_name, ''))) END, "
               "COALESCE(r.id_main, ax.id_main, wx.id_main, mx.id_main), o.koeff, "
               "CASE o.koeff WHEN 1 THEN 'Прибыль' WHEN -1 THEN 'Затрата' "
               "ELSE 'Расчет с контрагентом' END, o.check_date, o.id_formal_distrib, fd.name, "
               "o.id_func_distrib, fn.name, o.summ_oper, "
               "CASE WHEN o.oper_type_in = 1 THEN 'Приходная операция' "
               "ELSE 'Расходная операция' END, "
               "CASE WHEN o.check_date IS NULL THEN 0 ELSE 1 END, o.id_doc_type, "
               "o.imp_pay_basic, o.acc_inv_pay_assignment, o.contract, co.short_name, "
               "cb.short_name, o.op_comment, CASE WHEN o.oper_type_in = 1 THEN 1 ELSE -1 END, "
               "(SELECT COUNT(*) FROM vesk_oper c WHERE c.id_vesk_oper_ext = o.id_vesk_oper "
               "AND c.deleted = 0), %1, %2, o.is_mirr, a.id_acc_group, w.id_warehouse_group, "
               "m.id_manufact_group, o.id_vesk_oper_ext, r.id_contragent, ca.name, o.last_updated "
               "FROM vesk_oper o JOIN business b ON b.id_business = o.id_business "
               "LEFT JOIN users u ON u.id_user = o.id_user_creator "
               "LEFT JOIN currency co ON co.id_cur = o.id_cur_oper "
               "LEFT JOIN currency cs ON cs.id_cur = o.id_cur_sys "
               "LEFT JOIN currency cb ON cb.id_cur = b.id_cur "
               "LEFT JOIN account a ON a.id_acc = o.id_acc "
               "LEFT JOIN warehouse w ON w.id_warehouse = o.id_warehouse "
               "LEFT JOIN manufact m ON m.id_manufact = o.id_manufact "
               "LEFT JOIN repr r ON r.id_repr = o.id_repr "
               "LEFT JOIN account ax ON ax.id_acc = o.id_acc_ext "
               "LEFT JOIN warehouse wx ON wx.id_warehouse = o.id_warehouse_ext "
               "LEFT JOIN manufact mx ON mx.id_manufact = o.id_manufact_ext "
               "LEFT JOIN contragent ca ON ca.id_contragent = r.id_contragent "
               "LEFT JOIN formal_distrib fd ON fd.id_formal_distrib = o.id_formal_distrib "
               "LEFT JOIN func_distrib fn ON fn.id_func_distrib = o.id_func_distrib "
               "LEFT JOIN oper_ext_data e ON e.id_vesk_oper = o.id_vesk_oper "
               "WHERE o.id_vesk_oper = ?")
        .arg(extra.join(QStringLiteral(", ")), kindNameSql(QStringLiteral("o.oper_vid")));
}

// The record seen from the other side: an operation between two own warehouses or two own
// accounts, opened with @is_Mirr, shows the foreign object as its own and the direction
// turned round. Saving that view stores the same movement.
void mirror(Database &db, const QList<FieldDef> &fields, QVariantList &row)
{
    // The lambda returns a reference into the row, so the swaps and assignments below change the
    // row in place.
    const auto at = [&](const char *name) -> QVariant & {
        return row[fieldIndex(fields, QLatin1StringView(name))];
    };
    // Mirroring needs both the own and the foreign object of one class. Otherwise the row is
    // returned unchanged, and is_Mirr keeps the value read from the database.
    const bool warehouses = !at("id_Warehouse").isNull() && !at("id_Warehouse_Ext").isNull();
    const bool accounts = !at("id_Acc").isNull() && !at("id_Acc_Ext").isNull();
    if (!warehouses && !accounts)
        return;
    // When both a warehouse pair and an account pair are set, only the warehouses are swapped.
    if (warehouses) {
        std::swap(at("id_Warehouse"), at("id_Warehouse_Ext"));
        // The group column came from the join on the original own object, so it is read again for
        // the object that was just swapped in.
        at("id_Warehouse_Group") = db.scalar(QStringLiteral("SELECT id_warehouse_group FROM "
                                                            "warehouse WHERE id_warehouse = ?"),
                                             {at("id_Warehouse")});
    } else {
        std::swap(at("id_Acc"), at("id_Acc_Ext"));
        at("id_Acc_Group") = db.scalar(
            QStringLiteral("SELECT id_acc_group FROM account WHERE id_acc = ?"), {at("id_Acc")});
    }
    // The display names and main ids swap together with the ids, so each name stays with its
    // object.
    std::swap(at("SrcName"), at("ReprName"));
    std::swap(at("SrcID_Main"), at("ReprID_Main"));
    // The direction flips, and the sign and type name are set to match. For example, OperTypeIn
    // true with SIGN 1 becomes false, -1, 'Расходная операция'.
    const bool typeIn = !at("OperTypeIn").toBool();
    at("OperTypeIn") = typeIn;
    at("OperTypeSIGN") = typeIn ? 1 : -1;
    at("TypeName") = typeIn ? QStringLiteral("Приходная операция")
                            : QStringLiteral("Расходная операция");
    at("is_Mirr") = true;
}

// dsVeskProp, the operation record of the editors. Params @RETURN_VALUE, @id_Vesk_Oper (-1: the
// template row of a new operation) and @is_Mirr (true: the record seen from its foreign object,
// see docs/operations.md).
ProviderDef recordProvider()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsVeskProp");
    provider.fields = recordFields();
    // The declared access covers the operation named by the parameter. open still calls
    // checkReadable for stored operations.
    provider.access = Access::see({row(OperationRow, param(QStringLiteral("@id_Vesk_Oper")))});
    // The field list is captured by value, so the lambda indexes the same list the provider
    // publishes.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        const qint64 id = params.requiredInt(u"@id_Vesk_Oper");
        // The template row is all nulls except the creator, the creator's name and the zero or
        // false defaults set below.
        if (id <= 0) {
            QVariantList row(fields.size());
            row[fieldIndex(fields, QLatin1StringView("id_UserCreator"))] = session.userId();
            row[fieldIndex(fields, QLatin1StringView("CreatorFIO"))] = db.scalar(
                QStringLiteral("SELECT fio FROM users WHERE id_user = ?"), {session.userId()});
            row[fieldIndex(fields, QLatin1StringView("Correct"))] = false;
            row[fieldIndex(fields, QLatin1StringView("Koeff"))] = 0;
            row[fieldIndex(fields, QLatin1StringView("HasViza"))] = false;
            row[fieldIndex(fields, QLatin1StringView("HasChild"))] = 0;
            return QList<QVariantList>{row};
        }
        // loadHeader throws for an id that does not exist, so an unknown operation fails before
        // the record query runs.
        const OperHeader header = loadHeader(db, id);
        checkReadable(session, header);
        QList<QVariantList> rows = db.rows(recordSql(), {id}, fields);
        // Users without ExtraValuesRight on the operation's business get every Dig and Str slot as
        // null; the other fields are still returned.
        if (!Rights::has(db, session.userId(), ExtraValuesRight, nullable(header.business))) {
            const int first = fieldIndex(fields, QLatin1StringView("Dig1"));
            // The loop runs from Dig1 over 2 × ExtraSlots positions, so it also clears the Str
            // slots that recordFields places right after.
            for (int i = first; i < first + 2 * ExtraSlots; ++i)
                rows[0][i] = QVariant();
        }
        // A missing @is_Mirr counts as false. Mirroring runs after the blanking, so the mirrored
        // row never shows hidden extra values.
        if (params.optionalBool(u"@is_Mirr").value_or(false))
            mirror(db, fields, rows[0]);
        return rows;
    };
    return provider;
}

} // namespace

namespace operations {

// wareRows selects its columns in exactly this order.
QList<FieldDef> wareFields()
{
    using T = FieldType;
    return {
        fieldDef("id_Vesk_OperWare", T::AutoInc, 0, true),
        fieldDef("id_Vesk_Oper", T::Integer),
        fieldDef("AmountOper", T::Float),
        fieldDef("id_Measure", T::Integer),
        fieldDef("PriceOper", T::Float),
        fieldDef("SummSys", T::Float),
        fieldDef("id_Goods", T::Integer),
        fieldDef("MeasureName", T::String, 10),
        fieldDef("RealKoef", T::Float),
        fieldDef("AmountOperBaseMS", T::Float),
        fieldDef("WareName", T::String, 255),
        fieldDef("WareID_Main", T::Integer),
    };
}

// PriceOper is the line sum over the quantity, so the workstation's quantity x price gives the
// stored sum back exactly.
QList<QVariantList> wareRows(Database &db, WareRows which, qint64 id)
{
    // A trailing summ field reads summ_oper. It is taken off each row below, so the rows returned
    // match wareFields.
    QList<FieldDef> withSum = wareFields();
    withSum.append(fieldDef("summ", FieldType::Float));
    // OfOperation filters on the owning operation and returns all its lines; otherwise the filter
    // is a single line's own id. Lines are ordered by line id.
    QList<QVariantList> rows = db.rows(
        QStringLiteral("SELECT w.id_vesk_oper_ware, w.id_vesk_oper, w.amount_oper, "
                       "w.id_measure, w.price_oper, w.summ_sys, w.id_goods, me.short_name, "
                       "w.real_koef, w.amount_base, g.name, g.id_main, w.summ_oper "
                       "FROM vesk_oper_ware w JOIN goods g ON g.id_goods = w.id_goods "
                       "LEFT JOIN measure me ON me.id_measure = w.id_measure "
                       "WHERE w.%1 = ? ORDER BY w.id_vesk_oper_ware")
            .arg(which == WareRows::OfOperation ? QLatin1String("id_vesk_oper")
                                                : QLatin1String("id_vesk_oper_ware")),
        {id}, withSum);
    // Index 2 is AmountOper and index 4 is PriceOper. The price is rederived only when the
    // quantity is nonzero and a price is stored; otherwise the stored value stays. For example,
    // summ 10 and amount 4 give price 2.5.
    for (QVariantList &row : rows) {
        const QVariant summ = row.takeLast();
        if (row[2].toDouble() != 0.0 && !row[4].isNull())
            row[4] = summ.toDouble() / row[2].toDouble();
    }
    return rows;
}

} // namespace operations

namespace {

// dsVeskWare, the goods lines of an operation. Params @RETURN_VALUE, @id_Vesk_Oper (-1: none).
// Changes go through applyWareRow with their stock effect.
ProviderDef wareProvider()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsVeskWare");
    provider.fields = wareFields();
    provider.open = [](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        const qint64 id = params.requiredInt(u"@id_Vesk_Oper");
        // A new operation has no goods lines to show.
        if (id <= 0)
            return QList<QVariantList>();
        // Readability is checked on the stored header before any line is read.
        checkReadable(session, loadHeader(db, id));
        return wareRows(db, WareRows::OfOperation, id);
    };
    provider.access = Access::see({row(OperationRow, param(QStringLiteral("@id_Vesk_Oper")))});
    // Goods lines belong to warehouse operations and reservations, both of right 1.
    provider.applyRow = [](ServerSession &session, ParamList &, const DeltaRow &change) {
        applyWareRow(session, change);
    };
    // Gets the whole batch of changed rows and hands all of them to lockWareRows.
    provider.beforeRows = [](ServerSession &session, ParamList &, const QList<DeltaRow> &rows) {
        lockWareRows(session, rows);
    };
    // Every change needs right 1 on the operation named in the row's id_Vesk_Oper field and on the
    // line named in its id_Vesk_OperWare field.
    provider.applyAccess =
        Access::change(1, {row(OperationRow, field(QStringLiteral("id_Vesk_Oper"))),
                           row(WareLineRow, field(QStringLiteral("id_Vesk_OperWare")))});
    return provider;
}

// dsEmptyOper, the record of an empty operation. Params @RETURN_VALUE, @id_Vesk_Oper (-1: the
// template row of a new one).
ProviderDef emptyProvider()
{
    using T = FieldType;
    ProviderDef provider;
    provider.name = QStringLiteral("dsEmptyOper");
    // The template row below and the SELECT both use these positions: 1 OperVid, 2 id_UserCreator,
    // 3 CreatorFIO, 5 OperTypeIn.
    provider.fields = {
        fieldDef("id_Vesk_Oper", T::AutoInc, 0, true),
        fieldDef("OperVid", T::Integer),
        fieldDef("id_UserCreator", T::Integer),
        fieldDef("CreatorFIO", T::String, 152, true),
        fieldDef("DateLocal", T::DateTime),
        fieldDef("OperTypeIn", T::Boolean),
        fieldDef("id_DocType", T::Integer),
        fieldDef("DocTypeName", T::String, 255),
        fieldDef("Contract", T::String, 1000),
        fieldDef("OpComment", T::String, 1000),
        fieldDef("id_business", T::Integer),
        fieldDef("BusinessName", T::String, 50),
        fieldDef("Imp_PayBasic", T::String, 1000),
        fieldDef("AccInv_PayAssignment", T::String, 1000),
    };
    provider.access = Access::see({row(OperationRow, param(QStringLiteral("@id_Vesk_Oper")))});
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        Database &db = session.db();
        const qint64 id = params.requiredInt(u"@id_Vesk_Oper");
        // The template row is an empty-kind operation by the current user, marked incoming.
        if (id <= 0) {
            QVariantList row(fields.size());
            row[1] = int(Empty);
            row[2] = session.userId();
            row[3] = db.scalar(QStringLiteral("SELECT fio FROM users WHERE id_user = ?"),
                               {session.userId()});
            row[5] = true;
            return QList<QVariantList>{row};
        }
        checkReadable(session, loadHeader(db, id));
        // The columns are selected in the order of the field list above, with the document type
        // and business names taken from their joins.
        return db.rows(QStringLiteral("SELECT o.id_vesk_oper, o.oper_vid, o.id_user_creator, "
                                      "u.fio, o.date_local, o.oper_type_in, o.id_doc_type, "
                                      "d.name, o.contract, o.op_comment, o.id_business, b.name, "
                                      "o.imp_pay_basic, o.acc_inv_pay_assignment "
                                      "FROM vesk_oper o "
                                      "JOIN business b ON b.id_business = o.id_business "
                                      "LEFT JOIN users u ON u.id_user = o.id_user_creator "
                                      "LEFT JOIN doc_type d ON d.id_doc_type = o.id_doc_type "
                                      "WHERE o.id_vesk_oper = ?"),
                       {id}, fields);
    };
    return provider;
}

// dsFormal and dsFunc, the distributions of a business: the key (id_FormalDistrib or
// id_FuncDistrib) and Name. Param @id_Bsn; a business the user may not see lists nothing.
ProviderDef distributionProvider(const char *name, const char *key, const QString &table)
{
    ProviderDef provider;
    provider.name = QString::fromLatin1(name);
    // Two fields: the read-only key named by the caller, then Name.
    provider.fields = {fieldDef(key, FieldType::AutoInc, 0, true),
                       fieldDef("Name", FieldType::String, 50)};
    provider.access = Access::see({business(param(QStringLiteral("@id_Bsn")))});
    // The table name is pasted into the SQL, so it must stay one of the fixed names passed by
    // registerOperationProviders.
    provider.open = [table, types = provider.fieldTypes()](ServerSession &session,
                                                           ParamList &params) -> RowSource {
        const auto business = params.optionalInt(u"@id_Bsn");
        // Without @id_Bsn the list is empty, not an error.
        if (!business)
            return QList<QVariantList>();
        // The key column is built from the table name, so formal_distrib reads id_formal_distrib.
        // A row is listed only when the user has a user_rights row that is global (null business)
        // or for this business; any right number counts. Rows are sorted by name, then by id.
        return session.db().rows(
            QStringLiteral("SELECT id_%1, name FROM %1 d WHERE d.id_business = ? AND EXISTS "
                           "(SELECT 1 FROM user_rights r WHERE r.id_user = ? AND "
                           "(r.id_business IS NULL OR r.id_business = d.id_business)) "
                           "ORDER BY name, 1")
                .arg(table),
            {*business, session.userId()}, types);
    };
    return provider;
}

} // namespace

// Adds six datasets. The two distribution lists share one builder and differ only in dataset name,
// key field and table.
void registerOperationProviders(ServiceRegistry &registry)
{
    registry.addProvider(recordProvider());
    registry.addProvider(wareProvider());
    registry.addProvider(emptyProvider());
    registry.addProvider(extraValuesProvider());
    registry.addProvider(
        distributionProvider("dsFormal", "id_FormalDistrib", QStringLiteral("formal_distrib")));
    registry.addProvider(
        distributionProvider("dsFunc", "id_FuncDistrib", QStringLiteral("func_distrib")));
}

} // namespace vesk::server
