#include "ServerCli.h"

#include "Database.h"
#include "DatabaseBackup.h"
#include "DemoLoader.h"
#include "LoginLocks.h"
#include "Migrator.h"
#include "PasswordHash.h"
#include "ServerConfig.h"
#include "ServerConfigFile.h"
#include "ServiceRegistry.h"
#include "TcpListener.h"
#include "UserStore.h"
#include "VeskError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTextStream>

#include <cstdio>

namespace vesk::server {

namespace {

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

const char *const helpText = R"(
Subcommands (act on the database of --db, then exit):
  user add LOGIN --fio TEXT [--ppp]   add a user; the password is read from standard input
  user passwd LOGIN                   set a password read from standard input
  user unlock LOGIN                   lift the lock of a login name after failed logins
  grant LOGIN CODE [--business ID]    grant a right, for every business or for one
  revoke LOGIN CODE [--business ID]   revoke a right: every grant of the code, or that of
                                      one business
  list                                the users and their rights
  history ID                          the history of operation ID: who changed what, when
  backup --to FILE [--force]          copy the database while the server serves it (SQLite:
                                      online backup; PostgreSQL: pg_dump)
  restore --from FILE [--force]       load a copy into the database; refused when the
                                      database holds data, unless --force
  business negative-stock ID on|off   forbid (on) or allow (off, the default) remainders
                                      below zero in the warehouses of business ID
Live sessions belong to the running server process and cannot be listed from here.

Without a subcommand the server listens for workstations (default 127.0.0.1:211).
Limits (--max-connections and the others) hold for that listening server.
Database URLs: sqlite:PATH or postgresql://user[:password]@host:port/db.

--config FILE reads options from a file, one "name = value" line each (the long name
without dashes, e.g. "db = sqlite:/var/lib/vesk/vesk.sqlite", "listen = 0.0.0.0:211");
'#' starts a comment. Only options with a value may be set there; the command line wins.
)";

QString readPasswordLine()
{
    QTextStream in(stdin);
    QString password = in.readLine();
    if (password.isEmpty())
        throw VeskError(
            QStringLiteral("Пароль не введён (ожидается строка на стандартном вводе)"));
    return password;
}

std::optional<qint64> businessOption(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("business")))
        return std::nullopt;
    bool ok = false;
    const qint64 id = parser.value(QStringLiteral("business")).toLongLong(&ok);
    if (!ok)
        throw VeskError(QStringLiteral("--business: ожидается номер предприятия"));
    return id;
}

int rightCode(const QString &text)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    if (!ok)
        throw VeskError(QStringLiteral("Код права должен быть числом: %1").arg(text));
    return code;
}

QString defaultDatabaseFile()
{
    // The folder is made on first use, private to the server's user (see Database).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("vesk.sqlite"));
}

qint64 numberOption(const QCommandLineParser &parser, const char *name, qint64 min, qint64 max)
{
    bool ok = false;
    const QString text = parser.value(QLatin1String(name));
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw VeskError(QStringLiteral("--%1: ожидается целое число от %2 до %3, получено %4")
                            .arg(QLatin1String(name))
                            .arg(min)
                            .arg(max)
                            .arg(text));
    return value;
}

// Each limit keeps its default unless its option is given.
ServerLimits limitsFrom(const QCommandLineParser &parser)
{
    ServerLimits limits;
    const auto set = [&](const char *name, auto &field, qint64 min, qint64 max) {
        if (parser.isSet(QLatin1String(name)))
            field = std::remove_reference_t<decltype(field)>(numberOption(parser, name, min,
                                                                          max));
    };
    constexpr qint64 Day = 24 * 3600;
    set("max-connections", limits.maxConnections, 1, 100000);
    set("max-connections-per-address", limits.maxConnectionsPerAddress, 1, 100000);
    set("max-login-checks", limits.maxConcurrentLoginChecks, 1, 256);
    set("login-timeout", limits.loginIdleTimeout, 1, Day * 1000);
    set("transaction-timeout", limits.transactionIdleTimeout, 1, Day * 1000);
    set("login-lock-failures", limits.loginFailuresBeforeLock, 1, 1000);
    set("login-lock-time", limits.loginLockDuration, 1, Day);
    set("max-whole-answer", limits.maxWholeAnswerBytes, 1024, 64 * 1024 * 1024);
    return limits;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VeskError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The server's certificate (with its chain after it) and private key, both PEM.
std::optional<QSslConfiguration> tlsFrom(const QCommandLineParser &parser)
{
    const QString certificatePath = parser.value(QStringLiteral("tls-cert"));
    const QString keyPath = parser.value(QStringLiteral("tls-key"));
    if (certificatePath.isEmpty() && keyPath.isEmpty())
        return std::nullopt;
    if (certificatePath.isEmpty() || keyPath.isEmpty())
        throw VeskError(QStringLiteral("Для TLS нужны оба параметра: --tls-cert и --tls-key"));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readFile(certificatePath));
    if (chain.isEmpty())
        throw VeskError(
            QStringLiteral("В файле %1 нет сертификата в формате PEM").arg(certificatePath));
    const QByteArray keyBytes = readFile(keyPath);
    QSslKey key;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        key = QSslKey(keyBytes, algorithm);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        throw VeskError(QStringLiteral("В файле %1 нет закрытого ключа в формате PEM (без "
                                       "пароля)")
                            .arg(keyPath));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // workstations log in instead
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

ServerConfig configFrom(const QCommandLineParser &parser)
{
    ServerConfig config;
    config.limits = limitsFrom(parser);
    config.tls = tlsFrom(parser);
    if (parser.isSet(QStringLiteral("db"))) {
        config.databases.append({QString::fromLatin1(ServerConfig::DefaultName),
                                 DatabaseUrl::parse(parser.value(QStringLiteral("db")))});
    }
    if (parser.isSet(QStringLiteral("databases"))) {
        const QStringList entries =
            parser.value(QStringLiteral("databases")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &entry : entries) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals <= 0)
                throw VeskError(
                    QStringLiteral("--databases: ожидается ИМЯ=URL, получено %1").arg(entry));
            const QString name = entry.left(equals).trimmed();
            if (config.find(name))
                throw VeskError(QStringLiteral("--databases: имя %1 повторяется").arg(name));
            config.databases.append({name, DatabaseUrl::parse(entry.mid(equals + 1).trimmed())});
        }
    }
    if (config.databases.isEmpty()) {
        config.databases.append(
            {QString::fromLatin1(ServerConfig::DefaultName),
             DatabaseUrl::parse(QStringLiteral("sqlite:") + defaultDatabaseFile())});
    }
    return config;
}

void prepareDatabase(const QString &name, const DatabaseUrl &url, bool init)
{
    Database db(url);
    Migrator migrator(db);
    if (init) {
        const QStringList applied = migrator.migrate();
        qInfo().noquote() << "database" << name << url.display() << "- migrations applied:"
                          << (applied.isEmpty() ? QStringLiteral("none") : applied.join(u' '));
    } else if (!migrator.isCurrent()) {
        throw VeskError(QStringLiteral("Схема базы данных %1 не создана или устарела; "
                                       "выполните vesk-server --init")
                            .arg(url.display()));
    }
}

// One line per change of the operation, oldest first: when, who, what was done and, for a
// changed field, its old and new value.
QString operationHistory(Database &db, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok || !db.scalar(QStringLiteral("SELECT 1 FROM vesk_oper WHERE id_vesk_oper = ?"), {id})
                    .isValid()) {
        throw VeskError(QStringLiteral("Операция %1 не найдена").arg(idText));
    }
    QString text;
    QTextStream out(&text);
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("SELECT a.changed_at, u.login, a.action, a.field, a.old_value, "
                       "a.new_value FROM oper_audit a LEFT JOIN users u ON u.id_user = a.id_user "
                       "WHERE a.id_vesk_oper = ? ORDER BY a.id_oper_audit"),
        {id},
        {FieldType::DateTime, FieldType::String, FieldType::String, FieldType::String,
         FieldType::String, FieldType::String});
    for (const QVariantList &row : rows) {
        out << row[0].toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) << "  "
            << row[1].toString() << "  " << row[2].toString();
        if (!row[3].isNull()) {
            out << "  " << row[3].toString() << ": «" << row[4].toString() << "» -> «"
                << row[5].toString() << "»";
        }
        out << '\n';
    }
    if (rows.isEmpty())
        out << "Изменений операции " << id << " не записано\n";
    return text;
}

int runSubcommand(const QStringList &words, const QCommandLineParser &parser,
                  const DatabaseUrl &url, const ServerLimits &limits)
{
    Database db(url);
    UserStore users(db);
    const QString command = words.value(0);
    const auto expect = [&](qsizetype count) {
        if (words.size() != count)
            throw VeskError(
                QStringLiteral("Неверные аргументы команды %1; см. --help").arg(command));
    };
    if (command == QLatin1String("user") && words.value(1) == QLatin1String("add")) {
        expect(3);
        if (!parser.isSet(QStringLiteral("fio")))
            throw VeskError(QStringLiteral("user add: нужен --fio"));
        const qint64 id = users.add(words[2], parser.value(QStringLiteral("fio")),
                                    parser.isSet(QStringLiteral("ppp")), readPasswordLine());
        qInfo().noquote() << "user added:" << words[2] << "id" << id;
    } else if (command == QLatin1String("user") && words.value(1) == QLatin1String("passwd")) {
        expect(3);
        users.setPassword(words[2], readPasswordLine());
        qInfo().noquote() << "password changed:" << words[2];
    } else if (command == QLatin1String("user") && words.value(1) == QLatin1String("unlock")) {
        expect(3);
        const bool locked = LoginLocks(db, limits).unlock(words[2]);
        qInfo().noquote() << (locked ? "unlocked:" : "no failed logins recorded for:")
                          << words[2];
    } else if (command == QLatin1String("grant") || command == QLatin1String("revoke")) {
        expect(3);
        const int code = rightCode(words[2]);
        if (command == QLatin1String("grant"))
            users.grant(words[1], code, businessOption(parser));
        else
            users.revoke(words[1], code, businessOption(parser));
    } else if (command == QLatin1String("list")) {
        expect(1);
        QTextStream(stdout) << users.listing();
    } else if (command == QLatin1String("history")) {
        expect(2);
        QTextStream(stdout) << operationHistory(db, words[1]);
    } else if (command == QLatin1String("business") &&
               words.value(1) == QLatin1String("negative-stock")) {
        expect(4);
        bool ok = false;
        const qint64 id = words[2].toLongLong(&ok);
        const QString state = words[3];
        if (!ok || (state != QLatin1String("on") && state != QLatin1String("off")))
            throw VeskError(QStringLiteral("Неверные аргументы команды business; см. --help"));
        const bool forbid = state == QLatin1String("on");
        if (db.run(QStringLiteral("UPDATE business SET forbid_negative_stock = ? "
                                  "WHERE id_business = ?"),
                   {forbid ? 1 : 0, id}) == 0)
            throw VeskError(QStringLiteral("Бизнес %1 не найден").arg(id));
        qInfo().noquote() << "business" << id
                          << (forbid ? "forbids negative remainders"
                                     : "allows negative remainders");
    } else {
        throw VeskError(
            QStringLiteral("Неизвестная команда %1; см. --help").arg(words.join(u' ')));
    }
    return 0;
}

int runBackupCommand(const QStringList &words, const QCommandLineParser &parser,
                     const DatabaseUrl &url)
{
    const bool backup = words[0] == QLatin1String("backup");
    const QString fileOption = backup ? QStringLiteral("to") : QStringLiteral("from");
    if (words.size() != 1 || !parser.isSet(fileOption))
        throw VeskError(
            QStringLiteral("%1: нужен --%2 ФАЙЛ; см. --help").arg(words[0], fileOption));
    const QString file = parser.value(fileOption);
    const bool force = parser.isSet(QStringLiteral("force"));
    DatabaseBackup copies(url);
    if (backup) {
        copies.backup(file, force);
        qInfo().noquote() << "Копия базы" << url.display() << "записана в" << file;
        return 0;
    }
    const QList<int> versions = copies.restore(file, force);
    qInfo().noquote() << "База" << url.display() << "восстановлена из" << file << "- версия схемы"
                      << versions.constLast();
    Database db(url);
    if (!Migrator(db).isCurrent())
        qInfo().noquote() << "Схема копии старее этого сервера: выполните vesk-server --init";
    return 0;
}

bool parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535)
        return false;
    port = quint16(number);
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return false;
    return true;
}

QString demoPassword(const QCommandLineParser &parser)
{
    const QString path = parser.value(QStringLiteral("demo-password-file"));
    if (path.isEmpty())
        return parser.value(QStringLiteral("demo-password"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VeskError(QStringLiteral("Не удалось прочитать файл пароля %1: %2")
                            .arg(path, file.errorString()));
    const QString password = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (password.isEmpty())
        throw VeskError(QStringLiteral("Файл пароля %1 пуст").arg(path));
    return password;
}

// Every database is checked first, so that a refusal leaves all of them as they were.
void loadDemo(const ServerConfig &config, QString password, const ServiceRegistry &registry)
{
    for (const auto &[name, url] : config.databases) {
        Database db(url);
        if (DemoLoader(db).isLoaded())
            throw VeskError(DemoLoader::alreadyLoadedMessage());
    }
    if (password.isEmpty()) {
        password = PasswordHash::generate();
        QTextStream(stdout) << "Пароль демонстрационных пользователей (manager, clerk, ppp): "
                            << password << Qt::endl;
    }
    for (const auto &[name, url] : config.databases) {
        Database db(url);
        DemoLoader(db).load(password, QStringLiteral(":/demo"), registry.demoSteps());
        qInfo().noquote() << "demo data loaded into" << name;
    }
}

} // namespace

int ServerCli::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vesk application server") +
                                     QString::fromUtf8(helpText));
    parser.addHelpOption();
    const QList<QCommandLineOption> options{
        {QStringLiteral("config"),
         QStringLiteral("Read options from this file first; the command line wins."),
         QStringLiteral("path")},
        {QStringLiteral("to"), QStringLiteral("File the copy is written to, for backup."),
         QStringLiteral("path")},
        {QStringLiteral("from"), QStringLiteral("File the copy is read from, for restore."),
         QStringLiteral("path")},
        {QStringLiteral("force"),
         QStringLiteral("Let backup replace an existing file and restore replace a database "
                        "that holds data.")},
        {QStringLiteral("db"),
         QStringLiteral("Database URL (default: a SQLite file in the "
                        "server's data folder)."),
         QStringLiteral("url")},
        {QStringLiteral("databases"),
         QStringLiteral("More databases a workstation can select with Vesk_SetBaseName: "
                        "NAME=URL,NAME=URL. --db is named \"vesk\"; the first one listed is "
                        "where sessions start."),
         QStringLiteral("list")},
        {QStringLiteral("listen"),
         QStringLiteral("Address to listen on (default "
                        "127.0.0.1:211; port 0 picks a free one)."),
         QStringLiteral("host:port"), QStringLiteral("127.0.0.1:211")},
        {QStringLiteral("init"), QStringLiteral("Create or migrate the schema of every "
                                                "database.")},
        {QStringLiteral("demo"), QStringLiteral("Load the demo data set (users manager, clerk, "
                                                "ppp) into every database; refused when "
                                                "already loaded.")},
        {QStringLiteral("demo-password"),
         QStringLiteral("Password of the demo users (default: "
                        "generated and printed once)."),
         QStringLiteral("text")},
        {QStringLiteral("demo-password-file"),
         QStringLiteral("Read the password of the demo users from the first line of a file "
                        "(keeps it out of the process list)."),
         QStringLiteral("path")},
        {QStringLiteral("fio"), QStringLiteral("Full name, for user add."),
         QStringLiteral("text")},
        {QStringLiteral("ppp"), QStringLiteral("Mark the user as a PPP user, for user add.")},
        {QStringLiteral("business"), QStringLiteral("Business id, for grant and revoke."),
         QStringLiteral("id")},
        {QStringLiteral("tls-cert"),
         QStringLiteral("Speak TLS: the server's certificate (PEM, its chain after it)."),
         QStringLiteral("path")},
        {QStringLiteral("tls-key"),
         QStringLiteral("Speak TLS: the private key of the certificate (PEM, no passphrase)."),
         QStringLiteral("path")},
        {QStringLiteral("max-connections"),
         QStringLiteral("Connections served at once (default 200)."), QStringLiteral("n")},
        {QStringLiteral("max-connections-per-address"),
         QStringLiteral("Connections served at once from one address (default 50)."),
         QStringLiteral("n")},
        {QStringLiteral("max-login-checks"),
         QStringLiteral("Password checks run at once, 64 MiB each; more logins wait "
                        "(default 4)."),
         QStringLiteral("n")},
        {QStringLiteral("login-timeout"),
         QStringLiteral("Milliseconds a connection has to log in, counted from connecting "
                        "(default 60000)."),
         QStringLiteral("ms")},
        {QStringLiteral("transaction-timeout"),
         QStringLiteral("Milliseconds an open transaction may go without a statement before "
                        "it is rolled back (default 30000)."),
         QStringLiteral("ms")},
        {QStringLiteral("login-lock-failures"),
         QStringLiteral("Failed logins in a row that lock a login name (default 10)."),
         QStringLiteral("n")},
        {QStringLiteral("login-lock-time"),
         QStringLiteral("Seconds a locked login name stays locked (default 900)."),
         QStringLiteral("s")},
        {QStringLiteral("max-whole-answer"),
         QStringLiteral("Bytes of an open answer sent in one piece; a larger one must be asked "
                        "for in parts (default 8388608)."),
         QStringLiteral("bytes")},
    };
    parser.addOptions(options);
    QStringList merged;
    try {
        QSet<QString> valueOptions;
        for (const QCommandLineOption &option : options) {
            if (!option.valueName().isEmpty())
                valueOptions.unite(QSet<QString>(option.names().cbegin(),
                                                 option.names().cend()));
        }
        merged = ServerConfigFile::merge(arguments, valueOptions);
    } catch (const VeskError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return ExitUsage;
    }
    if (!parser.parse(merged)) {
        QTextStream(stderr) << parser.errorText() << '\n';
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    try {
        const ServerConfig config = configFrom(parser);
        const QStringList words = parser.positionalArguments();
        const bool init = parser.isSet(QStringLiteral("init"));
        QHostAddress address;
        quint16 port = 0;
        if (words.isEmpty() && !parseListen(parser.value(QStringLiteral("listen")), address, port))
            throw VeskError(QStringLiteral("--listen: ожидается ХОСТ:ПОРТ, получено %1")
                                .arg(parser.value(QStringLiteral("listen"))));
        // A copy is taken and loaded whatever the schema's version: before an upgrade too.
        if (words.value(0) == QLatin1String("backup") ||
            words.value(0) == QLatin1String("restore"))
            return runBackupCommand(words, parser, config.defaultDatabase());
        if (!words.isEmpty()) {
            prepareDatabase(config.defaultName(), config.defaultDatabase(), init);
            return runSubcommand(words, parser, config.defaultDatabase(), config.limits);
        }
        for (const auto &[name, url] : config.databases)
            prepareDatabase(name, url, init);
        if (parser.isSet(QStringLiteral("demo")))
            loadDemo(config, demoPassword(parser), m_registry);
        TcpListener listener(m_registry, config);
        if (!listener.listen(address, port))
            throw VeskError(
                QStringLiteral("Не удалось слушать %1: %2")
                    .arg(parser.value(QStringLiteral("listen")), listener.errorString()));
        qInfo().noquote() << "listening on"
                          << QStringLiteral("%1:%2")
                                 .arg(listener.serverAddress().toString())
                                 .arg(listener.serverPort());
        return QCoreApplication::exec();
    } catch (const VeskError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return ExitError;
    }
}

} // namespace vesk::server
