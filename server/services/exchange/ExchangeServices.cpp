// Operations arriving from another installation (or another business) in an exchange file.
// The file names everything by its name, never by an id of the installation that wrote it:
// currencies, accounts, warehouses, manufacturing units, representatives, distributions,
// goods and measures are found by name in the target business, and a name that is not there
// is refused with a message naming it. Nothing is created in the catalogues. The operation
// and its lines are then saved by the operations' own save code, with the same checks and
// stock effects as an operation saved from an editor.
#include "ExchangeServices.h"

#include "CategoryPath.h"
#include "Database.h"
#include "MethodArgs.h"
#include "Operations_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"
#include "Visibility.h"

namespace vesk::server {

using namespace operations;

namespace {

// A catalogue table of a business whose rows the file names; names are fixed here, never
// taken from a request.
struct NamedTable
{
    const char *caption; // "склад" in "нет объекта «X» (склад)"
    const char *table;
    const char *idColumn;
    const char *nameExpr; // what the archive shows as the row's name
    const RowKind *kind;
};

const NamedTable AccountNames{"счет", "account", "id_acc", "name", &rows::Account};
const NamedTable WarehouseNames{"склад", "warehouse", "id_warehouse", "name", &rows::Warehouse};
const NamedTable ManufactNames{"производство", "manufact", "id_manufact", "name", &rows::Manufact};
const NamedTable ReprNames{"представитель", "repr", "id_repr",
                           "COALESCE(name, TRIM(COALESCE(last_name, '') || ' ' || "
                           "COALESCE(first_name, '') || ' ' || COALESCE(middle_name, '')))",
                           &rows::Repr};
const NamedTable FormalNames{"формальное распределение", "formal_distrib", "id_formal_distrib",
                             "name", nullptr};
const NamedTable FuncNames{"функциональное распределение", "func_distrib", "id_func_distrib",
                           "name", nullptr};

// The name an argument gives: Null, an empty text and the number 0 all name nothing.
QString nameArg(const MethodArgs &args, int index)
{
    const QVariant value = args.value(index);
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        if (value.toDouble() == 0.0)
            return {};
        break;
    default:
        break;
    }
    return value.toString().trimmed();
}

QString businessName(Database &db, qint64 business)
{
    return db.scalar(QStringLiteral("SELECT name FROM business WHERE id_business = ?"), {business})
        .toString();
}

// The one row of the business with the name; refuses a missing, doubled or hidden one.
std::optional<qint64> findByName(ServerSession &session, const NamedTable &table, qint64 business,
                                 const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    Database &db = session.db();
    const QList<QVariantList> found =
        db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE id_business = ? AND TRIM(%3) = ? "
                               "ORDER BY %1")
                    .arg(QLatin1String(table.idColumn), QLatin1String(table.table),
                         QLatin1String(table.nameExpr)),
                {business, name}, {FieldType::Integer});
    const QString caption = QString::fromUtf8(table.caption);
    if (found.isEmpty()) {
        throw VeskError(QStringLiteral("В бизнесе «%1» нет объекта «%2» (%3)")
                            .arg(businessName(db, business), name, caption));
    }
    if (found.size() > 1) {
        throw VeskError(QStringLiteral("В бизнесе «%1» несколько объектов «%2» (%3); "
                                       "выберите, какой из них нужен, переименовав остальные")
                            .arg(businessName(db, business), name, caption));
    }
    const qint64 id = found[0][0].toLongLong();
    if (table.kind) {
        // A restricted user names only the groups open to him, as in an editor.
        Visibility visibility(session);
        if (const auto place = visibility.place(*table.kind, id))
            visibility.requireSee(*place);
    }
    return id;
}

std::optional<qint64> findCurrency(Database &db, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QVariant id = db.scalar(
        QStringLiteral("SELECT id_cur FROM currency WHERE TRIM(name) = ? ORDER BY id_cur"), {name});
    if (!id.isValid())
        throw VeskError(QStringLiteral("Валюта «%1» не найдена").arg(name));
    return id.toLongLong();
}

// The names of the categories from the root down to the category.
QStringList categoryNames(Database &db, qint64 category)
{
    QStringList names;
    std::optional<qint64> current = category;
    // The depth bound guards against a loop in damaged data.
    for (int depth = 0; current && depth < 256; ++depth) {
        const QList<QVariantList> row = db.rows(
            QStringLiteral("SELECT name, id_base_ctg_goods FROM ctg_goods WHERE id_ctg_goods = ?"),
            {*current}, {FieldType::String, FieldType::Integer});
        if (row.isEmpty())
            break;
        names.prepend(row[0][0].toString().trimmed());
        current = row[0][1].isNull() ? std::nullopt : std::optional<qint64>(row[0][1].toLongLong());
    }
    return names;
}

// The goods item of the business with the name. Where several share it, the category path
// chooses; a single item is taken whatever its category (the target may group goods its own
// way).
qint64 findGoods(Database &db, qint64 business, const QString &name, const QString &path)
{
    const QList<QVariantList> found =
        db.rows(QStringLiteral("SELECT id_goods, id_ctg_goods FROM goods WHERE id_business = ? "
                               "AND TRIM(name) = ? ORDER BY id_goods"),
                {business, name}, {FieldType::Integer, FieldType::Integer});
    if (found.isEmpty()) {
        throw VeskError(
            QStringLiteral("В бизнесе «%1» нет товара «%2»").arg(businessName(db, business), name));
    }
    if (found.size() == 1)
        return found[0][0].toLongLong();
    const QStringList wanted = splitCategoryPath(path);
    QList<qint64> matching;
    for (const QVariantList &row : found) {
        if (categoryNames(db, row[1].toLongLong()) == wanted)
            matching.append(row[0].toLongLong());
    }
    if (matching.size() != 1) {
        throw VeskError(QStringLiteral("В бизнесе «%1» несколько товаров «%2», и категория "
                                       "«%3» не указывает на один из них")
                            .arg(businessName(db, business), name, path));
    }
    return matching.first();
}

// The measure with the name that the goods item is counted in (its base measure or one of
// its further measures); the base measure when no name is given.
QVariant findMeasure(Database &db, qint64 goods, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QVariant id = db.scalar(
        QStringLiteral("SELECT m.id_measure FROM measure m WHERE TRIM(m.name) = ? AND "
                       "(m.id_measure = (SELECT id_measure FROM goods WHERE id_goods = ?) OR "
                       "EXISTS (SELECT 1 FROM goods_measure gm WHERE gm.id_goods = ? AND "
                       "gm.id_measure = m.id_measure)) ORDER BY m.id_measure"),
        {name, goods, goods});
    if (id.isValid())
        return id;
    const QString goodsName =
        db.scalar(QStringLiteral("SELECT name FROM goods WHERE id_goods = ?"), {goods}).toString();
    throw VeskError(
        QStringLiteral("Единица измерения «%1» не задана для товара «%2»").arg(name, goodsName));
}

// (id_Goods) -> the path of its category in the form of CategoryPath.h.
QVariant goodsCategory(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const auto goods = idValue(args.value(0));
    const QVariant category =
        goods ? db.scalar(QStringLiteral("SELECT id_ctg_goods FROM goods WHERE id_goods = ?"),
                          {*goods})
              : QVariant();
    if (!category.isValid())
        throw VeskError(QStringLiteral("Товар (код %1) не найден").arg(args.value(0).toString()));
    return joinCategoryPath(categoryNames(db, category.toLongLong()));
}

// (business, OperVid, id_User, Correct, OperTypeIn, CurrencyOperName, PriceOper,
// CurrencySysName, SummSys, own account, foreign account, own warehouse, foreign warehouse,
// own manufacturing unit, foreign manufacturing unit, representative, Imp_PayBasic,
// AccInv_PayAssignment, OpComment, Contract, Koeff, FormalDistribName, FuncDistribName)
// -> the new id.
QVariant importOperation(ServerSession &session, MethodArgs &args)
{
    const auto user = positiveId(args.value(2), QStringLiteral(" пользователя"));
    if (user && *user != session.userId())
        throw VeskError(QStringLiteral("Запрос данных другого пользователя запрещен"));
    OperHeader header;
    header.kind = int(args.toInt(1));
    kindRight(header.kind); // refuses a kind the workstation does not create
    header.business = idValue(args.value(0));
    if (!header.business)
        throw VeskError(QStringLiteral("Не выбран бизнес"));
    const qint64 business = *header.business;
    Database &db = session.db();
    if (!db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"), {business})
             .isValid()) {
        throw VeskError(QStringLiteral("Бизнес (код %1) не найден").arg(business));
    }
    header.correct = args.value(3).toBool();
    header.typeIn = args.value(4).toBool();
    header.curOper = findCurrency(db, nameArg(args, 5));
    header.priceOper = decimalValue(args.value(6), QStringLiteral("Сумма"));
    header.curSys = findCurrency(db, nameArg(args, 7));
    header.summSys = decimalValue(args.value(8), QStringLiteral("Зачтено"));
    const auto object = [&](const NamedTable &table, int index) {
        return findByName(session, table, business, nameArg(args, index));
    };
    header.acc = object(AccountNames, 9);
    header.accExt = object(AccountNames, 10);
    header.warehouse = object(WarehouseNames, 11);
    header.warehouseExt = object(WarehouseNames, 12);
    header.manufact = object(ManufactNames, 13);
    header.manufactExt = object(ManufactNames, 14);
    header.repr = object(ReprNames, 15);
    header.impPayBasic =
        textValue(args.value(16), TextLength, QStringLiteral("Осн. платежа/накладная"));
    header.accInvPayAssignment =
        textValue(args.value(17), TextLength, QStringLiteral("Пл. поручение/Счет фактура"));
    header.comment = textValue(args.value(18), TextLength, QStringLiteral("Описание операции"));
    header.contract = textValue(args.value(19), TextLength, QStringLiteral("Договор"));
    header.koeff = args.value(20).isNull() ? 0 : args.value(20).toInt();
    header.formal = object(FormalNames, 21);
    header.func = object(FuncNames, 22);
    return createOperation(session, header, ExtraValues());
}

// (operation, CtgName, WareName, MeasureName, AmountOper, PriceOper, SummSys) -> 1: a goods
// line added as the goods list of an editor adds it.
QVariant importLine(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const auto operation = idValue(args.value(0));
    const QVariant business = operation
                                  ? db.scalar(QStringLiteral("SELECT id_business FROM vesk_oper "
                                                             "WHERE id_vesk_oper = ?"),
                                              {*operation})
                                  : QVariant();
    if (!business.isValid())
        throw VeskError(QStringLiteral("Операция %1 не найдена").arg(args.value(0).toString()));
    const QString name = nameArg(args, 2);
    if (name.isEmpty())
        throw VeskError(QStringLiteral("Не указан товар строки"));
    const qint64 goods = findGoods(db, business.toLongLong(), name, nameArg(args, 1));
    DeltaRow row;
    row.kind = DeltaRow::Kind::Insert;
    row.newValues = {{QStringLiteral("id_Vesk_Oper"), *operation},
                     {QStringLiteral("id_Goods"), goods},
                     {QStringLiteral("id_Measure"), findMeasure(db, goods, nameArg(args, 3))},
                     {QStringLiteral("AmountOper"), args.value(4)},
                     {QStringLiteral("PriceOper"), args.value(5)},
                     {QStringLiteral("SummSys"), args.value(6)}};
    // The operation and the balances the line moves are locked first, as for an editor's lines.
    lockWareRows(session, {row});
    applyWareRow(session, row);
    return 1;
}

} // namespace

// The creation checks the kind's right in the target business itself (the kind is an
// argument); the line's operation must be visible, and the line's save checks its right.
void registerExchangeServices(ServiceRegistry &registry)
{
    registry.addMethod({QStringLiteral("GetWateCtg"), goodsCategory, false,
                        Access::see({row(rows::Goods, arg(0))})});
    registry.addMethod(
        {QStringLiteral("DCh_Oper_Vesk"), importOperation, true, Access::see({business(arg(0))})});
    registry.addMethod({QStringLiteral("DCh_OperWare_Vesk"), importLine, true,
                        Access::see({row(OperationRow, arg(0))})});
}

} // namespace vesk::server
