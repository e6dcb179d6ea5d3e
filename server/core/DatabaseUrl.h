#pragma once

#include <QString>

namespace vesk::server {

// Where a database lives: "sqlite:PATH" or "postgresql://user[:password]@host:port/db".
struct DatabaseUrl
{
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString path; // SQLite file
    QString host; // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString database;

    // Throws VeskError naming what is wrong.
    static DatabaseUrl parse(const QString &text);
    // The URL without its password, for logs and listings.
    QString display() const;
};

} // namespace vesk::server
