// Extra values of operations: the 45 slots (numbers, texts, dates 1-15) a business names for
// its budget. Only holders of right 24 in the operation's business read and change them; a
// save by anybody else keeps what is stored.
#include "Operations_p.h"

#include "Database.h"
#include "ParamList.h"
#include "Rights.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <algorithm>

namespace vesk::server::operations {

namespace {

// All 3 * ExtraSlots column names in the order dig, str, date. This order matches
// ExtraValues::slots and slotIndex().
const QStringList &slotColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const char *family : {"dig", "str", "date"}) {
            for (int slot = 1; slot <= ExtraSlots; ++slot)
                names.append(QString::fromLatin1(family) + QString::number(slot));
        }
        return names;
    }();
    return columns;
}

// Checks ExtraValuesRight for the session user in the given business.
bool mayUseExtraValues(ServerSession &session, qint64 business)
{
    return Rights::has(session.db(), session.userId(), ExtraValuesRight, business);
}

// The stored slots of the operation (all Null when it has none).
ExtraValues storedValues(Database &db, qint64 operation)
{
    // The first third of the slots are read as Decimal, the second as String and the last as
    // DateTime.
    QList<FieldType> types;
    for (int i = 0; i < 3 * ExtraSlots; ++i)
        types.append(i < ExtraSlots ? FieldType::Decimal
                                    : i < 2 * ExtraSlots ? FieldType::String : FieldType::DateTime);
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("SELECT %1 FROM oper_ext_data WHERE id_vesk_oper = ?")
                    .arg(slotColumns().join(QStringLiteral(", "))),
                {operation}, types);
    ExtraValues values;
    if (!rows.isEmpty()) {
        for (int i = 0; i < 3 * ExtraSlots; ++i)
            values.slots[i] = rows[0][i];
    }
    return values;
}

void storeValues(Database &db, qint64 operation, const ExtraValues &extra)
{
    // The slots come first and the operation id last. This order fits both the UPDATE, whose SET
    // list is followed by WHERE, and the INSERT, which lists id_vesk_oper after the slots.
    QVariantList values(extra.slots.begin(), extra.slots.end());
    values.append(operation);
    const bool exists =
        db.scalar(QStringLiteral("SELECT 1 FROM oper_ext_data WHERE id_vesk_oper = ?"), {operation})
            .isValid();
    const bool empty = std::all_of(extra.slots.begin(), extra.slots.end(),
                                   [](const QVariant &value) { return value.isNull(); });
    // With no row and nothing to store, no row is created. An existing row is updated, even to all
    // NULL, and is never deleted.
    if (!exists && empty)
        return;
    if (exists) {
        // Joining with " = ?, " and then appending "= ?" gives "dig1 = ?, dig2 = ?, ..., date15 =
        // ?".
        db.run(QStringLiteral("UPDATE oper_ext_data SET %1 = ? WHERE id_vesk_oper = ?")
                   .arg(slotColumns().join(QStringLiteral(" = ?, "))),
               values);
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks.append(QStringLiteral("?"));
        db.run(QStringLiteral("INSERT INTO oper_ext_data (%1, id_vesk_oper) VALUES (%2)")
                   .arg(slotColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
    }
}

// Maps a type (1 to 3) and a number (1 to ExtraSlots) to a slot index, and throws outside those
// ranges. With 15 slots, type 2 number 3 gives 1 * 15 + 3 - 1 = 17, the str3 slot.
int slotIndex(qint64 type, qint64 number)
{
    if (type < 1 || type > 3 || number < 1 || number > ExtraSlots)
        throw VeskError(QStringLiteral("Неверный параметр: тип %1, номер %2").arg(type).arg(number));
    return int((type - 1) * ExtraSlots + number - 1);
}

// Params @id_Vesk_Oper (-1 or Null: a new operation) and @id_business (the business whose
// parameters a new operation lists; an existing one lists those of its own business).
QList<QVariantList> openExtraValues(ServerSession &session, ParamList &params)
{
    // For an existing operation, readability is checked and its own business replaces the
    // parameter.
    Database &db = session.db();
    const auto operation = idValue(params.value(u"@id_Vesk_Oper"));
    std::optional<qint64> business = idValue(params.value(u"@id_business"));
    ExtraValues values;
    if (operation) {
        const OperHeader header = loadHeader(db, *operation);
        checkReadable(session, header);
        business = header.business;
        values = storedValues(db, *operation);
    }
    // Without a business or without the right, the result is empty rather than an error.
    if (!business || !mayUseExtraValues(session, *business))
        return {};
    QList<QVariantList> rows = db.rows(
        QStringLiteral("SELECT type, num_prm, par_name, visible, id_oper_ext_data_names "
                       "FROM oper_ext_data_names WHERE id_business = ? ORDER BY type, num_prm"),
        {*business},
        {FieldType::Integer, FieldType::Integer, FieldType::String, FieldType::Boolean,
         FieldType::Integer});
    // Each name row is rebuilt to the provider's field order. Only the value column of the row's
    // type is filled, and numbers go out as double. Both id columns carry the operation id, and
    // NULL for a new operation.
    for (QVariantList &row : rows) {
        const int index = slotIndex(row[0].toLongLong(), row[1].toLongLong());
        const QVariant value = values.slots[index];
        const int type = row[0].toInt();
        row = {row[0],
               row[1],
               row[2],
               row[3],
               type == 1 && !value.isNull() ? QVariant(value.value<Decimal>().toDouble())
                                            : QVariant(),
               type == 2 ? value : QVariant(),
               type == 3 ? value : QVariant(),
               operation ? QVariant(*operation) : QVariant(),
               operation ? QVariant(*operation) : QVariant()};
    }
    return rows;
}

// A changed row sets (or, deleted, clears) the value of its parameter in its operation.
void applyExtraValue(ServerSession &session, ParamList &, const DeltaRow &row)
{
    Database &db = session.db();
    Savepoint savepoint(db);
    // Inserted rows carry their keys in newValues and the others in oldValues. key() prefers a new
    // value unless the row is being deleted.
    const QVariantMap &keys = row.kind == DeltaRow::Kind::Insert ? row.newValues : row.oldValues;
    const auto key = [&](const QString &field) {
        return row.newValues.contains(field) && row.kind != DeltaRow::Kind::Delete
                   ? row.newValues.value(field)
                   : keys.value(field);
    };
    const auto operation = idValue(keys.value(QStringLiteral("id_Vesk_Oper")));
    if (!operation)
        throw VeskError(QStringLiteral("Не задана операция дополнительного значения"));
    // The operation row is locked, and the right is checked in the business of the operation
    // itself.
    const OperHeader header = loadHeader(db, *operation, Lock::Row);
    checkChangeable(header);
    Rights::require(db, session.userId(), ExtraValuesRight, nullable(header.business));
    const qint64 type = key(QStringLiteral("Type")).toLongLong();
    const qint64 number = key(QStringLiteral("NumPrm")).toLongLong();
    const int index = slotIndex(type, number);
    // Only a parameter the business names may be stored.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM oper_ext_data_names WHERE id_business = ? "
                                  "AND type = ? AND num_prm = ?"),
                   {*header.business, type, number})
             .isValid()) {
        throw VeskError(QStringLiteral("Параметр (тип %1, номер %2) не задан для бизнеса")
                            .arg(type)
                            .arg(number));
    }
    QVariant value;
    // A deleted row leaves value NULL, which clears the slot.
    if (row.kind != DeltaRow::Kind::Delete) {
        if (type == 1) {
            value = nullable(decimalValue(key(QStringLiteral("DigVal")), QStringLiteral("Число")));
        } else if (type == 2) {
            value = textValue(key(QStringLiteral("StrVal")), ExtraTextLength,
                              QStringLiteral("Строка"));
        } else {
            const QDateTime date = key(QStringLiteral("DateVal")).toDateTime();
            value = date.isValid() ? QVariant(date) : QVariant();
        }
    }
    // Snapshots around the write let audit() record just the slot that changed. Every other slot
    // is read back and stored unchanged.
    const Snapshot before = headerSnapshot(db, *operation);
    ExtraValues values = storedValues(db, *operation);
    values.slots[index] = value;
    storeValues(db, *operation, values);
    audit(session, *operation, QStringLiteral("Изменение"), before,
          headerSnapshot(db, *operation));
    // Released only once the value and its audit rows are both written.
    savepoint.release();
}

} // namespace

// Without the right this returns silently and leaves the stored values as they are.
void saveExtraValues(ServerSession &session, qint64 operation, qint64 business,
                     const ExtraValues &extra)
{
    if (!mayUseExtraValues(session, business))
        return;
    Database &db = session.db();
    // A slot the business does not name is not shown by any editor, so what it holds was not
    // sent back: it keeps its stored value.
    const ExtraValues stored = storedValues(db, operation);
    // Indexed like ExtraValues::slots. A slot is true when the business names it.
    std::array<bool, 3 * ExtraSlots> named{};
    const QList<QVariantList> names = db.rows(
        QStringLiteral("SELECT type, num_prm FROM oper_ext_data_names WHERE id_business = ?"),
        {business}, {FieldType::Integer, FieldType::Integer});
    for (const QVariantList &name : names)
        named[size_t(slotIndex(name[0].toLongLong(), name[1].toLongLong()))] = true;
    // If a business names only dig1, the other 44 slots keep their stored values and only dig1
    // comes from extra.
    ExtraValues merged = extra;
    for (size_t i = 0; i < merged.slots.size(); ++i) {
        if (!named[i])
            merged.slots[i] = stored.slots[i];
    }
    storeValues(db, operation, merged);
}

// dsExtData: one row per parameter of the business: Type (1 number, 2 text, 3 date), NumPrm,
// ParName, Visible, DigVal, StrVal, DateVal (only the value of the row's type is set),
// id_Oper_ExtData, id_Vesk_Oper. Params @RETURN_VALUE, @id_Vesk_Oper, @id_business.
ProviderDef extraValuesProvider()
{
    // Ties together the field list, the reader, the row writer and the access rules. Reading needs
    // sight of the operation or of the business; writing needs ExtraValuesRight on the row's
    // operation.
    ProviderDef provider;
    provider.name = QStringLiteral("dsExtData");
    provider.fields = {
        {QStringLiteral("Type"), FieldType::Integer, 0, false},
        {QStringLiteral("NumPrm"), FieldType::Integer, 0, false},
        {QStringLiteral("ParName"), FieldType::String, 100, false},
        {QStringLiteral("Visible"), FieldType::Boolean, 0, false},
        {QStringLiteral("DigVal"), FieldType::Float, 0, false},
        {QStringLiteral("StrVal"), FieldType::String, 100, false},
        {QStringLiteral("DateVal"), FieldType::DateTime, 0, false},
        {QStringLiteral("id_Oper_ExtData"), FieldType::Integer, 0, false},
        {QStringLiteral("id_Vesk_Oper"), FieldType::Integer, 0, false},
    };
    provider.open = openExtraValues;
    provider.access = Access::see({row(OperationRow, param(QStringLiteral("@id_Vesk_Oper"))),
                                   business(param(QStringLiteral("@id_business")))});
    provider.applyRow = applyExtraValue;
    provider.applyAccess =
        Access::change(ExtraValuesRight,
                       {rowWithItsRight(OperationRow, field(QStringLiteral("id_Vesk_Oper")))});
    return provider;
}

} // namespace vesk::server::operations
