// Saves of one operation sent from two sessions at once to a real vesk-server: the first
// session holds its transaction open while the second one's save waits for it, then commits.
// Exactly one of the two succeeds, the other is told why, and the stock balances equal a
// recount of the operations afterwards. Two saves of one record from dialogs that read it
// before either saved: the later one is refused. Also the business setting that forbids negative
// remainders, switched by the server's command line.
#include "BackendTestMain.h"
#include "OperationScript.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// Goods 11 is the goods that every race and balance check in this test works on.
constexpr qint64 Goods = 11;    // «Лак офсетный», base measure 2
constexpr qint64 Measure = 2;
constexpr qint64 Warehouse = 3; // «Магазин на Ленина» of business 1

const QString Ok = QStringLiteral("ok");

// One step of a session: answers Ok or the server's refusal.
using Step = std::function<QString(ServerConnection &)>;

// Turns a VeskError into its message and a normal return into Ok, so that each session's outcome
// can be compared as text.
QString attempt(const std::function<void()> &work)
{
    try {
        work();
        return Ok;
    } catch (const VeskError &error) {
        return error.message();
    }
}

QString callMethod(ServerConnection &connection, const char *method, QVariantList args)
{
    return attempt([&] { connection.call(QString::fromLatin1(method), args); });
}

// Sends the delta through dsVeskWare for the operation. The first row error reported in the result
// becomes the refusal, as if it had been thrown.
QString apply(ServerConnection &connection, qint64 operation, const QList<DeltaRow> &delta)
{
    return attempt([&] {
        const ApplyResult result =
            connection.applyUpdates(QStringLiteral("dsVeskWare"), test::operationParam(operation),
                                    delta);
        if (result.errorCount > 0)
            throw VeskError(result.errors.value(0).message);
    });
}

// A warehouse operation of goods 11 at warehouse 3: incoming from representative 1 or
// outgoing to representative 3; answers its id or the refusal.
QString moveGoods(ServerConnection &connection, bool incoming, const QString &amount)
{
    // The line is "goods:measure:amount:price" with a price of 10, saved in a transaction of its
    // own by saveOperation.
    return test::saveOperation(
        connection, -1,
        {QStringLiteral("OperTypeIn=%1").arg(incoming ? "true" : "false"),
         QStringLiteral("id_Warehouse=%1").arg(Warehouse),
         QStringLiteral("id_Repr=%1").arg(incoming ? 1 : 3)},
        {QStringLiteral("%1:%2:%3:10").arg(Goods).arg(Measure).arg(amount)});
}

// The goods line as the workstation read it, changed to the amount.
DeltaRow lineUpdate(ServerConnection &connection, qint64 operation, double amount)
{
    // The first row read supplies every field as an old value. The server can then compare these
    // with the stored record and refuse the update if it was changed in between.
    const DataPacket read =
        connection.openProvider(QStringLiteral("dsVeskWare"), test::operationParam(operation));
    DeltaRow row;
    row.kind = DeltaRow::Kind::Update;
    for (qsizetype i = 0; i < read.fields.size(); ++i)
        row.oldValues.insert(read.fields[i].name, read.rows.value(0).value(i));
    // Only AmountOper changes, so two rows built from the same read differ only in the new amount.
    row.newValues.insert(QStringLiteral("AmountOper"), amount);
    return row;
}

} // namespace

// Runs against a real server process and also opens the test database directly, to watch locks,
// read balances and recount them.
class OperationRaceTest : public QObject
{
    Q_OBJECT

public:
    explicit OperationRaceTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void oneOfTwoSavesWins_data();
    void oneOfTwoSavesWins();
    void negativeRemainderRefused_data();
    void negativeRemainderRefused();
    void staleRecordSaveRefused_data();
    void staleRecordSaveRefused();
    void differentGoodsDoNotWait();
    void negativeStockSwitch();

private:
    // Each call opens a new TCP session logged in as "manager", separate from m_connection.
    std::unique_ptr<wire::RemoteConnection> connect() const;
    // The first step inside a transaction held open until the second session's save (in a
    // transaction of its own, on another thread) waits for it; answers both outcomes.
    std::pair<QString, QString> race(const Step &first, const Step &second);
    void waitForBlockedSession() const;
    qint64 receipt(const QString &amount);
    void setNegativeStock(bool forbidden);
    Decimal held() const;

    TestDatabase::Backend m_backend;
    std::unique_ptr<ServerProcess> m_server;
    // A direct connection to the server's database. It checks balances and lock waits without
    // going through any session.
    std::unique_ptr<server::Database> m_db;
    std::unique_ptr<wire::RemoteConnection> m_connection;
};

void OperationRaceTest::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(m_backend);
    m_server->start();
    // The direct database connection is opened on the same URL the server process uses.
    m_db = std::make_unique<server::Database>(
        server::DatabaseUrl::parse(m_server->database().url()));
    m_connection = connect();
}

// Connections are closed before the server process is stopped.
void OperationRaceTest::cleanupTestCase()
{
    m_connection.reset();
    m_db.reset();
    m_server.reset();
}

// Runs after every test row. Stored balances must still match a recount of the live operations,
// and business 1 is switched back to allowing negative stock for the next row.
void OperationRaceTest::cleanup()
{
    QCOMPARE(test::balanceMismatches(*m_db), QString());
    setNegativeStock(false);
}

std::unique_ptr<wire::RemoteConnection> OperationRaceTest::connect() const
{
    auto connection = std::make_unique<wire::RemoteConnection>();
    connection->setHost(m_server->host());
    connection->setPort(m_server->port());
    connection->open();
    QVariantList login{QStringLiteral("manager"), m_server->password()};
    connection->call(QStringLiteral("DoLogin"), login);
    return connection;
}

// On PostgreSQL this polls for any session of the database waiting on a lock, up to 200 × 25 ms =
// 5 s.
void OperationRaceTest::waitForBlockedSession() const
{
    // SQLite cannot show the wait from outside, so a fixed 300 ms pause stands in for the check.
    if (m_backend == TestDatabase::Backend::Sqlite) {
        // The second writer waits in BEGIN IMMEDIATE; nothing to watch from outside.
        QThread::msleep(300);
        return;
    }
    for (int i = 0; i < 200; ++i) {
        if (m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                        "wait_event_type = 'Lock' AND "
                                        "datname = current_database()"))
                .toInt() > 0)
            return;
        QThread::msleep(25);
    }
    QFAIL("the second session never waited for the first");
}

// The order matters. The first session opens its transaction and runs its step before the second
// thread starts. The second step then blocks on the first one's locks, and the first commits or
// rolls back only once that wait is seen, so the second step runs against the first one's result.
std::pair<QString, QString> OperationRaceTest::race(const Step &first, const Step &second)
{
    QVariantList none;
    m_connection->call(QStringLiteral("BeginTruns"), none);
    const QString firstOutcome = first(*m_connection);
    QString secondOutcome;
    // Captures by reference; secondOutcome is read only after join().
    std::thread other([&] {
        try {
            auto connection = connect();
            QVariantList noArgs;
            connection->call(QStringLiteral("BeginTruns"), noArgs);
            secondOutcome = second(*connection);
            // The second session keeps its work only when its step succeeded.
            connection->call(secondOutcome == Ok ? QStringLiteral("CommitTrans")
                                                 : QStringLiteral("RollbackTrans"),
                             noArgs);
        } catch (const VeskError &error) {
            // The prefix keeps a connection failure from ever equalling Ok or an expected refusal.
            secondOutcome = QStringLiteral("connection: ") + error.message();
        }
    });
    waitForBlockedSession();
    m_connection->call(firstOutcome == Ok ? QStringLiteral("CommitTrans")
                                          : QStringLiteral("RollbackTrans"),
                       none);
    other.join();
    return {firstOutcome, secondOutcome};
}

// Saves an incoming operation of the given amount and answers its id. A refusal ends the whole
// test process, because the caller needs the id.
qint64 OperationRaceTest::receipt(const QString &amount)
{
    const QString saved = moveGoods(*m_connection, true, amount);
    bool ok = false;
    const qint64 id = saved.toLongLong(&ok);
    if (!ok)
        qFatal("receipt refused: %s", qPrintable(saved));
    return id;
}

// Switches the negative-stock rule of business 1 through the server's command line. A nonzero exit
// fails the current test with the command's error output.
void OperationRaceTest::setNegativeStock(bool forbidden)
{
    const ServerProcess::Result switched = m_server->runCommand(
        {QStringLiteral("business"), QStringLiteral("negative-stock"), QStringLiteral("1"),
         forbidden ? QStringLiteral("on") : QStringLiteral("off")});
    QVERIFY2(switched.exitCode == 0, qPrintable(switched.err));
}

// The stored total amount of goods 11 at warehouse 3, or a default Decimal when no balance row
// exists.
Decimal OperationRaceTest::held() const
{
    const QList<QVariantList> rows = m_db->rows(
        QStringLiteral("SELECT total_amount FROM stock_balance WHERE id_goods = ? AND "
                       "id_warehouse = ?"),
        {Goods, Warehouse}, {FieldType::Decimal});
    return rows.isEmpty() ? Decimal() : rows[0][0].value<Decimal>();
}

void OperationRaceTest::oneOfTwoSavesWins_data()
{
    QTest::addColumn<QString>("race");
    QTest::addColumn<QString>("refusal"); // {id}: the operation's, {all}: what was held
    QTest::newRow("double delete") << "delete/delete" << "Операция {id} уже удалена";
    QTest::newRow("delete against edit")
        << "delete/edit" << "Операция {id} удалена; изменить ее нельзя";
    QTest::newRow("edit against delete of a line")
        << "line/delete line" << "Запись изменена другим пользователем";
    QTest::newRow("two stale line updates")
        << "line/line" << "Запись изменена другим пользователем";
    QTest::newRow("two shipments of the last units")
        << "ship/ship" << "Остаток товара «Лак офсетный» на складе «Магазин на Ленина» станет "
                          "отрицательным: есть 0, останется -{all}";
}

// Every row starts from a fresh receipt of 5, so the delete and edit races have their own
// operation to fight over.
void OperationRaceTest::oneOfTwoSavesWins()
{
    QFETCH(QString, race);
    QFETCH(QString, refusal);
    const qint64 id = receipt(QStringLiteral("5"));
    const auto deleteIt = [id](ServerConnection &c) {
        return callMethod(c, "Vesk_OP_DEL", {id});
    };
    const auto editIt = [id](ServerConnection &c) {
        QVariantList args = test::operationArgs(
            {QStringLiteral("id_Warehouse=%1").arg(Warehouse), "OpComment=изменена"});
        args.prepend(id);
        return callMethod(c, "Vesk_OP_OperEdit_v2", args);
    };
    // Both sessions read the line before either changes it.
    const DeltaRow toSeven = lineUpdate(*m_connection, id, 7);
    const DeltaRow toNine = lineUpdate(*m_connection, id, 9);
    // The line's delete reuses the old values of that same read and drops the new ones.
    DeltaRow removal = toNine;
    removal.kind = DeltaRow::Kind::Delete;
    removal.newValues.clear();
    Decimal all;
    Step first;
    Step second;
    if (race == u"delete/delete") {
        first = second = deleteIt;
    } else if (race == u"delete/edit") {
        first = deleteIt;
        second = editIt;
    } else if (race == u"line/delete line") {
        first = [&](ServerConnection &c) { return apply(c, id, {toSeven}); };
        second = [&](ServerConnection &c) { return apply(c, id, {removal}); };
    } else if (race == u"line/line") {
        first = [&](ServerConnection &c) { return apply(c, id, {toSeven}); };
        second = [&](ServerConnection &c) { return apply(c, id, {toNine}); };
    } else {
        // With negative stock forbidden, each shipment takes everything held. The first leaves 0,
        // and the second would leave -all, which matches the refusal "есть 0, останется -{all}".
        setNegativeStock(true);
        all = held();
        QVERIFY(all > Decimal());
        const auto ship = [&all](ServerConnection &c) {
            return attempt([&] {
                QVariantList args = test::operationArgs(
                    {"OperTypeIn=false", QStringLiteral("id_Warehouse=%1").arg(Warehouse),
                     "id_Repr=3"});
                // The header and its lines are saved in the transaction that race() opened, so a
                // refused line undoes the header as well.
                const qint64 shipment = c.call(QStringLiteral("Vesk_OP_OperAdd_v2"), args)
                                            .toLongLong();
                const QString lines = apply(
                    c, shipment,
                    test::wareInserts(shipment, {QStringLiteral("%1:%2:%3:10")
                                                     .arg(Goods)
                                                     .arg(Measure)
                                                     .arg(all.toString())}));
                // A refused line is rethrown so that attempt() answers with its message.
                if (lines != Ok)
                    throw VeskError(lines);
            });
        };
        first = second = ship;
    }
    // The first step is expected to win because it commits first; the second was waiting for it.
    const auto [won, lost] = this->race(first, second);
    QCOMPARE(won, Ok);
    // The placeholders are filled here because the id and the amount held are known only at run
    // time.
    QCOMPARE(lost, refusal.replace(QStringLiteral("{id}"), QString::number(id))
                       .replace(QStringLiteral("{all}"), all.toString()));
}

void OperationRaceTest::negativeRemainderRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("forbidden");
    QTest::newRow("shipment beyond the stock") << "ship" << true;
    QTest::newRow("receipt edited below what was shipped") << "edit" << true;
    QTest::newRow("receipt deleted after a shipment") << "delete" << true;
    QTest::newRow("receipt's line deleted after a shipment") << "line" << true;
    QTest::newRow("allowed by default") << "ship" << false;
}

// The warehouse holds what it had plus a receipt of 5 and loses all of it and 3 more (or, for
// a change of the receipt, all but 2 to a shipment and then 4 or 5 of the receipt's 5).
void OperationRaceTest::negativeRemainderRefused()
{
    // Only the "ship" row runs with the rule off, and there moveGoods answers the new id.
    QFETCH(QString, change);
    QFETCH(bool, forbidden);
    const qint64 id = receipt(QStringLiteral("5"));
    const Decimal start = held();
    QVERIFY(start >= Decimal::fromInt(5));
    QString outcome;
    // For changes to the receipt, a shipment first takes all but 2. With start = 7, for example, 5
    // leave and 2 remain.
    if (change != u"ship")
        QVERIFY(moveGoods(*m_connection, false, (start - Decimal::fromInt(2)).toString())
                    .toLongLong() > 0);
    const Decimal before = held();
    // The rule is switched on only after the preparatory shipment, so that shipment is never the
    // one being checked.
    setNegativeStock(forbidden);
    if (change == u"ship") {
        outcome = moveGoods(*m_connection, false, (start + Decimal::fromInt(3)).toString());
    } else if (change == u"edit") {
        outcome = apply(*m_connection, id, {lineUpdate(*m_connection, id, 1)});
    } else if (change == u"delete") {
        outcome = callMethod(*m_connection, "Vesk_OP_DEL", {id});
    } else {
        DeltaRow removal = lineUpdate(*m_connection, id, 0);
        removal.kind = DeltaRow::Kind::Delete;
        removal.newValues.clear();
        outcome = apply(*m_connection, id, {removal});
    }
    // What would remain: shipping start + 3 leaves -3. Editing the receipt from 5 to 1 leaves 2 -
    // 4 = -2. Deleting the receipt or its line leaves 2 - 5 = -3.
    const Decimal left = change == u"ship"   ? Decimal::fromInt(-3)
                         : change == u"edit" ? Decimal::fromInt(-2)
                                             : Decimal::fromInt(-3);
    // When allowed, the save goes through and the balance really goes negative.
    if (!forbidden) {
        QVERIFY2(outcome.toLongLong() > 0, qPrintable(outcome));
        QCOMPARE(held(), left);
        return;
    }
    // The refusal quotes the balance before the change and what would remain.
    QCOMPARE(outcome, QStringLiteral("Остаток товара «Лак офсетный» на складе «Магазин на "
                                     "Ленина» станет отрицательным: есть %1, останется %2")
                          .arg(before.toString(), left.toString()));
    QCOMPARE(held(), before); // nothing written
}

// A save holding its transaction open over goods 11 keeps no other save of the business
// waiting: a receipt of goods 12 at the same warehouse is done before the first one commits.
void OperationRaceTest::differentGoodsDoNotWait()
{
    // SQLite lets only one transaction write at a time, so a second writer always waits there.
    if (m_backend == TestDatabase::Backend::Sqlite)
        QSKIP("SQLite writes one transaction at a time");
    // A receipt first, so that the held shipment of 1 has stock to take.
    receipt(QStringLiteral("5"));
    QVariantList none;
    // The first session keeps its shipment of goods 11 uncommitted while the second thread works.
    m_connection->call(QStringLiteral("BeginTruns"), none);
    QVariantList args = test::operationArgs(
        {"OperTypeIn=false", QStringLiteral("id_Warehouse=%1").arg(Warehouse), "id_Repr=3"});
    const qint64 shipment =
        m_connection->call(QStringLiteral("Vesk_OP_OperAdd_v2"), args).toLongLong();
    QCOMPARE(apply(*m_connection, shipment,
                   test::wareInserts(shipment, {QStringLiteral("%1:%2:1:10").arg(Goods).arg(Measure)})),
             Ok);
    std::atomic<bool> done{false};
    QString other;
    std::thread second([&] {
        try {
            auto connection = connect();
            // A save of goods 12 at the same warehouse in the second session's own transaction. It
            // answers an id or the refusal.
            other = test::saveOperation(*connection, -1,
                                        {QStringLiteral("id_Warehouse=%1").arg(Warehouse)},
                                        {QStringLiteral("12:3:2:10")});
        } catch (const VeskError &error) {
            other = error.message();
        }
        done = true;
    });
    // Waits up to 400 × 25 ms = 10 s for the second save to finish. done is sampled before the
    // commit, which proves the save did not need the first transaction to end.
    for (int i = 0; i < 400 && !done; ++i)
        QThread::msleep(25);
    const bool doneWhileOpen = done;
    m_connection->call(QStringLiteral("CommitTrans"), none);
    second.join();
    QVERIFY2(other.toLongLong() > 0, qPrintable(other));
    QVERIFY(doneWhileOpen);
}

void OperationRaceTest::negativeStockSwitch()
{
    const auto run = [this](const QStringList &words) {
        return m_server->runCommand(QStringList{QStringLiteral("business"),
                                                QStringLiteral("negative-stock")} +
                                    words);
    };
    // Business 2 is switched on and then off, and the stored flag is checked each time. It ends
    // off, as it began.
    QCOMPARE(run({"2", "on"}).exitCode, 0);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT forbid_negative_stock FROM business WHERE "
                                         "id_business = 2"))
                 .toInt(),
             1);
    QCOMPARE(run({"2", "off"}).exitCode, 0);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT forbid_negative_stock FROM business WHERE "
                                         "id_business = 2"))
                 .toInt(),
             0);
    // An unknown business and an unknown word after the business id both end with exit code 1.
    const ServerProcess::Result unknown = run({"999", "on"});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("Бизнес 999 не найден")), qPrintable(unknown.err));
    QCOMPARE(run({"1", "maybe"}).exitCode, 1);
}

void OperationRaceTest::staleRecordSaveRefused_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("idParam");
    QTest::addColumn<QString>("method");
    // The stamp read is appended; an id of -1 stands for a receipt the test creates.
    QTest::addColumn<QVariantList>("args");
    // The leading number is the record's id. The stamp that was read is appended after the other
    // arguments.
    QTest::newRow("contractor")
        << "dsCAProp" << "@id_ContrAgent" << "ContrAgentEdit"
        << QVariantList{2, QStringLiteral("АО \"КраскаСнаб\""), 1, 1, false, false, 1,
                        QStringLiteral("г. Санкт-Петербург"), QVariant(), false};
    QTest::newRow("representative")
        << "dsReprProp" << "@id_Repr" << "ReprEdit_Vesk"
        << QVariantList{5,         true,      QStringLiteral("ООО \"Разовый покупатель\""),
                        QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(),
                        QVariant(), 2};
    QTest::newRow("operation header")
        << "dsVeskProp" << "@id_Vesk_Oper" << "Vesk_OP_OperEdit_v2"
        << QVariantList{-1} + test::operationArgs({"OperTypeIn=true",
                                                   QStringLiteral("id_Warehouse=%1").arg(Warehouse),
                                                   "id_Repr=1", "OpComment=изменена"});
}

void OperationRaceTest::staleRecordSaveRefused()
{
    QFETCH(QString, provider);
    QFETCH(QString, idParam);
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    // Both dialogs read the record before either saves; the record has been saved once.
    if (args[0] == -1) {
        args[0] = receipt(QStringLiteral("5"));
    } else {
        QVariantList once = args;
        once << QVariant();
        m_connection->call(method, once);
    }
    // Reads the record's LastUpdated value through its provider, or a null when the field is
    // absent.
    const auto stamp = [&](ServerConnection &c) {
        const DataPacket read = c.openProvider(
            provider, {{idParam, FieldType::Integer, args[0]}});
        for (qsizetype i = 0; i < read.fields.size(); ++i) {
            if (read.fields[i].name == u"LastUpdated")
                return read.rows.value(0).value(i);
        }
        return QVariant();
    };
    const QVariant read = stamp(*m_connection);
    QVERIFY(!read.isNull());
    // Both sessions send the same stamp. The later save finds the stored stamp already changed by
    // the first and is refused.
    const Step save = [&](ServerConnection &c) {
        QVariantList withStamp = args;
        withStamp << read;
        return callMethod(c, qPrintable(method), withStamp);
    };
    const auto [won, lost] = race(save, save);
    QCOMPARE(won, Ok);
    QCOMPARE(lost, QStringLiteral("Запись изменена другим пользователем"));
    // The winning save changed the stored stamp.
    QVERIFY(stamp(*m_connection) != read);
}

VESK_BACKEND_TEST_MAIN(OperationRaceTest)
#include "OperationRaceTest.moc"
