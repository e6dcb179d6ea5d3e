// The settings file of vesk-server: options read from --config FILE combine with the command
// line, the command line winning; a wrong line is named with its file and number.
#include "ServerProcess.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

// One database is created for all rows in initTestCase. Each row writes a settings file next to it
// and runs the server binary directly with --config.
class ServerConfigFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void combine_data();
    void combine();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void ServerConfigFileTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    QProcess process;
    // Runs the binary directly because no ServerProcess exists here. It creates the schema and the
    // user in one run and takes the password from standard input.
    process.start(ServerProcess::binary(),
                  {"--db", m_db->url(), "--init", "user", "add", "anna", "--fio", "Анна"});
    process.write("first\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

void ServerConfigFileTest::combine_data()
{
    QTest::addColumn<QString>("file");          // $DB: the test's database, $DIR: its folder
    QTest::addColumn<QStringList>("arguments"); // besides --config FILE
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // part of standard output or error

    const QStringList list{"list"};
    QTest::newRow("database from the file") << "# the server's database\ndb = $DB\n"
                                            << list << 0 << "anna (Анна)";
    QTest::newRow("quoted value, comments, blank lines") << "; settings\n\n  db = \"$DB\"  \n"
                                                         << list << 0 << "anna (Анна)";
    // The file names an uninitialised SQLite file, but --db on the command line takes precedence.
    // The listing therefore comes from the initialised database.
    QTest::newRow("command line wins over the file")
        << "db = sqlite:$DIR/other.sqlite\n"
        << QStringList{"--db", "$DB", "list"} << 0 << "anna (Анна)";
    // The same file without --db on the command line: the server opens the file's database, finds
    // no schema, and exits with 1.
    QTest::newRow("file's database not migrated")
        << "db = sqlite:$DIR/other.sqlite\n"
        << list << 1 << "не создана или устарела; выполните vesk-server --init";
    // A value from the file is checked the same way as on the command line, and the error names
    // the option with its "--" prefix.
    QTest::newRow("limit from the file is checked")
        << "db = $DB\nmax-connections = many\n"
        << list << 1 << "--max-connections: ожидается целое число";
    QTest::newRow("limit on the command line wins")
        << "db = $DB\nlogin-timeout = 0\n"
        << QStringList{"--login-timeout", "5", "list"} << 0 << "anna (Анна)";
    QTest::newRow("listen address from the file")
        << "db = $DB\nlisten = 127.0.0.1:port\n"
        << QStringList() << 1 << "--listen: ожидается ХОСТ:ПОРТ, получено 127.0.0.1:port";
    QTest::newRow("switch in the file") << "db = $DB\n# next\ninit = yes\n"
                                        << list << 2 << "строка 3: неизвестный параметр init";
    QTest::newRow("unknown option") << "database = $DB\n"
                                    << list << 2 << "строка 1: неизвестный параметр database";
    QTest::newRow("line without a value") << "db =\n"
                                          << list << 2 << "строка 1: у параметра db нет значения";
    QTest::newRow("not an option line") << "[server]\ndb = $DB\n"
                                        << list << 2 << "строка 1: ожидается «параметр = значение»";
    // The settings file may not point to another settings file.
    QTest::newRow("file names another file")
        << "config = /etc/other.conf\n"
        << list << 2 << "config задаётся только в командной строке";
}

void ServerConfigFileTest::combine()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    // Takes its text by value, so the row's data is untouched. The same substitution is applied to
    // the file and to every command-line word.
    const auto expand = [this](QString text) {
        return text.replace(QStringLiteral("$DB"), m_db->url())
            .replace(QStringLiteral("$DIR"), m_db->folder());
    };
    const QString path = QDir(m_db->folder()).filePath("vesk-server.conf");
    QFile config(path);
    // Each row rewrites the same file, and Truncate keeps a longer earlier text from leaving a
    // tail behind.
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(expand(file).toUtf8());
    config.close();
    QStringList words{"--config", path};
    for (const QString &argument : std::as_const(arguments))
        words.append(expand(argument));

    QProcess process;
    process.start(ServerProcess::binary(), words);
    QVERIFY(process.waitForFinished(60000));
    // Standard output and standard error are joined, so a row's expected text may come from either
    // stream.
    const QString printed =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

QTEST_GUILESS_MAIN(ServerConfigFileTest)

#include "ServerConfigFileTest.moc"
