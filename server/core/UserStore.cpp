/*
 * Reads and changes the users table and the user_rights grants through Database. Both lookups go
 * through findBy, which maps the first matching row to a User; existing() turns a missing login
 * into a VeskError, and every change by login starts from it. add validates and rejects a taken
 * login before hashing the password, grant checks the user, right code and business before writing
 * and skips a grant already present, and listing renders users and their grants as plain text.
 */
#include "UserStore.h"

#include "Database.h"
#include "PasswordHash.h"
#include "Rights.h"
#include "VeskError.h"

#include <QSqlQuery>

namespace vesk::server {

// Only the first matching row is read; no row gives an empty optional.
std::optional<UserStore::User> UserStore::findBy(const QString &column, const QVariant &value)
{
    // column is one of two fixed names chosen below, never outside text.
    QSqlQuery query = m_db.exec(QStringLiteral("SELECT id_user, login, fio, password_hash, "
                                               "is_ppp, disabled FROM users WHERE %1 = ?")
                                    .arg(column),
                                {value});
    if (!query.next())
        return std::nullopt;
    User user;
    user.id = query.value(0).toLongLong();
    user.login = query.value(1).toString();
    user.fio = query.value(2).toString();
    user.passwordHash = query.value(3).toString();
    // The flags are stored as integers; any nonzero value counts as true.
    user.isPpp = query.value(4).toInt() != 0;
    user.disabled = query.value(5).toInt() != 0;
    return user;
}

std::optional<UserStore::User> UserStore::find(const QString &login)
{
    return findBy(QStringLiteral("login"), login);
}

std::optional<UserStore::User> UserStore::find(qint64 idUser)
{
    return findBy(QStringLiteral("id_user"), idUser);
}

UserStore::User UserStore::existing(const QString &login)
{
    const auto user = find(login);
    if (!user)
        throw VeskError(QStringLiteral("Пользователь %1 не найден").arg(login));
    return *user;
}

qint64 UserStore::add(const QString &login, const QString &fio, bool isPpp,
                      const QString &password,
                      std::optional<qint64> id)
{
    // A login of spaces only is refused, and the length is that of the untrimmed text: 51
    // characters are refused, 50 accepted.
    if (login.trimmed().isEmpty() || login.size() > 50)
        throw VeskError(QStringLiteral("Имя пользователя должно быть от 1 до 50 символов"));
    // Checked before hashing, so a taken login costs no hash.
    if (find(login))
        throw VeskError(QStringLiteral("Пользователь %1 уже существует").arg(login));
    const QString hash = PasswordHash::hash(password);
    // With an id the row takes it; RETURNING gives back the stored id in both branches.
    if (id) {
        return m_db.insert(QStringLiteral("INSERT INTO users (id_user, login, fio, password_hash, "
                                          "is_ppp, disabled) VALUES (?, ?, ?, ?, ?, 0) "
                                          "RETURNING id_user"),
                           {*id, login, fio, hash, isPpp});
    }
    return m_db.insert(QStringLiteral("INSERT INTO users (login, fio, password_hash, is_ppp, "
                                      "disabled) VALUES (?, ?, ?, ?, 0) RETURNING id_user"),
                       {login, fio, hash, isPpp});
}

void UserStore::setPassword(const QString &login, const QString &password)
{
    // Throws for an unknown login before any hash is computed.
    const User user = existing(login);
    m_db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id_user = ?"),
              {PasswordHash::hash(password), user.id});
}

void UserStore::grant(const QString &login, int code, std::optional<qint64> business)
{
    // Checks run in order user, right code, business, each throwing its own error before anything
    // is written.
    const User user = existing(login);
    if (!Rights::name(m_db, code))
        throw VeskError(QStringLiteral("Неизвестный код права %1").arg(code));
    // scalar gives an invalid QVariant when the query returns no row, which here means the
    // business does not exist.
    if (business &&
        !m_db.scalar(QStringLiteral("SELECT 1 FROM business WHERE id_business = ?"), {*business})
             .isValid()) {
        throw VeskError(QStringLiteral("Предприятие %1 не найдено").arg(*business));
    }
    // A grant without a business is stored with NULL in id_business, which listing reports as all
    // businesses.
    const QVariant businessValue = business ? QVariant(*business) : QVariant();
    // IS NULL is needed because id_business = NULL never matches in SQL.
    const QString same =
        business ? QStringLiteral("id_business = ?") : QStringLiteral("id_business IS NULL");
    // The business is bound only when the condition has a placeholder for it, so the value count
    // matches: two values with IS NULL, three otherwise.
    QVariantList values{user.id, code};
    if (business)
        values.append(*business);
    const QString existing =
        QStringLiteral("SELECT 1 FROM user_rights WHERE id_user = ? AND uid = ? AND ") + same;
    // The same grant already exists; granting again writes nothing.
    if (m_db.scalar(existing, values).isValid())
        return;
    m_db.insert(QStringLiteral("INSERT INTO user_rights (id_user, uid, id_business) "
                               "VALUES (?, ?, ?) RETURNING id"),
                {user.id, code, businessValue});
}

void UserStore::revoke(const QString &login, int code, std::optional<qint64> business)
{
    const User user = existing(login);
    // Neither the right code nor the business is checked here; deleting no rows is not an error.
    if (business) {
        m_db.exec(QStringLiteral("DELETE FROM user_rights WHERE id_user = ? AND uid = ? "
                                 "AND id_business = ?"),
                  {user.id, code, *business});
    } else {
        m_db.exec(QStringLiteral("DELETE FROM user_rights WHERE id_user = ? AND uid = ?"),
                  {user.id, code});
    }
}

QString UserStore::listing()
{
    QString out;
    QSqlQuery users = m_db.exec(
        QStringLiteral("SELECT id_user, login, fio, is_ppp, disabled FROM users ORDER BY login"));
    // All user rows are read first, so only one result set is being stepped at a time when the
    // grant queries run.
    QList<QPair<qint64, QString>> heads;
    while (users.next()) {
        // E.g. a head line "7 admin (Administrator) ppp disabled" for user 7 with both flags set.
        QString head = QStringLiteral("%1 %2 (%3)")
                           .arg(users.value(0).toLongLong())
                           .arg(users.value(1).toString(), users.value(2).toString());
        if (users.value(3).toInt() != 0)
            head += QStringLiteral(" ppp");
        if (users.value(4).toInt() != 0)
            head += QStringLiteral(" disabled");
        heads.append({users.value(0).toLongLong(), head});
    }
    for (const auto &[id, head] : heads) {
        out += head + QLatin1Char('\n');
        // The inner join with rights_func leaves out any grant whose code has no row there.
        QSqlQuery grants =
            m_db.exec(QStringLiteral("SELECT r.uid, f.name, r.id_business FROM user_rights r "
                                     "JOIN rights_func f ON f.uid = r.uid WHERE r.id_user = ? "
                                     "ORDER BY r.uid, r.id_business"),
                      {id});
        while (grants.next()) {
            const QVariant business = grants.value(2);
            // Each grant is indented under its user as code, right name and its business or all
            // businesses.
            out += QStringLiteral("    %1 %2 — %3\n")
                       .arg(grants.value(0).toInt())
                       .arg(grants.value(1).toString(),
                            business.isNull()
                                ? QStringLiteral("все предприятия")
                                : QStringLiteral("предприятие %1").arg(business.toLongLong()));
        }
    }
    return out;
}

} // namespace vesk::server
