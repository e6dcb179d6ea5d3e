#pragma once

#include "DatabaseUrl.h"

#include <QList>
#include <QString>

namespace vesk::server {

class Database;

// Copies of a database taken while the server serves it, and their restoring. SQLite is
// copied through its online backup (one read transaction: a consistent copy while sessions
// write); PostgreSQL through pg_dump / pg_restore, whose password goes by the environment,
// never the process list. A copy file is readable by its owner only.
class DatabaseBackup
{
public:
    explicit DatabaseBackup(DatabaseUrl url, QString schemaFolder = QStringLiteral(":/schema"))
        : m_url(std::move(url)), m_schemaFolder(std::move(schemaFolder))
    {}

    // Writes a copy to file; an existing file is replaced only when overwrite is set.
    // Throws VeskError.
    void backup(const QString &file, bool overwrite);
    // Replaces the database's content with the copy in file. Refused when the database holds
    // data (unless overwrite) or when the copy has a schema version this server does not
    // know. Answers the schema versions of the copy. Throws VeskError.
    QList<int> restore(const QString &file, bool overwrite);

    // True when a table holds rows other than those the schema's own scripts put there.
    bool holdsData(Database &db) const;

private:
    QList<int> copyVersions(const QString &file) const;
    void checkVersions(const QList<int> &versions, const QString &file) const;

    DatabaseUrl m_url;
    QString m_schemaFolder;
};

} // namespace vesk::server
