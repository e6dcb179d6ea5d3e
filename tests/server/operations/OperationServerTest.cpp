// The operations of a real vesk-server made with --demo, reached over its socket: the demo
// history (every kind over the last three months, balances equal to a recount) and the
// history of an operation listed by the server's command line.
#include "BackendTestMain.h"
#include "OperationScript.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"

#include <memory>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

class OperationServerTest : public QObject
{
    Q_OBJECT

public:
    explicit OperationServerTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void demoHistoryFillsTheLastThreeMonths();
    void commandLineListsTheHistory();

private:
    TestDatabase::Backend m_backend;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<server::Database> m_db;
};

void OperationServerTest::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(m_backend);
    m_server->start();
    m_db = std::make_unique<server::Database>(
        server::DatabaseUrl::parse(m_server->database().url()));
}

void OperationServerTest::cleanupTestCase()
{
    m_db.reset();
    m_server.reset();
}

void OperationServerTest::demoHistoryFillsTheLastThreeMonths()
{
    server::Database &db = *m_db;
    const QDate today = QDate::currentDate();
    QStringList kinds;
    for (const QVariantList &row : db.rows(
             QStringLiteral("SELECT oper_vid, COUNT(*), COUNT(check_date), MIN(date_local), "
                            "MAX(date_local) FROM vesk_oper WHERE date_local >= ? "
                            "GROUP BY oper_vid ORDER BY oper_vid"),
             {QDateTime(today.addDays(-7), QTime())},
             {FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::DateTime,
              FieldType::DateTime})) {
        QVERIFY(row[3].toDateTime().date() >= today.addDays(-7));
        QVERIFY(row[4].toDateTime().date() <= today);
        kinds.append(row[0].toString());
    }
    // The archive's default week shows warehouse, financial and reservation operations.
    QVERIFY2(kinds.contains(QStringLiteral("1")) && kinds.contains(QStringLiteral("201")),
             qPrintable(kinds.join(u' ')));
    const QList<QVariantList> totals = db.rows(
        QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT oper_vid), COUNT(check_date), "
                       "MIN(date_local) FROM vesk_oper"),
        {}, {FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::DateTime});
    QVERIFY(totals[0][0].toInt() >= 300);
    QCOMPARE(totals[0][1].toInt(), 5);
    QVERIFY(totals[0][2].toInt() >= 60);
    QVERIFY(totals[0][3].toDateTime().date() >= today.addDays(-90));
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oper_ext_data")).toInt() >= 50);
    // Reservations shipped in full and in part, and one beyond the stock (red in reports).
    QStringList reserves;
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT op_comment FROM vesk_oper WHERE oper_vid = 201 AND "
                                "op_comment IN ('Резерв отгружен полностью', 'Резерв отгружен "
                                "частично', 'Резерв сверх остатка') ORDER BY 1"),
                 {}, {FieldType::String}))
        reserves.append(row[0].toString());
    QCOMPARE(reserves, (QStringList{"Резерв отгружен полностью", "Резерв отгружен полностью",
                                    "Резерв отгружен частично", "Резерв отгружен частично",
                                    "Резерв сверх остатка", "Резерв сверх остатка"}));
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_balance WHERE "
                                     "amount_rez - amount_send > total_amount"))
                .toInt() >= 2);
    QCOMPARE(test::balanceMismatches(db), QString());
}

void OperationServerTest::commandLineListsTheHistory()
{
    wire::RemoteConnection connection;
    connection.setHost(m_server->host());
    connection.setPort(m_server->port());
    connection.open();
    QVariantList login{QStringLiteral("manager"), m_server->password()};
    connection.call(QStringLiteral("DoLogin"), login);
    const QString saved =
        test::saveOperation(connection, -1, {"OpComment=первый"}, {"3:2:2:15"});
    const qint64 id = saved.toLongLong();
    QVERIFY2(id > 0, qPrintable(saved));
    QCOMPARE(test::saveOperation(connection, id, {"OpComment=второй"}), QString::number(id));
    connection.close();

    const ServerProcess::Result listed =
        m_server->runCommand({QStringLiteral("history"), QString::number(id)});
    QCOMPARE(listed.exitCode, 0);
    QStringList changes;
    for (const QString &line : listed.out.split(u'\n', Qt::SkipEmptyParts))
        changes.append(line.section(QStringLiteral("  "), 1)); // without the time
    QVERIFY2(changes.contains(QStringLiteral("manager  Изменение  Комментарий: «первый» -> "
                                             "«второй»")),
             qPrintable(listed.out));
    QVERIFY(changes.contains(QStringLiteral("manager  Товары  Строка %1: кол-во: «» -> «2»")
                                 .arg(m_db->scalar(QStringLiteral("SELECT id_vesk_oper_ware "
                                                                  "FROM vesk_oper_ware WHERE "
                                                                  "id_vesk_oper = ?"),
                                                   {id})
                                          .toLongLong())));
    QVERIFY(changes.first().startsWith(QStringLiteral("manager  Создание")));

    const ServerProcess::Result unknown =
        m_server->runCommand({QStringLiteral("history"), QStringLiteral("999999")});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("Операция 999999 не найдена")),
             qPrintable(unknown.err));
}

VESK_BACKEND_TEST_MAIN(OperationServerTest)
#include "OperationServerTest.moc"
