#pragma once

#include "Access.h"
#include "DataPacket.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace vesk::server {

class MethodArgs;
class ParamList;
class ServerSession;

// Where a row lives: its business (none for the shared catalogues) and, in a limited scope,
// its group (none: the row is in no group).
struct RowPlace
{
    std::optional<qint64> business;
    GroupScope scope = GroupScope::None;
    std::optional<qint64> group;
    // The further groups of a row that lies in several (RowKind::groupsSql).
    QList<QPair<GroupScope, std::optional<qint64>>> otherGroups;
};

// A condition for the WHERE part of a list query with its bound values.
struct SqlCondition
{
    QString sql;
    QVariantList values;
};

// The one rule of what a session may see and change, read from the database for the
// logged-in user:
// - a business is visible when the user holds any right in it (a grant without a business
//   holds for every business);
// - a change needs the declared right in the business of the row;
// - a restricted user sees and fills only the account and contractor groups granted to him;
//   a row of those scopes outside every group is hidden from him;
// - the shared catalogues change only with the administrator right.
// The core applies it to the declarations before any handler runs; list handlers add its
// conditions to their queries.
class Visibility
{
public:
    explicit Visibility(ServerSession &session);

    bool isAdministrator();
    bool isRestricted();
    bool seesBusiness(qint64 business);
    bool seesGroup(GroupScope scope, std::optional<qint64> group);
    // The place of a row; none when there is no such row.
    std::optional<RowPlace> place(const RowKind &kind, qint64 id);

    // Throw VeskError when the place is hidden from the user or the user lacks the right there.
    void requireSee(const RowPlace &place, const QString &outsideGroups = {});
    void requireChange(int right, const RowPlace &place, const QString &outsideGroups = {});

    // Conditions keeping the rows whose business (or group) column the user may see.
    SqlCondition visibleBusinesses(const QString &column);
    SqlCondition visibleGroups(GroupScope scope, const QString &column);
    // Keeps the operations (alias of vesk_oper) whose accounts and representative's contractor
    // lie in groups the user sees.
    SqlCondition visibleOperations(const QString &alias);
    // Keeps the rows whose object, selected by rows (a FROM part with its WHERE naming the
    // object of the outer row), is gone or lies in a group of scope the user sees; groupColumn
    // is the object's group in rows.
    SqlCondition visibleObject(GroupScope scope, const QString &rows, const QString &groupColumn);

    // The check of a declaration against the request, before the handler runs.
    void check(const Access &access, const ParamList &params);
    void check(const Access &access, const MethodArgs &args);
    void check(const Access &access, const DeltaRow &row);

private:
    // Every value a source stands for in one request (a changed row may name two owners).
    using Values = std::function<QVariantList(const Source &)>;
    void check(const Access &access, const Values &values);
    // Throws when one of the further groups of the place is hidden from the user.
    void requireOtherGroups(const RowPlace &place);
    std::optional<RowPlace> targetPlace(const Target &target, const QVariant &id,
                                        const Values &values);

    ServerSession &m_session;
    std::optional<bool> m_restricted;
};

} // namespace vesk::server
