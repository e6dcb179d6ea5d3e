#pragma once

// The pieces of the operation save shared by the providers and methods of this folder:
// the header as the save methods take it, the checks made before anything is written, the
// stock effect of goods lines, the extra values and the history.
#include "Access.h"
#include "DataPacket.h"
#include "Decimal.h"

#include <QDateTime>
#include <QVariant>
#include <array>
#include <optional>

namespace vesk::server {

class Database;
class MethodArgs;
class ServerSession;
class ServiceRegistry;
struct ProviderDef;

void registerOperationProviders(ServiceRegistry &registry);
void registerOperationMethods(ServiceRegistry &registry);

namespace operations {

// The kinds of operation the workstation creates.
enum Kind { Empty = 0, Warehouse = 1, Financial = 2, Offset = 4, Reservation = 201 };

constexpr int ArchiveRight = 7;
constexpr int ExtraValuesRight = 24;
constexpr int TextLength = 1000;
constexpr int ExtraTextLength = 100;
constexpr int ExtraSlots = 15;

// Operations and their goods lines live in the business of the operation.
extern const RowKind &OperationRow;
extern const RowKind &WareLineRow;
// What the 70 save arguments (from index first on) name: the business, the objects and the
// operation shipped; every one must be visible to the user.
QList<Target> saveTargets(int first);

// The right a user needs to change an operation of the kind; throws for a kind the
// workstation cannot create.
int kindRight(int kind);
QString kindName(int kind);
bool hasGoodsLines(int kind);

// Reading typed values from a request: ids (Null, 0 and negative mean none), exact numbers
// (sent as floats, integers, decimals or text) and texts limited to their column.
std::optional<qint64> idValue(const QVariant &value);
std::optional<Decimal> decimalValue(const QVariant &value, const QString &caption);
QVariant textValue(const QVariant &value, int maxLength, const QString &caption);
QVariant nullable(const std::optional<qint64> &id);
QVariant nullable(const std::optional<Decimal> &value);

// A savepoint in the current transaction: a failure inside the block takes back everything
// it wrote, even when the caller's transaction goes on and is committed.
class Savepoint
{
public:
    explicit Savepoint(Database &db);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release();

private:
    Database &m_db; // not owned
    bool m_open = true;
};

// The 45 extra values of an operation: numbers 1-15, texts 1-15, dates 1-15.
struct ExtraValues
{
    std::array<QVariant, 3 * ExtraSlots> slots; // Decimal, QString, QDateTime or Null
};

// The header of an operation as the save methods take it and the table keeps it.
struct OperHeader
{
    qint64 id = -1;
    int kind = 0;
    std::optional<qint64> business;
    bool correct = false;
    bool typeIn = false;
    std::optional<qint64> curOper;
    std::optional<Decimal> priceOper;
    std::optional<qint64> curSys;
    std::optional<Decimal> summSys;
    std::optional<qint64> acc, accExt, warehouse, warehouseExt, manufact, manufactExt, repr;
    std::optional<qint64> docType;
    QVariant impPayBasic, accInvPayAssignment, contract, comment;
    int koeff = 0;
    std::optional<qint64> formal, func;
    std::optional<qint64> operExt;
    // Kept by the table only.
    std::optional<Decimal> rateOper; // to the business currency
    bool visaed = false;
    bool sended = false;
    bool deleted = false;
    bool forbidNegativeStock = false; // of its business
    QVariant lastUpdated;             // the time of the last write, Null if never stamped
};

// " FOR UPDATE" on PostgreSQL; nothing on SQLite, which writes one transaction at a time.
QString forUpdate(Database &db);

// The stored header; throws "Операция N не найдена". A write path reads it locked: the row
// stays locked to the commit, so a second save of the same operation waits and then decides
// on what the first one left.
enum class Lock { None, Row };
OperHeader loadHeader(Database &db, qint64 id, Lock lock = Lock::None);

// Reads the 70 arguments of the save (from index first on): the header and the extra values.
OperHeader headerFromArgs(const MethodArgs &args, int first, ExtraValues &extra);

// Every check of a header before it is written; throws the first refusal. The user's right
// for the business, the objects and distributions of that business, the objects the kind
// takes, texts, currencies and the reservation a shipment derives from.
void checkHeader(ServerSession &session, const OperHeader &header);
// Refuses a change of an operation that is deleted, visaed or passed on.
void checkChangeable(const OperHeader &stored);
// The user may read the operation: the kind's right or the archive's, in its business.
void checkReadable(ServerSession &session, const OperHeader &stored);

// Inserts or updates the header row (the date, creator, rates and sums are the server's).
qint64 insertHeader(ServerSession &session, const OperHeader &header);
// The update is refused ("Запись изменена другим пользователем") unless the row still carries
// the stamp of the stored header it replaces.
void updateHeader(ServerSession &session, const OperHeader &header, const OperHeader &stored);

// Extra values: stored only for holders of right 24 in the business; others keep what is
// stored.
void saveExtraValues(ServerSession &session, qint64 operation, qint64 business,
                     const ExtraValues &extra);
ProviderDef extraValuesProvider();

// Goods lines and their stock effect.
struct WareLine
{
    qint64 id = 0;
    qint64 goods = 0;
    qint64 measure = 0;
    Decimal amount;
    Decimal realKoef;
    Decimal amountBase;
    std::optional<Decimal> price;
    Decimal summ;
    std::optional<Decimal> summSys;
    std::optional<Decimal> stockValue;
};
QList<WareLine> loadLines(Database &db, qint64 operation);
// Locks the operation's row to the commit (a shipment locks its reservation so).
void lockOperation(Database &db, qint64 operation);
// Locks the balances the lines move under each header, in goods order (StockLedger).
void lockStock(Database &db, const QList<const OperHeader *> &headers,
               const QList<WareLine> &lines);
// Everything the rows of one dsVeskWare apply will change, locked before the first row is
// handled: their operations in id order, then the balances of their goods in goods order.
// Another service that hands rows to applyWareRow calls this first with all of them.
void lockWareRows(ServerSession &session, const QList<DeltaRow> &rows);
// The goods and warehouses the lines move under the header (for NegativeStockCheck).
QList<std::pair<qint64, qint64>> stockPlaces(const OperHeader &header,
                                             const QList<WareLine> &lines);
// Takes back (undo) or applies the effect of every line of the operation under the header.
void undoStockEffect(Database &db, const OperHeader &header, QList<WareLine> &lines);
void applyStockEffect(Database &db, const OperHeader &header, QList<WareLine> &lines);
// Stores the values the lines moved (after applyStockEffect on stored lines).
void storeLineValues(Database &db, const QList<WareLine> &lines);
// Recomputes the operation's total (and offset total) from its lines.
void updateTotals(Database &db, const OperHeader &header);
// Refuses when the operations deriving from the reservation ship more than it reserves.
void checkReservationCovered(Database &db, qint64 reservation);
// Refuses a shipment of a reservation that has nothing left to ship.
void checkReservationOpen(Database &db, const OperHeader &header);
// The rows of dsVeskWare: the lines of an operation, or one line.
enum class WareRows { OfOperation, Line };
QList<FieldDef> wareFields();
QList<QVariantList> wareRows(Database &db, WareRows which, qint64 id);
// One line changed through dsVeskWare: insert, update or delete with its stock effect, in the
// caller's transaction: a refusal leaves what the row wrote to the caller's savepoint (the
// core's apply takes one per call). The
// operation is locked first; the line is then compared with what the workstation read, so of
// two sessions changing the same line the second is told "Запись изменена другим
// пользователем".
void applyWareRow(ServerSession &session, const DeltaRow &row);

// The saves (OperSave.cpp). The stored operation, once the user's right for its kind in its
// business is checked; a new operation; a changed one (header.id set); a deleted one, marked
// and its stock effect taken back.
OperHeader storedForChange(ServerSession &session, qint64 id);
qint64 createOperation(ServerSession &session, OperHeader header, const ExtraValues &extra);
// readStamp: the LastUpdated the workstation read, when it sends one; an operation written
// since is refused.
void changeOperation(ServerSession &session, const OperHeader &header, const ExtraValues &extra,
                     const std::optional<QVariant> &readStamp = std::nullopt);
void deleteOperation(ServerSession &session, qint64 id);

// History of an operation. A snapshot holds every audited column as text.
using Snapshot = QList<std::pair<QString, QString>>;
Snapshot headerSnapshot(Database &db, qint64 operation);
Snapshot lineSnapshot(Database &db, qint64 line);
// Writes one row per field whose text differs (none when nothing did), or one row without a
// field when both snapshots are empty.
void audit(ServerSession &session, qint64 operation, const QString &action,
           const Snapshot &before, const Snapshot &after);

} // namespace operations
} // namespace vesk::server
