#pragma once

#include <QString>
#include <optional>

namespace vesk::server {

class Database;

// The users of one database and their grants, as the administrative commands and the demo
// loader change them. Passwords go in only as argon2id hashes.
class UserStore
{
public:
    struct User
    {
        qint64 id = 0;
        QString login;
        QString fio;
        QString passwordHash;
        bool isPpp = false;
        bool disabled = false;
    };

    explicit UserStore(Database &db) : m_db(db) {}

    std::optional<User> find(const QString &login);
    std::optional<User> find(qint64 idUser);
    // Adds a user (with the given id when there is one); throws when the login is taken.
    qint64 add(const QString &login, const QString &fio, bool isPpp, const QString &password,
               std::optional<qint64> id = std::nullopt);
    void setPassword(const QString &login, const QString &password);
    // Grants are kept once: granting what is already granted changes nothing.
    void grant(const QString &login, int code, std::optional<qint64> business);
    // Without a business every grant of the code goes; with one, that business's grant.
    void revoke(const QString &login, int code, std::optional<qint64> business);
    // Users with their rights, one block per user, for the "list" command.
    QString listing();

private:
    User existing(const QString &login);
    std::optional<User> findBy(const QString &column, const QVariant &value);

    Database &m_db; // not owned
};

} // namespace vesk::server
