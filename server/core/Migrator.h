#pragma once

#include <QString>
#include <QStringList>

namespace vesk::server {

class Database;

// Brings a database to the current schema: applies the SQL files NNNN_name.sql of a folder
// (the embedded ":/schema" by default) in file-name order, each in one transaction, and
// records them in schema_version. A NNNN_name.sqlite.sql / NNNN_name.pg.sql pair stands for
// one version with a file per engine. Also runs the demo data scripts with the same rules.
class Migrator
{
public:
    explicit Migrator(Database &db) : m_db(db) {}

    // Applies what is missing; answers the file names applied.
    QStringList migrate(const QString &folder = QStringLiteral(":/schema"));
    // True when no migration of the folder is waiting.
    bool isCurrent(const QString &folder = QStringLiteral(":/schema"));
    // Executes every statement of a script (placeholders expanded) in the current transaction.
    void runScript(const QString &sql);
    // After rows were inserted with explicit ids: moves every PostgreSQL identity sequence
    // past the largest id (SQLite needs nothing).
    void resyncSequences();

    // The statements of a script: ended by a line holding only ';' or by ';' at line end.
    static QStringList splitStatements(const QString &sql);
    // The files of a folder that apply to this engine, in order.
    QStringList scriptFiles(const QString &folder) const;

private:
    struct Pending
    {
        int version;
        QString name;
        QString file;
    };
    QList<Pending> pending(const QString &folder);

    Database &m_db; // not owned
};

// Makes the embedded schema and demo resources of the server library available.
void initServerResources();

} // namespace vesk::server
