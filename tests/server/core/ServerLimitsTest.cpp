// A hostile client against the real vesk-server with short limits: connections in total and
// per address, the small and short-lived connection before login, floods of requests, requests
// and answers too large to hold, an idle transaction that would stop every other writer,
// password guessing per name and per address, malformed request ids, and what the client and
// the log are told.
#include "BackendTestMain.h"
#include "RawClient.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "VeskError.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <sys/stat.h>

using namespace vesk;
using vesk::test::RawClient;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// Passed to --transaction-timeout. The transaction tests sleep 2000 ms, which is 500 ms past it,
// and poll every 300 ms over 3000 ms.
constexpr int TransactionTimeoutMs = 1500;
const QString WrongPassword = QStringLiteral("guess");
// The exact texts of a refused login, a login slowed for the address, and a name locked after
// failures. Answers are compared to these whole.
const QString Refused = QStringLiteral("Неверное имя или пароль");
const QString TooFast =
    QStringLiteral("Слишком частые попытки входа; повторите через несколько секунд");
const QString Locked = QStringLiteral("Вход под этим именем временно заблокирован после "
                                      "неудачных попыток; повторите позже или обратитесь к "
                                      "администратору");

// Every measure inserted here gets the short name "лим". measureNames filters on it, so only rows
// made by these tests are counted.
DeltaRow insertMeasure(const QString &name)
{
    DeltaRow row;
    row.kind = DeltaRow::Kind::Insert;
    row.newValues = {{QStringLiteral("Name"), name}, {QStringLiteral("ShortName"), "лим"}};
    return row;
}

// Turns an answer into one string. A missing answer becomes "<closed>", success gives the result
// text, and failure gives the error. A ping's answer therefore compares equal to an empty string,
// and a successful DoLogin compares equal to "1".
QString answerText(const std::optional<wire::Response> &answer)
{
    if (!answer)
        return QStringLiteral("<closed>");
    return answer->ok ? answer->result.toString() : answer->error;
}

wire::Request ping(quint64 id)
{
    wire::Request request;
    request.id = id;
    request.op = wire::Op::Ping;
    return request;
}

// The resident memory of a process in KiB, or -1 where the system does not tell.
qint64 residentKb(qint64 pid)
{
    // Reads a line such as "VmRSS:   12345 kB". mid(6) drops the label, simplified gives "12345
    // kB", and the first word 12345 is returned. If the file cannot be opened or has no such line,
    // the result is -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// Both servers start once for the whole test case, so lock counters, address failures and inserted
// measures carry over between test functions. Each test therefore uses source addresses of its own
// and unlocks names that later tests log in with.
class ServerLimitsTest : public QObject
{
    Q_OBJECT

public:
    explicit ServerLimitsTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void connectionLimits();
    void idleBeforeLoginIsClosed();
    void requestsDoNotExtendTheTimeToLogIn();
    void floodBeforeLoginStaysBounded_data();
    void floodBeforeLoginStaysBounded();
    void requestOfTooManyValuesRefused();
    void wholeAnswerSizeLimited_data();
    void wholeAnswerSizeLimited();
    void requestSizeBeforeAndAfterLogin_data();
    void requestSizeBeforeAndAfterLogin();
    void readingTransactionLeavesWritersFree();
    void idleTransactionIsRolledBack();
    void requestsWithoutStatementsDoNotKeepATransaction_data();
    void requestsWithoutStatementsDoNotKeepATransaction();
    void failuresCountPerName();
    void lockRunsOutAndAdministratorUnlocks();
    void parallelGuessesFromOneAddress();
    void burstOfGuessesForOneName();
    void addressFailuresLeaveOtherNamesFree();
    void loginWhileAnotherSessionWrites();
    void parallelLoginsWaitForACheck();
    void malformedRequestIds_data();
    void malformedRequestIds();
    void databaseRefusalsInRussian();
    void logLinesEscapedAndCapped();
    void databaseFileIsPrivate();

private:
    std::unique_ptr<wire::RemoteConnection> connectAs(const QString &login);
    // DoLogin on a fresh connection from the address: "1" or the refusal.
    QString logIn(const QString &from, const QString &login, bool rightPassword);
    QStringList measureNames(wire::RemoteConnection &connection);

    TestDatabase::Backend m_backend;
    std::unique_ptr<ServerProcess> m_server;  // short timeouts, login lock after 3 failures
    std::unique_ptr<ServerProcess> m_crowded; // room for three connections, two per address
};

void ServerLimitsTest::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(m_backend);
    // The login timeout is 1000 ms and a name locks after 3 failures for the lock time that the
    // tests wait out as two seconds. Only one password check runs at a time, and a whole dataset
    // answer may be at most 1024 bytes.
    m_server->start({QStringLiteral("--login-timeout"), QStringLiteral("1000"),
                     QStringLiteral("--transaction-timeout"), QString::number(TransactionTimeoutMs),
                     QStringLiteral("--login-lock-failures"), QStringLiteral("3"),
                     QStringLiteral("--login-lock-time"), QStringLiteral("2"),
                     QStringLiteral("--max-login-checks"), QStringLiteral("1"),
                     QStringLiteral("--max-whole-answer"), QStringLiteral("1024")});
    m_crowded = std::make_unique<ServerProcess>(m_backend);
    m_crowded->start({QStringLiteral("--max-connections"), QStringLiteral("3"),
                      QStringLiteral("--max-connections-per-address"), QStringLiteral("2")});
}

void ServerLimitsTest::cleanupTestCase()
{
    m_server.reset();
    m_crowded.reset();
}

// The DoLogin result is not checked here. Tests that need to see a refusal use logIn, which reads
// the raw answer.
std::unique_ptr<wire::RemoteConnection> ServerLimitsTest::connectAs(const QString &login)
{
    auto connection = std::make_unique<wire::RemoteConnection>();
    connection->setHost(m_server->host());
    connection->setPort(m_server->port());
    connection->open();
    QVariantList args{login, m_server->password()};
    connection->call(QStringLiteral("DoLogin"), args);
    return connection;
}

QString ServerLimitsTest::logIn(const QString &from, const QString &login, bool rightPassword)
{
    // A new connection from the given source address for each attempt, so the counters being
    // tested live in the server and not in the connection.
    RawClient client(m_server->host(), m_server->port(), from);
    client.sendRequest(
        RawClient::call(1, QStringLiteral("DoLogin"),
                        {login, rightPassword ? m_server->password() : WrongPassword}));
    return answerText(client.answer());
}

QStringList ServerLimitsTest::measureNames(wire::RemoteConnection &connection)
{
    // Takes the name from column 1 of each row whose column 2 holds the short name used by
    // insertMeasure. Missing columns read as empty strings and never match.
    const DataPacket packet = connection.openProvider(QStringLiteral("dsMeasureGetList"), {});
    QStringList names;
    for (const QVariantList &row : packet.rows) {
        if (row.value(2).toString() == QStringLiteral("лим"))
            names.append(row.value(1).toString());
    }
    return names;
}

void ServerLimitsTest::connectionLimits()
{
    const auto client = [this](const QString &from) {
        return std::make_unique<RawClient>(m_crowded->host(), m_crowded->port(), from);
    };
    const auto pingText = [](RawClient &raw) {
        raw.sendRequest(ping(4));
        return answerText(raw.answer());
    };
    // The crowded server allows 2 connections per address and 3 in total. The first two from one
    // address are served, and the third is refused by the server without having sent anything.
    auto first = client(QStringLiteral("127.0.0.1"));
    auto second = client(QStringLiteral("127.0.0.1"));
    QCOMPARE(pingText(*first), QString());
    QCOMPARE(pingText(*second), QString());
    auto third = client(QStringLiteral("127.0.0.1"));
    QCOMPARE(answerText(third->answer()),
             QStringLiteral("Слишком много подключений с адреса 127.0.0.1"));
    QVERIFY(third->closedByServer());
    // A second address brings the total to three, so a third address is refused by the overall
    // limit and gets a different message.
    auto other = client(QStringLiteral("127.0.0.2"));
    QCOMPARE(pingText(*other), QString());
    auto beyond = client(QStringLiteral("127.0.0.3"));
    QCOMPARE(answerText(beyond->answer()),
             QStringLiteral("Сервер перегружен: слишком много подключений; повторите позже"));
    QVERIFY(beyond->closedByServer());
    // A closed connection makes room again.
    first.reset();
    const QDeadlineTimer deadline(10000);
    QString again = QStringLiteral("<not tried>");
    while (again != QString() && !deadline.hasExpired()) {
        QThread::msleep(100);
        auto retry = client(QStringLiteral("127.0.0.1"));
        again = pingText(*retry);
    }
    QCOMPARE(again, QString());
}

void ServerLimitsTest::idleBeforeLoginIsClosed()
{
    RawClient silent(m_server->host(), m_server->port());
    RawClient loggedIn(m_server->host(), m_server->port());
    loggedIn.sendRequest(
        RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
    QCOMPARE(answerText(loggedIn.answer()), QStringLiteral("1"));
    QCOMPARE(answerText(silent.answer()),
             QStringLiteral("Время ожидания входа в систему истекло; соединение закрыто"));
    QVERIFY(silent.closedByServer());
    // By this point the silent client's answer has taken about the full login time, so this ping
    // shows a session outliving the login timeout.
    loggedIn.sendRequest(ping(2));
    QCOMPARE(answerText(loggedIn.answer()), QString()); // a session stays as long as it likes
}

void ServerLimitsTest::requestsDoNotExtendTheTimeToLogIn()
{
    // The login time (one second here) runs from connecting, however busy the peer keeps it.
    RawClient busy(m_server->host(), m_server->port());
    // Pings every 200 ms, and each one waits up to 2 s for an answer. A successful ping reads as
    // empty and keeps the loop going. The first non-empty text ends it and must be the timeout
    // notice, not "<closed>".
    const QDeadlineTimer deadline(8000);
    QString last;
    for (quint64 id = 1; !deadline.hasExpired(); ++id) {
        busy.sendRequest(ping(id));
        last = answerText(busy.answer(2000));
        if (!last.isEmpty())
            break;
        QThread::msleep(200);
    }
    QCOMPARE(last, QStringLiteral("Время ожидания входа в систему истекло; соединение закрыто"));
    QVERIFY(busy.closedByServer());
}

void ServerLimitsTest::floodBeforeLoginStaysBounded_data()
{
    QTest::addColumn<bool>("readsAnswers");
    QTest::newRow("answers left unread") << false;
    QTest::newRow("answers read") << true;
}

void ServerLimitsTest::floodBeforeLoginStaysBounded()
{
    QFETCH(bool, readsAnswers);
    const qint64 pid = m_crowded->processId();
    const qint64 before = residentKb(pid);
    if (before < 0)
        QSKIP("the process's memory is read from /proc");
    // Small refused requests back to back, as fast as the server takes them.
    const QByteArray frame =
        wire::encodeFrame(wire::encodeRequest(RawClient::call(1, QStringLiteral("FIO"), {})));
    QByteArray burst;
    while (burst.size() < 64 * 1024)
        burst += frame;
    // Each row uses its own address so the log lines counted below belong only to that row's
    // flood.
    const QString from = readsAnswers ? QStringLiteral("127.0.0.61") : QStringLiteral("127.0.0.60");
    QTcpSocket flood;
    // With a one-byte read buffer the client hardly reads, so the server's refusals pile up on its
    // side of the connection.
    if (!readsAnswers)
        flood.setReadBufferSize(1); // the answers stay in the server's way
    flood.bind(QHostAddress(from));
    flood.connectToHost(m_crowded->host(), m_crowded->port());
    QVERIFY(flood.waitForConnected(10000));
    qint64 peak = before;
    const QDeadlineTimer deadline(4000);
    while (!deadline.hasExpired()) {
        // A new burst is queued only when less than one burst is still unwritten, which keeps the
        // client's own buffer bounded. Resident memory is sampled on every pass.
        if (flood.bytesToWrite() < burst.size())
            flood.write(burst);
        flood.waitForBytesWritten(50);
        if (readsAnswers)
            flood.readAll();
        peak = std::max(peak, residentKb(pid));
    }
    // The server still serves others while the flood goes on.
    RawClient other(m_crowded->host(), m_crowded->port(), QStringLiteral("127.0.0.62"));
    other.sendRequest(ping(9));
    QCOMPARE(answerText(other.answer()), QString());
    flood.abort();
    // Growth is measured in KiB, so the bound is 100 MiB over the starting size.
    QVERIFY2(peak - before < 100 * 1024,
             qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - before)));
    const QStringList lines = m_crowded->log().split(QLatin1Char('\n'));
    const auto fromFlood = std::count_if(lines.begin(), lines.end(), [&](const QString &line) {
        return line.contains(from + QLatin1Char(':'));
    });
    // The flood sends many refused requests, but fewer than 60 log lines may name its address.
    QVERIFY2(fromFlood < 60, qPrintable(QString::number(fromFlood)));
}

void ServerLimitsTest::requestOfTooManyValuesRefused()
{
    RawClient raw(m_server->host(), m_server->port());
    raw.sendRequest(RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
    QCOMPARE(answerText(raw.answer()), QStringLiteral("1"));
    // Two million small numbers: 2 MB on the wire, many times that once decoded.
    QByteArray cbor;
    {
        // The request is written by hand as a map of id, op, name and args, with the args array
        // holding 2,000,000 entries.
        QCborStreamWriter writer(&cbor);
        writer.startMap(4);
        writer.append(QLatin1String("id"));
        writer.append(2);
        writer.append(QLatin1String("op"));
        writer.append(QLatin1String("call"));
        writer.append(QLatin1String("name"));
        writer.append(QLatin1String("FIO"));
        writer.append(QLatin1String("args"));
        writer.startArray(2'000'000);
        for (int i = 0; i < 2'000'000; ++i)
            writer.append(i % 20);
        writer.endArray();
        writer.endMap();
    }
    raw.send(wire::encodeFrame(cbor));
    const auto answer = raw.answer();
    QVERIFY(answer.has_value());
    // The answer carries id 2, so the request was read far enough to name it, unlike the oversized
    // frame in requestSizeBeforeAndAfterLogin. The ping after it shows the connection stays open.
    QCOMPARE(answer->id, quint64(2));
    QCOMPARE(answer->error, QStringLiteral("Запрос содержит более 2000000 значений; разделите "
                                           "его на несколько"));
    raw.sendRequest(ping(3));
    QCOMPARE(answerText(raw.answer()), QString());
}

void ServerLimitsTest::wholeAnswerSizeLimited_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<QString>("expected");
    QTest::newRow("asked whole") << false
                                 << "Ответ набора данных dsMeasureGetList больше 1024 байт; "
                                    "запросите его по частям (stream)";
    QTest::newRow("asked in parts") << true << "";
}

void ServerLimitsTest::wholeAnswerSizeLimited()
{
    QFETCH(bool, stream);
    QFETCH(QString, expected);
    auto connection = connectAs(QStringLiteral("manager"));
    // The rows persist across test functions and data rows, so the 30 are inserted only once. Each
    // name is over 50 bytes in UTF-8, so 30 names alone exceed the 1024-byte limit.
    if (measureNames(*connection).size() < 30) {
        QList<DeltaRow> rows;
        for (int i = 0; i < 30; ++i)
            rows.append(insertMeasure(QStringLiteral("Единица для длинного ответа %1").arg(i)));
        QCOMPARE(connection->applyUpdates(QStringLiteral("dsMeasureGetList"), {}, rows).errorCount,
                 0);
    }
    RawClient raw(m_server->host(), m_server->port());
    raw.sendRequest(
        RawClient::call(1, QStringLiteral("DoLogin"), {"manager", m_server->password()}));
    QCOMPARE(answerText(raw.answer()), QStringLiteral("1"));
    wire::Request open;
    open.id = 2;
    open.op = wire::Op::Open;
    open.name = QStringLiteral("dsMeasureGetList");
    open.stream = stream;
    raw.sendRequest(open);
    const auto answer = raw.answer();
    QVERIFY(answer.has_value());
    // An accepted answer maps to an empty string, which matches the streamed row's expectation.
    QCOMPARE(answer->ok ? QString() : answer->error, expected);
}

void ServerLimitsTest::requestSizeBeforeAndAfterLogin_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("taken");
    QTest::newRow("before login: refused") << false << false;
    QTest::newRow("after login: taken") << true << true;
}

void ServerLimitsTest::requestSizeBeforeAndAfterLogin()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, taken);
    RawClient raw(m_server->host(), m_server->port());
    if (loggedIn) {
        raw.sendRequest(
            RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
        QCOMPARE(answerText(raw.answer()), QStringLiteral("1"));
    }
    raw.sendRequest(
        RawClient::call(5, QStringLiteral("FIO"), {QString(100 * 1024, QLatin1Char('x'))}));
    const auto answer = raw.answer();
    QVERIFY(answer.has_value());
    // A refused frame is skipped unread: its answer cannot name the request.
    QCOMPARE(answer->id, taken ? quint64(5) : quint64(0));
    QCOMPARE(answer->error.startsWith(QStringLiteral("Сообщение слишком велико")), !taken);
    raw.sendRequest(ping(6));
    QCOMPARE(raw.answer()->id, quint64(6)); // the connection goes on
}

// The reader opens a transaction and reads first, then another session inserts and commits while
// that transaction is still open.
void ServerLimitsTest::readingTransactionLeavesWritersFree()
{
    auto reader = connectAs(QStringLiteral("clerk"));
    auto writer = connectAs(QStringLiteral("manager"));
    reader->beginTrans();
    const QStringList before = measureNames(*reader);
    QCOMPARE(writer
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Мимо читателя"))})
                 .errorCount,
             0);
    QVariantList args{QStringLiteral("manager"), m_server->password()};
    try {
        // A repeated DoLogin inside an open transaction must be refused with an exception.
        reader->call(QStringLiteral("DoLogin"), args);
        QFAIL("a login inside a transaction was taken");
    } catch (const VeskError &error) {
        QCOMPARE(error.message(), QStringLiteral("Нельзя войти заново внутри открытой транзакции"));
    }
    // Had the reader held the write lock, the writer would have waited for the reader's
    // transaction to be rolled back as idle, and this commit would be refused.
    reader->commitTrans();
    // The snapshot taken before the insert lacks the row, and a read after the commit sees it.
    QVERIFY(measureNames(*reader).contains(QStringLiteral("Мимо читателя")));
    QVERIFY(!before.contains(QStringLiteral("Мимо читателя")));
}

void ServerLimitsTest::idleTransactionIsRolledBack()
{
    auto idle = connectAs(QStringLiteral("manager"));
    auto other = connectAs(QStringLiteral("manager"));
    idle->beginTrans();
    QCOMPARE(idle->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Забытая"))})
                 .errorCount,
             0);
    // On SQLite this write waits for the idle transaction to be rolled back.
    QCOMPARE(other
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Другая"))})
                 .errorCount,
             0);
    // Sleeping 2000 ms passes the 1500 ms timeout whether or not the other write above had to
    // wait.
    QThread::msleep(TransactionTimeoutMs + 500);
    try {
        // The first call after the rollback reports it. The next call runs outside any transaction
        // and sees the other session's row but not the forgotten one, and a commit has no
        // transaction left to end.
        measureNames(*idle);
        QFAIL("the call after an expired transaction was answered as if nothing happened");
    } catch (const VeskError &error) {
        QCOMPARE(error.message(), QStringLiteral("Транзакция отменена: она оставалась без "
                                                 "действий дольше допустимого, изменения не "
                                                 "сохранены"));
    }
    const QStringList names = measureNames(*idle);
    QVERIFY(names.contains(QStringLiteral("Другая")));
    QVERIFY(!names.contains(QStringLiteral("Забытая")));
    QVERIFY_THROWS_EXCEPTION(VeskError, idle->commitTrans());
}

void ServerLimitsTest::requestsWithoutStatementsDoNotKeepATransaction_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("pings") << "ping";
    QTest::newRow("refused calls") << "call";
}

void ServerLimitsTest::requestsWithoutStatementsDoNotKeepATransaction()
{
    QFETCH(QString, meanwhile);
    auto holder = connectAs(QStringLiteral("manager"));
    auto other = connectAs(QStringLiteral("manager"));
    holder->beginTrans();
    QCOMPARE(holder
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Удержанная ") + meanwhile)})
                 .errorCount,
             0);
    // Requests that run no statement, more often than the timeout, for longer than it.
    QStringList refusals;
    // Calls an unknown method and keeps the refusal text. The rollback notice is expected among
    // these refusals.
    const auto refusedCall = [&] {
        QVariantList none;
        try {
            holder->call(QStringLiteral("NoSuchMethod"), none);
        } catch (const VeskError &error) {
            refusals.append(error.message());
        }
    };
    // Requests go out every 300 ms for 3000 ms, more often than the 1500 ms timeout, yet they must
    // not count as activity.
    const QDeadlineTimer deadline(TransactionTimeoutMs * 2);
    while (!deadline.hasExpired()) {
        if (meanwhile == u"ping")
            holder->ping();
        else
            refusedCall();
        QThread::msleep(TransactionTimeoutMs / 5);
    }
    // One more refused call after the loop, so that in the ping case at least one refusal is
    // collected after the timeout.
    refusedCall();
    QVERIFY2(refusals.contains(QStringLiteral("Транзакция отменена: она оставалась без действий "
                                              "дольше допустимого, изменения не сохранены")),
             qPrintable(refusals.join(u'|')));
    QCOMPARE(other
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Не задержанная ") + meanwhile)})
                 .errorCount,
             0);
    // The row names carry the data tag, so the two data rows cannot see each other's rows.
    QVERIFY(!measureNames(*other).contains(QStringLiteral("Удержанная ") + meanwhile));
}

void ServerLimitsTest::failuresCountPerName()
{
    struct Step
    {
        const char *from;
        const char *login;
        bool rightPassword;
        QString expected;
    };
    // Counting is per name across addresses. Trace for clerk: two failures, a manager success
    // between them, then a third failure from another address, after which even the right password
    // gets Locked.
    const QList<Step> steps{
        // A valid login of another name between guesses does not reset the guessed name.
        {"127.0.0.10", "clerk", false, Refused},
        {"127.0.0.10", "clerk", false, Refused},
        {"127.0.0.10", "manager", true, QStringLiteral("1")},
        {"127.0.0.11", "clerk", false, Refused},
        {"127.0.0.12", "clerk", true, Locked},
        {"127.0.0.12", "manager", true, QStringLiteral("1")},
        // A name's own success does.
        {"127.0.0.13", "ppp", false, Refused},
        {"127.0.0.13", "ppp", false, Refused},
        {"127.0.0.13", "ppp", true, QStringLiteral("1")},
        {"127.0.0.14", "ppp", false, Refused},
        {"127.0.0.14", "ppp", false, Refused},
        {"127.0.0.14", "ppp", true, QStringLiteral("1")},
        // Unknown names lock the same way: a lock tells nothing about which names exist.
        {"127.0.0.15", "nobody", false, Refused},
        {"127.0.0.16", "nobody", false, Refused},
        {"127.0.0.17", "nobody", false, Refused},
        {"127.0.0.18", "nobody", false, Locked},
    };
    for (const Step &step : steps) {
        QCOMPARE(logIn(QLatin1String(step.from), QLatin1String(step.login), step.rightPassword),
                 step.expected);
    }
    // After all these attempts, the password that was sent must not appear in the server log.
    QVERIFY(!m_server->log().contains(m_server->password()));
}

void ServerLimitsTest::lockRunsOutAndAdministratorUnlocks()
{
    // Three failures from three addresses lock manager. The unlock subcommand run against the same
    // database clears the lock at once.
    for (int i = 0; i < 3; ++i)
        logIn(QStringLiteral("127.0.0.%1").arg(20 + i), QStringLiteral("manager"), false);
    QCOMPARE(logIn(QStringLiteral("127.0.0.23"), QStringLiteral("manager"), true), Locked);
    const auto unlock = m_server->runCommand(
        {QStringLiteral("user"), QStringLiteral("unlock"), QStringLiteral("manager")});
    QCOMPARE(unlock.exitCode, 0);
    QCOMPARE(logIn(QStringLiteral("127.0.0.23"), QStringLiteral("manager"), true),
             QStringLiteral("1"));

    for (int i = 0; i < 3; ++i)
        logIn(QStringLiteral("127.0.0.%1").arg(24 + i), QStringLiteral("clerk"), false);
    QCOMPARE(logIn(QStringLiteral("127.0.0.27"), QStringLiteral("clerk"), true), Locked);
    // Never for good: the lock (two seconds here) runs out by itself.
    const QDeadlineTimer deadline(10000);
    QString answer = Locked;
    while (answer == Locked && !deadline.hasExpired()) {
        QThread::msleep(250);
        answer = logIn(QStringLiteral("127.0.0.27"), QStringLiteral("clerk"), true);
    }
    QCOMPARE(answer, QStringLiteral("1"));
}

void ServerLimitsTest::parallelGuessesFromOneAddress()
{
    const QString from = QStringLiteral("127.0.0.30");
    // Each of the four names fails once from its own address, and then the common address fails
    // with a fifth name.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(logIn(QStringLiteral("127.0.0.%1").arg(31 + i), QStringLiteral("guess%1").arg(i),
                       false),
                 Refused);
    }
    QCOMPARE(logIn(from, QStringLiteral("someone"), false), Refused);
    // Once an address has failed, its guesses at names that failed are taken one at a time,
    // however many connections it opens.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server->host(), m_server->port(), from));
        clients.back()->sendRequest(RawClient::call(
            1, QStringLiteral("DoLogin"), {QStringLiteral("guess%1").arg(i), WrongPassword}));
    }
    QStringList answers;
    for (auto &client : clients)
        answers.append(answerText(client->answer()));
    // Sorting removes the arrival order. "Неверное…" sorts before "Слишком…" because Н precedes С,
    // so exactly one check ran and three were slowed.
    answers.sort();
    QCOMPARE(answers, (QStringList{Refused, TooFast, TooFast, TooFast}));
}

void ServerLimitsTest::burstOfGuessesForOneName()
{
    // Twelve guesses at once on ready connections from a new address, the right password among
    // them: no more passwords are checked than the lock allows (three here).
    const QString from = QStringLiteral("127.0.0.70");
    std::vector<std::unique_ptr<RawClient>> clients;
    // All twelve connections are opened before any request is sent, so the guesses reach the
    // server close together. Only the last one carries the right password.
    for (int i = 0; i < 12; ++i)
        clients.push_back(std::make_unique<RawClient>(m_server->host(), m_server->port(), from));
    for (int i = 0; i < 12; ++i) {
        clients[i]->sendRequest(RawClient::call(
            1, QStringLiteral("DoLogin"),
            {QStringLiteral("manager"), i == 11 ? m_server->password() : WrongPassword}));
    }
    QStringList answers;
    for (auto &client : clients)
        answers.append(answerText(client->answer()));
    QVERIFY2(answers.count(Refused) <= 3, qPrintable(answers.join(u'|')));
    for (const QString &answer : std::as_const(answers)) {
        QVERIFY2(answer == Refused || answer == TooFast || answer == Locked ||
                     answer == QStringLiteral("1"),
                 qPrintable(answer));
    }
    // The burst may have locked manager, which later tests log in as. The unlock must succeed for
    // them to run.
    QCOMPARE(m_server
                 ->runCommand(
                     {QStringLiteral("user"), QStringLiteral("unlock"), QStringLiteral("manager")})
                 .exitCode,
             0);
}

void ServerLimitsTest::addressFailuresLeaveOtherNamesFree()
{
    // Someone guesses from the address an office shares: the names he tries are slowed, the
    // others log in as usual, even while one of his guesses is in progress.
    const QString from = QStringLiteral("127.0.0.80");
    QCOMPARE(logIn(from, QStringLiteral("intruder"), false), Refused);
    RawClient guess(m_server->host(), m_server->port(), from);
    guess.sendRequest(RawClient::call(1, QStringLiteral("DoLogin"),
                                      {QStringLiteral("intruder2"), WrongPassword}));
    // The short pause lets the intruder2 guess start before the honest login from the same address
    // arrives.
    QThread::msleep(20);
    RawClient honest(m_server->host(), m_server->port(), from);
    honest.sendRequest(
        RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
    RawClient again(m_server->host(), m_server->port(), from);
    again.sendRequest(
        RawClient::call(1, QStringLiteral("DoLogin"), {QStringLiteral("intruder"), WrongPassword}));
    // A name that already failed from this address is slowed, while the clerk login from the same
    // address succeeds and the pending guess is still answered normally.
    QCOMPARE(answerText(again.answer()), TooFast);
    QCOMPARE(answerText(honest.answer()), QStringLiteral("1"));
    QCOMPARE(answerText(guess.answer()), Refused);
}

void ServerLimitsTest::loginWhileAnotherSessionWrites()
{
    auto writer = connectAs(QStringLiteral("manager"));
    writer->beginTrans();
    QCOMPARE(writer
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Пока входят"))})
                 .errorCount,
             0);
    RawClient raw(m_server->host(), m_server->port(), QStringLiteral("127.0.0.90"));
    raw.sendRequest(RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
    // The writer stays busy (its transaction does not run out) while the login is answered.
    std::optional<wire::Response> answer;
    const QDeadlineTimer deadline(5000);
    // Each pass waits up to 200 ms for the answer and then reads through the writer. This keeps
    // the writer's transaction active so it is not rolled back as idle before the login completes.
    while (!answer && !deadline.hasExpired()) {
        answer = raw.answer(200);
        measureNames(*writer);
    }
    QCOMPARE(answerText(answer), QStringLiteral("1"));
    // The rollback removes the inserted row from the database.
    writer->rollbackTrans();
}

void ServerLimitsTest::parallelLoginsWaitForACheck()
{
    // One password check at a time on this server: the others wait for it, none is refused.
    std::vector<std::unique_ptr<RawClient>> clients;
    // Four correct logins from separate addresses are all queued behind the single check slot and
    // must all succeed.
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server->host(), m_server->port(),
                                                      QStringLiteral("127.0.0.%1").arg(40 + i)));
        clients.back()->sendRequest(
            RawClient::call(1, QStringLiteral("DoLogin"), {"clerk", m_server->password()}));
    }
    for (auto &client : clients)
        QCOMPARE(answerText(client->answer()), QStringLiteral("1"));
}

void ServerLimitsTest::malformedRequestIds_data()
{
    QTest::addColumn<QCborValue>("id");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("answeredId");
    // Only a non-negative integer is accepted. A float is refused even when whole, as is text, and
    // a refused answer carries id 0.
    QTest::newRow("whole number") << QCborValue(7) << true << quint64(7);
    QTest::newRow("fraction") << QCborValue(1.5) << false << quint64(0);
    QTest::newRow("whole float") << QCborValue(2.0) << false << quint64(0);
    QTest::newRow("negative") << QCborValue(-3) << false << quint64(0);
    QTest::newRow("text") << QCborValue(QStringLiteral("7")) << false << quint64(0);
}

void ServerLimitsTest::malformedRequestIds()
{
    QFETCH(QCborValue, id);
    QFETCH(bool, ok);
    QFETCH(quint64, answeredId);
    RawClient raw(m_server->host(), m_server->port());
    // The map holds only id and op, so the test controls the CBOR type of the id exactly.
    raw.send(wire::encodeFrame(
        QCborValue(QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("op"), "ping"}}).toCbor()));
    const auto answer = raw.answer();
    QVERIFY(answer.has_value());
    QCOMPARE(answer->ok, ok);
    QCOMPARE(answer->id, answeredId);
}

void ServerLimitsTest::databaseRefusalsInRussian()
{
    auto connection = connectAs(QStringLiteral("manager"));
    DeltaRow remove;
    remove.kind = DeltaRow::Kind::Delete;
    // Deleting the measure that other data refers to must fail with a message in Russian, while
    // the driver's own message goes to the log.
    remove.oldValues = {{QStringLiteral("id_Measure"), 2}}; // the measure of demo goods
    const ApplyResult result =
        connection->applyUpdates(QStringLiteral("dsMeasureGetList"), {}, {remove});
    QCOMPARE(result.errorCount, 1);
    QCOMPARE(result.errors.value(0).message,
             QStringLiteral("Операция отклонена: запись связана с другими данными"));
    // The driver's own words are for the administrator.
    QVERIFY(m_server->log().contains(QStringLiteral("foreign key"), Qt::CaseInsensitive));
}

void ServerLimitsTest::logLinesEscapedAndCapped()
{
    // The forged login embeds a newline followed by text shaped like a log line with a timestamp.
    const QString forged =
        QStringLiteral("x\n2099-01-01 00:00:00.000 login: manager from 10.9.9.9");
    RawClient raw(m_server->host(), m_server->port(), QStringLiteral("127.0.0.50"));
    raw.sendRequest(RawClient::call(1, QStringLiteral("DoLogin"), {forged, WrongPassword}));
    QCOMPARE(answerText(raw.answer()), Refused);
    auto connection = connectAs(QStringLiteral("manager"));
    QVariantList none;
    // A 1 MiB method name must be refused, and no log line may reach 4000 characters.
    QVERIFY_THROWS_EXCEPTION(VeskError,
                             connection->call(QString(1024 * 1024, QLatin1Char('M')), none));
    const QStringList lines = m_server->log().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QVERIFY2(!line.startsWith(QStringLiteral("2099-01-01")), qPrintable(line));
        QVERIFY2(line.size() < 4000, qPrintable(line.left(200)));
    }
    // The newline appears in the log as a backslash followed by "n", so no line begins with the
    // forged timestamp.
    QVERIFY(m_server->log().contains(QStringLiteral("x\\n2099-01-01")));
}

void ServerLimitsTest::databaseFileIsPrivate()
{
    if (m_backend != TestDatabase::Backend::Sqlite)
        QSKIP("a file of its own only on SQLite");
    QTemporaryDir temp;
    const QString top = temp.filePath(QStringLiteral("data"));
    // None of the nested folders exist yet, so the server creates each of them along with the
    // file.
    const QString folder = QDir(top).filePath(QStringLiteral("server/vesk"));
    const QString file = QDir(folder).filePath(QStringLiteral("vesk.sqlite"));
    QProcess process;
    // Whatever the administrator's umask, the folders made for the database are private.
    process.setChildProcessModifier([] { ::umask(0); });
    process.start(ServerProcess::binary(),
                  {QStringLiteral("--db"), QStringLiteral("sqlite:") + file,
                   QStringLiteral("--init"), QStringLiteral("list")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    // The file, every folder the server created, and the -wal file if it exists must have no group
    // or other bits. Paths that do not exist are skipped.
    for (const QString &path : {file, folder, QDir(top).filePath(QStringLiteral("server")), top,
                                file + QStringLiteral("-wal")}) {
        if (!QFileInfo::exists(path))
            continue;
        QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
    }
    // The folder still needs the owner's execute bit, or the owner could not reach the file.
    QVERIFY(QFileInfo(folder).permissions() & QFile::ExeOwner);
}

VESK_BACKEND_TEST_MAIN(ServerLimitsTest)

#include "ServerLimitsTest.moc"
