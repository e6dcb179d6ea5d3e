// The archive services against the demo data set: the list of a business's goods lines over
// a period, the names of its extra values, the accounting ids of passed-on operations and the
// reassignments, each for the businesses the user may see and refused otherwise.
#include "BackendTestMain.h"
#include "InProcessServer.h"
#include "VeskError.h"

#include <QStringList>
#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

const QString NoArchiveRight = QStringLiteral("У вас нет прав на операцию \"Архив операций\"");

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return value.toString();
}

// The named columns of every row, a row per line.
QString columnsText(const DataPacket &packet, const QStringList &names)
{
    QList<int> columns;
    for (const QString &name : names) {
        for (int i = 0; i < packet.fields.size(); ++i) {
            if (packet.fields[i].name == name)
                columns << i;
        }
    }
    QStringList lines;
    for (const QVariantList &row : packet.rows) {
        QStringList values;
        for (int column : columns)
            values << valueText(row.value(column));
        lines << values.join(u'|');
    }
    return lines.join(u'\n');
}

DataPacket veskList(InProcessSession &session, qint64 business, const QDateTime &from,
                    const QDateTime &to, const QVariant &user = QVariant())
{
    return session.connection->openProvider(
        QStringLiteral("dsVeskList"),
        {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
         {QStringLiteral("@id_business"), FieldType::Integer, business},
         {QStringLiteral("@DateFrom"), FieldType::DateTime, from},
         {QStringLiteral("@DateTo"), FieldType::DateTime, to},
         {QStringLiteral("@id_user"), FieldType::Integer, user}});
}

// The operation ids of the list, each once, in list order.
QString operationIds(const DataPacket &packet)
{
    QStringList ids;
    for (const QVariantList &row : packet.rows) {
        const QString id = row.value(0).toString();
        if (!ids.contains(id))
            ids << id;
    }
    return ids.join(u',');
}

} // namespace

class ArchiveServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit ArchiveServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<InProcessServer>(m_backend);
        // A user who works with accounts but has no archive.
        m_server->addUser(QStringLiteral("cashier"), QStringLiteral("Кассир"), 2);
    }
    void cleanupTestCase() { m_server.reset(); }

    // The year of a business: a row per goods line (one for an operation without goods),
    // deleted operations left out, another user's id in @id_user ignored.
    void yearOfBusiness()
    {
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        const DataPacket year =
            veskList(session, 1, at("2026-01-01 00:00:00"), at("2026-12-31 23:59:59"), 2);
        const QString ids = operationIds(year);
        QVERIFY2(!ids.split(u',').contains(QStringLiteral("11")), qPrintable(ids));
        QVERIFY(ids.split(u',').contains(QStringLiteral("1")));
        for (const QVariantList &row : year.rows)
            QCOMPARE(row.value(4).toLongLong(), 1); // id_business
        // Operation 1's goods lines as the archive shows them: goods, amounts, sums, names.
        DataPacket first = year;
        first.rows.erase(std::remove_if(first.rows.begin(), first.rows.end(),
                                        [](const QVariantList &r) { return r.value(0) != 1; }),
                         first.rows.end());
        QVERIFY(first.rows.size() > 1);
        const QString one = columnsText(first, {"OperVid", "TypeName", "SrcName", "ReprName",
                                                "ContrAgentName", "HasViza", "Sended",
                                                "KoeffName", "CurrencyOperShortName"});
        QCOMPARE(one.split(u'\n').first(),
                 QStringLiteral("1|Приход|Главный склад|ООО \"Бумпром\"|ООО \"Бумпром\"|false|"
                                "Расчет с контрагентом|руб."));
        double linesTotal = 0;
        for (int i = 0; i < first.fields.size(); ++i) {
            if (first.fields[i].name == u"SummOper") {
                for (const QVariantList &row : first.rows)
                    linesTotal += row.value(i).toDouble();
            }
        }
        QCOMPARE(linesTotal, 370600.0); // the operation's total over its lines
    }

    // Both ends of the period are inclusive, to the second.
    void periodBounds_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QString>("ids");
        QTest::newRow("one moment") << at("2026-11-02 10:00:00") << at("2026-11-02 10:00:00")
                                    << "1";
        QTest::newRow("two days") << at("2026-11-02 10:00:00") << at("2026-11-03 11:30:00")
                                  << "1,2";
        QTest::newRow("a second too late") << at("2026-11-02 10:00:01")
                                           << at("2026-11-03 11:29:59") << "";
    }
    void periodBounds()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, ids);
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        QCOMPARE(operationIds(veskList(session, 1, from, to)), ids);
    }

    // The archive of a business needs the business to be open to the user and the archive
    // right in it.
    void refusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<qint64>("business");
        QTest::addColumn<QString>("error");
        QTest::newRow("restricted user, other business")
            << "ppp" << qint64(2) << "У вас нет доступа к данным этого предприятия";
        QTest::newRow("no archive right") << "cashier" << qint64(1) << NoArchiveRight;
        QTest::newRow("restricted user, own business") << "ppp" << qint64(1) << "";
    }
    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(qint64, business);
        QFETCH(QString, error);
        InProcessSession session = m_server->logIn(login);
        QString message;
        try {
            veskList(session, business, at("2026-01-01 00:00:00"), at("2026-12-31 23:59:59"));
        } catch (const VeskError &e) {
            message = e.message();
        }
        QCOMPARE(message, error);
    }

    // The extra values' names of a business the user may see; none of another.
    void extDataDict_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<qint64>("business");
        QTest::addColumn<QString>("names");
        QTest::newRow("first business")
            << "manager" << qint64(1)
            << "1|1|Статья бюджета|true\n2|1|Проект|true\n2|2|Ответственный|false\n"
               "3|1|Срок оплаты|true";
        QTest::newRow("second business") << "ppp" << qint64(1) << "1|1|Статья бюджета|true\n"
                                         "2|1|Проект|true\n2|2|Ответственный|false\n"
                                         "3|1|Срок оплаты|true";
        QTest::newRow("business not open to the user")
            << "ppp" << qint64(2) << "У вас нет доступа к данным этого предприятия";
    }
    void extDataDict()
    {
        QFETCH(QString, login);
        QFETCH(qint64, business);
        QFETCH(QString, names);
        InProcessSession session = m_server->logIn(login);
        QString answer;
        try {
            const DataPacket dict = session.connection->openProvider(
                QStringLiteral("dsExtDataDict"),
                {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                 {QStringLiteral("@id_business"), FieldType::Integer, business}});
            answer = columnsText(dict, {"Type", "NumPrm", "ParName", "Visible"});
        } catch (const VeskError &e) {
            answer = e.message();
        }
        QCOMPARE(answer, names);
    }

    // The accounting id is stored and the operation shows as passed on; a refusal writes
    // nothing.
    void expSetId_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QVariant>("accountingId");
        QTest::addColumn<qint64>("operation");
        QTest::addColumn<QString>("result");
        QTest::newRow("stored") << "manager" << QVariant(5001) << qint64(3) << "1|true";
        QTest::newRow("unknown operation") << "manager" << QVariant(5001) << qint64(999)
                                           << "Операция 999 не найдена|null";
        QTest::newRow("deleted operation") << "manager" << QVariant(5001) << qint64(11)
                                           << "Операция 11 не найдена|null";
        QTest::newRow("other business")
            << "ppp" << QVariant(5001) << qint64(12) << NoArchiveRight + "|false";
        QTest::newRow("no accounting id")
            << "manager" << QVariant() << qint64(3)
            << "Не задан номер операции в системе учета для операции 3|false";
    }
    void expSetId()
    {
        QFETCH(QString, login);
        QFETCH(QVariant, accountingId);
        QFETCH(qint64, operation);
        QFETCH(QString, result);
        InProcessSession session = m_server->logIn(login);
        // The manager's changes are rolled back after the check; a refused call runs without a
        // transaction of the test's, so whatever it wrote would stay.
        QVariantList none;
        const bool manager = login == u"manager";
        if (manager)
            session.connection->call(QStringLiteral("BeginTruns"), none);
        QString answer;
        try {
            QVariantList args{accountingId, operation};
            answer = session.connection->call(QStringLiteral("ExpSetID"), args).toString();
        } catch (const VeskError &e) {
            answer = e.message();
        }
        // Read back in the same transaction, or by the manager who sees every business.
        const qint64 business = operation >= 12 ? 2 : 1;
        const auto sendedOf = [&](InProcessSession &reader) {
            const DataPacket list = veskList(reader, business, at("2026-01-01 00:00:00"),
                                             at("2026-12-31 23:59:59"));
            for (const QString &row : columnsText(list, {"id_Vesk_Oper", "Sended"}).split(u'\n')) {
                if (row.startsWith(QString::number(operation) + u'|'))
                    return row.section(u'|', 1);
            }
            return QStringLiteral("null");
        };
        QString sended;
        if (manager) {
            sended = sendedOf(session);
            session.connection->call(QStringLiteral("RollbackTrans"), none);
        } else {
            InProcessSession reader = m_server->logIn(QStringLiteral("manager"));
            sended = sendedOf(reader);
        }
        QCOMPARE(answer + u'|' + sended, result);
    }

    // Reassignments name both objects from their own tables, for the businesses the user sees;
    // a restricted user gets none of an account or contractor outside his groups (here in none).
    void relink_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("rows");
        const QString first =
            "2|Счет|Подотчетные суммы|Касса офиса\n"
            "3|Склад|Магазин на Ленина|Главный склад\n"
            "5|Контрагент|ООО \"Старый партнер\"|ООО \"Ромашка\"\n"
            "8|Товар|Бумага офсетная 80 г/м2|Бумага офсетная 65 г/м2";
        const QString second = "3|Склад|Транзитный склад|Склад Алматы\n"
                               "5|Контрагент|ИП Ахметов|ТОО \"Жулдыз\"";
        QTest::newRow("every business") << "manager" << first + u'\n' + second;
        QTest::newRow("the user's business and groups only")
            << "ppp"
            << "3|Склад|Магазин на Ленина|Главный склад\n"
               "8|Товар|Бумага офсетная 80 г/м2|Бумага офсетная 65 г/м2";
    }
    void relink()
    {
        QFETCH(QString, login);
        QFETCH(QString, rows);
        InProcessSession session = m_server->logIn(login);
        DataPacket list = session.connection->openProvider(
            QStringLiteral("dsRelink"),
            {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()}});
        QStringList lines =
            columnsText(list, {"Type", "TypeName", "Name_Old", "Name_New"}).split(u'\n');
        lines.sort();
        QStringList expected = rows.split(u'\n');
        expected.sort();
        QCOMPARE(lines, expected);
        QCOMPARE(list.rows.first().value(7).toByteArray().size(), 8); // LastUpdated stamp
    }

private:
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
};

VESK_BACKEND_TEST_MAIN(ArchiveServicesTest)
#include "ArchiveServicesTest.moc"
