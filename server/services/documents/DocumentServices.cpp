// The stored primary documents. Each of the nine kinds keeps its header in a table of its own
// (the kinds share a dozen columns and differ in the rest, from five columns to fifty), with a
// lines table for the kinds that print goods or services. One description per kind below gives
// the wire names of its header and lines and the columns they are read from; the journal reads
// the shared columns of every kind through the same descriptions.
#include "DocumentServices.h"

#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

namespace vesk::server {

namespace {

// The right number checked by every provider here and by the journal's user_rights query.
constexpr int DocumentsRight = 26;

// One read column: the wire name, its type and size in the field definition, and the SQL
// expression that reads it.
struct Column
{
    QString name; // on the wire
    FieldType type;
    int size = 0;
    QString expr; // over the header "d" (and "c", "cu" for its currency) or the line "w"
};

// A String column of the header "d". The default size is 255; for example text("INN", "inn", 12)
// reads "d.inn" with size 12.
Column text(const char *name, const char *column, int size = 255)
{
    return {QString::fromLatin1(name), FieldType::String, size,
            QStringLiteral("d.") + QString::fromLatin1(column)};
}
// A Decimal column of the header.
Column money(const char *name, const char *column)
{
    return {QString::fromLatin1(name), FieldType::Decimal, 0,
            QStringLiteral("d.") + QString::fromLatin1(column)};
}
// A DateTime column of the header.
Column date(const char *name, const char *column)
{
    return {QString::fromLatin1(name), FieldType::DateTime, 0,
            QStringLiteral("d.") + QString::fromLatin1(column)};
}
// An Integer column of the header.
Column integer(const char *name, const char *column)
{
    return {QString::fromLatin1(name), FieldType::Integer, 0,
            QStringLiteral("d.") + QString::fromLatin1(column)};
}
// Lines read from "w".
Column line(const char *name, FieldType type, const char *column, int size = 0)
{
    return {QString::fromLatin1(name), type, size,
            QStringLiteral("w.") + QString::fromLatin1(column)};
}

// Which currency columns headerColumns adds and whether headerProvider joins the currency tables.
enum class Currency {
    None,   // the kind has no currency (power of attorney)
    IdOnly, // only the id is kept (warehouse request)
    Full,   // the id and the names the document prints
};

// One document kind. The header and lines providers, the access row kind and the journal's part of
// the query are all built from it.
struct Kind
{
    // The kind's number. The journal returns it as Type and sorts by it, and rowKindOf keys on it.
    int type = 0;
    QString docName;     // the journal's "Документ"
    QString journalFlag; // the journal's parameter that asks for the kind
    // The header table. The journal and documentExists read its disabled, id_business and shared
    // columns.
    QString table;
    // Header id column. The lines query also filters the lines table by a column of this same
    // name.
    QString idColumn;
    // Wire name of the header id; it leads headerColumns as AutoInc.
    QString idField;
    QString headerProvider;
    // The parameter that carries the document id for the header and lines providers and their
    // access check.
    QString param;
    // The kind's own columns, placed between the shared leading columns and Disabled.
    QList<Column> own;
    Currency currency = Currency::Full;
    // Whether the header carries a VAT column.
    bool vat = true;
    QString orgExpr; // the journal's "Организация"
    QString extExpr; // the journal's "Информация"
    // Lines (empty provider: the kind has none).
    QString linesProvider;
    // The lines table, read with alias "w".
    QString linesTable;
    // The lines are sorted by this column.
    QString lineIdColumn;
    QList<Column> lines;
};

const QList<Kind> &kinds()
{
    using T = FieldType;
    // Built once on first call. Each entry's members follow Kind's declaration order: number,
    // names, table, id column and field, providers and parameter, own columns, currency, VAT flag,
    // journal expressions, then the lines description.
    static const QList<Kind> all{
        {1, QStringLiteral("Счет"), QStringLiteral("@Doc_Account"), QStringLiteral("doc_account"),
         QStringLiteral("id_account"), QStringLiteral("id_Account"), QStringLiteral("dsDoc_DAcc"),
         QStringLiteral("@id_Account"),
         {text("OrgName", "org_name"), text("Address", "address"), text("INN", "inn", 12),
          text("KPP", "kpp", 10), text("Bank", "bank"), text("Acc1", "acc1"),
          text("Acc2", "acc2"), text("BIK", "bik", 10), text("Chif", "chif"),
          text("Buh", "buh"), text("customer", "customer"), text("Payer", "payer")},
         Currency::Full, true, QStringLiteral("d.payer"), QStringLiteral("d.customer"),
         QStringLiteral("dsDoc_DAccWare"), QStringLiteral("doc_account_ware"),
         QStringLiteral("id_account_ware"),
         {line("id_AccountWare", T::AutoInc, "id_account_ware"),
          line("id_Account", T::Integer, "id_account"),
          line("WareName", T::String, "ware_name", 255), line("MesName", T::String, "mes_name", 10),
          line("Amount", T::Float, "amount"), line("SummWare", T::Decimal, "summ_ware")}},
        {2, QStringLiteral("Акт взаимозачета"), QStringLiteral("@Doc_ActCL"),
         QStringLiteral("doc_act_cl"), QStringLiteral("id_act_cl"), QStringLiteral("id_ActCl"),
         QStringLiteral("dsDoc_ActCL"), QStringLiteral("@id_ActCl"),
         {text("OrgName1", "org_name1"), money("Summ1", "summ1"), text("Doc1", "doc1", 1000),
          text("Name1", "name1"), text("Post1", "post1"), text("OrgName2", "org_name2"),
          money("Summ2", "summ2"), text("Doc2", "doc2", 1000), text("Name2", "name2"),
          text("Post2", "post2"), money("Summ", "summ")},
         Currency::Full, false, QStringLiteral("d.org_name2"), QStringLiteral("d.doc2"),
         {}, {}, {}, {}},
        {3, QStringLiteral("Счет-фактура"), QStringLiteral("@Doc_AF"), QStringLiteral("doc_af"),
         QStringLiteral("id_af"), QStringLiteral("id_AF"), QStringLiteral("dsDoc_AF"),
         QStringLiteral("@id_AF"),
         {text("OrgName", "org_name"), text("Address", "address"), text("INN", "inn", 12),
          text("KPP", "kpp", 10), text("Sender_Name", "sender_name"),
          text("Sender_Address2", "sender_address2"), text("RC_Name", "rc_name"),
          text("RC_Address2", "rc_address2"), text("ExtDocNum", "ext_doc_num", 20),
          date("ExtDocDate", "ext_doc_date"), text("Bayer_Name", "bayer_name"),
          text("Bayer_Address", "bayer_address"), text("Bayer_INN", "bayer_inn", 12),
          text("Bayer_KPP", "bayer_kpp", 10), text("PBUL", "pbul"), text("Chif", "chif"),
          text("Buh", "buh")},
         Currency::Full, true, QStringLiteral("d.bayer_name"), QStringLiteral("d.rc_name"),
         QStringLiteral("dsDoc_AFWare"), QStringLiteral("doc_af_ware"), QStringLiteral("id_af_ware"),
         {line("id_AFWare", T::AutoInc, "id_af_ware"), line("id_AF", T::Integer, "id_af"),
          line("WareName", T::String, "ware_name", 255),
          line("MesName", T::String, "mes_name", 255), line("Amount", T::Float, "amount"),
          line("Country", T::String, "country", 255), line("GTD", T::String, "gtd", 255),
          line("SummWare", T::Decimal, "summ_ware")}},
        {4, QStringLiteral("Акт"), QStringLiteral("@Doc_FinalAct"), QStringLiteral("doc_final_act"),
         QStringLiteral("id_final_act"), QStringLiteral("id_FinalAct"),
         QStringLiteral("dsDoc_FinalAct"), QStringLiteral("@id_FinalAct"),
         {text("OrgName", "org_name"), text("Address", "address"), text("customer", "customer"),
          text("performer", "performer"), text("CusPerson", "cus_person")},
         Currency::Full, true, QStringLiteral("d.customer"), QStringLiteral("d.org_name"),
         QStringLiteral("dsDoc_FinalActWare"), QStringLiteral("doc_final_act_ware"),
         QStringLiteral("id_final_act_ware"),
         {line("id_FinalActWare", T::AutoInc, "id_final_act_ware"),
          line("id_FinalAct", T::Integer, "id_final_act"),
          line("WareName", T::String, "ware_name", 255),
          line("MesName", T::String, "mes_name", 255), line("Amount", T::Float, "amount"),
          line("SummWare", T::Decimal, "summ_ware")}},
        {5, QStringLiteral("Накладная"), QStringLiteral("@Doc_Invoice"),
         QStringLiteral("doc_invoice"), QStringLiteral("id_invoice"), QStringLiteral("id_invoice"),
         QStringLiteral("dsDoc_Inv"), QStringLiteral("@id_Invoice"),
         {text("OrgName", "org_name"), text("Address", "address"), text("Bank", "bank"),
          text("BIK", "bik", 10), text("Acc", "acc"), text("CorAcc", "cor_acc"),
          text("Dept", "dept"), text("OKPO", "okpo", 20), text("OKPO2", "okpo2", 20),
          text("OKPO3", "okpo3", 20), text("OKPO4", "okpo4", 20), text("OKPD", "okpd", 20),
          text("CBL_Num", "cbl_num", 20), date("CBL_Date", "cbl_date"),
          text("RC_Name", "rc_name"), text("RC_Address", "rc_address"),
          text("RC_Bank", "rc_bank"), text("RC_BIK", "rc_bik", 12), text("RC_Acc", "rc_acc"),
          text("RC_CorAcc", "rc_cor_acc"), text("Payer_Name", "payer_name"),
          text("Payer_Address", "payer_address"), text("Payer_Bank", "payer_bank"),
          text("Payer_BIK", "payer_bik", 10), text("Payer_Acc", "payer_acc"),
          text("Payer_CorAcc", "payer_cor_acc"), text("Base", "base"),
          text("Base_Num", "base_num", 20), date("Base_Date", "base_date"),
          integer("ExtDoc_Count", "ext_doc_count"), text("Chif_Post", "chif_post", 20),
          text("Chif_FIO", "chif_fio", 20), text("Buh", "buh", 20),
          text("Puter_post", "puter_post", 20), text("Puter_Name", "puter_name", 20),
          date("Puter_Date", "puter_date"), text("War_Num", "war_num", 20),
          date("War_Date", "war_date"), text("War_Owner", "war_owner", 20),
          text("War_Name", "war_name", 20), text("Geter_Post", "geter_post", 20),
          text("Geter_FIO", "geter_fio", 20), text("RC_Post", "rc_post", 20),
          text("RC_FIO", "rc_fio", 20), date("RC_Date", "rc_date")},
         Currency::Full, true, QStringLiteral("d.payer_name"), QStringLiteral("d.rc_name"),
         QStringLiteral("dsDoc_InvWare"), QStringLiteral("doc_invoice_ware"),
         QStringLiteral("id_invoice_ware"),
         {line("id_InvoiceWare", T::AutoInc, "id_invoice_ware"),
          line("id_Invoice", T::Integer, "id_invoice"),
          line("WareName", T::String, "ware_name", 255), line("Code", T::String, "code", 20),
          line("MesName", T::String, "mes_name", 255), line("MesCode", T::String, "mes_code", 20),
          line("PackType", T::String, "pack_type", 50),
          line("AmountInPalace", T::Float, "amount_in_palace"), line("Amount", T::Float, "amount"),
          line("PalaceCount", T::Float, "palace_count"), line("Brutto", T::Float, "brutto"),
          line("SummWare", T::Decimal, "summ_ware")}},
        {6, QStringLiteral("Приходный ордер"), QStringLiteral("@Doc_Pay_In"),
         QStringLiteral("doc_pay_in"), QStringLiteral("id_pay_in"), QStringLiteral("id_Pay_In"),
         QStringLiteral("dsDoc_PayIn"), QStringLiteral("@id_Pay_In"),
         {text("OKPO", "okpo", 20), money("Summ", "summ"), text("BasePM", "base_pm"),
          text("Payer", "payer"), text("Buh", "buh"), text("Casser", "casser"),
          text("OrgName", "org_name"), text("ExtInfo", "ext_info")},
         Currency::Full, true, QStringLiteral("d.payer"), QStringLiteral("d.base_pm"),
         {}, {}, {}, {}},
        {7, QStringLiteral("Доверенность"), QStringLiteral("@Doc_Warrant"),
         QStringLiteral("doc_warrant"), QStringLiteral("id_warrant"), QStringLiteral("id_Warrant"),
         QStringLiteral("dsDoc_Warrant"), QStringLiteral("@id_Warrant"),
         {date("DateTo", "date_to"), text("OrgName", "org_name"), text("Address", "address"),
          text("INN", "inn", 12), text("Acc", "acc"), text("Bank", "bank"),
          text("BIK", "bik", 10), text("CorAcc", "cor_acc"), text("OKPO", "okpo", 20),
          text("OrgName2", "org_name2"), text("Address2", "address2"),
          text("INN2", "inn2", 12), text("Person", "person"), text("Post", "post"),
          text("GarbNum", "garb_num", 20), date("GarbDate", "garb_date"),
          text("customer", "customer"), text("FIO", "fio"), text("PspSer", "psp_ser", 20),
          text("PspNum", "psp_num", 20), text("PspOwner", "psp_owner"),
          date("PspDate", "psp_date"), text("Chif", "chif"), text("Buh", "buh")},
         Currency::None, true, QStringLiteral("d.org_name2"), QStringLiteral("d.fio"),
         QStringLiteral("dsDoc_WarrantWare"), QStringLiteral("doc_warrant_ware"),
         QStringLiteral("id_warrant_ware"),
         {line("id_WarrantWare", T::AutoInc, "id_warrant_ware"),
          line("id_Warrant", T::Integer, "id_warrant"),
          line("WareName", T::String, "ware_name", 255),
          line("MesName", T::String, "mes_name", 255), line("Amount", T::Float, "amount"),
          line("SummWare", T::Decimal, "summ_ware")}},
        {8, QStringLiteral("ТТН"), QStringLiteral("@Doc_WBill"), QStringLiteral("doc_wbill"),
         QStringLiteral("id_wbill"), QStringLiteral("id_WBill"), QStringLiteral("dsDoc_WBill"),
         QStringLiteral("@id_WBill"),
         {text("OrgName", "org_name"), text("Address", "address"), text("Bank", "bank"),
          text("BIK", "bik", 12), text("Acc", "acc"), text("CorAcc", "cor_acc"),
          text("OKPO", "okpo", 20), text("OKPO2", "okpo2", 20), text("OKPO3", "okpo3", 20),
          text("RC_Name", "rc_name"), text("RC_Address", "rc_address"),
          text("RC_Bank", "rc_bank"), text("RC_BIK", "rc_bik", 10), text("RC_Acc", "rc_acc"),
          text("RC_CorAcc", "rc_cor_acc"), text("Payer_Name", "payer_name"),
          text("Payer_Address", "payer_address"), text("Payer_Bank", "payer_bank"),
          text("Payer_BIK", "payer_bik", 10), text("Payer_Acc", "payer_acc"),
          text("Payer_CorAcc", "payer_cor_acc"), text("Buh", "buh"),
          text("Checker_Name", "checker_name"), text("Checker_post", "checker_post"),
          text("Puter_Name", "puter_name"), text("Puter_post", "puter_post"),
          text("Geter_FIO", "geter_fio"), text("Geter_Post", "geter_post")},
         Currency::Full, true, QStringLiteral("d.payer_name"), QStringLiteral("d.rc_name"),
         QStringLiteral("dsDoc_WBillWare"), QStringLiteral("doc_wbill_ware"),
         QStringLiteral("id_wbill_ware"),
         {line("id_WBillWare", T::AutoInc, "id_wbill_ware"),
          line("id_WBill", T::Integer, "id_wbill"), line("Amount", T::Float, "amount"),
          line("WareName", T::String, "ware_name", 255),
          line("MesName", T::String, "mes_name", 255),
          line("PackType", T::String, "pack_type", 50),
          line("PalaceCount", T::Float, "palace_count"), line("Brutto", T::Float, "brutto"),
          line("Code", T::String, "code", 50), line("PRCNum", T::String, "prc_num", 50),
          line("CardNum", T::String, "card_num", 50), line("Articul", T::String, "articul", 50),
          line("SummWare", T::Decimal, "summ_ware")}},
        {9, QStringLiteral("Заявка на склад"), QStringLiteral("@Doc_WHOrd"),
         QStringLiteral("doc_wh_ord"), QStringLiteral("id_wh_ord"), QStringLiteral("id_WHOrd"),
         QStringLiteral("dsDoc_WHOrd"), QStringLiteral("@id_WHOrd"),
         {text("Payer", "payer"), text("Expeditor", "expeditor"),
          text("OpComment", "op_comment", 1000),
          integer("TotalAmount_Pack", "total_amount_pack"),
          integer("TotalAmount_Box", "total_amount_box")},
         Currency::IdOnly, false, QStringLiteral("d.payer"), QStringLiteral("d.op_comment"),
         QStringLiteral("dsDoc_WHOrdWare"), QStringLiteral("doc_wh_ord_ware"),
         QStringLiteral("id_wh_ord_ware"),
         {line("id_WHOrdWare", T::AutoInc, "id_wh_ord_ware"),
          line("id_WHOrd", T::Integer, "id_wh_ord"),
          line("WareName", T::String, "ware_name", 255),
          line("MesName", T::String, "mes_name", 255), line("Amount", T::Float, "amount")}},
    };
    return all;
}

// The business of a document of the kind, for the access declarations.
const RowKind &rowKindOf(const Kind &kind)
{
    // One RowKind per kind number, built once from kinds(). Every kind passed in comes from that
    // same list, so the lookup always finds an entry.
    static QHash<int, RowKind> byType = [] {
        QHash<int, RowKind> made;
        for (const Kind &k : kinds()) {
            // For example, kind 3 gives "SELECT id_business, NULL FROM doc_af WHERE id_af = ?".
            made.insert(k.type, RowKind{QStringLiteral("SELECT id_business, NULL FROM %1 WHERE "
                                                       "%2 = ?")
                                            .arg(k.table, k.idColumn)});
        }
        return made;
    }();
    return byType.find(kind.type).value();
}

// Header columns in a fixed order: six shared columns, the kind's own columns, Disabled and
// id_business, then currency columns by Currency, id_Doc_Org, and VAT when set. Kind 2 thus has 6
// + 11 + 2 + 6 + 1 = 26 columns and no VAT.
QList<Column> headerColumns(const Kind &kind)
{
    using T = FieldType;
    QList<Column> columns{
        {kind.idField, T::AutoInc, 0, QStringLiteral("d.") + kind.idColumn},
        {QStringLiteral("id_Oper"), T::Integer, 0, QStringLiteral("d.id_vesk_oper")},
        {QStringLiteral("Doc_Num"), T::String, 50, QStringLiteral("d.doc_num")},
        {QStringLiteral("Doc_Date"), T::DateTime, 0, QStringLiteral("d.doc_date")},
        {QStringLiteral("Doc_DateCreate"), T::DateTime, 0, QStringLiteral("d.doc_date_create")},
        {QStringLiteral("id_UserCreator"), T::Integer, 0, QStringLiteral("d.id_user_creator")},
    };
    columns += kind.own;
    columns += {
        {QStringLiteral("Disabled"), T::Boolean, 0, QStringLiteral("d.disabled")},
        {QStringLiteral("id_business"), T::Integer, 0, QStringLiteral("d.id_business")},
    };
    // IdOnly and Full both keep id_DocCur, so a warehouse request has it but a power of attorney
    // does not.
    if (kind.currency != Currency::None)
        columns.append({QStringLiteral("id_DocCur"), T::Integer, 0, QStringLiteral("d.id_doc_cur")});
    // The "c" and "cu" expressions below exist only for Full kinds. That matches headerProvider,
    // which joins those tables only for Full kinds.
    if (kind.currency == Currency::Full) {
        // The names stored with the document are what it prints; the currency's present names
        // stand in only where none were stored.
        columns += {
            {QStringLiteral("DocCurPartName"), T::String, 50,
             QStringLiteral("COALESCE(d.doc_cur_part_name, c.doc_cur_part_name)")},
            {QStringLiteral("DocCurName"), T::String, 50,
             QStringLiteral("COALESCE(d.doc_cur_name, c.doc_cur_name)")},
            {QStringLiteral("id_DocCur_1"), T::Integer, 0, QStringLiteral("c.id_doc_cur")},
            {QStringLiteral("Def"), T::Boolean, 0, QStringLiteral("c.def")},
            {QStringLiteral("NumberCode"), T::FixedString, 3, QStringLiteral("cu.num_code")},
        };
    }
    columns.append({QStringLiteral("id_Doc_Org"), T::Integer, 0, QStringLiteral("d.id_doc_org")});
    if (kind.vat)
        columns.append({QStringLiteral("VAT"), T::Decimal, 0, QStringLiteral("d.vat")});
    return columns;
}

// Field definitions in column order, so they match selectList's expressions position by position.
QList<FieldDef> fieldsOf(const QList<Column> &columns)
{
    QList<FieldDef> fields;
    for (const Column &column : columns)
        fields.append({column.name, column.type, column.size});
    return fields;
}

// Select expressions in column order, joined with commas.
QString selectList(const QList<Column> &columns)
{
    QStringList exprs;
    for (const Column &column : columns)
        exprs.append(column.expr);
    return exprs.join(QStringLiteral(", "));
}

VeskError notFound()
{
    return VeskError(QStringLiteral("Документ не найден"));
}

// A disabled document counts as gone.
bool documentExists(Database &db, const Kind &kind, qint64 id)
{
    // A disabled row gives no value, so it counts as not found.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND disabled = 0")
                         .arg(kind.table, kind.idColumn),
                     {id})
        .isValid();
}

// The SQL is built once, when the provider is made, and the open function captures it by value.
// Only the parameter id is bound per call.
ProviderDef headerProvider(const Kind &kind)
{
    const QList<Column> columns = headerColumns(kind);
    ProviderDef provider;
    provider.name = kind.headerProvider;
    provider.fields = fieldsOf(columns);
    provider.access = Access::change(DocumentsRight, {row(rowKindOf(kind), param(kind.param))});
    QString sql = QStringLiteral("SELECT %1 FROM %2 d ").arg(selectList(columns), kind.table);
    // The currency joins are LEFT joins, so a header with no currency or no linked currency row is
    // still returned, with nulls.
    if (kind.currency == Currency::Full)
        sql += QStringLiteral("LEFT JOIN doc_cur c ON c.id_doc_cur = d.id_doc_cur "
                              "LEFT JOIN currency cu ON cu.id_cur = c.id_cur ");
    sql += QStringLiteral("WHERE d.%1 = ? AND d.disabled = 0").arg(kind.idColumn);
    provider.open = [sql, fields = provider.fields, name = kind.param](ServerSession &session,
                                                                      ParamList &params) {
        QList<QVariantList> found =
            session.db().rows(sql, {params.requiredInt(name)}, fields).toList();
        // A missing or disabled document throws instead of returning an empty row set.
        if (found.isEmpty())
            throw notFound();
        return RowSource(std::move(found));
    };
    return provider;
}

// Lines of a document, read by the document id from kind.param.
ProviderDef linesProvider(const Kind &kind)
{
    ProviderDef provider;
    provider.name = kind.linesProvider;
    provider.fields = fieldsOf(kind.lines);
    provider.access = Access::change(DocumentsRight, {row(rowKindOf(kind), param(kind.param))});
    // For example, kind 3 gives "SELECT … FROM doc_af_ware w WHERE w.id_af = ? ORDER BY
    // w.id_af_ware".
    const QString sql = QStringLiteral("SELECT %1 FROM %2 w WHERE w.%3 = ? ORDER BY w.%4")
                            .arg(selectList(kind.lines), kind.linesTable, kind.idColumn,
                                 kind.lineIdColumn);
    provider.open = [sql, fields = provider.fields, kind](ServerSession &session,
                                                          ParamList &params) {
        const qint64 id = params.requiredInt(kind.param);
        // The header is checked first, so the lines of a missing or disabled document are refused
        // just as its header is.
        if (!documentExists(session.db(), kind, id))
            throw notFound();
        return RowSource(session.db().rows(sql, {id}, fields));
    };
    return provider;
}

// Param @id_Bsn: the currencies the business's documents print.
ProviderDef docCurList()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsDocCurGetList");
    provider.fields = {
        {QStringLiteral("id_DocCur"), FieldType::AutoInc},
        {QStringLiteral("DocCurName"), FieldType::String, 50},
        {QStringLiteral("DocCurPartName"), FieldType::String, 50},
        {QStringLiteral("Def"), FieldType::Integer},
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_Bsn")))});
    // Every currency of the business, by id, with no preferred-currency ordering.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        return RowSource(session.db().rows(
            QStringLiteral("SELECT id_doc_cur, doc_cur_name, doc_cur_part_name, def FROM doc_cur "
                           "WHERE id_business = ? ORDER BY id_doc_cur"),
            {params.requiredInt(u"@id_Bsn")}, fields));
    };
    return provider;
}

// The journal: the documents of the kinds asked for, of one operation when @id_Oper is given,
// of the days from @DateFrom to @DateTo (whole days; either Null: no bound), of one business
// or, with @id_business 0, of every business where the user holds the documents right.
ProviderDef docByOper()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsDocByOper");
    provider.fields = {
        {QStringLiteral("Type"), FieldType::Integer},
        {QStringLiteral("DocName"), FieldType::String, 255},
        {QStringLiteral("ID"), FieldType::Integer},
        {QStringLiteral("Doc_Date"), FieldType::DateTime},
        {QStringLiteral("OrgName"), FieldType::String, 255},
        {QStringLiteral("ExtInfo"), FieldType::String, 1000},
        {QStringLiteral("id_Oper"), FieldType::Integer},
        {QStringLiteral("Doc_Num"), FieldType::String, 50},
    };
    provider.access =
        Access::change(DocumentsRight, {business(param(QStringLiteral("@id_business")))});
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        // A null @id_business becomes 0, which, like 0 itself, puts no business filter on the
        // parts.
        const QVariant business = params.value(u"@id_business");
        const qint64 businessId = business.isNull() ? 0 : business.toLongLong();
        const QVariant operation = params.value(u"@id_Oper");
        const QDateTime from = params.value(u"@DateFrom").toDateTime();
        const QDateTime to = params.value(u"@DateTo").toDateTime();
        QStringList parts;
        QVariantList values;
        // One SELECT per kind whose journal flag is set. Each part binds its own values in the
        // order its marks appear, so the combined values list stays aligned after the UNION ALL.
        for (const Kind &kind : kinds()) {
            if (!params.value(kind.journalFlag).toBool())
                continue;
            // The kind number, name, id column, journal expressions and table come from kinds(),
            // not from parameters. The EXISTS lets through documents of businesses where the user
            // holds the documents right, or of every business when that right row has a null
            // id_business.
            QString part =
                QStringLiteral("SELECT %1, '%2', d.%3, d.doc_date, %4, %5, d.id_vesk_oper, "
                               "d.doc_num FROM %6 d WHERE d.disabled = 0 AND EXISTS (SELECT 1 "
                               "FROM user_rights r WHERE r.id_user = ? AND r.uid = %7 AND "
                               "(r.id_business IS NULL OR r.id_business = d.id_business))")
                    .arg(kind.type)
                    .arg(kind.docName, kind.idColumn, kind.orgExpr, kind.extExpr, kind.table)
                    .arg(DocumentsRight);
            // Binds the user for the EXISTS clause, which is the first mark of every part.
            values.append(session.userId());
            if (businessId > 0) {
                part += QStringLiteral(" AND d.id_business = ?");
                values.append(businessId);
            }
            if (!operation.isNull() && operation.isValid()) {
                part += QStringLiteral(" AND d.id_vesk_oper = ?");
                values.append(operation.toLongLong());
            }
            // The lower bound is the start of @DateFrom's day, so a time given in the parameter
            // does not cut off earlier documents of that day.
            if (from.isValid()) {
                part += QStringLiteral(" AND d.doc_date >= ?");
                values.append(from.date().startOfDay());
            }
            // The upper bound is the start of the day after @DateTo, and it is exclusive. So a
            // @DateTo at any hour admits every document of that whole day.
            if (to.isValid()) {
                part += QStringLiteral(" AND d.doc_date < ?");
                values.append(to.date().addDays(1).startOfDay());
            }
            parts.append(part);
        }
        // With no kind asked for, an empty result is returned and no query is run.
        if (parts.isEmpty())
            return RowSource(QList<QVariantList>());
        // Sorted by column position: document date, then kind number, then document id.
        return RowSource(session.db().rows(
            parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 4, 1, 3"),
            values, fields));
    };
    return provider;
}

} // namespace

void registerDocMake(ServiceRegistry &registry);

void registerDocumentServices(ServiceRegistry &registry)
{
    // The DocMakeForOper method is registered together with the document providers.
    registerDocMake(registry);
    registry.addProvider(docCurList());
    registry.addProvider(docByOper());
    // Each of the nine kinds gets a header provider. Only kinds with a lines provider name get a
    // lines provider, which leaves out kinds 2 and 6.
    for (const Kind &kind : kinds()) {
        registry.addProvider(headerProvider(kind));
        if (!kind.linesProvider.isEmpty())
            registry.addProvider(linesProvider(kind));
    }
}

} // namespace vesk::server
