// Login, the logged-in user and the rights of users.
#include "Rights.h"
#include "ServerSession.h"
#include "ServiceRegistry.h"
#include "ShellServices_p.h"
#include "UserStore.h"
#include "VeskError.h"

namespace vesk::server {

namespace {

// Builds a UserStore on the session's database for this one lookup and finds the session's user
// id. An id with no matching row throws instead of returning an empty user, so FIO and isPPP can
// read fields without checking.
UserStore::User currentUser(ServerSession &session)
{
    const auto user = UserStore(session.db()).find(session.userId());
    if (!user)
        throw VeskError(QStringLiteral("Пользователь сеанса не найден"));
    return *user;
}

} // namespace

// Each entry holds a name, a handler, a false flag and an access rule. The first two methods are
// allowed before login; all later ones need a logged-in user.
void registerSessionServices(ServiceRegistry &registry)
{
    registry.addMethod({QStringLiteral("Vesk_SetBaseName"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            // The first argument, read as text, selects the database. 1 is
                            // returned only when selectDatabase returns without throwing.
                            session.selectDatabase(args.toText(0));
                            return 1;
                        },
                        false, Access::beforeLogin()});

    registry.addMethod({QStringLiteral("DoLogin"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            // Both arguments are passed as text to the session's logIn. Any throw
                            // leaves the lambda, so 1 means the login call completed.
                            session.logIn(args.toText(0), args.toText(1));
                            return 1;
                        },
                        false, Access::beforeLogin()});

    registry.addMethod(
        {QStringLiteral("FIO"),
         [](ServerSession &session, MethodArgs &) -> QVariant { return currentUser(session).fio; },
         false, Access::anyUser()});

    // Only the session's id is returned and no user row is read, so unlike FIO this does not fail
    // when the user is missing.
    registry.addMethod(
        {QStringLiteral("id_User"),
         [](ServerSession &session, MethodArgs &) -> QVariant { return session.userId(); }, false,
         Access::anyUser()});

    registry.addMethod({QStringLiteral("isPPP"),
                        [](ServerSession &session, MethodArgs &) -> QVariant {
                            return currentUser(session).isPpp;
                        },
                        false, Access::anyUser()});

    // (code, business or Null, id_user) -> 1 when the user holds the right, else 0.
    registry.addMethod({QStringLiteral("Rights_GetUserRights"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            const int code = int(args.toInt(0));
                            const auto business = args.toOptionalInt(1);
                            // The caller's id goes through requireOwnUser, and the id it returns
                            // is the one checked.
                            const qint64 idUser = session.requireOwnUser(args.toInt(2));
                            // A missing business becomes a null QVariant rather than 0. For
                            // example, (5, Null, 7) asks Rights::has for right 5 with no business.
                            const QVariant businessValue =
                                business ? QVariant(*business) : QVariant();
                            return Rights::has(session.db(), idUser, code, businessValue) ? 1 : 0;
                        },
                        false, Access::anyUser()});

    registry.addMethod({QStringLiteral("Rights_GetFuncName"),
                        [](ServerSession &session, MethodArgs &args) -> QVariant {
                            const qint64 code = args.toInt(0);
                            // The code is narrowed to int for the lookup. An unknown code throws
                            // with the code in the message instead of returning empty text.
                            const auto name = Rights::name(session.db(), int(code));
                            if (!name)
                                throw VeskError(
                                    QStringLiteral("Неизвестный код права %1").arg(code));
                            return *name;
                        },
                        false, Access::anyUser()});
}

} // namespace vesk::server
