// The administrative subcommands of vesk-server, run as a script would run them: user add and
// passwd reading the password from standard input, grant, revoke and list.
#include "BackendTestMain.h"
#include "Database.h"
#include "PasswordHash.h"
#include "ServerProcess.h"
#include "UserStore.h"

#include <memory>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

// Runs the server's administrative subcommands against the backend given to the constructor. Each
// test function gets its own server and database through init and cleanup.
class ServerCliTest : public QObject
{
    Q_OBJECT

public:
    explicit ServerCliTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void helpNamesEverySubcommand();

private:
    // "grant anna 7 --business 2 < input": the words, then what goes to standard input.
    ServerProcess::Result runLine(const QString &line);
    QString listingOf(const QString &login);

    TestDatabase::Backend m_backend;
    // Created in init and destroyed in cleanup, so every test function starts from a database that
    // holds only the init user and the two businesses.
    std::unique_ptr<ServerProcess> m_server;
};

void ServerCliTest::init()
{
    m_server = std::make_unique<ServerProcess>(m_backend);
    // The " < first" tail becomes the line "first\n" on standard input, so the init user's
    // password is "first". That is the password each data row expects when its lines leave the
    // password alone.
    const auto created = runLine(QStringLiteral("--init user add anna --fio Анна < first"));
    QVERIFY2(created.exitCode == 0, qPrintable(created.err));
    // Two businesses for the grants.
    server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
    // These rows go straight into the database after the --init run above has created the schema.
    // The currency row comes first because both business rows refer to id_cur 1. Grants may then
    // name business 1 or 2, while 77 stays unknown.
    db.exec(QStringLiteral("INSERT INTO currency (id_cur, name) VALUES (1, 'Рубль')"));
    db.exec(QStringLiteral("INSERT INTO business (id_business, name, id_cur) VALUES "
                           "(1, 'Север', 1), (2, 'Восток', 1)"));
}

void ServerCliTest::cleanup()
{
    m_server.reset();
}

ServerProcess::Result ServerCliTest::runLine(const QString &line)
{
    // The split is on " < " with its spaces. "user passwd anna < second" gives the words "user
    // passwd anna" and the input "second\n". "user passwd anna < " gives an empty second part, so
    // only "\n" is sent. A line without " < " sends nothing.
    const QStringList parts = line.split(QStringLiteral(" < "));
    const QByteArray input = parts.size() > 1 ? (parts[1] + u'\n').toUtf8() : QByteArray();
    // Words are separated by single spaces and empty parts are skipped, so no argument can itself
    // contain a space.
    return m_server->runCommand(parts[0].split(u' ', Qt::SkipEmptyParts), input);
}

// The user's line and right lines from "list".
QString ServerCliTest::listingOf(const QString &login)
{
    // Parses the whole "list" output. Each unindented line starts a user and is kept from its
    // second word on. The indented lines after it are that user's rights and are kept trimmed.
    const auto listed = runLine(QStringLiteral("list"));
    QStringList result;
    bool inside = false;
    for (const QString &line : listed.out.split(u'\n')) {
        // An unindented line switches the state for every line below it. The empty line after the
        // final newline has an empty second word, so it ends the user's block instead of matching.
        if (!line.startsWith(u' '))
            inside = line.section(u' ', 1, 1) == login;
        if (inside)
            result.append(line.startsWith(u' ') ? line.trimmed() : line.section(u' ', 1));
    }
    return result.join(u'\n');
}

void ServerCliTest::commands_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exitCode");      // of the last line
    QTest::addColumn<QString>("errorText"); // part of its standard error; empty: none expected
    // The lines of one user (the first word) from "list" afterwards.
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("password"); // anna's password afterwards

    // With no lines, commands skips the exit-code check and only the listing and the password left
    // by init are compared.
    QTest::newRow("added") << QStringList() << 0 << QString() << "anna (Анна)"
                           << "first";
    QTest::newRow("ppp user") << QStringList{"user add petr --fio Пётр --ppp < p"} << 0
                              << QString() << "petr (Пётр) ppp" << "first";
    QTest::newRow("login taken") << QStringList{"user add anna --fio Другая < x"} << 1
                                 << "Пользователь anna уже существует"
                                 << "anna (Анна)"
                                 << "first";
    QTest::newRow("password changed")
        << QStringList{"user passwd anna < second"} << 0 << QString() << "anna (Анна)"
        << "second";
    QTest::newRow("password of nobody")
        << QStringList{"user passwd ghost < second"} << 1 << "Пользователь ghost не найден"
        << "anna (Анна)"
        << "first";
    // The input is only a newline, which must be refused while the old password still verifies.
    QTest::newRow("empty password") << QStringList{"user passwd anna < "} << 1
                                    << "Пароль не введён" << "anna (Анна)" << "first";
    // Granting right 1 on business 2 twice still ends with exit code 0. The listing shows that
    // grant only once.
    QTest::newRow("grants") << QStringList{"grant anna 7", "grant anna 1 --business 2",
                                           "grant anna 1 --business 2"}
                            << 0 << QString()
                            << "anna (Анна)\n1 Складские операции — предприятие 2\n"
                               "7 Архив операций — все предприятия"
                            << "first";
    // A revoke with --business removes only the grant for that business, and the grant for
    // business 2 stays.
    QTest::newRow("revoke one business")
        << QStringList{"grant anna 1 --business 1", "grant anna 1 --business 2",
                       "revoke anna 1 --business 1"}
        << 0 << QString() << "anna (Анна)\n1 Складские операции — предприятие 2"
        << "first";
    // A revoke without --business removes the right's grants for every business, both the one
    // without a business and the one for business 2.
    QTest::newRow("revoke every grant")
        << QStringList{"grant anna 1", "grant anna 1 --business 2", "revoke anna 1"} << 0
        << QString() << "anna (Анна)"
        << "first";
    QTest::newRow("unknown right") << QStringList{"grant anna 5"} << 1 << "Неизвестный код права 5"
                                   << "anna (Анна)"
                                   << "first";
    QTest::newRow("unknown business")
        << QStringList{"grant anna 1 --business 77"} << 1 << "Предприятие 77 не найдено"
        << "anna (Анна)"
        << "first";
    QTest::newRow("unknown command")
        << QStringList{"user remove anna"} << 1 << "Неизвестная команда"
        << "anna (Анна)"
        << "first";
    // Server options given next to "list" are still checked, and a bad value fails the whole run
    // with exit code 1.
    QTest::newRow("limit out of range")
        << QStringList{"list --login-timeout 0"} << 1
        << "--login-timeout: ожидается целое число от 1" << "anna (Анна)"
        << "first";
    QTest::newRow("limit not a number")
        << QStringList{"list --max-connections many"} << 1
        << "--max-connections: ожидается целое число" << "anna (Анна)"
        << "first";
    QTest::newRow("certificate without key")
        << QStringList{"list --tls-cert server.pem"} << 1
        << "Для TLS нужны оба параметра: --tls-cert и --tls-key" << "anna (Анна)"
        << "first";
    // Exit code 0 together with a notice on standard error: unlocking a name that never failed is
    // reported but not treated as an error.
    QTest::newRow("unlock a name never locked")
        << QStringList{"user unlock anna"} << 0 << "no failed logins recorded for: anna"
        << "anna (Анна)"
        << "first";
}

void ServerCliTest::commands()
{
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QFETCH(QString, errorText);
    QFETCH(QString, listing);
    QFETCH(QString, password);
    ServerProcess::Result last;
    // The lines run in order, and only the last one's exit code and standard error are checked.
    // Earlier lines affect only the final state.
    for (const QString &line : lines)
        last = runLine(line);
    if (!lines.isEmpty()) {
        QCOMPARE(last.exitCode, exitCode);
        if (!errorText.isEmpty())
            QVERIFY2(last.err.contains(errorText), qPrintable(last.err));
    }
    // The login comes from the first word of the expected listing. For example, "petr (Пётр) ppp"
    // looks up "petr".
    QCOMPARE(listingOf(listing.section(u' ', 0, 0)), listing);
    server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
    const auto user = server::UserStore(db).find(QStringLiteral("anna"));
    QVERIFY(user.has_value());
    // The stored hash must accept the expected password and must not contain it as plain text.
    QVERIFY(server::PasswordHash::verify(user->passwordHash, password));
    QVERIFY(!user->passwordHash.contains(password));
}

void ServerCliTest::helpNamesEverySubcommand()
{
    const auto help = runLine(QStringLiteral("--help"));
    QCOMPARE(help.exitCode, 0);
    // Every subcommand and a sample of server options must appear somewhere in the help text.
    for (const char *text :
         {"user add LOGIN", "user passwd LOGIN", "user unlock LOGIN", "grant LOGIN CODE",
          "revoke LOGIN CODE", "list", "--databases", "--demo-password", "Live sessions",
          "--max-connections", "--transaction-timeout", "--tls-cert"}) {
        QVERIFY2(help.out.contains(QLatin1String(text)), text);
    }
}

VESK_BACKEND_TEST_MAIN(ServerCliTest)

#include "ServerCliTest.moc"
