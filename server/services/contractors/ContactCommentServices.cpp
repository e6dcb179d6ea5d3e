// Contact persons and comments of contractors and of representatives. The dialogs change them
// row by row through their providers, inside the transaction that saves the owner.
#include "ContractorServices_p.h"
#include "Database.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

namespace vesk::server {

using namespace contractors;

namespace {

// Whose contacts and comments a provider holds. Every name is fixed here, never taken from
// a request.
struct Owner
{
    // The owner's own row kind, used by both providers' access rules to check the right to see and
    // to change the owner the rows hang on.
    const RowKind &kind;
    // The row kinds of a single contact and a single comment, used only by the change rule
    // together with the owner kind.
    const RowKind &contactKind;
    const RowKind &commentKind;
    // field is the name the client uses in params and delta rows; column is the same id in the
    // database.
    QString field;  // "id_ContrAgent"
    QString column; // "id_contragent"
    // The owner's table, which ownerId looks up so that no contact or comment is attached to an
    // owner that has no row.
    QString table;  // "contragent"
    // The contact and comment tables are built as prefix + "_contact" and prefix + "_comment", so
    // "ca" gives ca_contact and ca_comment.
    QString prefix; // "ca": tables ca_contact, ca_comment
    // The VeskError message raised by ownerId when the sent owner id is rejected or not found.
    QString missing;
};

const Owner &contractorOwner()
{
    // A function-local static is built once on first call and then shared by every provider made
    // from it, so the RowKind references it holds must live as long as the program.
    static const Owner owner{rows::Contractor,
                             rows::ContractorContact,
                             rows::ContractorComment,
                             QStringLiteral("id_ContrAgent"),
                             QStringLiteral("id_contragent"),
                             QStringLiteral("contragent"),
                             QStringLiteral("ca"),
                             QStringLiteral("Контрагент не найден")};
    return owner;
}

const Owner &reprOwner()
{
    static const Owner owner{rows::Repr,
                             rows::ReprContact,
                             rows::ReprComment,
                             QStringLiteral("id_Repr"),
                             QStringLiteral("id_repr"),
                             QStringLiteral("repr"),
                             QStringLiteral("repr"),
                             QStringLiteral("Представитель не найден")};
    return owner;
}

// A field a row may change: its column and how a sent value becomes the stored one.
struct Column
{
    QString field;
    QString column;
    std::function<QVariant(const QVariant &)> convert;
};

qint64 ownerId(Database &db, const Owner &owner, const QVariant &value)
{
    const std::optional<qint64> id = positiveId(value);
    if (!id || !rowExists(db, owner.table, owner.column, *id))
        throw VeskError(owner.missing);
    return *id;
}

// Inserts the row's columns, updates the changed ones or deletes it; extra values (such as
// the user who wrote a comment) are the server's own, whatever the row says.
void applyChange(ServerSession &session, const QString &table, const QString &idField,
                 const QString &idColumn, const QList<Column> &columns, const DeltaRow &row,
                 const QList<std::pair<QString, QVariant>> &own)
{
    Database &db = session.db();
    // A delete uses only the old id value. New values and the own list are ignored, and no
    // converter runs.
    if (row.kind == DeltaRow::Kind::Delete) {
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, idColumn),
                {row.oldValues.value(idField)});
        return;
    }
    QStringList names;
    QVariantList values;
    // On insert every column is converted, even one the row does not carry, so a missing FIO or
    // Comment reaches requiredText as Null and throws. On modify only the sent fields are
    // converted, so a row that changes only Phone yields names [phone].
    for (const Column &column : columns) {
        if (row.kind == DeltaRow::Kind::Insert || row.newValues.contains(column.field)) {
            names.append(column.column);
            values.append(column.convert(row.newValues.value(column.field)));
        }
    }
    // Server values come after the row's columns and are written on every insert and modify. For
    // comments, id_user is never absent, so a modify always runs an UPDATE.
    for (const auto &[column, value] : own) {
        names.append(column);
        values.append(value);
    }
    if (row.kind == DeltaRow::Kind::Insert) {
        // The id that the insert returns is not used here.
        db.insert(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                .arg(table, names.join(QStringLiteral(", ")),
                     QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")),
                     idColumn),
            values);
        return;
    }
    // Only contacts can reach this: a modify that sends none of the listed fields issues no
    // UPDATE.
    if (names.isEmpty())
        return;
    // The old id goes last because the WHERE placeholder follows all the SET placeholders.
    values.append(row.oldValues.value(idField));
    // Joining with " = ?, " and the template's trailing " = ?" gives, for names [fio, phone],
    // "UPDATE ca_contact SET fio = ?, phone = ? WHERE id_contact = ?".
    db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(table, names.join(QStringLiteral(" = ?, ")), idColumn),
            values);
}

// Builds the converter for an optional text column. Empty or whitespace stores Null, and text
// longer than maxLength throws with the caption.
std::function<QVariant(const QVariant &)> text(int maxLength, const QString &caption)
{
    return [maxLength, caption](const QVariant &value) {
        return optionalText(value, maxLength, caption);
    };
}

ProviderDef contacts(const QString &name, const Owner &owner)
{
    ProviderDef provider;
    provider.name = name;
    // The field order must match the column order of the SELECT in open, because rows are typed
    // position by position from fieldTypes.
    provider.fields = {
        {QStringLiteral("id_Contact"), FieldType::AutoInc, 0, true},
        {owner.field, FieldType::Integer, 0, false},
        {QStringLiteral("FIO"), FieldType::String, 255, false},
        {QStringLiteral("Post"), FieldType::String, 50, false},
        {QStringLiteral("Phone"), FieldType::String, 50, false},
        {QStringLiteral("email"), FieldType::String, 50, false},
    };
    const QString table = owner.prefix + QStringLiteral("_contact");
    // The types are taken from fieldTypes when the lambda is created, so provider.fields must be
    // assigned before this line.
    provider.open = [owner, table, types = provider.fieldTypes()](ServerSession &session,
                                                                  ParamList &params) {
        // The param is "@" plus the owner field, for example "@id_ContrAgent". Only the contacts
        // of that one owner are returned, ordered by id.
        return session.db().rows(QStringLiteral("SELECT id_contact, %1, fio, post, phone, email "
                                                "FROM %2 WHERE %1 = ? ORDER BY id_contact")
                                     .arg(owner.column, table),
                                 {params.value(QLatin1Char('@') + owner.field)}, types);
    };
    provider.applyRow = [owner, table](ServerSession &session, ParamList &, const DeltaRow &row) {
        Database &db = session.db();
        // The columns are rebuilt for each row because the owner converter captures this session's
        // database.
        const QList<Column> columns{
            {owner.field, owner.column,
             [&db, &owner](const QVariant &value) -> QVariant {
                 return ownerId(db, owner, value);
             }},
            {QStringLiteral("FIO"), QStringLiteral("fio"),
             [](const QVariant &value) -> QVariant {
                 return requiredText(value, 255, QStringLiteral("Контактное лицо"),
                                     QStringLiteral("Не введено контактное лицо"));
             }},
            {QStringLiteral("Post"), QStringLiteral("post"), text(50, QStringLiteral("Должность"))},
            {QStringLiteral("Phone"), QStringLiteral("phone"), text(50, QStringLiteral("Телефон"))},
            {QStringLiteral("email"), QStringLiteral("email"), text(50, QStringLiteral("e-mail"))},
        };
        applyChange(session, table, QStringLiteral("id_Contact"), QStringLiteral("id_contact"),
                    columns, row, {});
    };
    // Reading needs the right to see the owner row named by the same param that open filters on.
    provider.access = Access::see({row(owner.kind, param(QLatin1Char('@') + owner.field))});
    // Saving needs ChangeRight on the contact row by its id and on the owner row by the owner id
    // that the delta row carries.
    provider.applyAccess =
        Access::change(ChangeRight, {row(owner.contactKind, field(QStringLiteral("id_Contact"))),
                                     row(owner.kind, field(owner.field))});
    return provider;
}

ProviderDef comments(const QString &name, const Owner &owner)
{
    ProviderDef provider;
    provider.name = name;
    provider.fields = {
        {QStringLiteral("id_comment"), FieldType::AutoInc, 0, true},
        {owner.field, FieldType::Integer, 0, false},
        {QStringLiteral("Comment"), FieldType::String, 255, false},
        {QStringLiteral("CommentType"), FieldType::Integer, 0, false},
        {QStringLiteral("DateCreate"), FieldType::DateTime, 0, false},
        {QStringLiteral("id_User"), FieldType::Integer, 0, false},
    };
    // The table is ca_comment for contractors and repr_comment for representatives.
    const QString table = owner.prefix + QStringLiteral("_comment");
    provider.open = [owner, table, types = provider.fieldTypes()](ServerSession &session,
                                                                  ParamList &params) {
        // The columns are read in the order of provider.fields, ending with the author and the
        // creation date.
        return session.db().rows(QStringLiteral("SELECT id_comment, %1, comment, comment_type, "
                                                "date_create, id_user FROM %2 WHERE %1 = ? "
                                                "ORDER BY id_comment")
                                     .arg(owner.column, table),
                                 {params.value(QLatin1Char('@') + owner.field)}, types);
    };
    // The author is whoever saves the comment last; the date is the server's at creation.
    provider.applyRow = [owner, table](ServerSession &session, ParamList &, const DeltaRow &row) {
        Database &db = session.db();
        const QList<Column> columns{
            {owner.field, owner.column,
             [&db, &owner](const QVariant &value) -> QVariant {
                 return ownerId(db, owner, value);
             }},
            {QStringLiteral("Comment"), QStringLiteral("comment"),
             [](const QVariant &value) -> QVariant {
                 return requiredText(value, 255, QStringLiteral("Комментарий"),
                                     QStringLiteral("Не введен текст комментария. Пустые "
                                                    "комментари добавлять нельзя."));
             }},
            {QStringLiteral("CommentType"), QStringLiteral("comment_type"),
             [](const QVariant &value) -> QVariant {
                 // A Null type is stored as 0. Only -1, 0 and 1 pass, so 2 throws with the value
                 // in the message.
                 const qint64 type = value.isNull() ? 0 : value.toLongLong();
                 if (type < -1 || type > 1)
                     throw VeskError(QStringLiteral("Неверный тип комментария: %1").arg(type));
                 return type;
             }},
        };
        // The author always comes from the session, even if the row sends an id_User.
        QList<std::pair<QString, QVariant>> own{{QStringLiteral("id_user"), session.userId()}};
        // date_create is set only on insert, so later edits keep the original creation time.
        if (row.kind == DeltaRow::Kind::Insert)
            own.append({QStringLiteral("date_create"), QDateTime::currentDateTime()});
        applyChange(session, table, QStringLiteral("id_comment"), QStringLiteral("id_comment"),
                    columns, row, own);
    };
    provider.access = Access::see({row(owner.kind, param(QLatin1Char('@') + owner.field))});
    // Same rule as for contacts, with the comment row kind and the id_comment field.
    provider.applyAccess =
        Access::change(ChangeRight, {row(owner.commentKind, field(QStringLiteral("id_comment"))),
                                     row(owner.kind, field(owner.field))});
    return provider;
}

} // namespace

// Two providers are registered for each owner kind. The names are the ones clients ask for.
void registerContactCommentServices(ServiceRegistry &registry)
{
    registry.addProvider(contacts(QStringLiteral("dsCAContact"), contractorOwner()));
    registry.addProvider(comments(QStringLiteral("dsCAComment"), contractorOwner()));
    registry.addProvider(contacts(QStringLiteral("dsReprContact"), reprOwner()));
    registry.addProvider(comments(QStringLiteral("dsReprComment"), reprOwner()));
}

} // namespace vesk::server
