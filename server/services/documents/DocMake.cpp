// DocMakeForOper: the transport waybill, the goods waybill and the tax invoice of an outgoing
// warehouse operation to a representative, made from the operation, its goods lines, the
// issuing organisation of its business and the representative's requisites.
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

namespace vesk::server {

namespace {

// The right number the access declaration below demands.
constexpr int DocumentsRight = 26;

// Gives the operation's business for the access check on the method's first argument.
const RowKind OperationRow{
    QStringLiteral("SELECT id_business, NULL FROM vesk_oper WHERE id_vesk_oper = ?")};

// The shipper's columns and values, shared by the three documents.
struct Party
{
    // The nine requisites, in the column order of both SELECTs that feed partyOf.
    QVariant name, address, bank, bik, acc, corAcc, okpo, inn, kpp;
};

// Takes the first row's nine values in order. When there are no rows, every member stays a null
// QVariant, so the documents are made with empty requisites rather than refused.
Party partyOf(const QList<QVariantList> &rows)
{
    Party p;
    if (rows.isEmpty())
        return p;
    const QVariantList &r = rows.first();
    p = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
    return p;
}

// (operation id) -> the number of documents made (3). Refused for an unknown or deleted
// operation, for one that is not an outgoing warehouse operation to a representative, and for
// one that already has any of the three.
QVariant docMakeForOper(ServerSession &session, MethodArgs &args)
{
    // The operation id is the method's only argument.
    Database &db = session.db();
    const qint64 operation = args.toInt(0);
    // The operation row is locked first, so that two sessions asking at once make the
    // documents once: the second one finds them made.
    const QString lock = db.dialect().isSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
    const QList<QVariantList> found =
        db.rows(QStringLiteral("SELECT id_business, oper_vid, oper_type_in, id_repr, date_local, "
                               "deleted FROM vesk_oper WHERE id_vesk_oper = ?") +
                    lock,
                {operation},
                {FieldType::Integer, FieldType::Integer, FieldType::Boolean, FieldType::Integer,
                 FieldType::DateTime, FieldType::Boolean});
    // A missing operation and one marked deleted are refused with the same message.
    if (found.isEmpty() || found[0][5].toBool())
        throw VeskError(QStringLiteral("Операция %1 не найдена").arg(operation));
    const QVariantList &op = found[0];
    const qint64 business = op[0].toLongLong();
    // Refused unless oper_vid is 1, oper_type_in is false and a representative is set.
    if (op[1].toInt() != 1 || op[2].toBool() || op[3].isNull())
        throw VeskError(QStringLiteral("Документы делаются только для расхода со склада "
                                       "представителю; операция %1 не такая")
                            .arg(operation));
    // An active document of any of the three kinds blocks the method. Disabled documents do not
    // count, so documents can be made again once all three are disabled.
    for (const char *table : {"doc_wbill", "doc_invoice", "doc_af"}) {
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id_vesk_oper = ? AND disabled = 0")
                          .arg(QString::fromLatin1(table)),
                      {operation})
                .isValid())
            throw VeskError(QStringLiteral("У операции %1 уже есть документы").arg(operation));
    }

    const QList<FieldType> partyTypes(9, FieldType::String);
    // The business's issuing organisation is its lowest id_doc_org. With none, orgId is null, and
    // org gets only null requisites.
    const QVariant orgId = db.scalar(
        QStringLiteral("SELECT MIN(id_doc_org) FROM doc_org WHERE id_business = ?"), {business});
    const Party org = partyOf(db.rows(
        QStringLiteral("SELECT org_name, address, bank, SUBSTR(bik, 1, 10), acc, cor_acc, okpo, "
                       "inn, kpp FROM "
                       "doc_org WHERE id_doc_org = ?"),
        {orgId}, partyTypes));
    // The name falls back to the trimmed last, first and middle names when name is null. The other
    // columns are cut to the widths of the document fields.
    const Party repr = partyOf(db.rows(
        QStringLiteral("SELECT COALESCE(name, TRIM(COALESCE(last_name, '') || ' ' || "
                       "COALESCE(first_name, '') || ' ' || COALESCE(middle_name, ''))), "
                       "SUBSTR(addr, 1, 255), bank, SUBSTR(bik, 1, 10), acc_name, "
                       "cor_acc_name, SUBSTR(okpo, 1, 20), SUBSTR(inn, 1, 12), "
                       "SUBSTR(kpp, 1, 10) FROM repr WHERE "
                       "id_repr = ?"),
        {op[3]}, partyTypes));
    // The default currency sorts first and ties go to the lowest id. A business with no currency
    // leaves all three currency values null.
    const QList<QVariantList> currency = db.rows(
        QStringLiteral("SELECT id_doc_cur, doc_cur_name, doc_cur_part_name FROM doc_cur WHERE "
                       "id_business = ? ORDER BY def DESC, id_doc_cur"),
        {business}, {FieldType::Integer, FieldType::String, FieldType::String});
    const QVariant curId = currency.isEmpty() ? QVariant() : currency[0][0];
    const QVariant curName = currency.isEmpty() ? QVariant() : currency[0][1];
    const QVariant curPart = currency.isEmpty() ? QVariant() : currency[0][2];
    const QVariant now = QDateTime::currentDateTime();
    // A default-constructed Decimal, stored as the vat of every document.
    const QVariant noVat = QVariant::fromValue(Decimal());
    // Ten values, in the order of the ten commonColumns and the ten commonMarks. The document date
    // is the operation's date_local, and the creation time is now.
    const QVariantList common{operation, business, orgId,   op[4],   now,
                              session.userId(), curId, curName, curPart, noVat};
    const QString commonColumns = QStringLiteral(
        "id_vesk_oper, id_business, id_doc_org, doc_date, doc_date_create, id_user_creator, "
        "id_doc_cur, doc_cur_name, doc_cur_part_name, vat");
    const QString commonMarks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?");

    // The waybill names the representative as both receiver and payer, with nineteen requisite
    // values after the ten common ones.
    const qint64 wbill = db.insert(
        QStringLiteral("INSERT INTO doc_wbill (%1, org_name, address, bank, bik, acc, cor_acc, "
                       "okpo, rc_name, rc_address, rc_bank, rc_bik, rc_acc, rc_cor_acc, "
                       "payer_name, payer_address, payer_bank, payer_bik, payer_acc, "
                       "payer_cor_acc) VALUES (%2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?) RETURNING id_wbill")
            .arg(commonColumns, commonMarks),
        common + QVariantList{org.name, org.address, org.bank, org.bik, org.acc, org.corAcc,
                              org.okpo, repr.name, repr.address, repr.bank, repr.bik, repr.acc,
                              repr.corAcc, repr.name, repr.address, repr.bank, repr.bik,
                              repr.acc, repr.corAcc});
    // Copies the operation's goods lines in their id order. Because of the inner joins, a line
    // whose goods or measure row is missing is not copied.
    db.run(QStringLiteral("INSERT INTO doc_wbill_ware (id_wbill, ware_name, mes_name, amount, "
                          "summ_ware) SELECT ?, g.name, m.short_name, w.amount_oper, "
                          "w.summ_oper FROM vesk_oper_ware w JOIN goods g ON g.id_goods = "
                          "w.id_goods JOIN measure m ON m.id_measure = w.id_measure WHERE "
                          "w.id_vesk_oper = ? ORDER BY w.id_vesk_oper_ware"),
           {wbill, operation});

    // The invoice takes seventeen requisites. Its receiver and payer have no BIK column, so
    // repr.bik is left out of both.
    const qint64 invoice = db.insert(
        QStringLiteral("INSERT INTO doc_invoice (%1, org_name, address, bank, bik, acc, "
                       "cor_acc, okpo, rc_name, rc_address, rc_bank, rc_acc, rc_cor_acc, "
                       "payer_name, payer_address, payer_bank, payer_acc, payer_cor_acc) VALUES "
                       "(%2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING "
                       "id_invoice")
            .arg(commonColumns, commonMarks),
        common + QVariantList{org.name, org.address, org.bank, org.bik, org.acc, org.corAcc,
                              org.okpo, repr.name, repr.address, repr.bank, repr.acc,
                              repr.corAcc, repr.name, repr.address, repr.bank, repr.acc,
                              repr.corAcc});
    db.run(QStringLiteral("INSERT INTO doc_invoice_ware (id_invoice, ware_name, mes_name, "
                          "amount, summ_ware) SELECT ?, g.name, m.short_name, w.amount_oper, "
                          "w.summ_oper FROM vesk_oper_ware w JOIN goods g ON g.id_goods = "
                          "w.id_goods JOIN measure m ON m.id_measure = w.id_measure WHERE "
                          "w.id_vesk_oper = ? ORDER BY w.id_vesk_oper_ware"),
           {invoice, operation});

    // The tax invoice names the organisation as both seller and sender, and the representative as
    // receiver and buyer, with INN and KPP.
    const qint64 af = db.insert(
        QStringLiteral("INSERT INTO doc_af (%1, org_name, address, inn, kpp, sender_name, "
                       "sender_address2, rc_name, rc_address2, bayer_name, bayer_address, "
                       "bayer_inn, bayer_kpp) VALUES (%2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "RETURNING id_af")
            .arg(commonColumns, commonMarks),
        common + QVariantList{org.name, org.address, org.inn, org.kpp, org.name, org.address,
                              repr.name, repr.address, repr.name, repr.address, repr.inn,
                              repr.kpp});
    db.run(QStringLiteral("INSERT INTO doc_af_ware (id_af, ware_name, mes_name, amount, "
                          "summ_ware) SELECT ?, g.name, m.short_name, w.amount_oper, "
                          "w.summ_oper FROM vesk_oper_ware w JOIN goods g ON g.id_goods = "
                          "w.id_goods JOIN measure m ON m.id_measure = w.id_measure WHERE "
                          "w.id_vesk_oper = ? ORDER BY w.id_vesk_oper_ware"),
           {af, operation});
    // Reached only after all six inserts, so the count is always 3.
    return 3;
}

} // namespace

void registerDocMake(ServiceRegistry &registry)
{
    // The documents right on the operation's business, found through OperationRow from the first
    // argument.
    registry.addMethod({QStringLiteral("DocMakeForOper"), docMakeForOper, true,
                        Access::change(DocumentsRight, {row(OperationRow, arg(0))})});
}

} // namespace vesk::server
