// Backup and restore of a serving database, run as an administrator would: vesk-server backup
// while sessions save, vesk-server restore into another database, and the refusals.
#include "BackendTestMain.h"
#include "Database.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "VeskError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <memory>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// Number of writer threads in backupWhileSessionsSave, and so also the size of the per-writer
// counters and snapshots it keeps.
constexpr int Writers = 8;

// Runs the server binary as its own process, writes input to its stdin and then closes it, so a
// command that reads a line such as a password gets the text and then end of input. A non-null
// searchPath replaces PATH for that child only, which missingPgDumpIsNamed uses. A null QString
// leaves the inherited environment as it is. The wait is up to two minutes.
ServerProcess::Result runServer(const QStringList &arguments, const QByteArray &input = {},
                                const QString &searchPath = QString())
{
    QProcess process;
    if (!searchPath.isNull()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), searchPath);
        process.setProcessEnvironment(environment);
    }
    process.start(ServerProcess::binary(), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The contractors the writers saved: "w<writer>-<number><a|b>" with their ids, one per line.
QString writersRows(const QString &url, const QString &where = QString())
{
    // Opens a connection of its own for each call, so the same query can read the restored copy or
    // the served source, whichever url names.
    server::Database db(server::DatabaseUrl::parse(url));
    QStringList lines;
    // The where text goes into the SQL unchanged, so callers pass a whole clause such as "WHERE
    // name LIKE 'w%'", and an empty string selects every contractor. Ordering by id makes two
    // databases with equal rows give equal strings, which the QCOMPAREs below rely on.
    QSqlQuery query = db.exec(QStringLiteral("SELECT id_contragent, name, id_business FROM "
                                             "contragent %1 ORDER BY id_contragent")
                                  .arg(where));
    while (query.next())
        lines.append(QStringLiteral("%1|%2|%3")
                         .arg(query.value(0).toString(), query.value(1).toString(),
                              query.value(2).toString()));
    // No rows give an empty string, which split with SkipEmptyParts turns into an empty list
    // rather than a list holding one empty row.
    return lines.join(u'\n');
}

} // namespace

// One instance runs against one backend. Qt calls init before and cleanup after every test
// function and every data row, so each starts with a server process of its own.
class BackupTest : public QObject
{
    Q_OBJECT

public:
    explicit BackupTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void backupWhileSessionsSave();
    void refusals_data();
    void refusals();
    void forcedRestoreReplacesData();
    void missingPgDumpIsNamed();

private:
    std::unique_ptr<wire::RemoteConnection> logIn();
    // The fixed file copy.bak sits in the served database's folder. missingPgDumpIsNamed looks in
    // that folder for anything named copy.bak* after a refused backup.
    QString copyFile() const { return QDir(m_server->database().folder()).filePath("copy.bak"); }

    TestDatabase::Backend m_backend;
    std::unique_ptr<ServerProcess> m_server;
};

void BackupTest::init()
{
    // The server is made and started for each test function and released in cleanup.
    m_server = std::make_unique<ServerProcess>(m_backend);
    m_server->start();
}

void BackupTest::cleanup()
{
    m_server.reset();
}

// Logs in as manager with the server's password over a new wire connection and hands the
// connection to the caller, a writer thread here. The DoLogin result itself is not inspected.
std::unique_ptr<wire::RemoteConnection> BackupTest::logIn()
{
    auto connection = std::make_unique<wire::RemoteConnection>();
    connection->setHost(m_server->host());
    connection->setPort(m_server->port());
    connection->open();
    QVariantList args{QStringLiteral("manager"), m_server->password()};
    connection->call(QStringLiteral("DoLogin"), args);
    return connection;
}

// Each writer saves pairs of contractors, both of a pair in one transaction, while the copy is
// taken. The copy must hold, for every writer, the pairs it had committed up to one moment:
// whole pairs only, none missing before the last one, each row as the source has it.
void BackupTest::backupWhileSessionsSave()
{
    // stop ends the writers after their current pair. failures counts threads that threw.
    // committed[i] counts the pairs writer i has seen CommitTrans accept.
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::array<std::atomic<int>, Writers> committed{};
    QString firstError;
    QList<QThread *> threads;
    for (int writer = 0; writer < Writers; ++writer) {
        // Everything is captured by reference except writer, which is copied because the loop
        // moves on before the thread runs.
        threads.append(QThread::create([&, writer] {
            try {
                auto connection = logIn();
                QVariantList none;
                // stop is checked only between pairs, so a writer that sees it mid-pair still adds
                // the second half and commits before leaving.
                for (int pair = 0; !stop; ++pair) {
                    connection->call(QStringLiteral("BeginTruns"), none);
                    for (const char *half : {"a", "b"}) {
                        // The name encodes writer, pair and half, e.g. "w3-17a" and "w3-17b" for
                        // writer 3, pair 17. The remaining values fill out ContrAgentAdd's
                        // argument list and are the same for every row.
                        QVariantList args{QStringLiteral("w%1-%2%3")
                                              .arg(writer)
                                              .arg(pair)
                                              .arg(QLatin1String(half)),
                                          1,
                                          QVariant(),
                                          false,
                                          1,
                                          QVariant(),
                                          QVariant(),
                                          false};
                        connection->call(QStringLiteral("ContrAgentAdd"), args);
                    }
                    connection->call(QStringLiteral("CommitTrans"), none);
                    // The counter moves only after CommitTrans returns, so it counts pairs the
                    // database has already committed.
                    ++committed[writer];
                }
            } catch (const VeskError &error) {
                // Only the first failing thread keeps its message. Any failure makes failures
                // nonzero, which also ends the timed waits below early.
                if (failures++ == 0)
                    firstError = error.message();
            }
        }));
        threads.last()->start();
    }
    // True once every writer has committed at least count pairs.
    const auto allReached = [&](int count) {
        return std::all_of(committed.begin(), committed.end(),
                           [count](const std::atomic<int> &c) { return c >= count; });
    };
    // The backup starts only when every writer has three pairs saved, so all of them are active
    // while the copy is taken.
    QTRY_VERIFY_WITH_TIMEOUT(allReached(3) || failures > 0, 60000);
    // Pairs counted before the backup command starts were committed before the copy began, so the
    // copy must hold at least these.
    std::array<int, Writers> before{};
    for (int i = 0; i < Writers; ++i)
        before[i] = committed[i];
    // runCommand returns when the backup command has exited, while the writers keep saving the
    // whole time.
    const auto taken =
        m_server->runCommand({QStringLiteral("backup"), QStringLiteral("--to"), copyFile()});
    // Counts at the end of the backup: the upper bound for how many pairs of each writer the copy
    // may hold.
    std::array<int, Writers> after{};
    for (int i = 0; i < Writers; ++i)
        after[i] = committed[i];
    // Saving goes on until every writer has two pairs more than the busiest one had when the
    // backup ended. For example, if the highest value in after is 10, the wait lasts until all
    // reach 12. By then the source holds rows the copy must not.
    QTRY_VERIFY_WITH_TIMEOUT(
        allReached(*std::max_element(after.begin(), after.end()) + 2) || failures > 0, 60000);
    // Every writer is joined and deleted before the checks, so the source no longer changes while
    // it is compared.
    stop = true;
    for (QThread *thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
    QVERIFY2(failures == 0, qPrintable(firstError));
    QVERIFY2(taken.exitCode == 0, qPrintable(taken.err));
    // The copy file may carry owner bits only. Any group or other read or write bit makes this
    // comparison fail.
    QCOMPARE(QFile(copyFile()).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    // A fresh database on the same backend receives the restore, so nothing of the served one is
    // touched.
    TestDatabase restored(m_backend);
    // The restore is run as a separate server process whose --db names the new database.
    const auto loaded =
        runServer({QStringLiteral("--db"), restored.url(), QStringLiteral("restore"),
                   QStringLiteral("--from"), copyFile()});
    QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.err));

    const QString writerRows = QStringLiteral("WHERE name LIKE 'w%'");
    const QStringList copied =
        writersRows(restored.url(), writerRows).split(u'\n', Qt::SkipEmptyParts);
    const QStringList sourceRows =
        writersRows(m_server->database().url(), writerRows).split(u'\n', Qt::SkipEmptyParts);
    // Every copied writer row must exist with the same id, name and business in the source, which
    // by now also holds the rows saved after the copy.
    const QSet<QString> source(sourceRows.cbegin(), sourceRows.cend());
    for (const QString &row : copied)
        QVERIFY2(source.contains(row), qPrintable(QStringLiteral("not in the source: ") + row));
    for (int writer = 0; writer < Writers; ++writer) {
        // The leading '|' ties the match to the start of the name field. "|w1-" is not found
        // inside "|w11-5a", so writer 1 does not pick up writer 11's rows.
        const QString prefix = QStringLiteral("|w%1-").arg(writer);
        QStringList names;
        for (const QString &row : copied) {
            if (row.contains(prefix))
                names.append(row.section(u'|', 1, 1));
        }
        // The pair count is half the name count, so 7 names give 3 pairs and an expected list of
        // 6. A lone half-pair therefore fails the comparison.
        const int pairs = int(names.size() / 2);
        QStringList expected;
        for (int pair = 0; pair < pairs; ++pair) {
            expected.append(QStringLiteral("w%1-%2a").arg(writer).arg(pair));
            expected.append(QStringLiteral("w%1-%2b").arg(writer).arg(pair));
        }
        // Both lists are sorted as text, so only the set of names matters and not the id order. As
        // text, "w0-10a" comes before "w0-2a".
        names.sort();
        expected.sort();
        QCOMPARE(names, expected); // whole pairs, none missing
        // The pair count for each writer must lie between its counts just before and just after
        // the backup.
        QVERIFY2(pairs >= before[writer] && pairs <= after[writer],
                 qPrintable(QStringLiteral("writer %1: %2 pairs, %3..%4 committed around the "
                                           "backup")
                                .arg(writer)
                                .arg(pairs)
                                .arg(before[writer])
                                .arg(after[writer])));
    }
    // Everything else (the demo data) came over as it is.
    const QString others = QStringLiteral("WHERE name NOT LIKE 'w%'");
    // Rows not saved by the writers are compared whole, ids included.
    QCOMPARE(writersRows(restored.url(), others), writersRows(m_server->database().url(), others));
}

// Each row sets up a file, picks the target database, the command and the text expected on stderr.
// The command must exit with 1 and leave the served rows, the empty database and any existing file
// as they were.
void BackupTest::refusals_data()
{
    QTest::addColumn<QString>("file");   // what --to / --from names: "copy", "newer copy",
                                         // "text", "existing"
    QTest::addColumn<QString>("target"); // "served" (the server's database) or "empty"
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("error");

    // refusals appends the file path after the command, so "--from" or "--to" is followed by it.
    const QStringList restore{"restore", "--from"};
    QTest::newRow("restore over data") << "copy"
                                       << "served" << restore << "уже содержит данные";
    QTest::newRow("copy of a newer server")
        << "newer copy"
        << "empty" << restore << "схема 9999 этому серверу неизвестна";
    QTest::newRow("not a copy") << "text"
                                << "empty" << restore << "не является копией базы данных";
    QTest::newRow("backup over a file") << "existing"
                                        << "served" << QStringList{"backup", "--to"}
                                        << "уже есть; чтобы заменить его, добавьте --force";
    // An empty file name means no path is appended and no file is made.
    QTest::newRow("restore without a file")
        << QString() << "empty" << QStringList{"restore"} << "restore: нужен --from ФАЙЛ";
}

void BackupTest::refusals()
{
    QFETCH(QString, file);
    QFETCH(QString, target);
    QFETCH(QStringList, command);
    QFETCH(QString, error);

    const QString served = m_server->database().url();
    const QString path = copyFile();
    // "copy" and "newer copy" both end in "copy" and get a real backup of the served database.
    if (file.endsWith(QLatin1String("copy"))) {
        server::Database db(server::DatabaseUrl::parse(served));
        // A row with version 9999 is present only while the backup runs. The copy then names a
        // schema this server does not know, and deleting the row afterwards leaves the served
        // database as it was.
        if (file == QLatin1String("newer copy"))
            db.exec(QStringLiteral("INSERT INTO schema_version (version, name) VALUES "
                                   "(9999, 'later')"));
        QCOMPARE(m_server->runCommand({"backup", "--to", path}).exitCode, 0);
        db.exec(QStringLiteral("DELETE FROM schema_version WHERE version = 9999"));
    } else if (!file.isEmpty()) {
        // "text" and "existing" both write the same five bytes to the path. For "text" it is a
        // file that is not a copy. For "existing" it is a file the backup must not overwrite,
        // which is checked at the end.
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("keep\n");
    }
    // The empty database is made for every row, even when the target is the served one, so the
    // check below can show that a refused command created no tables in it.
    TestDatabase empty(m_backend);
    const QString url = target == QLatin1String("served") ? served : empty.url();
    // The served contractors are read before the command runs, to show afterwards that a refusal
    // changed nothing.
    const QString before = writersRows(served);
    const auto result = runServer(QStringList{"--db", url} + command +
                                  (file.isEmpty() ? QStringList() : QStringList{path}));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(error), qPrintable(result.err));

    QCOMPARE(writersRows(served), before);
    server::Database emptyDb(server::DatabaseUrl::parse(empty.url()));
    // Tables are counted per dialect: sqlite_master for SQLite, and information_schema limited to
    // the current schema for PostgreSQL.
    const QString tables = emptyDb.dialect().isSqlite()
                               ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master")
                               : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                "WHERE table_schema = current_schema()");
    QCOMPARE(emptyDb.scalar(tables).toInt(), 0);
    if (file == QLatin1String("existing")) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep\n"));
    }
}

// A database that holds data of its own takes the copy only with --force, and then holds
// exactly what the copy holds.
void BackupTest::forcedRestoreReplacesData()
{
    // The backup of the served database is taken first, and its file is what gets restored below.
    QCOMPARE(m_server->runCommand({"backup", "--to", copyFile()}).exitCode, 0);
    TestDatabase other(m_backend);
    // --init followed by user add gives the other database data of its own: a user olga whose
    // password the command reads from stdin.
    const auto own = runServer(
        {"--db", other.url(), "--init", "user", "add", "olga", "--fio", "Ольга"}, "secret-olga\n");
    QVERIFY2(own.exitCode == 0, qPrintable(own.err));
    const QStringList restore{"--db", other.url(), "restore", "--from", copyFile()};
    // Without --force the restore must be refused, because the other database now holds data.
    QCOMPARE(runServer(restore).exitCode, 1);
    const auto forced = runServer(restore + QStringList{"--force"});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));

    // Logins are sorted and joined with commas. Equality with the served database shows that olga
    // is gone after the forced restore.
    const auto users = [](const QString &url) {
        server::Database db(server::DatabaseUrl::parse(url));
        QStringList logins;
        QSqlQuery query = db.exec(QStringLiteral("SELECT login FROM users ORDER BY login"));
        while (query.next())
            logins.append(query.value(0).toString());
        return logins.join(u',');
    };
    QCOMPARE(users(other.url()), users(m_server->database().url()));
    // With no WHERE clause every contractor is compared, demo data and ids included.
    QCOMPARE(writersRows(other.url()), writersRows(m_server->database().url()));
}

// Without the PostgreSQL client programs the administrator is told which package to install,
// and no file is left behind.
void BackupTest::missingPgDumpIsNamed()
{
    // Only PostgreSQL backups depend on pg_dump.
    if (m_backend != TestDatabase::Backend::Postgres)
        QSKIP("SQLite copies need no outside program");
    // PATH is set to the database folder, so the backup command looks for pg_dump there.
    const auto result =
        runServer({"--db", m_server->database().url(), "backup", "--to", copyFile()}, {},
                  m_server->database().folder());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("Программа pg_dump не найдена: установите пакет "
                                 "postgresql-client"),
             qPrintable(result.err));
    // The pattern copy.bak* also matches names that only begin with copy.bak, so no partial or
    // side file may remain either.
    QCOMPARE(QDir(m_server->database().folder()).entryList({"copy.bak*"}), QStringList());
}

// The generated main runs all of BackupTest once for each available backend.
VESK_BACKEND_TEST_MAIN(BackupTest)

#include "BackupTest.moc"
