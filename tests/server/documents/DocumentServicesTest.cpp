// The document services against the demo data set: the journal with its filters, the header
// and lines of every kind, the currencies, and the refusals: no documents right, a business
// the user does not work in, an unknown or disabled document.
#include "BackendTestMain.h"
#include "Database.h"
#include "Decimal.h"
#include "DatabaseUrl.h"
#include "InProcessServer.h"
#include "VeskError.h"

#include <QStringList>
#include <functional>
#include <latch>
#include <thread>
#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// Expected refusal text for any user lacking the documents right or asking about a business he
// does not work in; the refusal rows compare it in full, while journalRefusals only checks its
// opening words.
const QString NoDocumentsRight = QStringLiteral("У вас нет прав на операцию \"Документы\"");

// Boolean filter flags of dsDocByOper in a fixed order; a journal kind k selects flag k-1, so kind
// 5 turns on only @Doc_Invoice and kind 8 only @Doc_WBill.
const QStringList KindFlags{"@Doc_Account", "@Doc_ActCL",  "@Doc_AF",
                            "@Doc_FinalAct", "@Doc_Invoice", "@Doc_Pay_In",
                            "@Doc_Warrant", "@Doc_WBill",   "@Doc_WHOrd"};

// Parses "yyyy-MM-dd hh:mm" text; any other shape yields an invalid QDateTime and not an error.
QDateTime day(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}

// Linear search of the packet's field names; -1 means the column is absent.
int column(const DataPacket &packet, const QString &name)
{
    for (int i = 0; i < packet.fields.size(); ++i) {
        if (packet.fields[i].name == name)
            return i;
    }
    return -1;
}

// Returns an invalid QVariant when the row or the column is missing, since QList::value gives a
// default value for an out-of-range index, so a wrong field name shows up as a failed comparison
// rather than a crash.
QVariant valueOf(const DataPacket &packet, int row, const QString &name)
{
    return packet.rows.value(row).value(column(packet, name));
}

// "Type:ID" of every row of the journal, in its order.
QString journalIds(const DataPacket &packet)
{
    // An empty packet joins to an empty string, which the "a day without documents" row expects.
    QStringList ids;
    for (int r = 0; r < packet.rows.size(); ++r)
        ids << valueOf(packet, r, "Type").toString() + u':' + valueOf(packet, r, "ID").toString();
    return ids.join(u',');
}

DataPacket journal(InProcessSession &session, int kind, qint64 business, const QVariant &oper,
                   const QVariant &from, const QVariant &to)
{
    // The four leading parameters are always sent; a null @id_Oper or a null date leaves that
    // filter off, as the "no dates: no bounds" row shows.
    QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                        {QStringLiteral("@DateFrom"), FieldType::DateTime, from},
                        {QStringLiteral("@DateTo"), FieldType::DateTime, to},
                        {QStringLiteral("@id_Oper"), FieldType::Integer, oper}};
    // Kind 0 sets every flag; any kind from 1 to 9 sets exactly one, and a kind outside that range
    // sets none.
    for (int i = 0; i < KindFlags.size(); ++i)
        params.append({KindFlags[i], FieldType::Boolean, kind == 0 || kind == i + 1});
    params.append({QStringLiteral("@id_business"), FieldType::Integer, business});
    // Errors raised by the provider propagate to the caller; journalRefusals and disabled rely on
    // that.
    return session.connection->openProvider(QStringLiteral("dsDocByOper"), params);
}

DataPacket openDoc(InProcessSession &session, const QString &provider, const QString &param,
                   qint64 id)
{
    // Every document provider takes the same two parameters, so one helper serves headers and
    // lines; only the parameter name differs per kind.
    return session.connection->openProvider(
        provider, {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                   {param, FieldType::Integer, id}});
}

// Returns the message of a VeskError, or an empty string when the call succeeds, so a QCOMPARE
// against a message fails if no refusal happens; other exception types pass through.
QString failure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const VeskError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class DocumentServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit DocumentServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase()
    {
        // One server lives for the whole test case, so database changes made by a slot stay
        // visible to the slots declared after it.
        m_server = std::make_unique<InProcessServer>(m_backend);
        // Works with the archive but not with documents.
        m_server->addUser(QStringLiteral("archivist"), QStringLiteral("Архивариус"), 7);
    }
    void cleanupTestCase() { m_server.reset(); }

    void journalFilters_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("business");
        QTest::addColumn<QVariant>("oper");
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QString>("ids");
        const QVariant none;
        // The default range covers all demo documents; the later rows narrow it.
        const QVariant nov1 = day("2026-11-01 00:00"), dec31 = day("2026-12-31 00:00");
        QTest::newRow("every kind, every business")
            << "manager" << 0 << qint64(0) << none << nov1 << dec31
            << "7:1,6:1,5:1,8:1,3:1,2:1,4:1,1:1,9:1,5:3,5:2,8:2,3:2";
        // The restricted user gets the manager's list minus the three business-2 rows 5:2, 8:2 and
        // 3:2, keeping the same order.
        QTest::newRow("restricted user sees his business only")
            << "ppp" << 0 << qint64(0) << none << nov1 << dec31
            << "7:1,6:1,5:1,8:1,3:1,2:1,4:1,1:1,9:1,5:3";
        QTest::newRow("one business") << "manager" << 0 << qint64(2) << none << nov1 << dec31
                                      << "5:2,8:2,3:2";
        // Kind 5 selects the invoice flag, and only rows of type 5 come back, across both
        // businesses.
        QTest::newRow("one kind") << "manager" << 5 << qint64(0) << none << nov1 << dec31
                                  << "5:1,5:3,5:2";
        // With no dates the operation filter alone applies; operation 7 has four documents of
        // three kinds.
        QTest::newRow("one operation") << "manager" << 0 << qint64(0) << QVariant(7) << none
                                       << none << "5:1,8:1,3:1,5:3";
        QTest::newRow("no dates: no bounds") << "manager" << 2 << qint64(0) << none << none << none
                                             << "2:1";
        // Whole days: the last day counts to its end, whatever hour the bound carries.
        QTest::newRow("one whole day")
            << "manager" << 0 << qint64(0) << none << QVariant(day("2026-11-25 23:00"))
            << QVariant(day("2026-11-25 00:00")) << "5:1,8:1,3:1";
        // Two whole days with nothing in them give an empty list, not an error.
        QTest::newRow("a day without documents")
            << "manager" << 0 << qint64(0) << none << QVariant(day("2026-11-26 00:00"))
            << QVariant(day("2026-11-27 00:00")) << "";
    }
    void journalFilters()
    {
        QFETCH(QString, login);
        QFETCH(int, kind);
        QFETCH(qint64, business);
        QFETCH(QVariant, oper);
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QString, ids);
        // Each row opens its own session, so the login decides which businesses the journal may
        // show.
        InProcessSession session = m_server->logIn(login);
        const DataPacket list = journal(session, kind, business, oper, from, to);
        QCOMPARE(journalIds(list), ids);
    }

    void journalRow()
    {
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        // Kind 8 in business 2 with no dates or operation gives exactly one row; its Doc_Date
        // carries minutes, so the journal keeps the time of day.
        const DataPacket list = journal(session, 8, 2, QVariant(), QVariant(), QVariant());
        QCOMPARE(list.rows.size(), 1);
        QCOMPARE(valueOf(list, 0, "DocName").toString(), QStringLiteral("ТТН"));
        QCOMPARE(valueOf(list, 0, "Doc_Num").toString(), QStringLiteral("ТТН-4"));
        QCOMPARE(valueOf(list, 0, "OrgName").toString(), QStringLiteral("ТОО \"Алтын\""));
        QCOMPARE(valueOf(list, 0, "id_Oper").toLongLong(), 17);
        QCOMPARE(valueOf(list, 0, "Doc_Date").toDateTime(), day("2026-12-04 17:10"));
    }

    void journalRefusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<qint64>("business");
        // Two different refusal paths are expected to start with the same words; only that prefix
        // is compared.
        QTest::newRow("no documents right") << "archivist" << qint64(0);
        QTest::newRow("other business") << "ppp" << qint64(2);
    }
    void journalRefusals()
    {
        QFETCH(QString, login);
        QFETCH(qint64, business);
        InProcessSession session = m_server->logIn(login);
        const QString message = failure(
            [&] { journal(session, 0, business, QVariant(), QVariant(), QVariant()); });
        // The message itself is printed on failure, so a refusal with other wording or no refusal
        // at all (an empty string) is easy to read.
        QVERIFY2(message.startsWith(QStringLiteral("У вас нет прав")), qPrintable(message));
    }

    // Every kind's header with its own name fields and its lines.
    void kinds_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("param");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("lineCount");
        // An empty lines provider marks a kind without lines; its lineCount is then unused and set
        // to 0.
        QTest::newRow("invoice for payment") << "dsDoc_DAcc" << "dsDoc_DAccWare" << "@id_Account"
                                             << qint64(1) << "Payer" << "ИП Кузнецов А. В." << 2;
        QTest::newRow("offset act") << "dsDoc_ActCL" << "" << "@id_ActCl" << qint64(1) << "Summ1"
                                    << "1500.25" << 0;
        QTest::newRow("tax invoice") << "dsDoc_AF" << "dsDoc_AFWare" << "@id_AF" << qint64(2)
                                     << "Bayer_INN" << "0102030405" << 1;
        // An empty expected value means the field reads back as an empty string, which a null
        // value also gives through toString.
        QTest::newRow("act of work done") << "dsDoc_FinalAct" << "dsDoc_FinalActWare"
                                          << "@id_FinalAct" << qint64(1) << "id_Oper" << "" << 2;
        // Sixty lines check that a long document comes back whole.
        QTest::newRow("goods waybill, many lines") << "dsDoc_Inv" << "dsDoc_InvWare"
                                                   << "@id_Invoice" << qint64(3) << "Doc_Num"
                                                   << "16" << 60;
        QTest::newRow("cash receipt order") << "dsDoc_PayIn" << "" << "@id_Pay_In" << qint64(1)
                                            << "Summ" << "1180" << 0;
        QTest::newRow("power of attorney") << "dsDoc_Warrant" << "dsDoc_WarrantWare"
                                           << "@id_Warrant" << qint64(1) << "PspNum" << "123456"
                                           << 2;
        // The bank code is compared as text, so a leading zero lost to a numeric conversion would
        // fail here.
        QTest::newRow("transport waybill, bank code with a leading zero")
            << "dsDoc_WBill" << "dsDoc_WBillWare" << "@id_WBill" << qint64(2) << "BIK"
            << "044525225" << 1;
        QTest::newRow("warehouse request") << "dsDoc_WHOrd" << "dsDoc_WHOrdWare" << "@id_WHOrd"
                                           << qint64(1) << "Expeditor" << "" << 2;
    }
    void kinds()
    {
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QString, param);
        QFETCH(qint64, id);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, lineCount);
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        const DataPacket head = openDoc(session, header, param, id);
        QCOMPARE(head.rows.size(), 1);
        // Checked first so a missing column reports the field name instead of an
        // empty-versus-value mismatch.
        QVERIFY2(column(head, field) >= 0, qPrintable(field));
        QCOMPARE(valueOf(head, 0, field).toString(), value);
        // The first header field must be the auto-increment key and hold the id that was asked
        // for, whatever its name in each kind.
        QCOMPARE(head.fields.first().type, FieldType::AutoInc);
        QCOMPARE(valueOf(head, 0, head.fields.first().name).toLongLong(), id);
        // The lines provider is opened with the same parameter name and id as the header.
        if (!lines.isEmpty())
            QCOMPARE(openDoc(session, lines, param, id).rows.size(), lineCount);
    }

    // The currency names stored with the document are what it prints, with the code of its
    // currency beside them.
    void currency()
    {
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        // Transport waybill 2 is the same document the kinds rows read; here its currency fields
        // are checked.
        const DataPacket head = openDoc(session, "dsDoc_WBill", "@id_WBill", 2);
        QCOMPARE(valueOf(head, 0, "DocCurName").toString(), QStringLiteral("тенге"));
        QCOMPARE(valueOf(head, 0, "DocCurPartName").toString(), QStringLiteral("тиын"));
        QCOMPARE(valueOf(head, 0, "NumberCode").toString(), QStringLiteral("398"));
        QCOMPARE(valueOf(head, 0, "VAT").toString(), QStringLiteral("12"));
        // Business 1 has two document currencies; the first row is its default one.
        const DataPacket list = session.connection->openProvider(
            QStringLiteral("dsDocCurGetList"),
            {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
             {QStringLiteral("@id_Bsn"), FieldType::Integer, 1}});
        QCOMPARE(list.rows.size(), 2);
        QCOMPARE(valueOf(list, 0, "DocCurName").toString(), QStringLiteral("руб."));
        QCOMPARE(valueOf(list, 0, "Def").toInt(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("message");
        // The refusals below hit both the header and the lines provider, with a business the user
        // lacks and with an id absent from the data.
        QTest::newRow("no documents right")
            << "archivist" << "dsDoc_AF" << qint64(1) << NoDocumentsRight;
        QTest::newRow("other business") << "ppp" << "dsDoc_AF" << qint64(2) << NoDocumentsRight;
        QTest::newRow("other business, lines")
            << "ppp" << "dsDoc_AFWare" << qint64(2) << NoDocumentsRight;
        QTest::newRow("unknown") << "manager" << "dsDoc_AF" << qint64(999)
                                 << QStringLiteral("Документ не найден");
        QTest::newRow("unknown, lines") << "manager" << "dsDoc_AFWare" << qint64(999)
                                        << QStringLiteral("Документ не найден");
    }
    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(QString, provider);
        QFETCH(qint64, id);
        QFETCH(QString, message);
        InProcessSession session = m_server->logIn(login);
        // The parameter is always @id_AF because every row targets the tax invoice header or its
        // lines.
        QCOMPARE(failure([&] { openDoc(session, provider, QStringLiteral("@id_AF"), id); }),
                 message);
    }

    // The database keeps every document's VAT rate within 0..99.99 percent, on insert and
    // on update, whatever path writes it; the bounds themselves are kept.
    void vatRange_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("kept");
        // Seven tables with six rates each give 42 rows, named like "doc_af -0.01".
        const QStringList tables{"doc_account", "doc_af",      "doc_final_act", "doc_invoice",
                                 "doc_pay_in",  "doc_warrant", "doc_wbill"};
        for (const QString &table : tables) {
            // The kept rates include both bounds and a middle value; the refused ones sit just
            // below zero, far below it, and exactly at 100.
            for (const auto &[rate, kept] : {std::pair{"0", true}, std::pair{"99.99", true},
                                             std::pair{"18", true}, std::pair{"-100", false},
                                             std::pair{"-0.01", false}, std::pair{"100", false}}) {
                QTest::addRow("%s %s", qPrintable(table), rate)
                    << table << QString::fromLatin1(rate) << kept;
            }
        }
    }
    void vatRange()
    {
        QFETCH(QString, table);
        QFETCH(QString, rate);
        QFETCH(bool, kept);
        // A direct database connection bypasses the services, so the range must be held by the
        // database itself.
        server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
        // Decimal::fromString is dereferenced unchecked; every rate in the table is a valid
        // decimal.
        const QVariant value = QVariant::fromValue(*Decimal::fromString(rate));
        // Any std::exception counts as a refusal; a write that returns normally counts as kept.
        const auto refused = [&](const std::function<void()> &write) {
            try {
                write();
            } catch (const std::exception &) {
                return true;
            }
            return false;
        };
        // Each write runs in its own transaction that is rolled back, so the inserted row and the
        // changed rates never reach the demo data used by other slots.
        db.begin();
        QCOMPARE(refused([&] {
                     db.run(QStringLiteral("INSERT INTO %1 (id_business, doc_date_create, "
                                           "disabled, vat) VALUES (1, ?, 1, ?)")
                                .arg(table),
                            {QDateTime::currentDateTime(), value});
                 }),
                 !kept);
        db.rollback();
        db.begin();
        QCOMPARE(refused([&] {
                     // The update has no WHERE clause, so it rewrites the rate of every row
                     // already in the table.
                     db.run(QStringLiteral("UPDATE %1 SET vat = ?").arg(table), {value});
                 }),
                 !kept);
        db.rollback();
    }

    // A disabled document is gone for the journal and for its providers.
    void disabled()
    {
        {
            // The inner scope closes this connection before the session logs in; the change is not
            // rolled back and stays for later slots, so this slot must keep its place after
            // journalFilters and kinds, which still expect ActCL 1.
            server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
            db.exec(QStringLiteral("UPDATE doc_act_cl SET disabled = 1 WHERE id_act_cl = 1"));
        }
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        // A disabled document gets the same message as an id that does not exist.
        QCOMPARE(failure([&] { openDoc(session, "dsDoc_ActCL", "@id_ActCl", 1); }),
                 QStringLiteral("Документ не найден"));
        // Kind 2 selects only the ActCL flag, and the only ActCL document is now disabled, so the
        // journal is empty.
        QCOMPARE(journalIds(journal(session, 2, 0, QVariant(), QVariant(), QVariant())),
                 QString());
    }

    // The waybill, the goods waybill and the tax invoice of an outgoing operation to a
    // representative, made once; the journal lists them under the operation.
    void docMake()
    {
        // Operation 900 is a fresh copy with goods but no documents, so making them starts from a
        // clean state.
        copyOperation(900);
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        QVariantList args{900};
        // The call returns how many documents it made.
        QCOMPARE(session.connection->call(QStringLiteral("DocMakeForOper"), args).toInt(), 3);
        const DataPacket list = journal(session, 0, 0, QVariant(900), QVariant(), QVariant());
        QCOMPARE(list.rows.size(), 3);
        QStringList kinds;
        for (int r = 0; r < list.rows.size(); ++r)
            kinds << valueOf(list, r, "Type").toString();
        // Sorted because the journal order is not part of what this slot checks.
        kinds.sort();
        QCOMPARE(kinds, (QStringList{"3", "5", "8"}));
        for (int r = 0; r < list.rows.size(); ++r) {
            // Only the transport waybill's contents are checked further.
            if (valueOf(list, r, "Type").toInt() != 8)
                continue;
            const qint64 id = valueOf(list, r, "ID").toLongLong();
            const DataPacket head = openDoc(session, "dsDoc_WBill", "@id_WBill", id);
            QCOMPARE(valueOf(head, 0, "RC_Name").toString().isEmpty(), false);
            QCOMPARE(valueOf(head, 0, "OrgName").toString(), QStringLiteral("ООО \"Север\""));
            const DataPacket lines = openDoc(session, "dsDoc_WBillWare", "@id_WBill", id);
            // The copy took all goods lines of operation 7, so the waybill must have one line per
            // line of that operation.
            QCOMPARE(lines.rows.size(), operationLines(7));
        }
        QVariantList again{900};
        // A second call for the same operation is refused, and the journal still holds the three
        // documents from the first.
        QCOMPARE(failure([&] { session.connection->call(QStringLiteral("DocMakeForOper"), again); }),
                 QStringLiteral("У операции 900 уже есть документы"));
    }

    void docMakeRefusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");
        // Operation 19 exists but is of a kind that documents are not made for.
        QTest::newRow("financial operation")
            << "manager" << 19
            << "Документы делаются только для расхода со склада представителю; операция 19 не "
               "такая";
        QTest::newRow("unknown operation") << "manager" << 999 << "Операция 999 не найдена";
        // Operation 17 belongs to business 2, as journalRow shows, which the restricted user does
        // not work in.
        QTest::newRow("other business") << "ppp" << 17 << NoDocumentsRight;
        QTest::newRow("no documents right") << "archivist" << 7 << NoDocumentsRight;
    }
    void docMakeRefusals()
    {
        QFETCH(QString, login);
        QFETCH(int, operation);
        QFETCH(QString, message);
        InProcessSession session = m_server->logIn(login);
        QVariantList args{operation};
        QCOMPARE(failure([&] { session.connection->call(QStringLiteral("DocMakeForOper"), args); }),
                 message);
    }

    // Two sessions asking at once: the documents are made once, the other session is told so.
    void docMakeAtOnce()
    {
        // A different id from docMake so the two slots do not share an operation.
        copyOperation(901);
        // Both threads log in first and then wait here, so their DocMakeForOper calls start
        // together instead of one finishing before the other logs in.
        std::latch start(2);
        // Each thread writes only its own index, so no two threads touch the same element.
        QStringList outcomes(2);
        const auto ask = [&](int index) {
            InProcessSession session = m_server->logIn(QStringLiteral("manager"));
            start.arrive_and_wait();
            QVariantList args{901};
            try {
                outcomes[index] = session.connection->call(QStringLiteral("DocMakeForOper"), args)
                                      .toString();
            } catch (const VeskError &error) {
                outcomes[index] = error.message();
            }
        };
        std::thread first(ask, 0);
        std::thread second(ask, 1);
        first.join();
        second.join();
        // Sorting removes which thread won; "3" sorts before the Cyrillic refusal text.
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{"3", "У операции 901 уже есть документы"}));
        InProcessSession session = m_server->logIn(QStringLiteral("manager"));
        // Exactly three journal rows prove the documents were not made twice.
        QCOMPARE(journal(session, 0, 0, QVariant(901), QVariant(), QVariant()).rows.size(), 3);
    }

private:
    // A copy of the demo operation 7 (outgoing, to a representative, with goods) under a new
    // id, without documents.
    void copyOperation(int id)
    {
        // Copies the header of operation 7 under the given id, keeping every other column, then
        // its goods lines; documents are not copied. The id must not exist yet.
        server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
        db.exec(QStringLiteral(
                    "INSERT INTO vesk_oper (id_vesk_oper, oper_vid, id_business, date_local, "
                    "id_user_creator, correct, oper_type_in, id_cur_oper, rate_oper, price_oper, "
                    "summ_oper, id_warehouse, id_repr, koeff, id_formal_distrib, "
                    "id_func_distrib, deleted) SELECT ?, oper_vid, id_business, date_local, "
                    "id_user_creator, correct, oper_type_in, id_cur_oper, rate_oper, price_oper, "
                    "summ_oper, id_warehouse, id_repr, koeff, id_formal_distrib, "
                    "id_func_distrib, deleted FROM vesk_oper WHERE id_vesk_oper = 7"),
                {id});
        db.exec(QStringLiteral(
                    "INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure, amount_oper, "
                    "real_koef, amount_base, price_oper, summ_oper, summ_sys) SELECT ?, id_goods, "
                    "id_measure, amount_oper, real_koef, amount_base, price_oper, summ_oper, "
                    "summ_sys FROM vesk_oper_ware WHERE id_vesk_oper = 7"),
                {id});
    }
    // Counts the goods lines stored for an operation directly in the database, giving docMake the
    // number the waybill lines must match.
    int operationLines(int id)
    {
        server::Database db(server::DatabaseUrl::parse(m_server->database().url()));
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM vesk_oper_ware WHERE id_vesk_oper = ?"),
                         {id})
            .toInt();
    }

    TestDatabase::Backend m_backend;
    // Created in initTestCase and dropped in cleanupTestCase; each slot logs in afresh.
    std::unique_ptr<InProcessServer> m_server;
};

VESK_BACKEND_TEST_MAIN(DocumentServicesTest)
#include "DocumentServicesTest.moc"
