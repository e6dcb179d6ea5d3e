// The real vesk-server over TCP on each engine: login, the gate before it, bad frames answered
// without disturbing other sessions, a dropped connection rolling back its transaction and
// sessions not seeing each other's uncommitted changes; long answers streamed in frames, cut
// short by a cancel or by a connection that drops while they arrive.
#include "BackendTestMain.h"
#include "Database.h"
#include "Frame.h"
#include "Message.h"
#include "RemoteConnection.h"
#include "RawClient.h"
#include "ServerProcess.h"
#include "VeskError.h"

#include <QCborValue>
#include <QTcpSocket>
#include <QtEndian>
#include <memory>

using namespace vesk;
using vesk::test::RawClient;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// Builds the four-byte length prefix of a frame in big-endian order, so a test can announce a
// length that differs from the body that follows. For example, header(4) gives the bytes 00 00 00
// 04.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// Builds a complete framed ping request. badFrames sends it after a bad frame and checks that the
// answer carries the same id back, which shows the connection still reads requests.
QByteArray pingFrame(quint64 id)
{
    wire::Request request;
    request.id = id;
    request.op = wire::Op::Ping;
    return wire::encodeFrame(wire::encodeRequest(request));
}

// Builds an insert of one measure with short name "тст", the marker testMeasures() filters on.
// This lets rows written by these tests be found apart from the other measures.
DeltaRow insertMeasure(const QString &name)
{
    DeltaRow row;
    row.kind = DeltaRow::Kind::Insert;
    row.newValues = {{QStringLiteral("Name"), name}, {QStringLiteral("ShortName"), "тст"}};
    return row;
}

} // namespace

class SocketSessionTest : public QObject
{
    Q_OBJECT

public:
    explicit SocketSessionTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void login_data();
    void login();
    void callsBeforeLoginRefused();
    void badFrames_data();
    void badFrames();
    void droppedConnectionRollsBack();
    void uncommittedChangesStayPrivate();
    void demoLoadedTwiceIsRefused();
    void longAnswerStreams();
    void cancelledOpenKeepsConnection();
    void connectionDroppedMidAnswer();

private:
    // Adds this many measures (short name "мн"); removed again by cleanupLongAnswer().
    void addManyMeasures(int count);
    void cleanupLongAnswer();
    std::unique_ptr<wire::RemoteConnection> connectAs(const QString &login);
    QStringList testMeasures(wire::RemoteConnection &connection);

    // Holds the engine this instance runs against; it is passed to the server process in
    // initTestCase.
    TestDatabase::Backend m_backend;
    // Holds one server process shared by every test function, started in initTestCase and stopped
    // by the reset in cleanupTestCase. Several tests read its log, password and database.
    std::unique_ptr<ServerProcess> m_server;
};

void SocketSessionTest::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(m_backend);
    m_server->start();
}

void SocketSessionTest::cleanupTestCase()
{
    m_server.reset();
}

// Opens a new connection to the shared server and, when a login is given, logs in with the
// server's password. An empty login leaves the session not logged in, which login() and
// callsBeforeLoginRefused() rely on. The result of DoLogin is not checked here.
std::unique_ptr<wire::RemoteConnection> SocketSessionTest::connectAs(const QString &login)
{
    auto connection = std::make_unique<wire::RemoteConnection>();
    connection->setHost(m_server->host());
    connection->setPort(m_server->port());
    connection->open();
    if (!login.isEmpty()) {
        QVariantList args{login, m_server->password()};
        connection->call(QStringLiteral("DoLogin"), args);
    }
    return connection;
}

// Reads the measure list and returns column 1 of the rows whose column 2 is "тст", in the
// provider's order. An empty list means no row added by insertMeasure is visible to this session.
QStringList SocketSessionTest::testMeasures(wire::RemoteConnection &connection)
{
    const DataPacket packet = connection.openProvider(QStringLiteral("dsMeasureGetList"), {});
    QStringList names;
    for (const QVariantList &row : packet.rows) {
        if (row.value(2).toString() == QStringLiteral("тст"))
            names.append(row.value(1).toString());
    }
    return names;
}

void SocketSessionTest::login_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("expected");
    // A successful login answers "1". Both refusals carry the same message, so a wrong password
    // and an unknown user cannot be told apart.
    QTest::newRow("right password") << "manager" << true << "1";
    QTest::newRow("wrong password") << "manager" << false << "Неверное имя или пароль";
    QTest::newRow("unknown user") << "nobody" << true << "Неверное имя или пароль";
}

void SocketSessionTest::login()
{
    QFETCH(QString, login);
    QFETCH(bool, rightPassword);
    QFETCH(QString, expected);
    auto connection = connectAs(QString());
    // The wrong-password case changes only the password and keeps the known login.
    QVariantList args{login, rightPassword ? m_server->password() : QStringLiteral("guess")};
    QString actual;
    // A refused login arrives as a VeskError; its message is compared like a result, so every row
    // checks a single string.
    try {
        actual = connection->call(QStringLiteral("DoLogin"), args).toString();
    } catch (const VeskError &error) {
        actual = error.message();
    }
    QCOMPARE(actual, expected);
    QVERIFY(connection->isOpen()); // a refused login keeps the connection
    QVariantList none;
    // Only a session that really logged in may ask for its user's full name.
    if (rightPassword && expected == QLatin1String("1"))
        QCOMPARE(connection->call(QStringLiteral("FIO"), none).toString(),
                 QStringLiteral("Иванов Иван Иванович"));
    QVERIFY(!m_server->log().contains(m_server->password())); // never logged
}

void SocketSessionTest::callsBeforeLoginRefused()
{
    auto connection = connectAs(QString());
    // Before login, provider reads and method calls are refused, yet ping is still answered and a
    // later login on the same connection succeeds.
    QVERIFY_THROWS_EXCEPTION(VeskError, testMeasures(*connection));
    QVariantList none;
    QVERIFY_THROWS_EXCEPTION(VeskError, connection->call(QStringLiteral("FIO"), none));
    connection->ping();
    QVariantList args{QStringLiteral("clerk"), m_server->password()};
    QCOMPARE(connection->call(QStringLiteral("DoLogin"), args).toInt(), 1);
    // An empty list also shows that no "тст" row was left behind by the other tests.
    QCOMPARE(testMeasures(*connection), QStringList());
}

void SocketSessionTest::badFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepsConnection");
    // Each row pairs the bytes sent with whether the connection must still answer a ping
    // afterwards. Every row must first be answered with a refusal.
    const QByteArray garbage("\xff\xfe\x00\x13", 4);
    QTest::newRow("undecodable body") << header(4) + garbage << true;
    QTest::newRow("not a map") << wire::encodeFrame(QCborValue(17).toCbor()) << true;
    QTest::newRow("unknown operation")
        << wire::encodeFrame(QCborValue(QCborMap{{QStringLiteral("id"), 3},
                                                 {QStringLiteral("op"), QStringLiteral("drop")}})
                                 .toCbor())
        << true;
    // Maps whose structure is broken: a key without its value, keys that are not text, an
    // id that is not a number, a map announcing more pairs than it holds.
    QTest::newRow("key without value") << QByteArray("\x00\x00\x00\x03\xa1\x61\x61", 7)
                                       << true;
    QTest::newRow("id key without value")
        << QByteArray("\x00\x00\x00\x04\xa1\x62id", 8) << true;
    QTest::newRow("integer keys") << header(3) + QByteArray("\xa1\x01\x02", 3) << true;
    QTest::newRow("id not a number")
        << header(6) + QByteArray("\xa1\x62id\x61x", 6) << true;
    QTest::newRow("map shorter than announced")
        << header(6) + QByteArray("\xa3\x62id\x01\x00", 6) << true;
    // 20 * 1024 * 1024 is 20,971,520 bytes. The announced length matches the body actually sent,
    // so the server must read past the whole body and still accept the next frame.
    const quint32 oversized = 20 * 1024 * 1024;
    QTest::newRow("oversized, skipped") << header(oversized) + QByteArray(oversized, '\0') << true;
    // A zero length, or a length that cannot be honoured, ends the connection after the refusal,
    // so the ping that follows gets no answer.
    QTest::newRow("zero length") << header(0) << false;
    QTest::newRow("impossible length") << header(0xFFFFFFF0u) << false;
}

void SocketSessionTest::badFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepsConnection);
    // Opens a logged-in session before the raw client sends the bad bytes. Its call at the end
    // shows that one broken peer does not disturb another session.
    auto other = connectAs(QStringLiteral("manager"));
    RawClient raw(m_server->host(), m_server->port());
    raw.send(bytes);
    // Every row, including those that close the connection, expects one refusal first: not ok, and
    // with an error text.
    const auto refusal = raw.answer();
    QVERIFY(refusal.has_value());
    QVERIFY(!refusal->ok);
    QVERIFY(!refusal->error.isEmpty());
    raw.send(pingFrame(9));
    const auto pong = raw.answer();
    // has_value() is false when no answer arrives, which is what the closing rows expect.
    QCOMPARE(pong.has_value(), keepsConnection);
    if (pong) {
        QVERIFY(pong->ok);
        QCOMPARE(pong->id, quint64(9));
    }
    QVariantList none;
    QCOMPARE(other->call(QStringLiteral("id_User"), none).toInt(), 1); // the other goes on
}

void SocketSessionTest::droppedConnectionRollsBack()
{
    // Begins a transaction and applies an insert, then closes the connection with neither a commit
    // nor a rollback.
    auto dropped = connectAs(QStringLiteral("manager"));
    dropped->beginTrans();
    QCOMPARE(dropped
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Обрыв"))})
                 .errorCount,
             0);
    dropped->close();
    // The next writer has to wait for the dropped transaction to end, then commits its own.
    auto next = connectAs(QStringLiteral("manager"));
    next->beginTrans();
    QCOMPARE(next->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("После"))})
                 .errorCount,
             0);
    next->commitTrans();
    // Only "После" is listed, so the insert made by the dropped connection was rolled back rather
    // than committed.
    QCOMPARE(testMeasures(*next), QStringList{QStringLiteral("После")});
    // Removes the committed row again by its id from column 0, so later tests and later runs start
    // without it.
    DeltaRow remove;
    remove.kind = DeltaRow::Kind::Delete;
    const DataPacket packet = next->openProvider(QStringLiteral("dsMeasureGetList"), {});
    for (const QVariantList &row : packet.rows) {
        if (row.value(1).toString() == QStringLiteral("После"))
            remove.oldValues = {{QStringLiteral("id_Measure"), row.value(0)}};
    }
    QCOMPARE(next->applyUpdates(QStringLiteral("dsMeasureGetList"), {}, {remove}).errorCount, 0);
}

void SocketSessionTest::uncommittedChangesStayPrivate()
{
    auto writer = connectAs(QStringLiteral("manager"));
    auto reader = connectAs(QStringLiteral("clerk"));
    writer->beginTrans();
    QCOMPARE(writer
                 ->applyUpdates(QStringLiteral("dsMeasureGetList"), {},
                                {insertMeasure(QStringLiteral("Изоляция"))})
                 .errorCount,
             0);
    QCOMPARE(testMeasures(*writer), QStringList{QStringLiteral("Изоляция")});
    // The reader, a different user on another connection, does not see the uncommitted row, while
    // the writer already sees its own.
    QCOMPARE(testMeasures(*reader), QStringList());
    writer->rollbackTrans();
    // After the rollback the writer's own view is empty too, so nothing is left behind.
    QCOMPARE(testMeasures(*writer), QStringList());
}

void SocketSessionTest::demoLoadedTwiceIsRefused()
{
    // Attempts a second demo load against the same database, listening on any free port (port 0).
    // The server must exit with code 1 and print the refusal on its error stream.
    const auto again = m_server->runCommand(
        {QStringLiteral("--demo"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("Демонстрационные данные уже загружены")),
             qPrintable(again.err));
    QCOMPARE(again.out, QString()); // no password generated for nothing
}

void SocketSessionTest::addManyMeasures(int count)
{
    // Writes straight to the server's database on a connection of its own, outside any session.
    // The recursive query counts from 1 up to count, so count 3 adds "Единица 1", "Единица 2" and
    // "Единица 3", each with short name "мн".
    server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
    db.exec(QStringLiteral("INSERT INTO measure (name, short_name) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ?) SELECT 'Единица ' || i, 'мн' FROM n"),
            {count});
}

void SocketSessionTest::cleanupLongAnswer()
{
    // Uses a connection of its own, so the setting changed below affects only this delete.
    server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
    // Nothing refers to these rows, but checking every table that may refer to a measure, row
    // by row, makes the delete take most of a minute: this connection skips the check (on
    // PostgreSQL only where its user may).
    if (db.dialect().isSqlite()) {
        db.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        // A user who may not change the replication role gets a VeskError here; it is swallowed
        // and the delete then runs with the checks.
        try {
            db.exec(QStringLiteral("SET session_replication_role = replica"));
        } catch (const VeskError &) {
        }
    }
    // Removes every row that addManyMeasures() added, whichever test added them.
    db.exec(QStringLiteral("DELETE FROM measure WHERE short_name = ?"), {QStringLiteral("мн")});
}

void SocketSessionTest::longAnswerStreams()
{
    // About 3 MB of rows: several frames of the default size.
    addManyMeasures(100000);
    auto connection = connectAs(QStringLiteral("manager"));
    QList<qint64> seen;
    int ends = 0;
    // The callback receives the number of rows read so far, plus one call with done set to true;
    // returning true lets the answer go on.
    connection->setOpenProgress([&seen, &ends](qint64 rows, bool done) {
        if (done)
            ++ends;
        else
            seen << rows;
        return true;
    });
    const DataPacket packet = connection->openProvider(QStringLiteral("dsMeasureGetList"), {});
    // Cleans up right after the read, so the rows are gone even if a check below fails; the packet
    // already holds them.
    cleanupLongAnswer();
    int many = 0;
    qint64 lastId = 0;
    for (const QVariantList &row : packet.rows) {
        // Ids must rise strictly, which also rules out a row delivered twice across frames.
        QVERIFY(row.value(0).toLongLong() > lastId); // in order, none twice
        lastId = row.value(0).toLongLong();
        if (row.value(2).toString() == QStringLiteral("мн"))
            ++many;
    }
    QCOMPARE(many, 100000);
    // The added rows have the highest ids, so the last row must be the last one added.
    QCOMPARE(packet.rows.constLast().value(1).toString(), QStringLiteral("Единица 100000"));
    // Requires at least two progress reports, never decreasing, and exactly one final report.
    QVERIFY2(seen.size() >= 2, "progress is reported between the frames");
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(ends, 1);
}

void SocketSessionTest::cancelledOpenKeepsConnection()
{
    // Far more than the server and the sockets hold in flight, so the answer is cut short.
    addManyMeasures(400000);
    auto connection = connectAs(QStringLiteral("manager"));
    int calls = 0;
    // The first report not marked done sets calls to 1 and continues. The second sets it to 2 and
    // returns false, which cancels the read. A report marked done always returns true.
    connection->setOpenProgress([&calls](qint64, bool done) { return done || ++calls < 2; });
    // A cancel surfaces as SilentAbort, not as VeskError.
    QVERIFY_THROWS_EXCEPTION(SilentAbort,
                             connection->openProvider(QStringLiteral("dsMeasureGetList"), {}));
    cleanupLongAnswer();
    QVERIFY(connection->isOpen());
    // Clears the callback, so its counter, already past the limit, does not cancel the calls
    // below.
    connection->setOpenProgress({});
    QVariantList none;
    QCOMPARE(connection->call(QStringLiteral("id_User"), none).toInt(), 1);
    // Reads again after the cleanup: the connection answers normally, and no rows of the cancelled
    // answer leak into this one.
    QCOMPARE(testMeasures(*connection), QStringList());
    QVERIFY2(m_server->log().contains(QStringLiteral("answer cancelled by")),
             "the server stopped reading the rows");
}

void SocketSessionTest::connectionDroppedMidAnswer()
{
    addManyMeasures(400000);
    {
        auto dropped = connectAs(QStringLiteral("manager"));
        // Captures the pointer by reference; the first report closes the very connection that is
        // reading, in the middle of the answer.
        dropped->setOpenProgress([&dropped](qint64, bool) {
            dropped->close(); // the window closes while the rows arrive
            return true;
        });
        // The interrupted read must end in a VeskError.
        QVERIFY_THROWS_EXCEPTION(VeskError,
                                 dropped->openProvider(QStringLiteral("dsMeasureGetList"), {}));
    }
    // The inner scope has destroyed the dropped connection; a new session must still be served.
    auto next = connectAs(QStringLiteral("manager"));
    cleanupLongAnswer();
    QCOMPARE(testMeasures(*next), QStringList());
    // The server survived a peer vanishing while it was still sending rows.
    QVERIFY(m_server->isRunning());
}

VESK_BACKEND_TEST_MAIN(SocketSessionTest)

#include "SocketSessionTest.moc"
