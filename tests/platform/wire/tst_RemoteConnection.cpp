/*
 * Drives RemoteConnection against an in-process LoopbackServer whose handler, serve, plays the
 * application server. Each test gets a fresh server and an opened connection from init, and
 * cleanup destroys the connection before the server. Tests compare what the caller receives with
 * what the server recorded through requests(). Data-driven cases pass lambdas in Setup or Action
 * columns. Server refusals and lost connections are told apart by messageOf and lossOf, and the
 * broken-connection cases check that the connection closes and stays closed until open is called
 * again.
 */
#include "Decimal.h"
#include "Frame.h"
#include "LoopbackServer.h"
#include "RemoteConnection.h"
#include "WireText.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace vesk;
using namespace vesk::wire;
using vesk::test::LoopbackServer;
using vesk::test::wireText;

using Setup = std::function<void(LoopbackServer &)>;
using Action = std::function<void(RemoteConnection &)>;
// QTest::addColumn and QFETCH need these std::function types known to the meta-type system, which
// is why both are declared here.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Action)

namespace {

// A small stand-in for the application server: enough behaviour to see that requests arrive
// intact and that answers, outputs and refusals come back to the caller.
Response serve(const Request &request)
{
    // Every case builds on Response::answer(request); Ping and Cancel return it untouched.
    Response response = Response::answer(request);
    switch (request.op) {
    case Op::Ping:
    case Op::Cancel:
        break;
    case Op::Open:
        response.packet.fields = {{QStringLiteral("id_business"), FieldType::Integer, 0, true},
                                  {QStringLiteral("Name"), FieldType::String, 50, true}};
        // Two rows matching the two fields above; opensProvider compares their text form, so the
        // values and their order must stay as they are.
        response.packet.rows = {{1LL, QStringLiteral("Первое")}, {2LL, QStringLiteral("Второе")}};
        // Parameters are echoed back with only the first one changed, so opensProvider expects 0
        // at index 0 and the sent value unchanged at index 1.
        response.packet.params = request.params;
        response.packet.params[0].value = 0LL; // @RETURN_VALUE
        break;
    case Op::Apply:
        // Each Delete row is refused with its position in the delta, so the two-row delta in
        // appliesUpdates (insert, then delete) yields one error with index 1.
        for (qsizetype i = 0; i < request.delta.size(); ++i) {
            if (request.delta.at(i).kind == DeltaRow::Kind::Delete)
                response.apply.errors.append({int(i), QStringLiteral("Удаление запрещено")});
        }
        // errorCount is derived from the list, so both always agree; appliesUpdates checks each of
        // them.
        response.apply.errorCount = int(response.apply.errors.size());
        break;
    case Op::Call:
        // The thrown text must reach the caller unchanged; serverRefusalKeepsConnection compares
        // it and then expects the connection to remain open.
        if (request.name == u"Fail")
            throw VeskError(QStringLiteral("Операция завизирована, изменение невозможно"));
        // Arguments are echoed so that by-reference outputs can be checked; for BsnByID the second
        // becomes the prefix plus the first, so {5, null} comes back as {5, "Предприятие 5"}.
        response.args = request.args;
        if (request.name == u"BsnByID")
            response.args[1] = QStringLiteral("Предприятие ") + request.args.at(0).toString();
        response.result = 1LL;
        break;
    }
    return response;
}

// Renders each row with wireText and joins them with newlines, so a whole row set compares as one
// string with one line per row.
QString text(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows)
        lines.append(wireText(QVariant(row)));
    return lines.join(u'\n');
}

// The text of a refusal; a lost connection reads differently, so a test expecting one kind
// fails on the other.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ConnectionLost &error) {
        return QStringLiteral("(connection lost) ") + error.message();
    } catch (const VeskError &error) {
        return error.message();
    }
    // Returning a marker instead of failing lets QCOMPARE print that nothing was raised.
    return QStringLiteral("(no error)");
}

// The text of a lost connection; a refusal reads differently.
QString lossOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ConnectionLost &error) {
        return error.message();
    } catch (const VeskError &error) {
        return QStringLiteral("(refusal) ") + error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// QtTest runs these slots in declaration order, with init before and cleanup after each test
// function.
class tst_RemoteConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensProvider();
    void appliesUpdates();
    void callWritesArgumentsBack();
    void transactions_data();
    void transactions();
    void serverRefusalKeepsConnection();
    void requestIdsIncrease();
    void brokenConnection_data();
    void brokenConnection();
    void connectionRefused();
    void unopenedConnection();

private:
    // cleanup resets m_connection first, so the connection is destroyed while its server still
    // exists.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<RemoteConnection> m_connection;
};

void tst_RemoteConnection::initTestCase()
{
    registerDecimalType();
}

void tst_RemoteConnection::init()
{
    m_server = std::make_unique<LoopbackServer>(serve);
    m_connection = std::make_unique<RemoteConnection>();
    m_connection->setHost(QString()); // the local computer
    // The port is read back from the server instead of being fixed in the test.
    m_connection->setPort(m_server->port());
    m_connection->open();
    m_connection->open(); // already open: nothing happens
    QVERIFY(m_connection->isOpen());
}

void tst_RemoteConnection::cleanup()
{
    m_connection.reset();
    m_server.reset();
}

void tst_RemoteConnection::opensProvider()
{
    const QList<Param> params = {
        {QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
        {QStringLiteral("@id_User"), FieldType::Integer, 3LL},
        {QStringLiteral("@UID"), FieldType::Integer, QVariant()},
    };
    const DataPacket packet = m_connection->openProvider(QStringLiteral("dsBsnByFunc"), params);
    QCOMPARE(packet.fields.size(), 2);
    QCOMPARE(packet.fields.at(1), (FieldDef{QStringLiteral("Name"), FieldType::String, 50, true}));
    QCOMPARE(text(packet.rows), QStringLiteral("[qlonglong 1, QString Первое]\n"
                                               "[qlonglong 2, QString Второе]"));
    QCOMPARE(packet.params.at(0).value, QVariant(0LL));
    QCOMPARE(packet.params.at(1), params.at(1));

    // requests() holds what the server decoded, so these checks cover the sending side as well as
    // the answer.
    const Request sent = m_server->requests().last();
    QCOMPARE(sent.op, Op::Open);
    QCOMPARE(sent.name, QStringLiteral("dsBsnByFunc"));
    QCOMPARE(sent.params, params);
}

void tst_RemoteConnection::appliesUpdates()
{
    const QVariantMap line{
        {QStringLiteral("id"), 7LL},
        {QStringLiteral("Amount"), QVariant::fromValue(Decimal::fromUnits(-15))}};
    const QList<DeltaRow> delta = {{DeltaRow::Kind::Insert, {}, line},
                                   {DeltaRow::Kind::Delete, line, {}}};
    // The empty parameter list matches the default params of the expected Request built below.
    const ApplyResult result = m_connection->applyUpdates(QStringLiteral("dsVeskWare"), {}, delta);
    QCOMPARE(result.errorCount, 1);
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(result.errors.at(0).index, 1);
    QCOMPARE(result.errors.at(0).message, QStringLiteral("Удаление запрещено"));

    Request expected;
    expected.op = Op::Apply;
    expected.name = QStringLiteral("dsVeskWare");
    expected.delta = delta;
    Request sent = m_server->requests().last();
    // The id is assigned by the connection, so it is copied from what was sent; every other field
    // must match through wireText.
    expected.id = sent.id;
    QCOMPARE(wireText(sent), wireText(expected));
}

void tst_RemoteConnection::callWritesArgumentsBack()
{
    // args is non-const because call writes the returned arguments back into it.
    QVariantList args = {5LL, QVariant()};
    const QVariant result = m_connection->call(QStringLiteral("BsnByID"), args);
    QCOMPARE(result, QVariant(1LL));
    QCOMPARE(wireText(QVariant(args)), QStringLiteral("[qlonglong 5, QString Предприятие 5]"));
}

void tst_RemoteConnection::transactions_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("method");
    // Member function pointers convert to Action; method is the remote name each one must send,
    // compared exactly.
    QTest::newRow("begin") << Action(&RemoteConnection::beginTrans) << "BeginTruns";
    QTest::newRow("commit") << Action(&RemoteConnection::commitTrans) << "CommitTrans";
    QTest::newRow("rollback") << Action(&RemoteConnection::rollbackTrans) << "RollbackTrans";
}

void tst_RemoteConnection::transactions()
{
    QFETCH(Action, action);
    QFETCH(QString, method);
    action(*m_connection);
    const Request sent = m_server->requests().last();
    QCOMPARE(sent.op, Op::Call);
    QCOMPARE(sent.name, method);
    // Transaction calls carry no arguments.
    QCOMPARE(sent.args, QVariantList());
}

void tst_RemoteConnection::serverRefusalKeepsConnection()
{
    QVariantList args = {1LL};
    QCOMPARE(messageOf([&] { m_connection->call(QStringLiteral("Fail"), args); }),
             QStringLiteral("Операция завизирована, изменение невозможно"));
    QVERIFY(m_connection->isOpen());
    // A ping after the refusal shows the connection still works, not just that it is flagged open.
    m_connection->ping();
}

void tst_RemoteConnection::requestIdsIncrease()
{
    m_connection->ping();
    m_connection->beginTrans();
    // Closing and reopening must not restart the numbering: the third request still gets a larger
    // id.
    m_connection->close();
    m_connection->open();
    m_connection->ping();
    const QList<Request> requests = m_server->requests();
    // Three requests: both pings and beginTrans; close and open add nothing the server records.
    QCOMPARE(requests.size(), 3);
    QVERIFY(requests.at(0).id > 0);
    QVERIFY(requests.at(1).id > requests.at(0).id);
    QVERIFY(requests.at(2).id > requests.at(1).id);
}

void tst_RemoteConnection::brokenConnection_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    // Each Setup makes the server misbehave before the next ping; message is the expected start of
    // the lost-connection text, with any %1 filled in with the port by the test.
    QTest::newRow("no answer in time")
        << Setup([](LoopbackServer &server) { server.setDelay(2000); })
        << "Сервер не ответил за 0,2 с";
    QTest::newRow("dropped without an answer")
        << Setup([](LoopbackServer &server) { server.dropOnce(); })
        << "Соединение с сервером 127.0.0.1:%1 разорвано: ";
    QTest::newRow("server gone") << Setup([](LoopbackServer &server) { server.dropConnections(); })
                                 << "Соединение с сервером 127.0.0.1:%1 разорвано: ";
    QTest::newRow("answer that is not CBOR") << Setup([](LoopbackServer &server) {
        // A well-formed frame around a payload that the message decoder rejects.
        server.replyRawOnce(encodeFrame(QByteArray("\x01\x02", 2)));
    }) << "Ошибка протокола: лишние байты";
    QTest::newRow("answer to another request") << Setup([](LoopbackServer &server) {
        // A well-formed response carrying id 999, which the connection never sent.
        Response other;
        other.id = 999;
        server.replyRawOnce(encodeFrame(encodeResponse(other)));
    }) << "Ошибка протокола: пришёл ответ на запрос 999";
    QTest::newRow("zero-length frame")
        << Setup([](LoopbackServer &server) { server.replyRawOnce(QByteArray(4, '\0')); })
        << "Ошибка протокола: кадр нулевой длины";
    QTest::newRow("frame above the limit") << Setup([](LoopbackServer &server) {
        // The header announces 0x7fffffff bytes, far above the frame limit, so it is refused from
        // the header alone and the trailing byte never forms a body.
        server.replyRawOnce(QByteArray::fromHex("7fffffff00"));
    }) << "Ошибка протокола: кадр длиной";
}

void tst_RemoteConnection::brokenConnection()
{
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    if (message.contains(u"%1"))
        message = message.arg(m_server->port());
    // The short timeout keeps the no-answer case fast; it has to be set before the ping it
    // governs.
    m_connection->setTimeout(200);
    setup(*m_server);

    const QString raised = lossOf([&] { m_connection->ping(); });
    // startsWith because the dropped-connection texts end with a reason appended after the colon.
    QVERIFY2(raised.startsWith(message), qPrintable(raised));
    QVERIFY(!m_connection->isOpen());

    // Nothing reconnects behind the caller's back; an explicit open does.
    QCOMPARE(lossOf([&] { m_connection->ping(); }),
             QStringLiteral("Нет соединения с сервером 127.0.0.1:%1").arg(m_server->port()));
    // The delay must go back to 0 before reopening, or the last ping would time out again.
    m_server->setDelay(0);
    m_connection->open();
    m_connection->ping();
}

void tst_RemoteConnection::connectionRefused()
{
    const quint16 port = m_server->port();
    m_connection.reset();
    // Destroying the server frees its port, so opening on it is expected to be refused.
    m_server.reset();
    RemoteConnection connection;
    connection.setHost(QStringLiteral("127.0.0.1"));
    connection.setPort(port);
    const QString raised = lossOf([&] { connection.open(); });
    const QString expected =
        QStringLiteral("Не удалось соединиться с сервером 127.0.0.1:%1: ").arg(port);
    QVERIFY2(raised.startsWith(expected), qPrintable(raised));
    // The cause reads in Russian, not in the socket's English.
    QVERIFY2(raised.contains(QStringLiteral("сервер отказал в соединении")), qPrintable(raised));
    QVERIFY(!connection.isOpen());
}

void tst_RemoteConnection::unopenedConnection()
{
    RemoteConnection connection;
    QCOMPARE(connection.port(), quint16(211));
    QCOMPARE(connection.timeout(), 60 * 1000);
    QVERIFY(!connection.isOpen());
    QCOMPARE(lossOf([&] { connection.ping(); }),
             QStringLiteral("Нет соединения с сервером 127.0.0.1:211"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication for the test, without a GUI.
QTEST_GUILESS_MAIN(tst_RemoteConnection)
#include "tst_RemoteConnection.moc"
