// The methods that write operations: add and edit with their extra values, the visa and its
// removal, the deletion, and the empty operation's add and edit. Each either writes all it
// means to (header, stock effect, history) or raises with nothing written.
#include "Operations_p.h"

#include "Database.h"
#include "MethodArgs.h"
#include "Rights.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

namespace vesk::server {

using namespace operations;

namespace {

// (70 arguments) -> the new id.
QVariant addOperation(ServerSession &session, MethodArgs &args)
{
    ExtraValues extra;
    OperHeader header = headerFromArgs(args, 0, extra);
    if (header.kind == Empty)
        throw VeskError(QStringLiteral("Пустая операция сохраняется своим методом"));
    return createOperation(session, header, extra);
}

// (id, 70 arguments[, LastUpdated as read]) -> 1. An operation written since the LastUpdated
// sent (its header, visa or goods lines) is refused.
QVariant editOperation(ServerSession &session, MethodArgs &args)
{
    constexpr int StampArg = 71;
    ExtraValues extra;
    OperHeader header = headerFromArgs(args, 1, extra);
    header.id = args.toInt(0);
    changeOperation(session, header, extra,
                    args.count() > StampArg ? std::optional(args.value(StampArg)) : std::nullopt);
    return 1;
}

// (id) -> 1: the visa with the server's date.
QVariant setVisa(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const OperHeader stored = storedForChange(session, args.toInt(0));
    if (stored.visaed)
        throw VeskError(QStringLiteral("Операция %1 уже завизирована").arg(stored.id));
    checkChangeable(stored);
    const Snapshot before = headerSnapshot(db, stored.id);
    db.exec(QStringLiteral("UPDATE vesk_oper SET check_date = ?, id_user_checker = ?, "
                           "last_updated = ? WHERE id_vesk_oper = ?"),
            {QDateTime::currentDateTime(), session.userId(), QDateTime::currentDateTime(),
             stored.id});
    audit(session, stored.id, QStringLiteral("Виза"), before, headerSnapshot(db, stored.id));
    savepoint.release();
    return 1;
}

// (id) -> 1: the visa removed; an operation passed on keeps it.
QVariant removeVisa(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const OperHeader stored = storedForChange(session, args.toInt(0));
    if (stored.deleted)
        throw VeskError(QStringLiteral("Операция %1 удалена").arg(stored.id));
    if (stored.sended) {
        throw VeskError(QStringLiteral("Операция %1 передана в систему учета; снять визу нельзя")
                            .arg(stored.id));
    }
    if (!stored.visaed)
        throw VeskError(QStringLiteral("Операция %1 не завизирована").arg(stored.id));
    const Snapshot before = headerSnapshot(db, stored.id);
    db.exec(QStringLiteral("UPDATE vesk_oper SET check_date = NULL, id_user_checker = NULL, "
                           "last_updated = ? WHERE id_vesk_oper = ?"),
            {QDateTime::currentDateTime(), stored.id});
    audit(session, stored.id, QStringLiteral("Снятие визы"), before,
          headerSnapshot(db, stored.id));
    savepoint.release();
    return 1;
}

// (id) -> 1: marked deleted, its stock effect taken back.
QVariant deleteMethod(ServerSession &session, MethodArgs &args)
{
    deleteOperation(session, args.toInt(0));
    return 1;
}

struct EmptyArgs
{
    int typeIn, docType, contract, comment, business, impPayBasic, accInv;
};

OperHeader emptyHeader(const MethodArgs &args, const EmptyArgs &at)
{
    OperHeader header;
    header.kind = Empty;
    header.typeIn = at.typeIn < 0 ? true : args.value(at.typeIn).toBool();
    header.docType = idValue(args.value(at.docType));
    header.contract = textValue(args.value(at.contract), TextLength, QStringLiteral("Договор"));
    header.comment =
        textValue(args.value(at.comment), TextLength, QStringLiteral("Описание операции"));
    header.business = idValue(args.value(at.business));
    header.impPayBasic = textValue(args.value(at.impPayBasic), TextLength,
                                   QStringLiteral("Осн. платежа/накладная"));
    header.accInvPayAssignment = textValue(args.value(at.accInv), TextLength,
                                           QStringLiteral("Пл. поручение/Счет фактура"));
    if (!header.business)
        throw VeskError(QStringLiteral("Не выбран бизнес"));
    if (header.comment.isNull())
        throw VeskError(QStringLiteral("Не введено описание"));
    return header;
}

// (user, OperTypeIn, id_DocType, Contract, OpComment, business, Imp_PayBasic,
// AccInv_PayAssignment) -> the new id.
QVariant addEmpty(ServerSession &session, MethodArgs &args)
{
    return createOperation(session, emptyHeader(args, {1, 2, 3, 4, 5, 6, 7}), ExtraValues());
}

// (id, user, id_DocType, Contract, OpComment, business, Imp_PayBasic, AccInv_PayAssignment)
// -> 1. The direction stays as stored.
QVariant editEmpty(ServerSession &session, MethodArgs &args)
{
    const OperHeader stored = storedForChange(session, args.toInt(0));
    if (stored.kind != Empty)
        throw VeskError(QStringLiteral("Операция %1 не является пустой").arg(stored.id));
    OperHeader header = emptyHeader(args, {-1, 2, 3, 4, 5, 6, 7});
    header.id = stored.id;
    header.typeIn = stored.typeIn;
    changeOperation(session, header, ExtraValues());
    return 1;
}

} // namespace

// The save methods name the operation's business and objects: the core checks that the user
// sees every one; the right of the kind (1, 2, 4, or 7 for an empty operation) is checked by
// the handlers in the business read from the database, since the kind is an argument.
void registerOperationMethods(ServiceRegistry &registry)
{
    const Target operation = row(OperationRow, arg(0));
    registry.addMethod({QStringLiteral("Vesk_OP_OperAdd_v2"), addOperation, true,
                        Access::see(saveTargets(0))});
    registry.addMethod({QStringLiteral("Vesk_OP_OperEdit_v2"), editOperation, true,
                        Access::see(QList<Target>{operation} + saveTargets(1))});
    registry.addMethod({QStringLiteral("Vesk_OP_OperSetCheckDate"), setVisa, true,
                        Access::see({operation})});
    registry.addMethod({QStringLiteral("Vesk_OP_OperDelCheckDate"), removeVisa, true,
                        Access::see({operation})});
    registry.addMethod(
        {QStringLiteral("Vesk_OP_DEL"), deleteMethod, true, Access::see({operation})});
    registry.addMethod({QStringLiteral("Vesk_OP_EmptyAdd"), addEmpty, true,
                        Access::change(ArchiveRight, {business(arg(5))})});
    registry.addMethod({QStringLiteral("Vesk_OP_EmptyEdit"), editEmpty, true,
                        Access::change(ArchiveRight, {operation, business(arg(5))})});
}

} // namespace vesk::server
