/*
 * Makes and restores copies of the configured database. For SQLite, backup copies the pages
 * through SQLite's backup interface into a private ".part" file beside the target, checks it, and
 * renames it into place; for PostgreSQL, pg_dump writes a custom-format archive into that file.
 * restore reads the schema versions the copy holds (copyVersions), refuses versions that no script
 * in the schema folder knows (checkVersions), and refuses a target that already holds data unless
 * overwrite is set (holdsData). Only then does it copy pages back or run pg_restore. Every failure
 * is a VeskError whose text is meant for the user.
 */
#include "DatabaseBackup.h"

#include "Database.h"
#include "Migrator.h"
#include "VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <sqlite3.h>

namespace vesk::server {

namespace {

const QByteArray kSqliteMagic("SQLite format 3", 16); // with its closing zero byte
// The header pg_dump writes at the start of a custom-format archive, the format backup asks for.
const QByteArray kPgDumpMagic("PGDMP");

// Answers at most 16 bytes, enough to compare with either header; a shorter file matches neither,
// and copyVersions refuses it.
QByteArray fileStart(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VeskError(
            QStringLiteral("Не удалось открыть копию %1: %2").arg(path, file.errorString()));
    return file.read(16);
}

// A connection of SQLite's own interface, closed when the object dies.
class SqliteHandle
{
public:
    SqliteHandle(const QString &path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        // The message is read from the handle that sqlite3_open_v2 filled in, even when the open
        // failed.
        const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK)
            throw VeskError(QStringLiteral("Не удалось открыть базу данных %1: %2")
                                .arg(path, QString::fromUtf8(sqlite3_errmsg(m_db))));
        // A locked database is waited on for up to 30 seconds before a call reports it busy.
        sqlite3_busy_timeout(m_db, 30000);
    }
    ~SqliteHandle() { sqlite3_close_v2(m_db); }
    SqliteHandle(const SqliteHandle &) = delete;
    SqliteHandle &operator=(const SqliteHandle &) = delete;

    sqlite3 *get() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // The first column of each row of a query without parameters.
    QStringList column(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw VeskError(error());
        QStringList values;
        int rc;
        // Steps until the first result that is not a row; a NULL value comes out as an empty
        // string.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        // The statement is already finalized, so throwing here leaves nothing open; any ending
        // other than DONE is an error.
        if (rc != SQLITE_DONE)
            throw VeskError(error());
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The whole source in one step: SQLite holds one read transaction for the copy, so writers of
// other connections go on (WAL) and the copy is the database as of one commit.
void copyPages(const SqliteHandle &from, const SqliteHandle &to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw VeskError(QStringLiteral("Копирование не началось: %1").arg(to.error()));
    int rc;
    int attempts = 0;
    // Step -1 copies every page at once; busy or locked is retried every 100 ms up to 300 times
    // (about 30 seconds), after which rc still holds that result and the throw below reports it.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++attempts > 300)
            break;
        QThread::msleep(100);
    }
    // Releases the backup whatever happened; the outcome is decided by rc from the last step.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw VeskError(
            QStringLiteral("Копирование прервано: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

// A file for the copy, private to its owner from the start, beside where it will be.
QString privateFileBeside(const QString &file)
{
    const QString part = file + QStringLiteral(".part");
    // A part file left by an earlier failed run goes first, because NewOnly refuses a file that
    // exists.
    QFile::remove(part);
    QFile created(part);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw VeskError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(part, created.errorString()));
    // The file is still empty here, so owner-only permissions are in place before any data is
    // written into it.
    created.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return part;
}

void putInPlace(const QString &part, const QString &file)
{
    std::error_code error;
    // The part file sits in the target's own folder, so this is a rename within one file system,
    // and with overwrite it replaces the existing file; on failure the part file is removed.
    std::filesystem::rename(QFile::encodeName(part).toStdString(),
                            QFile::encodeName(file).toStdString(), error);
    if (error) {
        QFile::remove(part);
        throw VeskError(QStringLiteral("Не удалось записать копию %1: %2")
                            .arg(file, QString::fromStdString(error.message())));
    }
}

QString pgTool(const QString &name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw VeskError(QStringLiteral("Программа %1 не найдена: установите пакет "
                                       "postgresql-client (той же версии, что и сервер "
                                       "PostgreSQL, или новее)")
                            .arg(name));
    return path;
}

// Runs a PostgreSQL client program against the database of url; answers its output.
QByteArray runPgTool(const DatabaseUrl &url, const QString &name, const QStringList &arguments)
{
    QProcess process;
    // Connection details go to the tool through the PostgreSQL client's environment variables, not
    // its arguments; the rest of the server's environment is kept.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), url.host);
    environment.insert(QStringLiteral("PGPORT"), QString::number(url.port));
    environment.insert(QStringLiteral("PGDATABASE"), url.database);
    // An empty user or password is left unset, so the client program's own defaults apply.
    if (!url.user.isEmpty())
        environment.insert(QStringLiteral("PGUSER"), url.user);
    if (!url.password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), url.password);
    process.setProcessEnvironment(environment);
    process.start(pgTool(name), arguments);
    if (!process.waitForStarted())
        throw VeskError(
            QStringLiteral("Не удалось запустить %1: %2").arg(name, process.errorString()));
    // Closing standard input means the tool is never left waiting for input.
    process.closeWriteChannel();
    QByteArray output;
    // Standard output is drained every second while the program runs, so a large output, such as
    // the script pg_restore writes for copyVersions, cannot fill the pipe and stall the tool.
    while (!process.waitForFinished(1000))
        output += process.readAllStandardOutput();
    output += process.readAllStandardOutput();
    // A crash or a nonzero exit code is reported with the tool's own error output.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw VeskError(
            QStringLiteral("%1 завершился с ошибкой: %2")
                .arg(name, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return output;
}

// The version is the part of the file name before the first underscore: "0012_accounts.sql" gives
// 12, and a name without a numeric prefix gives 0.
int versionOfScript(const QString &path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('_'), 0, 0).toInt();
}

} // namespace

void DatabaseBackup::backup(const QString &file, bool overwrite)
{
    if (QFileInfo::exists(file) && !overwrite)
        throw VeskError(
            QStringLiteral("Файл %1 уже есть; чтобы заменить его, добавьте --force").arg(file));
    // Made before the try, so if creating the file fails there is no part file to clean up.
    const QString part = privateFileBeside(file);
    try {
        if (m_url.kind == DatabaseUrl::Kind::Sqlite) {
            // Checked first so the message names the missing database.
            if (!QFileInfo::exists(m_url.path))
                throw VeskError(QStringLiteral("База данных %1 не найдена").arg(m_url.path));
            const SqliteHandle source(m_url.path, SQLITE_OPEN_READWRITE);
            const SqliteHandle copy(part, SQLITE_OPEN_READWRITE);
            copyPages(source, copy);
            // The copy is one file: no write-ahead log beside it.
            copy.column("PRAGMA journal_mode = DELETE");
            // quick_check answers the single row "ok" for a sound file; any other rows are its
            // findings, which go into the message.
            const QStringList check = copy.column("PRAGMA quick_check");
            if (check != QStringList{QStringLiteral("ok")})
                throw VeskError(QStringLiteral("Копия не прошла проверку: %1")
                                    .arg(check.join(QLatin1Char(' '))));
        } else {
            runPgTool(m_url, QStringLiteral("pg_dump"),
                      {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part});
        }
    } catch (...) {
        // Any failure, VeskError or otherwise, deletes the half-written part file and rethrows;
        // the target file is left untouched.
        QFile::remove(part);
        throw;
    }
    // Only a complete, checked copy replaces the target.
    putInPlace(part, file);
}

QList<int> DatabaseBackup::copyVersions(const QString &file) const
{
    const QByteArray start = fileStart(file);
    // The kind of copy is decided by its header, not its name, and must match the engine of the
    // configured database.
    const bool sqlite = start.startsWith(kSqliteMagic);
    const bool pg = start.startsWith(kPgDumpMagic);
    if (!sqlite && !pg)
        throw VeskError(QStringLiteral("Файл %1 не является копией базы данных").arg(file));
    if (sqlite != (m_url.kind == DatabaseUrl::Kind::Sqlite))
        throw VeskError(QStringLiteral("Файл %1 — копия базы %2, а восстанавливается база %3")
                            .arg(file,
                                 sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
                                 m_url.display()));
    QStringList texts;
    try {
        if (sqlite) {
            const SqliteHandle copy(file, SQLITE_OPEN_READONLY);
            texts = copy.column("SELECT version FROM schema_version ORDER BY version");
        } else {
            // The rows of schema_version as pg_restore would load them (COPY text format).
            const QString script = QString::fromUtf8(
                runPgTool(m_url, QStringLiteral("pg_restore"),
                          {QStringLiteral("--data-only"), QStringLiteral("--table=schema_version"),
                           QStringLiteral("--file=-"), file}));
            // With --file=- the tool prints an SQL script; the schema_version rows lie between its
            // "COPY ... schema_version" line and the "\." that ends the block, and the version is
            // the first tab-separated field of each row.
            bool inside = false;
            for (const QString &line : script.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("COPY ")) &&
                    line.contains(QLatin1String("schema_version")))
                    inside = true;
                else if (line == QLatin1String("\\."))
                    inside = false;
                else if (inside)
                    texts.append(line.section(QLatin1Char('\t'), 0, 0));
            }
        }
    } catch (const VeskError &error) {
        // Any failure to read the version table, such as a missing table or a failing tool, is
        // reported as a file that is not a Vesk copy, together with the underlying message.
        throw VeskError(
            QStringLiteral("Файл %1 не является копией базы Vesk: %2").arg(file, error.message()));
    }
    QList<int> versions;
    for (const QString &text : std::as_const(texts))
        versions.append(text.toInt());
    // An empty schema_version is refused the same way as a missing one.
    if (versions.isEmpty())
        throw VeskError(QStringLiteral("Файл %1 не является копией базы Vesk: в нём нет версии "
                                       "схемы")
                            .arg(file));
    return versions;
}

void DatabaseBackup::checkVersions(const QList<int> &versions, const QString &file) const
{
    // A connection of its own, used only to list the scripts and closed when the function returns.
    Database scratch(m_url);
    QSet<int> known;
    for (const QString &script : Migrator(scratch).scriptFiles(m_schemaFolder))
        known.insert(versionOfScript(script));
    for (const int version : versions) {
        if (!known.contains(version))
            throw VeskError(QStringLiteral("Копия %1 сделана более новой версией сервера: "
                                           "схема %2 этому серверу неизвестна")
                                .arg(file)
                                .arg(version, 4, 10, QLatin1Char('0')));
    }
}

bool DatabaseBackup::holdsData(Database &db) const
{
    // Tables the schema's scripts fill themselves (lists of rights and the like) hold rows in
    // a database nobody has used yet.
    static const QRegularExpression insert(QStringLiteral(R"(INSERT\s+INTO\s+"?(\w+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    // schema_version always counts as seeded, because the migrations themselves fill it.
    QSet<QString> seeded{QStringLiteral("schema_version")};
    for (const QString &script : Migrator(db).scriptFiles(m_schemaFolder)) {
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Collects the table name of every INSERT INTO in the scripts, lowercased: INSERT INTO
        // rights (...) adds rights.
        auto matches = insert.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            seeded.insert(matches.next().captured(1).toLower());
    }
    const QString tablesSql =
        db.dialect().isSqlite()
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%'")
            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    QStringList tables;
    QSqlQuery query = db.exec(tablesSql);
    while (query.next())
        tables.append(query.value(0).toString());
    for (const QString &table : std::as_const(tables)) {
        // Compared in lower case, the same way the seeded names were gathered.
        if (seeded.contains(table.toLower()))
            continue;
        // The name comes from the database's own catalogue; quoted all the same.
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // A single row in any table that is not seeded counts as data; scalar answers an invalid
        // value when the table is empty.
        if (db.scalar(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(quoted)).isValid())
            return true;
    }
    return false;
}

QList<int> DatabaseBackup::restore(const QString &file, bool overwrite)
{
    if (!QFileInfo::exists(file))
        throw VeskError(QStringLiteral("Копия %1 не найдена").arg(file));
    // Both checks run before anything touches the target.
    const QList<int> versions = copyVersions(file);
    checkVersions(versions, file);
    {
        // This checking connection closes at the end of the block, before the target is written.
        Database target(m_url);
        if (!overwrite && holdsData(target))
            throw VeskError(QStringLiteral("База данных %1 уже содержит данные; чтобы заменить "
                                           "их копией, добавьте --force")
                                .arg(m_url.display()));
    }
    if (m_url.kind == DatabaseUrl::Kind::Sqlite) {
        const SqliteHandle copy(file, SQLITE_OPEN_READONLY);
        // The target file is created if missing; copying the pages replaces its whole content with
        // the copy's.
        const SqliteHandle target(m_url.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyPages(copy, target);
    } else {
        // With --single-transaction and --exit-on-error, a restore that fails part way leaves the
        // database as it was.
        QStringList arguments{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                              QStringLiteral("--single-transaction"),
                              QStringLiteral("--exit-on-error"),
                              // What the copy holds replaces the tables already there.
                              QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                              QStringLiteral("--dbname=") + m_url.database, file};
        runPgTool(m_url, QStringLiteral("pg_restore"), arguments);
    }
    // Answers the schema versions the copy held, in ascending order for SQLite copies.
    return versions;
}

} // namespace vesk::server
