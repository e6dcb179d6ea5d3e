#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace vesk::server {

class Database;

// Fills a migrated database with the demo data set: the demo users (manager, clerk, ppp) with
// the given password and their rights, then every demo SQL script of the folder in order.
// Then the given steps, in the same transaction. Refuses a database that already holds demo data.
class DemoLoader
{
public:
    explicit DemoLoader(Database &db) : m_db(db) {}
    void load(const QString &password, const QString &folder = QStringLiteral(":/demo"),
              const QList<std::function<void(Database &)>> &steps = {});
    bool isLoaded();
    static QString alreadyLoadedMessage();

private:
    Database &m_db; // not owned
};

} // namespace vesk::server
