// Goods items: the list of a category, the properties of one item, its measures, the finder,
// the name and code checks and the changes.
#include "Database.h"
#include "GoodsServices_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "VeskError.h"

#include <QDateTime>
#include <QSet>

namespace vesk::server {

namespace {

constexpr int MaxDepth = 1000;

// Builds the dsGoods provider: the SQL text grows clause by clause while each bound value is
// appended to values in the same order, so the placeholders and the values stay paired.
ProviderDef goodsOfCategory()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsGoods");
    provider.fields = {
        {QStringLiteral("id_Goods"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_Ctg_Goods"), FieldType::Integer, 0, false},
        {QStringLiteral("Name"), FieldType::String, 255, false},
        {QStringLiteral("ShortName"), FieldType::String, 100, false},
        {QStringLiteral("BarCode"), FieldType::String, 20, false},
        {QStringLiteral("Price"), FieldType::Float, 0, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, true},
        {QStringLiteral("ID_Main"), FieldType::Integer, 0, false},
    };
    // @Disabled true lists blocked goods too; @id_business, when given, must be the
    // category's business.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        // The optional conditions below add their own placeholders after this one, so the category
        // id must stay first in values.
        QString sql = QStringLiteral("SELECT id_goods, id_ctg_goods, name, short_name, bar_code, "
                                     "price, disabled, last_updated, id_main FROM goods "
                                     "WHERE id_ctg_goods = ?");
        QVariantList values{params.requiredInt(u"@id_Ctg_Goods")};
        const auto business = params.optionalInt(u"@id_business");
        // A missing or negative @id_business, such as -1, leaves the business out of the filter,
        // so the category alone decides the rows.
        if (business && *business >= 0) {
            sql += QStringLiteral(" AND id_business = ?");
            values.append(*business);
        }
        // A missing @Disabled counts as false, so blocked goods are hidden unless the caller asks
        // for them.
        if (!params.optionalBool(u"@Disabled").value_or(false))
            sql += QStringLiteral(" AND disabled = 0");
        // Sorting by the id after the name keeps goods with equal names in a fixed order between
        // calls.
        sql += QStringLiteral(" ORDER BY name, 1");
        return session.db().rows(sql, values, fields);
    };
    // The caller must be allowed to see both the business from the parameters and the category
    // row.
    provider.access =
        Access::see({business(param(QStringLiteral("@id_business"))),
                     row(rows::GoodsCategory, param(QStringLiteral("@id_Ctg_Goods")))});
    return provider;
}

ProviderDef goodsProperties()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsGoodsProp");
    provider.fields = {
        {QStringLiteral("id_Goods"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_Ctg_Goods"), FieldType::Integer, 0, false},
        {QStringLiteral("Name"), FieldType::String, 255, false},
        {QStringLiteral("ShortName"), FieldType::String, 100, false},
        {QStringLiteral("BarCode"), FieldType::String, 20, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, true},
        {QStringLiteral("id_Measure"), FieldType::Integer, 0, false},
        {QStringLiteral("MeasureName"), FieldType::String, 50, false},
        {QStringLiteral("GTD"), FieldType::String, 50, false},
        {QStringLiteral("Country"), FieldType::String, 255, false},
        {QStringLiteral("DocNomCode"), FieldType::String, 50, false},
        {QStringLiteral("DocPriceCode"), FieldType::String, 50, false},
        {QStringLiteral("DocArt"), FieldType::String, 50, false},
        {QStringLiteral("DocNumber"), FieldType::String, 50, false},
        {QStringLiteral("Price"), FieldType::Float, 0, false},
    };
    // @id_Goods -1: one empty row for a new goods item.
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        const qint64 id = params.requiredInt(u"@id_Goods");
        // The new-item row has all sixteen columns empty (invalid QVariants) except the id, -1,
        // and Disabled at index 5, false, so a form can bind to it before anything is saved.
        if (id == -1) {
            QVariantList row(fields.size());
            row[0] = -1;
            row[5] = false;
            return QList<QVariantList>{row};
        }
        // The LEFT JOIN keeps a goods item whose measure row is missing, with MeasureName empty;
        // the selected columns follow the order of fields one for one.
        return session.db().rows(
            QStringLiteral("SELECT g.id_goods, g.id_ctg_goods, g.name, g.short_name, "
                           "g.bar_code, g.disabled, g.last_updated, g.id_measure, m.name, g.gtd, "
                           "g.country, g.doc_nom_code, g.doc_price_code, g.doc_art, "
                           "g.doc_number, g.price FROM goods g "
                           "LEFT JOIN measure m ON m.id_measure = g.id_measure "
                           "WHERE g.id_goods = ?"),
            {id}, fields);
    };
    provider.access = Access::see({row(rows::Goods, param(QStringLiteral("@id_Goods")))});
    return provider;
}

// The category and all categories below it, within one business.
QSet<qint64> subtree(Database &db, qint64 business, qint64 root)
{
    // Parent to child links of every category of the business that has a parent, keyed by the
    // parent so values(parent) gives its direct children.
    QMultiHash<qint64, qint64> children;
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT id_ctg_goods, id_base_ctg_goods FROM ctg_goods "
                                "WHERE id_business = ? AND id_base_ctg_goods IS NOT NULL"),
                 {business}, {FieldType::Integer, FieldType::Integer})) {
        children.insert(row[1].toLongLong(), row[0].toLongLong());
    }
    // The root is always in the result, even when no category lists it as a parent. Example: root
    // 5 with children 7 and 8, and 9 under 7, gives {5, 7, 8, 9}.
    QSet<qint64> found{root};
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        // takeLast makes the walk depth-first; the order does not change the set that comes back.
        for (const qint64 child : children.values(pending.takeLast())) {
            // A category already found is never queued again, so parent links that form a loop
            // still end the walk.
            if (!found.contains(child)) {
                found.insert(child);
                pending.append(child);
            }
        }
    }
    return found;
}

// Builds dsFindGoods: the database returns every goods item of the business, and the category and
// name filters run here, so each call costs one pass over the business's goods.
ProviderDef goodsFinder()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsFindGoods");
    provider.fields = {
        {QStringLiteral("ID"), FieldType::AutoInc, 0, true},
        {QStringLiteral("Name"), FieldType::String, 255, true},
        {QStringLiteral("ShortName"), FieldType::String, 100, true},
        {QStringLiteral("BarCode"), FieldType::String, 20, true},
    };
    // Goods of @id_business whose name holds @Name in any letter case, within @id_Ctg and its
    // sub-categories when a category is given.
    provider.open = [](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        const qint64 business = params.requiredInt(u"@id_business");
        const std::optional<qint64> category = categoryArgument(params.value(u"@id_Ctg"));
        // The subtree is read only when a category is given; otherwise the empty set is never
        // consulted, because of the category test below.
        const QSet<qint64> categories =
            category ? subtree(db, business, *category) : QSet<qint64>();
        const QString part = params.value(u"@Name").toString();
        QList<QVariantList> rows;
        for (const QVariantList &row :
             db.rows(QStringLiteral("SELECT id_goods, name, short_name, bar_code, id_ctg_goods "
                                    "FROM goods WHERE id_business = ? ORDER BY name, 1"),
                     {business},
                     {FieldType::Integer, FieldType::String, FieldType::String, FieldType::String,
                      FieldType::Integer})) {
            // id_ctg_goods, column 4, is selected only for this test.
            if (category && !categories.contains(row[4].toLongLong()))
                continue;
            // mid(0, 4) drops the category column, so each row matches the four declared fields.
            if (containsText(row[1].toString(), part))
                rows.append(row.mid(0, 4));
        }
        return rows;
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business"))),
                                   row(rows::GoodsCategory, param(QStringLiteral("@id_Ctg")))});
    return provider;
}

ProviderDef goodsMeasures()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsWMes");
    provider.fields = {
        {QStringLiteral("id_Measure"), FieldType::Integer, 0, false},
        {QStringLiteral("Name"), FieldType::String, 50, false},
        {QStringLiteral("ShortName"), FieldType::String, 10, false},
        {QStringLiteral("id_BaseMeasure"), FieldType::Integer, 0, false},
        {QStringLiteral("Koef"), FieldType::Float, 0, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
    };
    // The base measure first (factor 1, no base measure of its own), then the further ones.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        const qint64 goods = params.requiredInt(u"@id_Goods");
        // The first query fills only the first four fields; the inner JOIN means a goods item
        // whose base measure row is missing yields no base row at all.
        QList<QVariantList> rows = db.rows(
            QStringLiteral("SELECT g.id_measure, m.name, m.short_name, NULL FROM goods g "
                           "JOIN measure m ON m.id_measure = g.id_measure WHERE g.id_goods = ?"),
            {goods}, fields.mid(0, 4));
        // The base row gets Koef 1.0 and Disabled false, so it has the same six columns as the
        // further measures.
        for (QVariantList &row : rows)
            row << 1.0 << false;
        // Each further measure names the goods item's base measure as its id_BaseMeasure and
        // carries its own factor; they follow the base row sorted by name, then by id.
        rows += db.rows(
            QStringLiteral("SELECT x.id_measure, m.name, m.short_name, g.id_measure, x.koef, "
                           "x.disabled FROM goods_measure x "
                           "JOIN goods g ON g.id_goods = x.id_goods "
                           "JOIN measure m ON m.id_measure = x.id_measure "
                           "WHERE x.id_goods = ? ORDER BY m.name, 1"),
            {goods}, fields);
        return rows;
    };
    provider.access = Access::see({row(rows::Goods, param(QStringLiteral("@id_Goods")))});
    return provider;
}

// The goods item that carries the code; none for a blank code.
std::optional<qint64> goodsByCode(Database &db, const QString &code)
{
    // The code is trimmed here and before the look-up, so a code sent with surrounding spaces
    // matches the stored code.
    if (code.trimmed().isEmpty())
        return std::nullopt;
    // MIN yields the lowest id when several goods share the code, and one NULL row when none carry
    // it.
    const QVariant id = db.scalar(QStringLiteral("SELECT MIN(id_goods) FROM goods "
                                                 "WHERE bar_code = ?"),
                                  {code.trimmed()});
    // The null test turns the NULL from MIN over no rows into none.
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

// Names are unique within a category.
bool nameTaken(Database &db, qint64 category, const QString &name,
               std::optional<qint64> exceptGoods)
{
    // An edit passes its own id so its current name does not count as taken; an add passes none,
    // sent as 0.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM goods WHERE id_ctg_goods = ? "
                                    "AND name = ? AND id_goods <> ?"),
                     {category, name, exceptGoods.value_or(0)})
               .toLongLong() > 0;
}

// The checked arguments of WareAdd and WareEdit, in the column order the INSERT and the UPDATE
// expect.
struct GoodsValues
{
    qint64 category = 0;
    QString name;
    QVariant shortName;
    QVariant code;
    bool disabled = false;
    qint64 measure = 0;
    // These six values are spliced into the SQL lists by position, so their order must match the
    // column list of both statements.
    QVariantList documentFields; // gtd, country, product code, price-list number, article, card
};

// (category, name, short name, code, blocked, measure, GTD, country, product code,
// price-list number, article, card number) starting at first.
GoodsValues goodsValues(MethodArgs &args, int first)
{
    // The twelve arguments sit at first to first + 11: WareAdd passes first 1, WareEdit first 2,
    // so for an edit the measure is argument 7 and the last document field argument 13.
    GoodsValues values;
    values.category = args.toInt(first);
    // The length limits 255, 100 and 20 match the widths of Name, ShortName and BarCode in the
    // providers above.
    values.name =
        requiredName(args.value(first + 1), 255, QStringLiteral("Не выбрано наименование"));
    values.shortName =
        optionalText(args.value(first + 2), 100, QStringLiteral("Короткое название"));
    values.code = optionalText(args.value(first + 3), 20, QStringLiteral("Код"));
    values.disabled = args.value(first + 4).toBool();
    // A missing measure throws instead of giving -1, so the call stops before any look-up.
    const auto measure = args.toOptionalInt(first + 5);
    if (!measure)
        throw VeskError(QStringLiteral("Не выбрана единица измерения"));
    values.measure = *measure;
    // Each pair is the length limit and the label passed to optionalText for one document field,
    // in the column order of the statements.
    const QList<std::pair<int, const char *>> documentFields{
        {50, "ГТД"},           {255, "Страна"},
        {50, "Код продукции"}, {50, "Номер прейскуранта"},
        {50, "Артикул"},       {50, "№ по складской картотеке"}};
    // Document field i comes from argument first + 6 + i: for an add (first 1) that is 7 to 12.
    for (int i = 0; i < documentFields.size(); ++i) {
        values.documentFields.append(optionalText(args.value(first + 6 + i),
                                                  documentFields[i].first,
                                                  QString::fromUtf8(documentFields[i].second)));
    }
    return values;
}

// The business of a category that may hold goods; throws for one with sub-categories,
// none for an unknown category.
std::optional<qint64> goodsCategoryBusiness(Database &db, qint64 category)
{
    // An invalid scalar means no category row, which the callers turn into -1.
    const QVariant business = db.scalar(
        QStringLiteral("SELECT id_business FROM ctg_goods WHERE id_ctg_goods = ?"), {category});
    if (!business.isValid())
        return std::nullopt;
    // Any sub-category makes the category unfit for goods; this throws, but only after the unknown
    // case has already returned none.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ctg_goods WHERE id_base_ctg_goods = ?"),
                  {category})
            .toLongLong() > 0) {
        throw VeskError(
            QStringLiteral("Товары можно хранить только в категориях без подкатегорий"));
    }
    return business.toLongLong();
}

void requireMeasure(Database &db, qint64 measure)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM measure WHERE id_measure = ?"), {measure})
             .isValid()) {
        throw VeskError(QStringLiteral("Не выбрана единица измерения"));
    }
}

// A blank code is never taken, and a code held by the goods item being edited does not count
// against it.
bool codeTakenByOther(Database &db, const QVariant &code, std::optional<qint64> goods)
{
    const std::optional<qint64> owner = goodsByCode(db, code.toString());
    return owner && owner != goods;
}

// (0, category, name, ...) -> the new id; -1 when the category is unknown or the name or the
// code is taken.
QVariant addGoods(ServerSession &session, MethodArgs &args)
{
    // Malformed arguments, a category with sub-categories and an unknown measure throw; an unknown
    // category or a taken name or code only gives -1.
    Database &db = session.db();
    const GoodsValues values = goodsValues(args, 1);
    const std::optional<qint64> business = goodsCategoryBusiness(db, values.category);
    // requireMeasure runs before the category test, so an unknown measure throws even when the
    // category is unknown too.
    requireMeasure(db, values.measure);
    if (!business || nameTaken(db, values.category, values.name, std::nullopt) ||
        codeTakenByOther(db, values.code, std::nullopt)) {
        return NotSaved;
    }
    // The business comes from the category, not from the caller; the seven values, six document
    // fields and the timestamp fill the fourteen placeholders.
    return db.insert(
        QStringLiteral("INSERT INTO goods (id_business, id_ctg_goods, name, short_name, "
                       "bar_code, disabled, id_measure, gtd, country, doc_nom_code, "
                       "doc_price_code, doc_art, doc_number, last_updated) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id_goods"),
        QVariantList{*business, values.category, values.name, values.shortName, values.code,
                     values.disabled, values.measure} +
            values.documentFields + QVariantList{QDateTime::currentDateTime()});
}

// (0, id, category, name, ...[, LastUpdated as read]) -> 1 when saved; -1 when the goods item
// or the category is unknown, the category belongs to another business, or the name or the
// code is taken. A goods item changed since the LastUpdated sent is refused.
// The base measure of goods that have stock stays: their balances are counted in it.
QVariant editGoods(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(1);
    const GoodsValues values = goodsValues(args, 2);
    // The stored business, measure and change stamp are read once and used by the checks below.
    const QList<QVariantList> stored =
        db.rows(QStringLiteral("SELECT id_business, id_measure, last_updated FROM goods "
                               "WHERE id_goods = ?"),
                {id}, {FieldType::Integer, FieldType::Integer, FieldType::DateTime});
    // An unknown goods item gives -1 before any staleness check.
    if (stored.isEmpty())
        return NotSaved;
    // The LastUpdated read by the client follows the twelve values that start at argument 2, so it
    // is argument 14; with fewer arguments none is passed.
    StaleRowCheck::requireVersion(args.count() > 14 ? std::optional(args.value(14)) : std::nullopt,
                                  changeStamp(stored[0][2]));
    const std::optional<qint64> business = goodsCategoryBusiness(db, values.category);
    requireMeasure(db, values.measure);
    // An unknown category gives none, which never equals the stored business, so it fails here
    // like a category of another business: an edit cannot move goods between businesses.
    if (business != stored[0][0].toLongLong() || nameTaken(db, values.category, values.name, id) ||
        codeTakenByOther(db, values.code, id)) {
        return NotSaved;
    }
    // Any balance row blocks a change of the base measure, even one whose amounts are all zero,
    // because balances are kept in base units.
    if (values.measure != stored[0][1].toLongLong() &&
        db.scalar(QStringLiteral("SELECT 1 FROM stock_balance WHERE id_goods = ?"), {id})
            .isValid()) {
        throw VeskError(QStringLiteral(
            "Нельзя изменить единицу измерения товара, который уже есть на складах"));
    }
    // id_business is not updated, and last_updated gets a new stamp, so a client still holding the
    // old stamp is refused on its next edit.
    db.exec(QStringLiteral("UPDATE goods SET id_ctg_goods = ?, name = ?, short_name = ?, "
                           "bar_code = ?, disabled = ?, id_measure = ?, gtd = ?, country = ?, "
                           "doc_nom_code = ?, doc_price_code = ?, doc_art = ?, doc_number = ?, "
                           "last_updated = ? WHERE id_goods = ?"),
            QVariantList{values.category, values.name, values.shortName, values.code,
                         values.disabled, values.measure} +
                values.documentFields + QVariantList{QDateTime::currentDateTime(), id});
    return 1;
}

// (goods id) -> the value of the column, -1 for an unknown goods item.
MethodDef goodsColumn(const QString &method, const QString &column)
{
    // The column name goes into the SQL text once, when the method is built; each call then binds
    // only the goods id from argument 0.
    const QString sql = QStringLiteral("SELECT %1 FROM goods WHERE id_goods = ?").arg(column);
    return {method,
            [sql](ServerSession &session, MethodArgs &args) -> QVariant {
                const QVariant value = session.db().scalar(sql, {args.toInt(0)});
                // No row gives an invalid value and so -1; a found value is returned as an
                // integer.
                return value.isValid() ? QVariant(value.toLongLong()) : QVariant(NotSaved);
            },
            false, Access::see({row(rows::Goods, arg(0))})};
}

} // namespace

void registerWareServices(ServiceRegistry &registry)
{
    registry.addProvider(goodsOfCategory());
    registry.addProvider(goodsProperties());
    registry.addProvider(goodsFinder());
    registry.addProvider(goodsMeasures());

    // (code) -> the goods item carrying the code, -1 when none.
    registry.addMethod({QStringLiteral("CheckGoods"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            // An unknown or blank code answers -1.
                            return goodsByCode(session.db(), args.toText(0)).value_or(NotSaved);
                        },
                        false, Access::anyUser()});
    // (mode, category, name, goods id or Null) -> -1 when another goods item of the category
    // has the name, else 1.
    registry.addMethod({QStringLiteral("UN_Check_Ware"),
                        [](ServerSession &session, MethodArgs &args) {
                            // Argument 0 is not read; a null goods id compares the name with every
                            // goods item of the category.
                            return nameTaken(session.db(), args.toInt(1), args.toText(2).trimmed(),
                                             args.toOptionalInt(3))
                                       ? NotSaved
                                       : 1;
                        },
                        false, Access::see({row(rows::GoodsCategory, arg(1))})});
    // Adding needs the catalogue right over the target category; editing needs it over both the
    // goods item and the category it is saved into.
    registry.addMethod({QStringLiteral("WareAdd"), addGoods, true,
                        Access::change(GoodsCatalogueRight, {row(rows::GoodsCategory, arg(1))})});
    registry.addMethod({QStringLiteral("WareEdit"), editGoods, true,
                        Access::change(GoodsCatalogueRight, {row(rows::Goods, arg(1)),
                                                             row(rows::GoodsCategory, arg(2))})});
    // UN_Sel_PL_GoodsCtg answers the goods item's category, UNSel_PL_GoodsInf its business.
    registry.addMethod(
        goodsColumn(QStringLiteral("UN_Sel_PL_GoodsCtg"), QStringLiteral("id_ctg_goods")));
    registry.addMethod(
        goodsColumn(QStringLiteral("UNSel_PL_GoodsInf"), QStringLiteral("id_business")));

    // (goods id, out base measure, out its short name) -> 1 when found, else 0.
    registry.addMethod({QStringLiteral("PL_WareMeasureGet"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            // The inner JOIN makes a goods item whose measure row is missing
                            // answer 0, like an unknown one.
                            const QList<QVariantList> found = session.db().rows(
                                QStringLiteral("SELECT g.id_measure, m.short_name FROM goods g "
                                               "JOIN measure m ON m.id_measure = g.id_measure "
                                               "WHERE g.id_goods = ?"),
                                {args.toInt(0)}, {FieldType::Integer, FieldType::String});
                            if (found.isEmpty())
                                return 0;
                            // The base measure and its short name go back to the caller through
                            // arguments 1 and 2.
                            args.set(1, found[0][0]);
                            args.set(2, found[0][1]);
                            return 1;
                        },
                        false, Access::see({row(rows::Goods, arg(0))})});
}

} // namespace vesk::server
