// The one routine that writes an operation to the server.
#include "OperLaunch.h"

#include <QCursor> // the wait cursor needs it

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "ServerConnection.h"
#include "VeskError.h"
#include "WaitCursor.h"
#include "fExtDataValVesk.h"
#include "uDM.h"

namespace vesk {

namespace {

constexpr int kExtraSlots = 15;
// Where each family of extra values starts among the arguments (0-based).
constexpr int NumberFamily = 22;
constexpr int TextFamily = NumberFamily + kExtraSlots;
constexpr int DateFamily = TextFamily + kExtraSlots;
constexpr int kArgumentCount = 70;

QVariant fieldValue(const ClientDataSet &record, const char *name)
{
    return record.fieldByName(QString::fromLatin1(name))->value();
}

// Blank texts go as Null, the rest as they are.
QVariant textOrNull(const ClientDataSet &record, const char *name)
{
    const QVariant value = fieldValue(record, name);
    if (value.isValid() && !value.isNull() && value.toString().trimmed().isEmpty())
        return QVariant();
    return value;
}

bool sendsHeaderSum(qint64 kind)
{
    return kind == 2 || kind == 4 || kind == 102;
}

// The arguments of the add and edit methods, in the server's order.
QVariantList operationArguments(const ClientDataSet &record, TfExtDataValVesk *extraValues)
{
    const qint64 kind = record.fieldByName(QStringLiteral("OperVid"))->asInteger();
    QVariantList args;
    args.reserve(kArgumentCount);
    args << kind << fieldValue(record, "id_business")
         << record.fieldByName(QStringLiteral("Correct"))->asBoolean()
         << record.fieldByName(QStringLiteral("OperTypeIn"))->asBoolean()
         << fieldValue(record, "Id_CurrencyOper")
         << (sendsHeaderSum(kind) ? fieldValue(record, "PriceOper") : QVariant())
         << fieldValue(record, "Id_CurrencySys") << fieldValue(record, "SummSys")
         << fieldValue(record, "id_Acc") << fieldValue(record, "id_Acc_Ext")
         << fieldValue(record, "id_Warehouse") << fieldValue(record, "id_Warehouse_Ext")
         << fieldValue(record, "id_Manufact") << fieldValue(record, "id_Manufact_Ext")
         << fieldValue(record, "id_Repr") << DM->id_User << fieldValue(record, "id_DocType")
         << textOrNull(record, "Imp_PayBasic") << textOrNull(record, "AccInv_PayAssignment")
         << textOrNull(record, "Contract") << textOrNull(record, "OpComment")
         << record.fieldByName(QStringLiteral("Koeff"))->asInteger();
    for (int i = 0; i < 3 * kExtraSlots; ++i)
        args << QVariant();
    if (extraValues && extraValues->cdsExtData()->isActive()) {
        ClientDataSet &rows = *extraValues->cdsExtData();
        rows.post();
        rows.first();
        while (!rows.eof()) {
            const qint64 type = rows.fieldByName(QStringLiteral("Type"))->asInteger();
            const qint64 slot = rows.fieldByName(QStringLiteral("NumPrm"))->asInteger();
            if (slot >= 1 && slot <= kExtraSlots) {
                const int family = type == 1 ? NumberFamily : type == 2 ? TextFamily
                                 : type == 3 ? DateFamily : -1;
                const char *valueField = type == 1 ? "DigVal" : type == 2 ? "StrVal" : "DateVal";
                if (family >= 0)
                    args[family + int(slot) - 1] = fieldValue(rows, valueField);
            }
            rows.next();
        }
        rows.first();
    }
    args << fieldValue(record, "id_FormalDistrib") << fieldValue(record, "id_FuncDistrib");
    const Field *derivedFrom = record.findField(QStringLiteral("id_Vesk_Oper_Ext"));
    args << (derivedFrom ? derivedFrom->value() : QVariant());
    return args;
}

// The stamp the server wrote last (the lines saved after the header move it again), so that
// the next save from the same editor is not taken for someone else's.
void takeStamp(ServerConnection &server, int id, ClientDataSet &record)
{
    Field *stamp = record.findField(QStringLiteral("LastUpdated"));
    if (!stamp)
        return;
    const DataPacket stored = server.openProvider(
        QStringLiteral("dsVeskProp"), {{QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id}});
    for (qsizetype i = 0; i < stored.fields.size(); ++i) {
        if (stored.fields[i].name.compare(QStringLiteral("LastUpdated"), Qt::CaseInsensitive) == 0
            && !stored.rows.isEmpty()) {
            record.edit();
            stamp->setValue(stored.rows[0].value(i));
            record.post();
            return;
        }
    }
}

QString operationSaveFailed()
{
    return QStringLiteral("Ошибка при сохранении операции");
}

} // namespace

bool SaveVeskOperation(int &id, ClientDataSet &record, ClientDataSet *detail,
                       TfExtDataValVesk *extraValues)
{
    ServerConnection &server = DM->connection();
    const int givenId = id;
    WaitCursor wait;
    // The detail rows as they were, change log included: a save that does not reach its
    // commit leaves them exactly so, ready for another try.
    QByteArray detailBefore;
    int detailRecNo = 0;
    ServerBeginTrans(server);
    try {
        record.post();
        QVariantList args = operationArguments(record, extraValues);
        if (id == -1) {
            const QVariant result = server.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args);
            if (!result.isValid() || result.isNull() || result.toLongLong() == -1)
                throw VeskError(operationSaveFailed());
            id = int(result.toLongLong());
        } else {
            args.prepend(id);
            // The stamp read with the record: a save of an operation written since is refused.
            if (const Field *stamp = record.findField(QStringLiteral("LastUpdated")))
                args << stamp->value();
            const QVariant result = server.call(QStringLiteral("Vesk_OP_OperEdit_v2"), args);
            if (!result.isValid() || result.isNull() || result.toLongLong() != 1)
                throw VeskError(operationSaveFailed());
        }
        if (detail) {
            detail->post();
            if (detail->changeCount() > 0) {
                detailBefore = detail->saveToBytes();
                detailRecNo = detail->recNo();
            }
            if (!ApplyDataSet(*detail, QStringLiteral("id_Vesk_Oper"), id, false)) {
                // The server's reason for refusing a row goes on the next line.
                QString message = QStringLiteral("Ошибка при сохранении списка комментариев");
                const ApplyResult &refused = detail->lastApplyResult();
                if (!refused.errors.isEmpty())
                    message += QLatin1Char('\n') + refused.errors.first().message;
                throw VeskError(message);
            }
        }
        ServerCommitTrans(server);
    } catch (const VeskError &error) {
        QString message = QStringLiteral("Ошибка при сохранении операции ") + error.message();
        try {
            ServerRollbackTrans(server);
        } catch (const VeskError &rollback) {
            // The first error stays the one the user reads; the failed rollback follows it.
            message += QStringLiteral("\nОтмена изменений на сервере не удалась: ")
                + rollback.message();
        }
        id = givenId;
        if (!detailBefore.isEmpty()) {
            detail->loadFromBytes(detailBefore);
            if (detailRecNo > 0)
                detail->setRecNo(detailRecNo);
        }
        throw VeskError(message);
    }
    try {
        takeStamp(server, id, record);
    } catch (const VeskError &) {
        // The operation is saved; with the old stamp kept, the next save from this editor is
        // refused as a change by someone else rather than overwriting anything.
    }
    return true;
}

} // namespace vesk
