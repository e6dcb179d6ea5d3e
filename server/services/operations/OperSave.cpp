// The one place where operations are written: a new one, a changed one (its goods lines taken
// back under the stored header and applied under the new one) and a deleted one, each with its
// stock effect and history, or nothing at all when a check refuses.
#include "Operations_p.h"

#include "Database.h"
#include "Rights.h"
#include "ServerSession.h"
#include "RowSource.h"
#include "StaleRowCheck.h"
#include "StockLedger.h"
#include "VeskError.h"

#include <algorithm>

namespace vesk::server::operations {

namespace {

// True when any operation that is not deleted names this one in id_vesk_oper_ext. Such an
// operation blocks deleting this one and blocks moving a reservation's warehouse or business.
bool hasLiveChildren(Database &db, qint64 operation)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM vesk_oper WHERE id_vesk_oper_ext = ? "
                                    "AND deleted = 0"),
                     {operation})
        .isValid();
}

} // namespace

OperHeader storedForChange(ServerSession &session, qint64 id)
{
    const OperHeader stored = loadHeader(session.db(), id, Lock::Row);
    // kindRight throws for a kind the workstation cannot create. This check therefore comes first,
    // so that such a kind gets the clearer refusal.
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

qint64 createOperation(ServerSession &session, OperHeader header, const ExtraValues &extra)
{
    Database &db = session.db();
    // Every throw below leaves the savepoint unreleased, so everything the call wrote is taken
    // back; only release() at the end keeps the writes.
    Savepoint savepoint(db);
    checkHeader(session, header);
    header.id = insertHeader(session, header); // no lines yet: no stock to lock
    saveExtraValues(session, header.id, *header.business, extra);
    audit(session, header.id, QStringLiteral("Создание"), {}, headerSnapshot(db, header.id));
    savepoint.release();
    return header.id;
}

void changeOperation(ServerSession &session, const OperHeader &header, const ExtraValues &extra,
                     const std::optional<QVariant> &readStamp)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const qint64 id = header.id;
    const OperHeader stored = storedForChange(session, id);
    // The stamp is compared before any other check, so an editor holding stale data is told so
    // first.
    StaleRowCheck::requireVersion(readStamp, changeStamp(stored.lastUpdated));
    checkChangeable(stored);
    if (header.kind != stored.kind)
        throw VeskError(QStringLiteral("Вид операции изменить нельзя"));
    checkHeader(session, header);
    // A reservation that already has live shipments deriving from it keeps its warehouse and
    // business.
    if (stored.kind == Reservation && hasLiveChildren(db, id) &&
        (header.warehouse != stored.warehouse || header.business != stored.business)) {
        throw VeskError(QStringLiteral("По резервированию %1 уже есть отгрузки; его склад "
                                       "изменить нельзя")
                            .arg(id));
    }
    const Snapshot before = headerSnapshot(db, id);
    QList<WareLine> lines = loadLines(db, id); // no line changes while the operation is locked
    // Balances are locked under both the stored and the new header, because the lines are taken
    // back under the first and applied under the second.
    lockStock(db, {&stored, &header}, lines);
    // A business changed: the new one's setting is read with its warehouses.
    const NegativeStockCheck negativeStock(
        db, stockPlaces(stored, lines) + stockPlaces(header, lines),
        header.business == stored.business ? std::optional<bool>(stored.forbidNegativeStock)
                                           : std::nullopt);
    // The stored effect is taken back before any line is deleted or the header rewritten, so it is
    // undone under the same lines and places it was applied with. Example: a line moving 5 units
    // at warehouse A, with the header now naming B, has its 5 units returned to A here, and B
    // takes the movement in applyStockEffect.
    undoStockEffect(db, stored, lines);
    if (header.business != stored.business && !lines.isEmpty()) {
        // The goods of another business cannot stay; the editor shows the list emptied.
        for (const WareLine &line : lines) {
            // Each removed line leaves its own history row, with its snapshot as the before value.
            audit(session, id, QStringLiteral("Товары"), lineSnapshot(db, line.id), {});
            db.run(QStringLiteral("DELETE FROM vesk_oper_ware WHERE id_vesk_oper_ware = ?"),
                   {line.id});
        }
        lines.clear();
    }
    // The new header is in place before the effect is applied again under it and before the totals
    // are recounted from it.
    updateHeader(session, header, stored);
    applyStockEffect(db, header, lines);
    // The check runs only after the new effect is applied, so a change that moves stock between
    // places is judged on the final balances.
    negativeStock.check();
    storeLineValues(db, lines);
    updateTotals(db, header);
    // Both the reservation itself and the reservation this operation derives from are checked
    // again, since changed amounts can leave shipments exceeding what is reserved.
    if (header.kind == Reservation)
        checkReservationCovered(db, id);
    if (header.operExt)
        checkReservationCovered(db, *header.operExt);
    saveExtraValues(session, id, *header.business, extra);
    audit(session, id, QStringLiteral("Изменение"), before, headerSnapshot(db, id));
    savepoint.release();
}

void deleteOperation(ServerSession &session, qint64 id)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    const OperHeader stored = storedForChange(session, id);
    // Each refusal names the operation. The checks run in a fixed order, so the first reason found
    // is the one reported.
    if (stored.deleted)
        throw VeskError(QStringLiteral("Операция %1 уже удалена").arg(id));
    if (stored.sended) {
        throw VeskError(
            QStringLiteral("Операция %1 передана в систему учета; удалить ее нельзя").arg(id));
    }
    if (stored.visaed)
        throw VeskError(QStringLiteral("Операция %1 завизирована; удалить ее нельзя").arg(id));
    // Operations deriving from this one must be deleted first.
    if (hasLiveChildren(db, id)) {
        throw VeskError(
            QStringLiteral("От операции %1 зависят другие операции; удалить ее нельзя").arg(id));
    }
    const Snapshot before = headerSnapshot(db, id);
    QList<WareLine> lines = loadLines(db, id);
    lockStock(db, {&stored}, lines);
    // The business cannot change on delete, so the stored business's setting is used.
    const NegativeStockCheck negativeStock(db, stockPlaces(stored, lines),
                                           stored.forbidNegativeStock);
    // Only the stock effect is taken back. The lines stay stored and the header is marked deleted
    // rather than removed, so recountStock, which reads only deleted = 0 rows, skips it.
    undoStockEffect(db, stored, lines);
    negativeStock.check();
    // One timestamp serves as both date_deleted and last_updated, so the two values match exactly.
    const QDateTime now = QDateTime::currentDateTime();
    db.run(QStringLiteral("UPDATE vesk_oper SET deleted = 1, date_deleted = ?, "
                          "id_user_deleted = ?, last_updated = ? WHERE id_vesk_oper = ?"),
           {now, session.userId(), now, id});
    // The after snapshot is read after the update, so the history records the deletion mark.
    audit(session, id, QStringLiteral("Удаление"), before, headerSnapshot(db, id));
    savepoint.release();
}


} // namespace vesk::server::operations
