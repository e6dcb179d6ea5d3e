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

bool hasLiveChildren(Database &db, qint64 operation)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM vesk_oper WHERE id_vesk_oper_ext = ? "
                                    "AND deleted = 0"),
                     {operation})
        .isValid();
}

// The stored operation, once the user's right for its kind in its business is checked.
OperHeader storedForChange(ServerSession &session, qint64 id)
{
    const OperHeader stored = loadHeader(session.db(), id);
    const bool known = stored.kind == Empty || stored.kind == Financial ||
                       stored.kind == Offset || hasGoodsLines(stored.kind);
    if (!known) {
        throw VeskError(QStringLiteral("Операцию вида %1 создает сервер; изменить ее нельзя")
                            .arg(stored.kind));
    }
    Rights::require(session.db(), session.userId(), kindRight(stored.kind),
                    nullable(stored.business));
    return stored;
}

// (70 arguments) -> the new id.
QVariant addOperation(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    ExtraValues extra;
    OperHeader header = headerFromArgs(args, 0, extra);
    if (header.kind == Empty)
        throw VeskError(QStringLiteral("Пустая операция сохраняется своим методом"));
    checkHeader(session, header);
    if (hasGoodsLines(header.kind))
        lockBusinessStock(db, *header.business);
    header.id = insertHeader(session, header);
    saveExtraValues(session, header.id, *header.business, extra);
    audit(session, header.id, QStringLiteral("Создание"), {}, headerSnapshot(db, header.id));
    savepoint.release();
    return header.id;
}

// (id, 70 arguments) -> 1. The goods lines stay and move with the header: their stock effect
// is taken back under the old header and applied under the new one.
QVariant editOperation(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const qint64 id = args.toInt(0);
    const OperHeader stored = storedForChange(session, id);
    checkChangeable(stored);
    ExtraValues extra;
    OperHeader header = headerFromArgs(args, 1, extra);
    header.id = id;
    if (header.kind != stored.kind)
        throw VeskError(QStringLiteral("Вид операции изменить нельзя"));
    checkHeader(session, header);
    if (stored.kind == Reservation && hasLiveChildren(db, id) &&
        (header.warehouse != stored.warehouse || header.business != stored.business)) {
        throw VeskError(QStringLiteral("По резервированию %1 уже есть отгрузки; его склад "
                                       "изменить нельзя")
                            .arg(id));
    }
    if (hasGoodsLines(header.kind)) {
        const auto [first, second] = std::minmax(*stored.business, *header.business);
        lockBusinessStock(db, first);
        lockBusinessStock(db, second);
    }
    const Snapshot before = headerSnapshot(db, id);
    QList<WareLine> lines = loadLines(db, id);
    undoStockEffect(db, stored, lines);
    if (header.business != stored.business && !lines.isEmpty()) {
        // The goods of another business cannot stay; the editor shows the list emptied.
        for (const WareLine &line : lines) {
            audit(session, id, QStringLiteral("Товары"), lineSnapshot(db, line.id), {});
            db.exec(QStringLiteral("DELETE FROM vesk_oper_ware WHERE id_vesk_oper_ware = ?"),
                    {line.id});
        }
        lines.clear();
    }
    updateHeader(session, header);
    applyStockEffect(db, header, lines);
    storeLineValues(db, lines);
    updateTotals(db, header);
    if (header.kind == Reservation)
        checkReservationCovered(db, id);
    if (header.operExt)
        checkReservationCovered(db, *header.operExt);
    saveExtraValues(session, id, *header.business, extra);
    audit(session, id, QStringLiteral("Изменение"), before, headerSnapshot(db, id));
    savepoint.release();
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
    Database &db = session.db();
    Savepoint savepoint(db);
    OperHeader header = emptyHeader(args, {1, 2, 3, 4, 5, 6, 7});
    checkHeader(session, header);
    header.id = insertHeader(session, header);
    audit(session, header.id, QStringLiteral("Создание"), {}, headerSnapshot(db, header.id));
    savepoint.release();
    return header.id;
}

// (id, user, id_DocType, Contract, OpComment, business, Imp_PayBasic, AccInv_PayAssignment)
// -> 1.
QVariant editEmpty(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const OperHeader stored = storedForChange(session, args.toInt(0));
    if (stored.kind != Empty)
        throw VeskError(QStringLiteral("Операция %1 не является пустой").arg(stored.id));
    checkChangeable(stored);
    OperHeader header = emptyHeader(args, {-1, 2, 3, 4, 5, 6, 7});
    header.id = stored.id;
    header.typeIn = stored.typeIn;
    checkHeader(session, header);
    const Snapshot before = headerSnapshot(db, stored.id);
    updateHeader(session, header);
    audit(session, stored.id, QStringLiteral("Изменение"), before,
          headerSnapshot(db, stored.id));
    savepoint.release();
    return 1;
}

} // namespace

namespace operations {

void deleteOperation(ServerSession &session, qint64 id)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const OperHeader stored = storedForChange(session, id);
    if (stored.deleted)
        throw VeskError(QStringLiteral("Операция %1 уже удалена").arg(id));
    if (stored.sended) {
        throw VeskError(
            QStringLiteral("Операция %1 передана в систему учета; удалить ее нельзя").arg(id));
    }
    if (stored.visaed)
        throw VeskError(QStringLiteral("Операция %1 завизирована; удалить ее нельзя").arg(id));
    if (hasLiveChildren(db, id)) {
        throw VeskError(
            QStringLiteral("От операции %1 зависят другие операции; удалить ее нельзя").arg(id));
    }
    if (hasGoodsLines(stored.kind))
        lockBusinessStock(db, *stored.business);
    const Snapshot before = headerSnapshot(db, id);
    QList<WareLine> lines = loadLines(db, id);
    undoStockEffect(db, stored, lines);
    const QDateTime now = QDateTime::currentDateTime();
    db.exec(QStringLiteral("UPDATE vesk_oper SET deleted = 1, date_deleted = ?, "
                           "id_user_deleted = ?, last_updated = ? WHERE id_vesk_oper = ?"),
            {now, session.userId(), now, id});
    audit(session, id, QStringLiteral("Удаление"), before, headerSnapshot(db, id));
    savepoint.release();
}

} // namespace operations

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
