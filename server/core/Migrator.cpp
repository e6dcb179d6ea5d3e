/*
 * Applies numbered SQL scripts from a folder to the database. scriptFiles picks one file per
 * version for the current engine, and an engine-specific file wins over a generic one. pending()
 * compares those versions with the schema_version table. migrate() runs each missing script in its
 * own transaction together with its schema_version row. Scripts are cut into statements by
 * splitStatements and pass through the dialect's placeholder expansion before they run.
 * resyncSequences is a separate step for PostgreSQL after inserts with explicit ids.
 */
#include "Migrator.h"

#include "Database.h"
#include "TransactionGuard.h"
#include "VeskError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

// Q_INIT_RESOURCE has to be called from outside any namespace, so this global helper exists and
// initServerResources forwards to it.
static void initResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(schema);
    Q_INIT_RESOURCE(demo);
}

namespace vesk::server {

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VeskError(QStringLiteral("Не удалось прочитать файл %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// "0002_catalogues.pg.sql" -> version 2, name "catalogues", engine "pg".
struct ScriptName
{
    int version = -1;
    QString name;
    QString engine;
};

ScriptName parseName(const QString &fileName)
{
    // The pattern is version digits, a non-greedy name, an optional engine tag, then ".sql". A
    // name that does not match gives version -1, which callers treat as invalid.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d+)_(\w+?)(?:\.(sqlite|pg))?\.sql$)"));
    const auto match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2), match.captured(3)};
}

} // namespace

void initServerResources()
{
    initResourcesOutsideNamespace();
}

QStringList Migrator::splitStatements(const QString &sql)
{
    QStringList statements;
    QString current;
    // Trims before storing and drops whitespace-only pieces, so blank statements between
    // semicolons are never executed.
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            statements.append(current.trimmed());
        current.clear();
    };
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // A comment line is dropped whole, but "--" that follows code on the same line stays part
        // of the statement.
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        if (trimmed == QLatin1String(";")) {
            flush();
            continue;
        }
        // The last line of a statement is added trimmed, with its ';' cut off. For example,
        // "CREATE TABLE t(\n  a INT);" becomes "CREATE TABLE t(\na INT)". A ';' in the middle of a
        // line does not split.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current += trimmed.chopped(1);
            flush();
            continue;
        }
        current += line + QLatin1Char('\n');
    }
    // Text after the last ';' still counts as a statement.
    flush();
    return statements;
}

QStringList Migrator::scriptFiles(const QString &folder) const
{
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QMap<int, QString> byVersion;
    QMap<int, bool> specific;
    for (const QString &fileName : names) {
        const ScriptName parsed = parseName(fileName);
        // Every .sql file in the folder must follow the naming pattern, even files meant for the
        // other engine.
        if (parsed.version < 0)
            throw VeskError(QStringLiteral("Неверное имя файла сценария: %1").arg(fileName));
        if (!parsed.engine.isEmpty() && parsed.engine != m_db.dialect().fileSuffix())
            continue;
        const bool isSpecific = !parsed.engine.isEmpty();
        // Two generic files, or two engine-specific files, with the same version are an error; one
        // of each is allowed.
        if (byVersion.contains(parsed.version) && specific.value(parsed.version) == isSpecific)
            throw VeskError(QStringLiteral("Два сценария с номером %1").arg(parsed.version));
        // The specific file replaces a generic one whichever sorts first, and a generic file that
        // comes after a specific one is skipped. For example, on PostgreSQL, 0002_a.sql and
        // 0002_a.pg.sql leave only the .pg file for version 2.
        if (!byVersion.contains(parsed.version) || isSpecific) {
            byVersion.insert(parsed.version, fileName);
            specific.insert(parsed.version, isSpecific);
        }
    }
    QStringList files;
    // QMap iterates by ascending version number, so scripts run in numeric order, not in text
    // order of their names.
    for (const QString &fileName : std::as_const(byVersion))
        files.append(QDir(folder).filePath(fileName));
    return files;
}

QList<Migrator::Pending> Migrator::pending(const QString &folder)
{
    // The table is created on first use, so on a fresh database every script is pending.
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version("
                             "version INTEGER PRIMARY KEY, name TEXT, applied_at TEXT)"));
    QSet<int> applied;
    QSqlQuery query = m_db.exec(QStringLiteral("SELECT version FROM schema_version"));
    while (query.next())
        applied.insert(query.value(0).toInt());
    QList<Pending> result;
    for (const QString &path : scriptFiles(folder)) {
        const ScriptName parsed = parseName(QFileInfo(path).fileName());
        if (!applied.contains(parsed.version))
            result.append({parsed.version, parsed.name, path});
    }
    return result;
}

bool Migrator::isCurrent(const QString &folder)
{
    return pending(folder).isEmpty();
}

QStringList Migrator::migrate(const QString &folder)
{
    QStringList done;
    for (const Pending &step : pending(folder)) {
        // The script and its schema_version row share this transaction. If either throws, commit()
        // is never reached, so a version is recorded only together with its changes.
        TransactionGuard transaction(m_db);
        try {
            runScript(readText(step.file));
        } catch (const VeskError &error) {
            throw VeskError(QStringLiteral("Ошибка в сценарии %1: %2")
                                .arg(QFileInfo(step.file).fileName(), error.message()));
        }
        m_db.exec(
            QStringLiteral("INSERT INTO schema_version(version, name, applied_at) "
                           "VALUES (?, ?, ?)"),
            {step.version, step.name, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)});
        transaction.commit();
        done.append(QFileInfo(step.file).fileName());
    }
    return done;
}

void Migrator::runScript(const QString &sql)
{
    for (const QString &statement : splitStatements(sql))
        m_db.exec(m_db.dialect().expand(statement));
}

void Migrator::resyncSequences()
{
    // SQLite takes explicit ids with no sequence to move, so nothing is done there.
    if (m_db.dialect().isSqlite())
        return;
    QSqlQuery columns =
        m_db.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
    // The catalogue result is read to the end before any setval statement runs.
    QList<QPair<QString, QString>> identities;
    while (columns.next())
        identities.append({columns.value(0).toString(), columns.value(1).toString()});
    for (const auto &[table, column] : identities) {
        // Names come from the catalogue, not from outside; quoted all the same.
        const QString quotedTable = QLatin1Char('"') + table + QLatin1Char('"');
        const QString quotedColumn = QLatin1Char('"') + column + QLatin1Char('"');
        // setval with is_called false makes the next generated value MAX+1, or 1 for an empty
        // table. Table and column names are bound as parameters for pg_get_serial_sequence and
        // spliced in quoted for the MAX and FROM parts.
        m_db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                 "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                      .arg(quotedTable, quotedColumn),
                  {table, column});
    }
}

} // namespace vesk::server
