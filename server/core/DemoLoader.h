#pragma once

#include <QString>

namespace vesk::server {

class Database;

// Fills a migrated database with the demo data set: the demo users (manager, clerk, ppp) with
// the given password and their rights, then every demo SQL script of the folder in order.
// Refuses a database that already holds demo data.
class DemoLoader
{
public:
    explicit DemoLoader(Database &db) : m_db(db) {}
    void load(const QString &password, const QString &folder = QStringLiteral(":/demo"));
    bool isLoaded();
    static QString alreadyLoadedMessage();

private:
    Database &m_db; // not owned
};

} // namespace vesk::server
