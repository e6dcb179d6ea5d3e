// The operation header: reading the save's arguments, the checks made before anything is
// written, and the row itself with the server's date, creator, rates and sums.
#include "Operations_p.h"

#include "Database.h"
#include "MethodArgs.h"
#include "Rights.h"
#include "ServerSession.h"
#include "VeskError.h"

namespace vesk::server::operations {

// Handles the header of an operation save. headerFromArgs turns positional method arguments into
// an OperHeader. checkHeader then validates rights, object ownership, the objects allowed for each
// kind, currencies, coefficient and any reservation link. insertHeader or updateHeader writes
// vesk_oper with the server's date, creator, business-currency rates and header sums. loadHeader
// reads a stored header, optionally row-locked, for checkChangeable, checkReadable and the
// last_updated match that updateHeader requires. Savepoint rolls back everything written after it
// unless release is reached.
const RowKind &OperationRow = rows::Operation;
const RowKind &WareLineRow = rows::OperationLine;

// The offsets share headerFromArgs's base, where argument number n sits at first + n - 1. So
// offset 1 is the business, offsets 8 to 14 are the own and foreign account, warehouse,
// manufacturing unit and representative, and offset 69 is the linked operation.
QList<Target> saveTargets(int first)
{
    return {business(arg(first + 1)),
            row(rows::Account, arg(first + 8)),
            row(rows::Account, arg(first + 9)),
            row(rows::Warehouse, arg(first + 10)),
            row(rows::Warehouse, arg(first + 11)),
            row(rows::Manufact, arg(first + 12)),
            row(rows::Manufact, arg(first + 13)),
            row(rows::Repr, arg(first + 14)),
            row(OperationRow, arg(first + 69))};
}

// An unknown kind throws here, so checkHeader rejects it before any other check.
int kindRight(int kind)
{
    switch (kind) {
    case Warehouse:
    case Reservation:
        return 1;
    case Financial:
        return 2;
    case Offset:
        return 4;
    case Empty:
        return ArchiveRight;
    default:
        throw VeskError(QStringLiteral("Неизвестный вид операции: %1").arg(kind));
    }
}

// Used in messages. Unknown kinds show as their number and do not throw.
QString kindName(int kind)
{
    switch (kind) {
    case Empty:
        return QStringLiteral("Пустая операция");
    case Warehouse:
        return QStringLiteral("Складская операция");
    case Financial:
        return QStringLiteral("Финансовая операция");
    case Offset:
        return QStringLiteral("Взаимозачет");
    case Reservation:
        return QStringLiteral("Резервирование");
    default:
        return QString::number(kind);
    }
}

// Only these kinds take goods lines. For them the header's price and sums are neither checked for
// a currency nor written.
bool hasGoodsLines(int kind)
{
    return kind == Warehouse || kind == Reservation;
}

std::optional<qint64> idValue(const QVariant &value)
{
    return vesk::server::positiveId(value, QStringLiteral(" объекта"));
}

// Null or invalid gives no value, and a Decimal passes unchanged. Doubles go through fromDouble
// and integer types through fromInt. Any other type is read as text and parsed, and text that does
// not parse throws with the caption.
std::optional<Decimal> decimalValue(const QVariant &value, const QString &caption)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Decimal::fromInt(value.toLongLong());
    default:
        if (const auto parsed = Decimal::fromString(value.toString()))
            return parsed;
        throw VeskError(QStringLiteral("Поле «%1»: неверное число «%2»")
                            .arg(caption, value.toString()));
    }
}

// Null, invalid and whitespace-only input becomes null. Other text is kept untrimmed, and its
// length is checked untrimmed, so "  a  " is stored with its spaces and counts as 5.
QVariant textValue(const QVariant &value, int maxLength, const QString &caption)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return QVariant();
    if (text.size() > maxLength) {
        throw VeskError(QStringLiteral("Поле «%1» длиннее %2 символов").arg(caption).arg(maxLength));
    }
    return text;
}

QVariant nullable(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

QVariant nullable(const std::optional<Decimal> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The constructor sets a fixed-name savepoint. The destructor undoes the work after it unless
// release ran first.
Savepoint::Savepoint(Database &db) : m_db(db)
{
    m_db.exec(QStringLiteral("SAVEPOINT oper_save"));
}

Savepoint::~Savepoint()
{
    if (!m_open)
        return;
    // Failures are logged instead of thrown, because this runs in a destructor, often while an
    // exception is already unwinding.
    try {
        // Rolling back and then releasing drops the savepoint's changes and the savepoint itself,
        // while the enclosing transaction goes on.
        m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT oper_save"));
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT oper_save"));
    } catch (const VeskError &error) {
        qWarning().noquote() << "savepoint not rolled back:" << error.message();
    }
}

void Savepoint::release()
{
    // Release keeps the changes in the enclosing transaction. m_open is cleared only after it
    // succeeds, so a failed release still rolls back in the destructor.
    m_db.exec(QStringLiteral("RELEASE SAVEPOINT oper_save"));
    m_open = false;
}

namespace {

// A catalogue table an operation refers to; names are fixed here, never taken from a request.
struct ObjectTable
{
    // A UTF-8 caption used only in error messages.
    const char *caption;
    // Pasted into SQL together with idColumn.
    const char *table;
    const char *idColumn;
};

constexpr ObjectTable AccountTable{"Счет", "account", "id_acc"};
constexpr ObjectTable WarehouseTable{"Склад", "warehouse", "id_warehouse"};
constexpr ObjectTable ManufactTable{"Производство", "manufact", "id_manufact"};
constexpr ObjectTable ReprTable{"Представитель", "repr", "id_repr"};
constexpr ObjectTable FormalTable{"Формальное распределение", "formal_distrib",
                                  "id_formal_distrib"};
constexpr ObjectTable FuncTable{"Функциональное распределение", "func_distrib",
                                "id_func_distrib"};

// An absent id passes. A missing row throws "not found". A null id_business reads as 0, and since
// business ids are positive it is reported as another business's object.
void checkBelongs(Database &db, const ObjectTable &object, const std::optional<qint64> &id,
                  qint64 business)
{
    if (!id)
        return;
    const QVariant owner =
        db.scalar(QStringLiteral("SELECT id_business FROM %1 WHERE %2 = ?")
                      .arg(QLatin1String(object.table), QLatin1String(object.idColumn)),
                  {*id});
    const QString caption = QString::fromUtf8(object.caption);
    if (!owner.isValid())
        throw VeskError(QStringLiteral("%1 (код %2) не найден").arg(caption).arg(*id));
    if (owner.toLongLong() != business) {
        throw VeskError(
            QStringLiteral("%1 (код %2) относится к другому бизнесу").arg(caption).arg(*id));
    }
}

// Holds the address of a header field; check compares these addresses against the kind's allowed
// list.
struct Slot
{
    const std::optional<qint64> *value;
    const char *caption;
};

// Which own and foreign objects each kind takes.
void checkObjectsFitKind(const OperHeader &h)
{
    const QList<Slot> own{{&h.acc, "Счет"}, {&h.warehouse, "Склад"}, {&h.manufact, "Производство"}};
    const QList<Slot> foreign{{&h.repr, "Представитель"},
                              {&h.accExt, "Счет"},
                              {&h.warehouseExt, "Склад"},
                              {&h.manufactExt, "Производство"}};
    // An empty own list means the kind takes no own object. The default branch leaves both lists
    // empty, so any object set there fails. checkHeader returns before this for empty operations.
    QList<const std::optional<qint64> *> ownAllowed;
    QList<const std::optional<qint64> *> foreignAllowed;
    QString ownMissing;
    switch (h.kind) {
    case Financial:
        ownAllowed = {&h.acc};
        foreignAllowed = {&h.repr, &h.accExt};
        ownMissing = QStringLiteral("Не введен счет");
        break;
    case Warehouse:
        ownAllowed = {&h.warehouse, &h.manufact};
        foreignAllowed = {&h.repr, &h.manufactExt};
        if (h.warehouse) // goods move between warehouses, never into a manufacturing unit's own
            foreignAllowed.append(&h.warehouseExt);
        ownMissing = QStringLiteral("Не введен склад");
        break;
    case Reservation:
        ownAllowed = {&h.warehouse};
        foreignAllowed = {&h.repr, &h.manufactExt};
        ownMissing = QStringLiteral("Не введен склад");
        break;
    case Offset:
        foreignAllowed = {&h.repr};
        break;
    default:
        break;
    }
    // Counts the set slots. Throws for a set slot whose address is not in the allowed list, and
    // for more than one set slot.
    const auto check = [&h](const QList<Slot> &slots,
                            const QList<const std::optional<qint64> *> &allowed,
                            const QString &which) {
        int set = 0;
        for (const Slot &slot : slots) {
            if (!slot.value->has_value())
                continue;
            ++set;
            if (!allowed.contains(slot.value)) {
                throw VeskError(QStringLiteral("%1 «%2» не подходит для операции вида «%3»")
                                    .arg(which, QString::fromUtf8(slot.caption),
                                         kindName(h.kind)));
            }
        }
        if (set > 1)
            throw VeskError(QStringLiteral("%1 операции должен быть один").arg(which));
        return set;
    };
    // An own object is required only when the kind allows one, so an offset with no own object
    // passes.
    if (check(own, ownAllowed, QStringLiteral("Свой объект")) == 0 && !ownAllowed.isEmpty())
        throw VeskError(ownMissing);
    // A foreign object is always required. For example, a financial operation with both a
    // representative and a foreign account counts 2 and throws "must be one".
    if (check(foreign, foreignAllowed, QStringLiteral("Чужой объект")) == 0)
        throw VeskError(QStringLiteral("Не введен получатель"));
    // A financial operation may set both acc and accExt, so the same account on both sides is
    // caught here rather than by the counts.
    if ((h.acc && h.acc == h.accExt) || (h.warehouse && h.warehouse == h.warehouseExt) ||
        (h.manufact && h.manufact == h.manufactExt)) {
        throw VeskError(QStringLiteral("Чужой объект совпадает со своим"));
    }
    // Reservations are outgoing only.
    if (h.kind == Reservation && h.typeIn)
        throw VeskError(QStringLiteral("Резервирование может быть только расходным"));
}

// Only existence is checked; an absent currency passes.
void checkCurrency(Database &db, const std::optional<qint64> &currency)
{
    if (currency &&
        !db.scalar(QStringLiteral("SELECT 1 FROM currency WHERE id_cur = ?"), {*currency})
             .isValid()) {
        throw VeskError(QStringLiteral("Валюта (код %1) не найдена").arg(*currency));
    }
}

// A shipment derives from a live reservation of its business and ships from its warehouse.
void checkDerivedFrom(Database &db, const OperHeader &h)
{
    // Operations without a link skip every check below.
    if (!h.operExt)
        return;
    if (h.kind != Warehouse)
        throw VeskError(QStringLiteral("Отгрузить резервирование можно только складской операцией"));
    if (h.typeIn)
        throw VeskError(QStringLiteral("Отгрузка резервирования может быть только расходной"));
    const QList<QVariantList> found =
        // Locked: shipments of one reservation and its own changes take turns, so two of
        // them never both take what is left of it.
        db.rows(QStringLiteral("SELECT oper_vid, id_business, deleted, id_warehouse "
                               "FROM vesk_oper WHERE id_vesk_oper = ?") +
                    forUpdate(db),
                {*h.operExt},
                {FieldType::Integer, FieldType::Integer, FieldType::Boolean, FieldType::Integer});
    // The linked operation must exist, be a reservation, belong to the same business and not be
    // deleted.
    if (found.isEmpty() || found[0][0].toInt() != Reservation ||
        found[0][1].toLongLong() != *h.business || found[0][2].toBool()) {
        throw VeskError(
            QStringLiteral("Операция %1 не является действующим резервированием этого бизнеса")
                .arg(*h.operExt));
    }
    // A shipment without its own warehouse compares as 0 here.
    if (found[0][3].toLongLong() != h.warehouse.value_or(0)) {
        throw VeskError(
            QStringLiteral("Резервирование %1 отгружается только с его склада").arg(*h.operExt));
    }
    // checkReservationOpen runs only when the header's id is -1.
    if (h.id == -1)
        checkReservationOpen(db, h);
}

// The rate of one unit of the currency in the base currency at the moment; the base
// currency itself is 1.
Decimal baseRate(Database &db, qint64 currency, const QDateTime &at)
{
    const QList<QVariantList> rate = db.rows(
        QStringLiteral("SELECT rate FROM currency_rate WHERE id_cur = ? AND rate_date <= ? "
                       "ORDER BY rate_date DESC LIMIT 1"),
        {currency, at}, {FieldType::Decimal});
    if (!rate.isEmpty() && !rate[0][0].isNull())
        return rate[0][0].value<Decimal>();
    if (db.scalar(QStringLiteral("SELECT is_base FROM currency WHERE id_cur = ?"), {currency})
            .toInt() == 1) {
        return Decimal::fromInt(1);
    }
    const QString name =
        db.scalar(QStringLiteral("SELECT name FROM currency WHERE id_cur = ?"), {currency})
            .toString();
    throw VeskError(QStringLiteral("Не задан курс валюты «%1»").arg(name));
}

// The rate of the currency to the business currency; none for no currency.
QVariant businessRate(Database &db, const std::optional<qint64> &currency, qint64 business,
                      const QDateTime &at)
{
    if (!currency)
        return QVariant();
    const QVariant businessCurrency =
        db.scalar(QStringLiteral("SELECT id_cur FROM business WHERE id_business = ?"), {business});
    if (businessCurrency.isNull() || businessCurrency.toLongLong() == *currency)
        return QVariant::fromValue(Decimal::fromInt(1));
    return QVariant::fromValue(baseRate(db, *currency, at) /
                               baseRate(db, businessCurrency.toLongLong(), at));
}

// Values written by both the insert and the update, in the order of headerColumns().
QVariantList headerValues(Database &db, const OperHeader &h, const QDateTime &date)
{
    const bool headerSum = !hasGoodsLines(h.kind);
    return {h.correct,
            h.typeIn,
            nullable(h.curOper),
            businessRate(db, h.curOper, *h.business, date),
            headerSum ? nullable(h.priceOper) : QVariant(),
            nullable(h.curSys),
            businessRate(db, h.curSys, *h.business, date),
            headerSum ? nullable(h.summSys) : QVariant(),
            headerSum ? QVariant::fromValue(h.priceOper.value_or(Decimal())) : QVariant(),
            nullable(h.acc),
            nullable(h.warehouse),
            nullable(h.manufact),
            nullable(h.repr),
            nullable(h.accExt),
            nullable(h.warehouseExt),
            nullable(h.manufactExt),
            h.koeff,
            nullable(h.formal),
            nullable(h.func),
            nullable(h.docType),
            h.impPayBasic,
            h.accInvPayAssignment,
            h.contract,
            h.comment,
            nullable(h.operExt),
            QDateTime::currentDateTime()};
}

// A static list built once. headerValues must list its values in this same order.
const QStringList &headerColumns()
{
    static const QStringList columns{
        QStringLiteral("correct"),          QStringLiteral("oper_type_in"),
        QStringLiteral("id_cur_oper"),      QStringLiteral("rate_oper"),
        QStringLiteral("price_oper"),       QStringLiteral("id_cur_sys"),
        QStringLiteral("rate_sys"),         QStringLiteral("summ_sys"),
        QStringLiteral("summ_oper"),        QStringLiteral("id_acc"),
        QStringLiteral("id_warehouse"),     QStringLiteral("id_manufact"),
        QStringLiteral("id_repr"),          QStringLiteral("id_acc_ext"),
        QStringLiteral("id_warehouse_ext"), QStringLiteral("id_manufact_ext"),
        QStringLiteral("koeff"),            QStringLiteral("id_formal_distrib"),
        QStringLiteral("id_func_distrib"),  QStringLiteral("id_doc_type"),
        QStringLiteral("imp_pay_basic"),    QStringLiteral("acc_inv_pay_assignment"),
        QStringLiteral("contract"),         QStringLiteral("op_comment"),
        QStringLiteral("id_vesk_oper_ext"), QStringLiteral("last_updated")};
    return columns;
}

} // namespace

// Empty for SQLite, which has no FOR UPDATE clause. Otherwise the clause comes with a leading
// space, ready to append.
QString forUpdate(Database &db)
{
    return db.dialect().isSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
}

// Reads 30 columns, the last two being the business's forbid_negative_stock from a subquery and
// last_updated, with types listed in the same order. Lock::Row appends the row lock. Deleted and
// sent operations still load; callers decide what to allow.
OperHeader loadHeader(Database &db, qint64 id, Lock lock)
{
    using T = FieldType;
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("SELECT oper_vid, id_business, correct, oper_type_in, id_cur_oper, "
                       "price_oper, id_cur_sys, summ_sys, id_acc, id_acc_ext, id_warehouse, "
                       "id_warehouse_ext, id_manufact, id_manufact_ext, id_repr, id_doc_type, "
                       "imp_pay_basic, acc_inv_pay_assignment, contract, op_comment, koeff, "
                       "id_formal_distrib, id_func_distrib, id_vesk_oper_ext, check_date, "
                       "sended, deleted, rate_oper, (SELECT forbid_negative_stock FROM business b "
                       "WHERE b.id_business = vesk_oper.id_business), last_updated "
                       "FROM vesk_oper WHERE id_vesk_oper = ?") +
            (lock == Lock::Row ? forUpdate(db) : QString()),
        {id},
        {T::Integer, T::Integer, T::Boolean, T::Boolean, T::Integer, T::Decimal, T::Integer,
         T::Decimal, T::Integer, T::Integer, T::Integer, T::Integer, T::Integer, T::Integer,
         T::Integer, T::Integer, T::String, T::String, T::String, T::String, T::Integer,
         T::Integer, T::Integer, T::Integer, T::DateTime, T::Boolean, T::Boolean, T::Decimal,
         T::Boolean, T::DateTime});
    if (rows.isEmpty())
        throw VeskError(QStringLiteral("Операция %1 не найдена").arg(id));
    const QVariantList &r = rows[0];
    // Null stays absent instead of turning into a zero Decimal.
    const auto decimal = [](const QVariant &v) {
        return v.isNull() ? std::nullopt : std::optional<Decimal>(v.value<Decimal>());
    };
    OperHeader h;
    h.id = id;
    h.kind = r[0].toInt();
    h.business = idValue(r[1]);
    h.correct = r[2].toBool();
    h.typeIn = r[3].toBool();
    h.curOper = idValue(r[4]);
    h.priceOper = decimal(r[5]);
    h.curSys = idValue(r[6]);
    h.summSys = decimal(r[7]);
    h.acc = idValue(r[8]);
    h.accExt = idValue(r[9]);
    h.warehouse = idValue(r[10]);
    h.warehouseExt = idValue(r[11]);
    h.manufact = idValue(r[12]);
    h.manufactExt = idValue(r[13]);
    h.repr = idValue(r[14]);
    h.docType = idValue(r[15]);
    h.impPayBasic = r[16];
    h.accInvPayAssignment = r[17];
    h.contract = r[18];
    h.comment = r[19];
    h.koeff = r[20].toInt();
    h.formal = idValue(r[21]);
    h.func = idValue(r[22]);
    h.operExt = idValue(r[23]);
    // Visaed means check_date is set, the same test recordSql uses for HasViza.
    h.visaed = !r[24].isNull();
    h.sended = r[25].toBool();
    h.deleted = r[26].toBool();
    h.rateOper = decimal(r[27]);
    // Kept as a raw value so updateHeader can compare it unchanged in its WHERE clause.
    h.lastUpdated = r[29];
    h.forbidNegativeStock = r[28].toBool();
    return h;
}

// Argument number n is read from first + n - 1, so the kind at first is number 1. The id is not
// set from the arguments.
OperHeader headerFromArgs(const MethodArgs &args, int first, ExtraValues &extra)
{
    const auto arg = [&args, first](int number) { return args.value(first + number - 1); };
    const auto text = [&arg](int number, const char *caption) {
        return textValue(arg(number), TextLength, QString::fromUtf8(caption));
    };
    OperHeader h;
    h.kind = int(args.toInt(first));
    h.business = idValue(arg(2));
    h.correct = arg(3).toBool();
    h.typeIn = arg(4).toBool();
    h.curOper = idValue(arg(5));
    h.priceOper = decimalValue(arg(6), QStringLiteral("Сумма"));
    h.curSys = idValue(arg(7));
    h.summSys = decimalValue(arg(8), QStringLiteral("Зачетная сумма"));
    h.acc = idValue(arg(9));
    h.accExt = idValue(arg(10));
    h.warehouse = idValue(arg(11));
    h.warehouseExt = idValue(arg(12));
    h.manufact = idValue(arg(13));
    h.manufactExt = idValue(arg(14));
    h.repr = idValue(arg(15));
    // Argument 16 names the user; the server takes the session's.
    h.docType = idValue(arg(17));
    h.impPayBasic = text(18, "Осн. платежа/накладная");
    h.accInvPayAssignment = text(19, "Пл. поручение/Счет фактура");
    h.contract = text(20, "Договор");
    h.comment = text(21, "Комментарий");
    h.koeff = int(args.toOptionalInt(first + 21).value_or(0)); // text is refused, not read as 0
    // Numbers are read from 23, strings from 38 and dates from 53. Since formal starts at 68, each
    // block has room for 15 positions. extra.slots holds all numbers, then all strings, then all
    // dates.
    for (int slot = 0; slot < ExtraSlots; ++slot) {
        const QString number = QString::number(slot + 1);
        extra.slots[slot] =
            nullable(decimalValue(arg(23 + slot), QStringLiteral("Число ") + number));
        extra.slots[ExtraSlots + slot] =
            textValue(arg(38 + slot), ExtraTextLength, QStringLiteral("Строка ") + number);
        const QVariant date = arg(53 + slot);
        QDateTime value;
        if (!date.isNull() && date.isValid()) {
            // A QDateTime passes unchanged. Anything else is parsed as ISO text with milliseconds,
            // and text that does not parse throws.
            value = date.metaType().id() == QMetaType::QDateTime
                        ? date.toDateTime()
                        : QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
            if (!value.isValid()) {
                throw VeskError(QStringLiteral("Поле «Дата %1»: неверная дата «%2»")
                                    .arg(number, date.toString()));
            }
        }
        extra.slots[2 * ExtraSlots + slot] = value.isValid() ? QVariant(value) : QVariant();
    }
    // Arguments 68 to 70 follow the date block: the formal and functional distributions and the
    // linked operation.
    h.formal = idValue(arg(68));
    h.func = idValue(arg(69));
    h.operExt = idValue(arg(70));
    return h;
}

// The order matters. The kind's right comes first, so an unknown kind throws. Then come the
// business's presence, existence and right, and the document type. The reservation link is checked
// last; it takes a row lock on the reservation.
void checkHeader(ServerSession &session, const OperHeader &h)
{
    Database &db = session.db();
    const int right = kindRight(h.kind);
    if (!h.business)
        throw VeskError(QStringLiteral("Не выбран бизнес"));
    if (!db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"), {*h.business})
             .isValid()) {
        throw VeskError(QStringLiteral("Бизнес (код %1) не найден").arg(*h.business));
    }
    Rights::require(db, session.userId(), right, *h.business);
    if (h.docType &&
        !db.scalar(QStringLiteral("SELECT 1 FROM doc_type WHERE id_doc_type = ?"), {*h.docType})
             .isValid()) {
        throw VeskError(QStringLiteral("Тип документа (код %1) не найден").arg(*h.docType));
    }
    // Empty operations skip the object, currency, coefficient and link checks.
    if (h.kind == Empty)
        return;
    // Each referenced object that is set must exist and belong to the operation's business.
    for (const auto &[table, id] :
         {std::pair{AccountTable, h.acc}, {AccountTable, h.accExt}, {WarehouseTable, h.warehouse},
          {WarehouseTable, h.warehouseExt}, {ManufactTable, h.manufact},
          {ManufactTable, h.manufactExt}, {ReprTable, h.repr}, {FormalTable, h.formal},
          {FuncTable, h.func}}) {
        checkBelongs(db, table, id, *h.business);
    }
    checkObjectsFitKind(h);
    checkCurrency(db, h.curOper);
    checkCurrency(db, h.curSys);
    if (!hasGoodsLines(h.kind)) {
        // A nonzero header sum needs its currency; a zero or absent sum passes without one.
        if (h.priceOper && !h.priceOper->isZero() && !h.curOper)
            throw VeskError(QStringLiteral("Не выбрана валюта расчета"));
        if (h.summSys && !h.summSys->isZero() && !h.curSys)
            throw VeskError(QStringLiteral("Не выбрана зачетная валюта"));
    }
    if (h.koeff < -1 || h.koeff > 1)
        throw VeskError(QStringLiteral("Неверная суть операции: %1").arg(h.koeff));
    checkDerivedFrom(db, h);
}

// The first state that applies decides the message: deleted, then sent, then visaed.
void checkChangeable(const OperHeader &stored)
{
    if (stored.deleted)
        throw VeskError(QStringLiteral("Операция %1 удалена; изменить ее нельзя").arg(stored.id));
    if (stored.sended) {
        throw VeskError(QStringLiteral("Операция %1 передана в систему учета; изменить ее нельзя")
                            .arg(stored.id));
    }
    if (stored.visaed)
        throw VeskError(
            QStringLiteral("Операция %1 завизирована; изменить ее нельзя").arg(stored.id));
}

// Known kinds need their own right. If that is missing, or the kind is unknown, ArchiveRight is
// required instead. Unknown kinds never reach kindRight, so reading them does not throw there.
void checkReadable(ServerSession &session, const OperHeader &stored)
{
    Database &db = session.db();
    const bool known = stored.kind == Empty || stored.kind == Financial ||
                       stored.kind == Offset || hasGoodsLines(stored.kind);
    const int right = known ? kindRight(stored.kind) : ArchiveRight;
    if (!Rights::has(db, session.userId(), right, nullable(stored.business)))
        Rights::require(db, session.userId(), ArchiveRight, nullable(stored.business));
}

// Four leading values (kind, business, current time as date_local, session user as creator) plus
// the 26 header values make 30 placeholders. The new id comes from RETURNING.
qint64 insertHeader(ServerSession &session, const OperHeader &h)
{
    Database &db = session.db();
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList values{h.kind, *h.business, now, session.userId()};
    values += headerValues(db, h, now);
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks.append(QStringLiteral("?"));
    return db.insert(QStringLiteral("INSERT INTO vesk_oper (oper_vid, id_business, date_local, "
                                    "id_user_creator, %1) VALUES (%2) RETURNING id_vesk_oper")
                         .arg(headerColumns().join(QStringLiteral(", ")),
                              marks.join(QStringLiteral(", "))),
                     values);
}

// The SET list leaves out oper_vid, date_local and id_user_creator, so an update keeps the kind,
// date and creator. The stored date is read again to price the rates.
void updateHeader(ServerSession &session, const OperHeader &h, const OperHeader &stored)
{
    Database &db = session.db();
    const QDateTime date =
        db.rows(QStringLiteral("SELECT date_local FROM vesk_oper WHERE id_vesk_oper = ?"), {h.id},
                {FieldType::DateTime})
            .toList()
            .value(0)
            .value(0)
            .toDateTime();
    QVariantList values{*h.business};
    values += headerValues(db, h, date);
    values.append(h.id);
    // Joining the columns with " = ?, " and adding the closing " = ?" gives "correct = ?,
    // oper_type_in = ?, …, last_updated = ?".
    QString sql = QStringLiteral("UPDATE vesk_oper SET id_business = ?, %1 = ? WHERE "
                                 "id_vesk_oper = ? AND ")
                      .arg(headerColumns().join(QStringLiteral(" = ?, ")));
    // A comparison with NULL never matches, so a stored null needs IS NULL to let the update
    // through.
    if (stored.lastUpdated.isNull()) {
        sql += QStringLiteral("last_updated IS NULL");
    } else {
        sql += QStringLiteral("last_updated = ?");
        values.append(stored.lastUpdated);
    }
    // The WHERE clause also requires last_updated to equal the value read earlier. Any count other
    // than one means the row changed or is gone since the header was loaded.
    if (db.run(sql, values) != 1)
        throw VeskError(QStringLiteral("Запись изменена другим пользователем"));
}

} // namespace vesk::server::operations
