// Goods categories: the tree level by level, the path of a category, its properties, the
// name checks and the changes. Goods live only in categories without sub-categories.
#include "Database.h"
#include "GoodsServices_p.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "StaleRowCheck.h"
#include "VeskError.h"
#include "Visibility.h"

#include <QDateTime>

namespace vesk::server {

namespace {

// A damaged tree (a loop of parents) must not hold the server: walks stop here.
constexpr int MaxDepth = 1000;

// Built once on first use and handed out by reference, so every categoryValues call shares the
// same message text.
const QString &categoryNameMissing()
{
    static const QString message = QStringLiteral("Не задано название категории");
    return message;
}

// One stored category as the checks of this file need it, read by findCategory.
struct Category
{
    qint64 business = 0;
    // Empty for a top-level category, whose id_base_ctg_goods is NULL.
    std::optional<qint64> parent;
    // Kept as the raw column value because editCategory refuses any category whose id_main is not
    // NULL.
    QVariant idMain;
    // Kept raw so that editCategory can turn it into the stamp the stale-row check compares.
    QVariant lastUpdated;
};

// Reads one category by id and gives std::nullopt when no row has that id.
std::optional<Category> findCategory(Database &db, qint64 id)
{
    const QList<QVariantList> found = db.rows(
        QStringLiteral("SELECT id_business, id_base_ctg_goods, id_main, last_updated "
                       "FROM ctg_goods WHERE id_ctg_goods = ?"),
        {id}, {FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::DateTime});
    if (found.isEmpty())
        return std::nullopt;
    const QVariantList &row = found[0];
    return Category{row[0].toLongLong(),
                    row[1].isNull() ? std::nullopt : std::optional<qint64>(row[1].toLongLong()),
                    row[2], row[3]};
}

// Counts the goods filed directly under the category; goods of its sub-categories are not counted.
qint64 goodsCount(Database &db, qint64 category)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM goods WHERE id_ctg_goods = ?"), {category})
        .toLongLong();
}

// Counts the direct sub-categories only, not deeper levels.
qint64 childCount(Database &db, qint64 category)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ctg_goods WHERE id_base_ctg_goods = ?"),
                {category})
        .toLongLong();
}

// Names are unique among the children of one parent of one business.
bool nameTaken(Database &db, qint64 business, std::optional<qint64> parent, const QString &name,
               std::optional<qint64> exceptCategory)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ctg_goods WHERE id_business = ? "
                                 "AND name = ? AND id_ctg_goods <> ?");
    // When exceptCategory is absent, the "id <> ?" test compares with 0, so it leaves out a row
    // only if one has id 0.
    QVariantList values{business, name, exceptCategory.value_or(0)};
    // A top-level name must be matched with IS NULL, since "= ?" with a NULL value matches no row.
    if (parent) {
        sql += QStringLiteral(" AND id_base_ctg_goods = ?");
        values.append(*parent);
    } else {
        sql += QStringLiteral(" AND id_base_ctg_goods IS NULL");
    }
    return db.scalar(sql, values).toLongLong() > 0;
}

// Whether parent may take sub-categories for the business: it exists there and holds no goods.
bool parentFits(Database &db, qint64 business, std::optional<qint64> parent)
{
    // No parent means the top level, which takes categories in every business.
    if (!parent)
        return true;
    const std::optional<Category> found = findCategory(db, *parent);
    // A missing parent, one in another business or one that already holds goods is refused, so
    // goods stay on leaf categories only.
    return found && found->business == business && goodsCount(db, *parent) == 0;
}

// Walks up from category through its parents and tells whether ancestor is met; category itself
// counts as met. Example: 8 has parent 5, and 5 has none: isWithin(8, 5) meets 5 on the second
// step and is true, while isWithin(5, 8) reaches the top and is false.
bool isWithin(Database &db, qint64 category, qint64 ancestor)
{
    std::optional<qint64> current = category;
    for (int depth = 0; current && depth < MaxDepth; ++depth) {
        if (*current == ancestor)
            return true;
        const std::optional<Category> found = findCategory(db, *current);
        current = found ? found->parent : std::nullopt;
    }
    // A value is left only when MaxDepth ran out, so a looping tree answers true and editCategory
    // refuses the move.
    return current.has_value();
}

// One level of the tree, giving for each category its goods count (Cnt) and its sub-category count
// (CldCnt), so leaves can be told from branches.
ProviderDef categoryLevel()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCtg_Goods");
    provider.fields = {
        {QStringLiteral("id_Ctg_Goods"), FieldType::Integer, 0, true},
        {QStringLiteral("id_BaseCtg_Goods"), FieldType::Integer, 0, true},
        {QStringLiteral("id_business"), FieldType::Integer, 0, true},
        {QStringLiteral("Name"), FieldType::String, 255, true},
        {QStringLiteral("ShortName"), FieldType::String, 100, true},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("Cnt"), FieldType::Integer, 0, true},
        {QStringLiteral("CldCnt"), FieldType::Integer, 0, true},
    };
    // @ID_P Null: the top level of @id_business. @Disabled true lists blocked categories too.
    provider.open = [fields = provider.fields](ServerSession &session, ParamList &params) {
        QString sql = QStringLiteral(
            "SELECT c.id_ctg_goods, c.id_base_ctg_goods, c.id_business, c.name, c.short_name, "
            "c.disabled, (SELECT COUNT(*) FROM goods g WHERE g.id_ctg_goods = c.id_ctg_goods), "
            "(SELECT COUNT(*) FROM ctg_goods s WHERE s.id_base_ctg_goods = c.id_ctg_goods) "
            "FROM ctg_goods c WHERE 1 = 1");
        QVariantList values;
        // Without @id_business, the level spans every business the session may see.
        if (const auto business = params.optionalInt(u"@id_business")) {
            sql += QStringLiteral(" AND c.id_business = ?");
            values.append(*business);
        }
        if (const auto parent = categoryArgument(params.value(u"@ID_P"))) {
            sql += QStringLiteral(" AND c.id_base_ctg_goods = ?");
            values.append(*parent);
        } else {
            sql += QStringLiteral(" AND c.id_base_ctg_goods IS NULL");
        }
        // Blocked categories are hidden unless @Disabled is true; a missing flag counts as false.
        if (!params.optionalBool(u"@Disabled").value_or(false))
            sql += QStringLiteral(" AND c.disabled = 0");
        // The visibility condition is appended in every case, so even without @id_business only
        // the session's visible businesses are listed.
        const SqlCondition visible =
            Visibility(session).visibleBusinesses(QStringLiteral("c.id_business"));
        // Column 1 is the id, so categories with equal names keep a fixed order.
        sql += QStringLiteral(" AND ") + visible.sql + QStringLiteral(" ORDER BY c.name, 1");
        values += visible.values;
        return session.db().rows(sql, values, fields);
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business"))),
                                   row(rows::GoodsCategory, param(QStringLiteral("@ID_P")))});
    return provider;
}

ProviderDef categoryPath()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsUnGoods");
    provider.fields = {
        {QStringLiteral("ID"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_Ctg"), FieldType::Integer, 0, false},
        {QStringLiteral("Name"), FieldType::String, 255, false},
    };
    // From the top-level category down to @ID itself; no rows for an unknown category.
    provider.open = [](ServerSession &session, ParamList &params) {
        Database &db = session.db();
        QList<QVariantList> path;
        // categoryArgument turns Null, 0 and negative ids into none, which gives an empty path.
        std::optional<qint64> current = categoryArgument(params.value(u"@ID"));
        // Walks up towards the root with one query per level, for at most MaxDepth levels.
        for (int depth = 0; current && depth < MaxDepth; ++depth) {
            const QList<QVariantList> found =
                db.rows(QStringLiteral("SELECT id_base_ctg_goods, name FROM ctg_goods "
                                       "WHERE id_ctg_goods = ?"),
                        {*current}, {FieldType::Integer, FieldType::String});
            // A missing id ends the walk, and the path then starts at the last category that was
            // found.
            if (found.isEmpty())
                break;
            // Prepending puts the root first. Example: @ID 7, whose parent 3 is top level, gives
            // the row for 3 and then the row for 7.
            path.prepend({QVariant(), *current, found[0][1]});
            current = found[0][0].isNull() ? std::nullopt
                                           : std::optional<qint64>(found[0][0].toLongLong());
        }
        // The ID column gets 1..n from the top once the length is known, so in the example above 3
        // gets 1 and 7 gets 2.
        for (int i = 0; i < path.size(); ++i)
            path[i][0] = i + 1;
        return path;
    };
    provider.access = Access::see({row(rows::GoodsCategory, param(QStringLiteral("@ID")))});
    return provider;
}

// The properties of one category together with the names of its business, that business's currency
// and its parent.
ProviderDef categoryProperties()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsCtgGoodsProp");
    provider.fields = {
        {QStringLiteral("id_Ctg_Goods"), FieldType::AutoInc, 0, true},
        {QStringLiteral("id_business"), FieldType::Integer, 0, false},
        {QStringLiteral("id_BaseCtg_Goods"), FieldType::Integer, 0, false},
        {QStringLiteral("Disabled"), FieldType::Boolean, 0, false},
        {QStringLiteral("LastUpdated"), FieldType::Bytes, 8, true},
        {QStringLiteral("BusinessName"), FieldType::String, 50, false},
        {QStringLiteral("CurrencyName"), FieldType::String, 30, false},
        {QStringLiteral("ParentName"), FieldType::String, 50, false},
        {QStringLiteral("Name"), FieldType::String, 255, false},
        {QStringLiteral("ShortName"), FieldType::String, 100, false},
        {QStringLiteral("ID_Main"), FieldType::Integer, 0, false},
    };
    // @id_Ctg -1: one empty row for a new category.
    provider.open = [fields = provider.fields](ServerSession &session,
                                               ParamList &params) -> RowSource {
        const qint64 id = params.requiredInt(u"@id_Ctg");
        // Only the id and Disabled false are set; every other column stays null.
        if (id == -1) {
            QVariantList row(fields.size());
            row[0] = -1;
            row[3] = false;
            return QList<QVariantList>{row};
        }
        // The inner join drops a category whose business row is gone, while a missing currency or
        // parent only leaves that name null.
        return session.db().rows(
            QStringLiteral("SELECT c.id_ctg_goods, c.id_business, c.id_base_ctg_goods, "
                           "c.disabled, c.last_updated, b.name, cur.name, p.name, c.name, "
                           "c.short_name, c.id_main FROM ctg_goods c "
                           "JOIN business b ON b.id_business = c.id_business "
                           "LEFT JOIN currency cur ON cur.id_cur = b.id_cur "
                           "LEFT JOIN ctg_goods p ON p.id_ctg_goods = c.id_base_ctg_goods "
                           "WHERE c.id_ctg_goods = ?"),
            {id}, fields);
    };
    provider.access = Access::see({row(rows::GoodsCategory, param(QStringLiteral("@id_Ctg")))});
    return provider;
}

// Finds categories by a part of their name.
ProviderDef categoryFinder()
{
    ProviderDef provider;
    provider.name = QStringLiteral("dsFind_Ctg_Ware");
    provider.fields = {
        {QStringLiteral("ID"), FieldType::Integer, 0, true},
        {QStringLiteral("Name"), FieldType::String, 255, true},
        {QStringLiteral("ShortName"), FieldType::String, 100, true},
    };
    // Categories of @id_business whose name holds @Name in any letter case; with @isGoods
    // true only those that can hold goods (without sub-categories).
    provider.open = [](ServerSession &session, ParamList &params) {
        // The name is filtered after the query through containsText, not in SQL, and the filter
        // keeps the SQL order.
        QString sql = QStringLiteral("SELECT c.id_ctg_goods, c.name, c.short_name "
                                     "FROM ctg_goods c WHERE c.id_business = ?");
        if (params.optionalBool(u"@isGoods").value_or(false)) {
            // A category with any sub-category cannot hold goods, so @isGoods leaves it out.
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ctg_goods s "
                                  "WHERE s.id_base_ctg_goods = c.id_ctg_goods)");
        }
        sql += QStringLiteral(" ORDER BY c.name, 1");
        const QString part = params.value(u"@Name").toString();
        QList<QVariantList> rows;
        for (const QVariantList &row :
             session.db().rows(sql, {params.requiredInt(u"@id_business")},
                               {FieldType::Integer, FieldType::String, FieldType::String})) {
            if (containsText(row[1].toString(), part))
                rows.append(row);
        }
        return rows;
    };
    provider.access = Access::see({business(param(QStringLiteral("@id_business")))});
    return provider;
}

// (kind, category id, out name) -> 1 when the category exists, else 0.
QVariant categoryById(ServerSession &session, MethodArgs &args)
{
    // Only argument 1, the category id, is read; an invalid result means no such category exists.
    const QVariant name = session.db().scalar(
        QStringLiteral("SELECT name FROM ctg_goods WHERE id_ctg_goods = ?"), {args.toInt(1)});
    if (!name.isValid())
        return 0;
    // The name reaches the caller through argument 2, the out parameter.
    args.set(2, name);
    return 1;
}

// (mode, business, parent, name, category id or Null) -> -1 when a sibling has the name.
QVariant checkCategory(ServerSession &session, MethodArgs &args)
{
    // The name is trimmed as it is on save, so " Tea " and "Tea" clash; argument 4 keeps the
    // category being edited out of the search.
    return nameTaken(session.db(), args.toInt(1), categoryArgument(args.value(2)),
                     args.toText(3).trimmed(), categoryArgument(args.value(4)))
               ? NotSaved
               : 1;
}

// The editable fields of a category, as one add or edit call sends them.
struct CategoryValues
{
    qint64 business = 0;
    std::optional<qint64> parent;
    QString name;
    QVariant shortName;
    bool disabled = false;
};

// (business, parent, name, short name, blocked) starting at first.
CategoryValues categoryValues(MethodArgs &args, int first)
{
    // A braced list is evaluated left to right, so a blank name is reported before an over-long
    // short name. The name is required and at most 255 characters; the short name is optional, at
    // most 100 characters, and stored as NULL when blank.
    return {args.toInt(first), categoryArgument(args.value(first + 1)),
            requiredName(args.value(first + 2), 255, categoryNameMissing()),
            optionalText(args.value(first + 3), 100, QStringLiteral("Короткое название")),
            args.value(first + 4).toBool()};
}

// (business, parent, name, short name, blocked) -> the new id; -1 when the business is
// unknown, the parent holds goods or belongs elsewhere, or a sibling has the name.
QVariant addCategory(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const CategoryValues values = categoryValues(args, 0);
    // An unknown business, an unfit parent or a sibling with the same name all give NotSaved
    // before anything is written.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"),
                   {values.business})
             .isValid() ||
        !parentFits(db, values.business, values.parent) ||
        nameTaken(db, values.business, values.parent, values.name, std::nullopt)) {
        return NotSaved;
    }
    // last_updated starts at the current time, which later edits are checked against; RETURNING
    // hands back the new id.
    return db.insert(QStringLiteral("INSERT INTO ctg_goods (id_business, id_base_ctg_goods, "
                                    "name, short_name, disabled, last_updated) "
                                    "VALUES (?, ?, ?, ?, ?, ?) RETURNING id_ctg_goods"),
                     {values.business, values.parent ? QVariant(*values.parent) : QVariant(),
                      values.name, values.shortName, values.disabled,
                      QDateTime::currentDateTime()});
}

// (id, business, parent, name, short name, blocked[, LastUpdated as read]) -> 1 when saved; -1
// for an unknown or imported category, another business, an unfit parent or a taken name.
// A category changed since the LastUpdated sent is refused.
QVariant editCategory(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(0);
    const CategoryValues values = categoryValues(args, 1);
    const std::optional<Category> stored = findCategory(db, id);
    // The checks run in this order: the row exists, is not imported and stays in its business;
    // only after that come the stale stamp, the loop test, the parent and the name.
    if (!stored || !stored->idMain.isNull() || stored->business != values.business)
        return NotSaved;
    // The seventh argument is optional; when present, it is the LastUpdated the client read,
    // compared with the stored one.
    StaleRowCheck::requireVersion(args.count() > 6 ? std::optional(args.value(6)) : std::nullopt,
                                  changeStamp(stored->lastUpdated));
    // Example: editing 5 with new parent 8, a child of 5, makes the walk from 8 meet 5, so the
    // loop is refused with an error, not with NotSaved.
    if (values.parent && isWithin(db, *values.parent, id)) {
        throw VeskError(
            QStringLiteral("Категория не может быть вложена в саму себя или в свою подкатегорию"));
    }
    // The parent is checked only when it changes, and the name test leaves out the category
    // itself, so keeping the same name is allowed.
    if ((values.parent != stored->parent && !parentFits(db, values.business, values.parent)) ||
        nameTaken(db, values.business, values.parent, values.name, id)) {
        return NotSaved;
    }
    // Every editable field is written back and last_updated is renewed, so a client still holding
    // the old stamp is refused.
    db.exec(QStringLiteral("UPDATE ctg_goods SET id_base_ctg_goods = ?, name = ?, "
                           "short_name = ?, disabled = ?, last_updated = ? "
                           "WHERE id_ctg_goods = ?"),
            {values.parent ? QVariant(*values.parent) : QVariant(), values.name, values.shortName,
             values.disabled, QDateTime::currentDateTime(), id});
    return 1;
}

// (id) -> 1 when deleted; -1 when unknown or still holding goods or sub-categories.
QVariant deleteCategory(ServerSession &session, MethodArgs &args)
{
    Database &db = session.db();
    const qint64 id = args.toInt(0);
    const std::optional<Category> stored = findCategory(db, id);
    // Only an empty leaf can be deleted; an unknown id, or a category with goods or
    // sub-categories, gives NotSaved.
    if (!stored || goodsCount(db, id) > 0 || childCount(db, id) > 0)
        return NotSaved;
    db.exec(QStringLiteral("DELETE FROM ctg_goods WHERE id_ctg_goods = ?"), {id});
    return 1;
}

} // namespace

void registerCategoryServices(ServiceRegistry &registry)
{
    registry.addProvider(categoryLevel());
    registry.addProvider(categoryPath());
    registry.addProvider(categoryProperties());
    registry.addProvider(categoryFinder());
    // Each access rule names the argument positions its method reads; here argument 1 is the
    // category.
    registry.addMethod({QStringLiteral("CtgByID"), categoryById, false,
                        Access::see({row(rows::GoodsCategory, arg(1))})});
    registry.addMethod({QStringLiteral("UN_Check_Ctg_Ware"), checkCategory, false,
                        Access::see({business(arg(1))})});
    // Adding needs the catalogue right in the business (argument 0) and access to the parent
    // (argument 1).
    registry.addMethod({QStringLiteral("Ctg_GoodsAdd"), addCategory, true,
                        Access::change(GoodsCatalogueRight,
                                       {business(arg(0)), row(rows::GoodsCategory, arg(1))})});
    // Editing checks the category itself (argument 0), its business (argument 1) and the new
    // parent (argument 2).
    registry.addMethod(
        {QStringLiteral("Ctg_GoodsEdit"), editCategory, true,
         Access::change(GoodsCatalogueRight, {row(rows::GoodsCategory, arg(0)), business(arg(1)),
                                              row(rows::GoodsCategory, arg(2))})});
    registry.addMethod({QStringLiteral("PL_Ctg_GoodsDel"), deleteCategory, true,
                        Access::change(GoodsCatalogueRight, {row(rows::GoodsCategory, arg(0))})});
}

} // namespace vesk::server
