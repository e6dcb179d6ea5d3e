#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace vesk::server {

// The restricted users (users.is_ppp) see only some groups of accounts and of contractors: the
// ones listed for them in ppp_acc_group and ppp_ca_group. Rows of other kinds have no such
// limit beyond their business.
enum class GroupScope { None, AccountGroups, ContractorGroups };

// A kind of row whose business and group the server reads from the database when a call names
// one of its rows. placeSql selects the business and the group of the row with the id bound
// to its one parameter: NULL is "in no group", a negative group "outside the limited scope".
// The names in it are fixed in the code, never taken from a request.
//
// A row that lies in several groups at once (an operation: its accounts on either side and
// its representative's contractor) also has groupsSql: rows of (scope, group), scope 1 for
// account groups and 2 for contractor groups, for the row with the id bound to its one
// parameter; a restricted user sees the row only when he sees every one of them. A row whose
// right to change depends on the row itself (an operation's kind) has rightSql: the right's
// code for the row with the bound id.
struct RowKind
{
    QString placeSql;
    GroupScope scope = GroupScope::None;
    QString groupsSql = {};
    QString rightSql = {};
};

// The row kinds of the catalogues, shared by every service that names such rows.
namespace rows {
extern const RowKind Business;
extern const RowKind Contractor;
extern const RowKind ContractorGroup;
extern const RowKind ContractorContact;
extern const RowKind ContractorComment;
extern const RowKind Repr;
extern const RowKind ReprGroup;
extern const RowKind ReprContact;
extern const RowKind ReprComment;
extern const RowKind Account;
extern const RowKind AccountGroup;
extern const RowKind Warehouse;
extern const RowKind WarehouseGroup;
extern const RowKind Manufact;
extern const RowKind ManufactGroup;
extern const RowKind GoodsCategory;
extern const RowKind Goods;
// An operation, and a goods line named by its own id: the business, groups and right of the
// operation.
extern const RowKind Operation;
extern const RowKind OperationLine;
} // namespace rows

// Where a declaration finds an id in a request: a parameter of a provider ("@id_business"),
// an argument of a method (by position) or a field of a changed row of an apply.
struct Source
{
    QString name; // parameter or field name
    int index = -1;
};

inline Source param(const QString &name)
{
    return {name, -1};
}
inline Source arg(int index)
{
    return {QString(), index};
}
inline Source field(const QString &name)
{
    return {name, -1};
}

// One thing a call touches. A Null, 0 or negative id names nothing and is not checked (lists
// with "every business", template rows, "no group" markers): the handler then answers only
// what the session may see, with the filters of Visibility.
struct Target
{
    enum class Kind {
        Business,    // the id is a business
        Row,         // the id is a row; its business and group come from the database
        Destination, // the id is a group a row goes into; none is "no group" and is checked too
    };
    Kind kind = Kind::Row;
    Source id;
    // The row kind; when kindSource is set, the kind is chosen by the value found there.
    const RowKind *rowKind = nullptr;
    std::optional<Source> kindSource;
    QHash<qint64, const RowKind *> kinds;
    // The refusal when a restricted user names a group outside his own (the default is general).
    QString outsideGroups;
    // A change of the row needs the row's own right (RowKind::rightSql) in its business, on
    // top of the right the declaration names.
    bool rowRight = false;
};

// The business named by a parameter or argument.
Target business(Source id);
// A row of the given kind named by its id.
Target row(const RowKind &kind, Source id);
// A row whose kind is chosen by another argument (generic methods over several tables).
// A value not in the table is not checked: the handler refuses unknown kinds itself.
Target rowOfKind(Source kindSource, QHash<qint64, const RowKind *> kinds, Source id);
// A row of the given kind whose own right (RowKind::rightSql) a change needs as well.
Target rowWithItsRight(const RowKind &kind, Source id);
// The group a new or moved row goes into. An empty group is a place too: a restricted user
// may not put a row of a limited scope outside the groups open to him.
Target destination(const RowKind &groupKind, Source id, QString outsideGroups = {});
// The same with the kind of the group chosen by another argument.
Target destinationOfKind(Source kindSource, QHash<qint64, const RowKind *> kinds, Source id,
                         QString outsideGroups = {});

// Who may call a provider or a method, declared in its registration. The server core checks
// it before the handler runs; a provider or method registered without one is refused when
// the server starts.
struct Access
{
    enum class Kind {
        Undeclared,
        BeforeLogin,   // answered before login too (login, choice of the database)
        AnyUser,       // any logged-in user: the user's own data and the shared catalogues
        Administrator, // only holders of the administrator right in every business
        See,           // the targets must be visible to the user
        Change,        // the user must hold the right in the business of every target
    };
    Kind kind = Kind::Undeclared;
    int right = 0;
    QList<Target> targets;

    static Access beforeLogin() { return {Kind::BeforeLogin, 0, {}}; }
    static Access anyUser() { return {Kind::AnyUser, 0, {}}; }
    static Access administrator() { return {Kind::Administrator, 0, {}}; }
    static Access see(QList<Target> targets) { return {Kind::See, 0, std::move(targets)}; }
    static Access change(int right, QList<Target> targets)
    {
        return {Kind::Change, right, std::move(targets)};
    }

    bool declared() const { return kind != Kind::Undeclared; }
};

// The right of the administrators: changes of the catalogues every business shares (units of
// measure, currencies). Only a grant without a business counts.
constexpr int AdministratorRight = 90;

} // namespace vesk::server
