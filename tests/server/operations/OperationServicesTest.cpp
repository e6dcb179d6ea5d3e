// Operations on the server against the demo data set, as a client sends them: every refusal
// of the saves (with nothing written), the stock balances after sequences of saves, edits,
// shipments and deletions, the extra values behind right 24, the history, the record as the
// editors open it.
#include "BackendTestMain.h"
#include "OperationScript.h"
#include "OperationServices.h"
#include "ServiceScript.h"

#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// Every row count and balance column, to show that a refused call wrote nothing.
QString footprint(server::Database &db)
{
    QStringList parts;
    for (const char *sql :
         {"SELECT COUNT(*) FROM vesk_oper", "SELECT COUNT(*) FROM vesk_oper_ware",
          "SELECT COUNT(*) FROM oper_audit", "SELECT COUNT(*) FROM oper_ext_data",
          "SELECT SUM(deleted) FROM vesk_oper", "SELECT COUNT(check_date) FROM vesk_oper",
          "SELECT SUM(total_amount) + SUM(total_sum) + SUM(amount_rez) + SUM(sum_rez) + "
          "SUM(amount_send) FROM stock_balance"})
        parts.append(db.scalar(QString::fromLatin1(sql)).toString());
    return parts.join(u'|');
}

// One stock balance "amount sum reserved reserved-sum shipped".
QString balance(server::Database &db, int goods, int warehouse)
{
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("SELECT total_amount, total_sum, amount_rez, sum_rez, amount_send "
                               "FROM stock_balance WHERE id_goods = ? AND id_warehouse = ?"),
                {goods, warehouse}, QList<FieldType>(5, FieldType::Decimal));
    if (rows.isEmpty())
        return QStringLiteral("none");
    QStringList values;
    for (const QVariant &value : rows[0])
        values.append(value.value<Decimal>().toString());
    return values.join(u' ');
}

QString callText(InProcessSession &session, const QString &method, QVariantList args)
{
    try {
        return test::valueText(session.connection->call(method, args));
    } catch (const VeskError &error) {
        return error.message();
    }
}

// A business the user holds no right in is hidden from him altogether.
const QString HiddenBusiness = QStringLiteral("У вас нет доступа к данным этого предприятия");

QString rightRefusal(const char *name)
{
    return QStringLiteral("У вас нет прав на операцию \"%1\"").arg(QString::fromUtf8(name));
}

} // namespace

class OperationServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit OperationServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void refusedCallsWriteNothing_data();
    void refusedCallsWriteNothing();
    void refusedLinesWriteNothing_data();
    void refusedLinesWriteNothing();
    void stockFollowsEverySave();
    void extraValuesNeedTheirRight();
    void emptyOperationKeepsItsDescription();
    void historyRecordsEveryChange();
    void record_data();
    void record();

private:
    server::Database &db() { return *m_db; }

    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
    std::unique_ptr<server::Database> m_db;
};

void OperationServicesTest::initTestCase()
{
    m_server = std::make_unique<InProcessServer>(m_backend);
    m_server->addUser(QStringLiteral("noextra"), QStringLiteral("Без бюджета"), 2);
    m_db = std::make_unique<server::Database>(server::DatabaseUrl::parse(
        m_server->database().url()));
    // The demo rows keep the values their lines moved, as a loaded demo does.
    server::recountStock(db());
    // An operation passed on to the accounting system.
    db().exec(QStringLiteral("UPDATE vesk_oper SET sended = 1 WHERE id_vesk_oper = 20"));
    QCOMPARE(test::balanceMismatches(db()), QString());
}

void OperationServicesTest::cleanupTestCase()
{
    m_db.reset();
    m_server.reset();
}

void OperationServicesTest::refusedCallsWriteNothing_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("refusal");

    const auto add = [](const char *name, const QStringList &pairs, const QString &refusal,
                        const char *login = "manager") {
        QTest::newRow(name) << login << "Vesk_OP_OperAdd_v2" << test::operationArgs(pairs)
                            << refusal;
    };
    const auto edit = [](const char *name, qint64 id, const QStringList &pairs,
                         const QString &refusal, const char *login = "manager") {
        QVariantList args = test::operationArgs(pairs);
        args.prepend(id);
        QTest::newRow(name) << login << "Vesk_OP_OperEdit_v2" << args << refusal;
    };
    const auto byId = [](const char *name, const char *method, qint64 id, const QString &refusal,
                         const char *login = "manager") {
        QTest::newRow(name) << login << method << QVariantList{id} << refusal;
    };
    const QStringList offset{"OperVid=4", "id_Warehouse=null", "id_Repr=3", "PriceOper=150.5"};
    const QStringList east{"id_business=2", "id_Warehouse=4", "id_Repr=7", "id_FormalDistrib=3",
                           "id_FuncDistrib=4", "Id_CurrencyOper=2"};

    add("unknown kind", {"OperVid=3"}, "Неизвестный вид операции: 3");
    add("empty kind through the operation save", {"OperVid=0"},
        "Пустая операция сохраняется своим методом");
    add("kind right missing", offset, rightRefusal("Взаимозачеты"), "clerk");
    add("objects of a business the user cannot see", east, HiddenBusiness, "ppp");
    add("kind right missing in a visible business", {}, rightRefusal("Складские операции"),
        "noextra");
    add("no business", {"id_business=null"}, "Не выбран бизнес");
    add("warehouse of another business", {"id_Warehouse=4"},
        "Склад (код 4) относится к другому бизнесу");
    add("unknown representative", {"id_Repr=9999"}, "Представитель (код 9999) не найден");
    add("distribution of another business", {"id_FormalDistrib=3"},
        "Формальное распределение (код 3) относится к другому бизнесу");
    add("account as a warehouse's own object", {"id_Warehouse=null", "id_Acc=1"},
        "Свой объект «Счет» не подходит для операции вида «Складская операция»");
    add("warehouse as a financial own object", {"OperVid=2", "PriceOper=10"},
        "Свой объект «Склад» не подходит для операции вида «Финансовая операция»");
    add("no foreign object", {"id_Repr=null"}, "Не введен получатель");
    add("two foreign objects", {"id_Manufact_Ext=1"}, "Чужой объект операции должен быть один");
    add("foreign object is the own one", {"id_Repr=null", "id_Warehouse_Ext=1"},
        "Чужой объект совпадает со своим");
    add("warehouse into a reservation", {"OperVid=201", "OperTypeIn=false", "id_Repr=null",
                                         "id_Warehouse_Ext=2"},
        "Чужой объект «Склад» не подходит для операции вида «Резервирование»");
    add("incoming reservation", {"OperVid=201"}, "Резервирование может быть только расходным");
    add("offset sum without a currency", offset + QStringList{"Id_CurrencyOper=null"},
        "Не выбрана валюта расчета");
    add("comment longer than its column", {"OpComment=x1001"},
        "Поле «Комментарий» длиннее 1000 символов");
    add("extra text longer than its column", {"Str1=x101"},
        "Поле «Строка 1» длиннее 100 символов");
    add("essence out of range", {"Koeff=5"}, "Неверная суть операции: 5");
    add("essence sent as text", {"Koeff=0 OR 1"},
        "Метод Vesk_OP_OperAdd_v2: аргумент 22 должен быть целым числом");
    add("shipment of an operation that is no reservation",
        {"OperTypeIn=false", "id_Vesk_Oper_Ext=1"},
        "Операция 1 не является действующим резервированием этого бизнеса");
    add("shipment of another business's reservation",
        east + QStringList{"OperTypeIn=false", "id_Vesk_Oper_Ext=8"},
        "Операция 8 не является действующим резервированием этого бизнеса");
    add("shipment from another warehouse",
        {"OperTypeIn=false", "id_Warehouse=2", "id_Vesk_Oper_Ext=8"},
        "Резервирование 8 отгружается только с его склада");

    edit("edit of a visaed operation", 1, {}, "Операция 1 завизирована; изменить ее нельзя");
    edit("edit of a deleted operation", 11, {}, "Операция 11 удалена; изменить ее нельзя");
    edit("edit of an operation passed on", 20, offset,
         "Операция 20 передана в систему учета; изменить ее нельзя");
    edit("edit changing the kind", 7, {"OperVid=201", "OperTypeIn=false", "id_Warehouse=2"},
         "Вид операции изменить нельзя");
    edit("edit in a business the user cannot see", 13, east, HiddenBusiness, "ppp");
    edit("edit moving to a business the user cannot see", 7,
         east + QStringList{"OperTypeIn=false"}, HiddenBusiness, "ppp");

    byId("deletion of a visaed operation", "Vesk_OP_DEL", 1,
         "Операция 1 завизирована; удалить ее нельзя");
    byId("deletion of a shipped reservation", "Vesk_OP_DEL", 8,
         "От операции 8 зависят другие операции; удалить ее нельзя");
    byId("deletion of an operation passed on", "Vesk_OP_DEL", 20,
         "Операция 20 передана в систему учета; удалить ее нельзя");
    byId("second deletion", "Vesk_OP_DEL", 11, "Операция 11 уже удалена");
    byId("deletion without the kind's right", "Vesk_OP_DEL", 20, rightRefusal("Взаимозачеты"),
         "clerk");
    byId("second visa", "Vesk_OP_OperSetCheckDate", 1, "Операция 1 уже завизирована");
    byId("visa of a deleted operation", "Vesk_OP_OperSetCheckDate", 11,
         "Операция 11 удалена; изменить ее нельзя");
    byId("visa removed where there is none", "Vesk_OP_OperDelCheckDate", 7,
         "Операция 7 не завизирована");
    byId("visa removed from an operation passed on", "Vesk_OP_OperDelCheckDate", 20,
         "Операция 20 передана в систему учета; снять визу нельзя");
    byId("unknown operation", "Vesk_OP_DEL", 99999, "Операция 99999 не найдена");

    const QVariant null;
    QTest::newRow("empty operation without a business")
        << "manager" << "Vesk_OP_EmptyAdd"
        << QVariantList{1, true, null, null, QStringLiteral("Описание"), null, null, null}
        << "Не выбран бизнес";
    QTest::newRow("empty operation without a description")
        << "manager" << "Vesk_OP_EmptyAdd"
        << QVariantList{1, true, null, null, QStringLiteral("   "), 1, null, null}
        << "Не введено описание";
    QTest::newRow("empty operation without the archive right")
        << "noextra" << "Vesk_OP_EmptyAdd"
        << QVariantList{1, true, null, null, QStringLiteral("Описание"), 1, null, null}
        << rightRefusal("Архив операций");
    QTest::newRow("empty edit of another kind")
        << "manager" << "Vesk_OP_EmptyEdit"
        << QVariantList{7, 1, null, null, QStringLiteral("Описание"), 1, null, null}
        << "Операция 7 не является пустой";
}

// Inside the workstation's transaction, which is then committed: a refusal must have taken
// back whatever the call wrote before it failed.
void OperationServicesTest::refusedCallsWriteNothing()
{
    QFETCH(QString, login);
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    QFETCH(QString, refusal);
    InProcessSession session = m_server->logIn(login);
    const QString before = footprint(db());
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    QCOMPARE(callText(session, method, args), refusal);
    session.connection->call(QStringLiteral("CommitTrans"), none);
    QCOMPARE(footprint(db()), before);
}

void OperationServicesTest::refusedLinesWriteNothing_data()
{
    QTest::addColumn<QStringList>("header"); // a new operation first; empty: operation below
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("goods of another business")
        << QStringList() << 0 << QStringList{"21:3:1:10"}
        << "Товар «Бязь отбеленная 150 см» относится к другому бизнесу";
    QTest::newRow("measure the goods does not have")
        << QStringList() << 0 << QStringList{"3:1:1:10"}
        << "Единица измерения 1 не задана для товара 3";
    QTest::newRow("negative quantity") << QStringList() << 0 << QStringList{"3:2:-1:10"}
                                       << "Количество товара «Бумага мелованная 300 г/м2» "
                                          "меньше нуля";
    QTest::newRow("shipment beyond the reserve")
        << QStringList{"OperTypeIn=false", "id_Repr=4", "id_Vesk_Oper_Ext=8"} << 0
        << QStringList{"4:2:81:95"}
        << "Товар «Бумага офсетная 65 г/м2» отгружается сверх резерва: зарезервировано 200, "
           "отгружается 201";
    QTest::newRow("sum without a currency")
        << QStringList{"Id_CurrencyOper=null"} << 0 << QStringList{"3:2:1:10"}
        << "Не выбрана валюта расчета";
    QTest::newRow("line of a visaed operation")
        << QStringList() << 1 << QStringList{"3:2:1:10"}
        << "Операция 1 завизирована; изменить ее нельзя";
    QTest::newRow("goods in a financial operation")
        << QStringList() << 22 << QStringList{"21:3:1:10"}
        << "Товары бывают только у складских операций и резервирований";
}

void OperationServicesTest::refusedLinesWriteNothing()
{
    QFETCH(QStringList, header);
    QFETCH(int, operation);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    qint64 id = operation;
    if (id == 0) {
        bool ok = false;
        const QString saved = test::saveOperation(*session.connection, -1, header);
        id = saved.toLongLong(&ok);
        QVERIFY2(ok, qPrintable(saved));
    }
    const QString before = footprint(db());
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    const ApplyResult result = session.connection->applyUpdates(
        QStringLiteral("dsVeskWare"), test::operationParam(id), test::wareInserts(id, lines));
    session.connection->call(QStringLiteral("CommitTrans"), none);
    QCOMPARE(result.errorCount, 1);
    QCOMPARE(result.errors.value(0).message, refusal);
    QCOMPARE(footprint(db()), before);
}

// Goods 3 (base measure kg, boxes of 10 kg) has no stock in the demo: every figure below comes
// from these saves. After each step the balances equal a recount from the operations.
void OperationServicesTest::stockFollowsEverySave()
{
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    ServerConnection &connection = *session.connection;
    const auto save = [&](qint64 id, const QStringList &pairs, const QStringList &lines = {}) {
        const QString saved = test::saveOperation(connection, id, pairs, lines);
        bool ok = false;
        const qint64 newId = saved.toLongLong(&ok);
        if (!ok)
            qWarning().noquote() << "refused:" << saved;
        return ok ? newId : -1;
    };
    const auto lineIds = [&](qint64 operation) {
        QList<qint64> ids;
        for (const QVariantList &row :
             connection.openProvider(QStringLiteral("dsVeskWare"), test::operationParam(operation))
                 .rows)
            ids.append(row[0].toLongLong());
        return ids;
    };
    const auto changeLine = [&](qint64 operation, qint64 line, const QVariantMap &values) {
        DeltaRow row;
        row.kind = values.isEmpty() ? DeltaRow::Kind::Delete : DeltaRow::Kind::Update;
        row.oldValues = {{QStringLiteral("id_Vesk_OperWare"), line}};
        row.newValues = values;
        const ApplyResult result = connection.applyUpdates(
            QStringLiteral("dsVeskWare"), test::operationParam(operation), {row});
        return result.errorCount == 0 ? QString() : result.errors.value(0).message;
    };
    const auto call = [&](const char *method, qint64 id) {
        return callText(session, QString::fromLatin1(method), {id});
    };

    // Three kg for 100 in all: the price 33.33... is kept whole, the sum stays 100.
    const qint64 receipt = save(-1, {}, {"3:2:3:" + QString::number(100.0 / 3, 'g', 17)});
    QVERIFY(receipt > 0);
    QCOMPARE(balance(db(), 3, 1), QStringLiteral("3 100 0 0 0"));
    const DataPacket lines =
        connection.openProvider(QStringLiteral("dsVeskWare"), test::operationParam(receipt));
    QCOMPARE(lines.rows[0][2].toDouble() * lines.rows[0][4].toDouble(), 100.0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT summ_oper FROM vesk_oper WHERE id_vesk_oper = ?"),
                         {receipt})
                 .toString(),
             m_backend == TestDatabase::Backend::Sqlite ? QStringLiteral("1000000")
                                                        : QStringLiteral("100.0000"));
    // Two boxes (20 kg) for 50 each.
    QVERIFY(save(-1, {}, {"3:4:2:50"}) > 0);
    QCOMPARE(balance(db(), 3, 1), QStringLiteral("23 200 0 0 0"));
    // Out at the average cost: 5 x 200 / 23.
    const qint64 sale = save(-1, {"OperTypeIn=false", "id_Repr=3"}, {"3:2:5:400"});
    QCOMPARE(balance(db(), 3, 1), QStringLiteral("18 156.5217 0 0 0"));
    // A move carries the average cost to the other warehouse.
    QVERIFY(save(-1, {"OperTypeIn=false", "id_Repr=null", "id_Warehouse_Ext=3"}, {"3:2:4:0"}) >
            0);
    QCOMPARE(balance(db(), 3, 1), QStringLiteral("14 121.7391 0 0 0"));
    QCOMPARE(balance(db(), 3, 3), QStringLiteral("4 34.7826 0 0 0"));
    QCOMPARE(test::balanceMismatches(db()), QString());

    // Edits undo the old effect exactly and apply the new one.
    QCOMPARE(changeLine(receipt, lineIds(receipt)[0], {{QStringLiteral("AmountOper"), 6.0}}),
             QString());
    QCOMPARE(test::balanceMismatches(db()), QString());
    QCOMPARE(save(sale, {"OperTypeIn=false", "id_Repr=3", "id_Warehouse=3"}), sale);
    // Five out of the four there: the shortage is valued at the average cost too.
    QCOMPARE(balance(db(), 3, 3), QStringLiteral("-1 -8.6957 0 0 0"));
    QCOMPARE(test::balanceMismatches(db()), QString());

    // A reservation of 10 kg, a shipment of 4, then 7 more refused, then the first raised to 10.
    const qint64 reservation =
        save(-1, {"OperVid=201", "OperTypeIn=false", "id_Repr=4"}, {"3:2:10:20"});
    QVERIFY(reservation > 0);
    const QStringList shipment{"OperTypeIn=false", "id_Repr=4",
                               "id_Vesk_Oper_Ext=" + QString::number(reservation)};
    const qint64 shipped = save(-1, shipment, {"3:2:4:20"});
    QVERIFY(shipped > 0);
    const QString before = footprint(db());
    QCOMPARE(test::saveOperation(connection, -1, shipment, {"3:2:7:20"}),
             QStringLiteral("Товар «Бумага мелованная 300 г/м2» отгружается сверх резерва: "
                            "зарезервировано 10, отгружается 11"));
    QCOMPARE(footprint(db()), before);
    QCOMPARE(changeLine(shipped, lineIds(shipped)[0], {{QStringLiteral("AmountOper"), 10.0}}),
             QString());
    QCOMPARE(test::saveOperation(connection, -1, shipment),
             QStringLiteral("Резервирование %1 уже отгружено полностью").arg(reservation));
    QCOMPARE(balance(db(), 3, 1).section(u' ', 2), QStringLiteral("10 %1 10")
                                                       .arg(balance(db(), 3, 1).section(u' ', 3, 3)));
    QCOMPARE(call("Vesk_OP_DEL", reservation),
             QStringLiteral("От операции %1 зависят другие операции; удалить ее нельзя")
                 .arg(reservation));
    QCOMPARE(test::balanceMismatches(db()), QString());

    // Deletions take their effect back.
    QCOMPARE(call("Vesk_OP_DEL", shipped), QStringLiteral("1"));
    QCOMPARE(call("Vesk_OP_DEL", reservation), QStringLiteral("1"));
    QCOMPARE(balance(db(), 3, 1).section(u' ', 2), QStringLiteral("0 0 0"));
    QCOMPARE(changeLine(receipt, lineIds(receipt)[0], {}), QString());
    QCOMPARE(test::balanceMismatches(db()), QString());
}

void OperationServicesTest::extraValuesNeedTheirRight()
{
    InProcessSession manager = m_server->logIn(QStringLiteral("manager"));
    InProcessSession noextra = m_server->logIn(QStringLiteral("noextra"));
    const QStringList payment{"OperVid=2", "id_Warehouse=null", "id_Acc=1", "PriceOper=500",
                              "Dig1=12.5", "Str1=Проект А"};
    const QString saved = test::saveOperation(*manager.connection, -1, payment);
    const qint64 id = saved.toLongLong();
    QVERIFY2(id > 0, qPrintable(saved));
    const auto extra = [&](InProcessSession &session) {
        const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                                  {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id},
                                  {QStringLiteral("@is_Mirr"), FieldType::Boolean, false}};
        const QVariantList row =
            session.connection->openProvider(QStringLiteral("dsVeskProp"), params).rows.value(0);
        QStringList values;
        for (const QVariant &value : {row.value(14), row.value(46), row.value(49), row.value(64)})
            values.append(test::valueText(value));
        return values.join(u'|'); // PriceOper|OpComment|Dig1|Str1
    };
    QCOMPARE(extra(manager), QStringLiteral("500.00|null|12.50|Проект А"));
    // Without right 24 the values are neither shown nor changed by a save.
    QCOMPARE(extra(noextra), QStringLiteral("500.00|null|null|null"));
    QCOMPARE(test::saveOperation(*noextra.connection, id,
                                 payment + QStringList{"PriceOper=700", "OpComment=Новый",
                                                       "Dig1=99", "Str1=Чужой"}),
             QString::number(id));
    QCOMPARE(extra(manager), QStringLiteral("700.00|Новый|12.50|Проект А"));
    const QList<Param> params{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                              {QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, id},
                              {QStringLiteral("@id_business"), FieldType::Integer, {}}};
    QCOMPARE(test::rowsText(
                 manager.connection->openProvider(QStringLiteral("dsExtData"), params).rows),
             QStringLiteral("1|1|Статья бюджета|true|12.50|null|null|%1|%1\n"
                            "2|1|Проект|true|null|Проект А|null|%1|%1\n"
                            "2|2|Ответственный|false|null|null|null|%1|%1\n"
                            "3|1|Срок оплаты|true|null|null|null|%1|%1")
                 .arg(id));
    QCOMPARE(noextra.connection->openProvider(QStringLiteral("dsExtData"), params).rows.size(),
             0);

    // A changed row of the extra values sets its slot; only holders of right 24 may send one.
    DeltaRow change;
    change.kind = DeltaRow::Kind::Update;
    change.oldValues = {{QStringLiteral("Type"), 1}, {QStringLiteral("NumPrm"), 1},
                        {QStringLiteral("id_Vesk_Oper"), id}};
    change.newValues = {{QStringLiteral("DigVal"), 7.25}};
    const ApplyResult refused =
        noextra.connection->applyUpdates(QStringLiteral("dsExtData"), params, {change});
    QCOMPARE(refused.errors.value(0).message, rightRefusal("Дополнительные значения"));
    QCOMPARE(manager.connection->applyUpdates(QStringLiteral("dsExtData"), params, {change})
                 .errorCount,
             0);
    QCOMPARE(extra(manager), QStringLiteral("700.00|Новый|7.25|Проект А"));
}

void OperationServicesTest::emptyOperationKeepsItsDescription()
{
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    const QVariant null;
    const QString added = callText(session, QStringLiteral("Vesk_OP_EmptyAdd"),
                                   {99, true, null, QStringLiteral("Договор 1"),
                                    QStringLiteral("Сверка остатков"), 1, null, null});
    const qint64 id = added.toLongLong();
    QVERIFY2(id > 0, qPrintable(added));
    QCOMPARE(callText(session, QStringLiteral("Vesk_OP_EmptyEdit"),
                      {id, 99, null, null, QStringLiteral("Сверка остатков за месяц"), 2, null,
                       QStringLiteral("Счет 5")}),
             QStringLiteral("1"));
    const QString record = test::rowsText(
        session.connection->openProvider(QStringLiteral("dsEmptyOper"), test::operationParam(id))
            .rows);
    // Without the date of entry, which is the server's clock.
    QCOMPARE(record.section(u'|', 1, 3) + u'|' + record.section(u'|', 5),
             QStringLiteral("0|2|Петрова Мария Сергеевна|true|null|null|null|"
                            "Сверка остатков за месяц|2|ТОО \"Восток\"|null|Счет 5"));
}

void OperationServicesTest::historyRecordsEveryChange()
{
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    const QString saved =
        test::saveOperation(*session.connection, -1, {"OpComment=первый"}, {"3:2:1:10"});
    const qint64 id = saved.toLongLong();
    QVERIFY2(id > 0, qPrintable(saved));
    QCOMPARE(test::saveOperation(*session.connection, id, {"OpComment=второй"}),
             QString::number(id));
    for (const char *method :
         {"Vesk_OP_OperSetCheckDate", "Vesk_OP_OperDelCheckDate", "Vesk_OP_DEL"})
        QCOMPARE(callText(session, QString::fromLatin1(method), {id}), QStringLiteral("1"));
    QStringList actions;
    for (const QVariantList &row :
         db().rows(QStringLiteral("SELECT action, COUNT(*) FROM oper_audit WHERE id_vesk_oper = ? "
                                  "AND id_user = 1 GROUP BY action ORDER BY MIN(id_oper_audit)"),
                   {id}, {FieldType::String, FieldType::Integer}))
        actions.append(row[0].toString());
    QCOMPARE(actions, (QStringList{"Создание", "Товары", "Изменение", "Виза", "Снятие визы",
                                   "Удаление"}));
    QCOMPARE(test::rowsText(db().rows(
                 QStringLiteral("SELECT field, old_value, new_value FROM oper_audit WHERE "
                                "id_vesk_oper = ? AND action = 'Изменение'"),
                 {id}, {FieldType::String, FieldType::String, FieldType::String})),
             QStringLiteral("Комментарий|первый|второй"));
}

void OperationServicesTest::record_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QList<Param>>("params");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");
    const auto params = [](qint64 id, QVariant mirror = QVariant()) {
        QList<Param> list = test::operationParam(id);
        if (mirror.isValid())
            list.append({QStringLiteral("@is_Mirr"), FieldType::Boolean, mirror});
        return list;
    };
    const QStringList header{"OperVid", "BusinessName", "SrcName", "ReprName", "OperTypeIn",
                             "CurrencyOperShortName", "PriceOper", "SummOper", "KoeffName",
                             "HasViza", "FormalDistribName", "CreatorFIO"};
    const QStringList sides{"id_Warehouse", "id_Warehouse_Ext", "SrcName", "ReprName",
                            "OperTypeIn", "is_Mirr"};
    QTest::newRow("financial operation")
        << "manager" << "dsVeskProp" << params(19, false) << header
        << "2|ООО \"Север\"|Расчетный счет в Сбербанке|ООО \"Бумпром\"|false|руб.|150000.00|"
           "150000.00|Расчет с контрагентом|true|Основная деятельность|Иванов Иван Иванович";
    QTest::newRow("template of a new operation")
        << "clerk" << "dsVeskProp" << params(-1) << QStringList{"id_Vesk_Oper", "id_UserCreator",
                                                                 "CreatorFIO", "Correct"}
        << "null|2|Петрова Мария Сергеевна|false";
    QTest::newRow("move between warehouses")
        << "manager" << "dsVeskProp" << params(6, false) << sides
        << "1|3|Главный склад|Магазин на Ленина|false|null";
    QTest::newRow("move seen from the receiving warehouse")
        << "manager" << "dsVeskProp" << params(6, true) << sides
        << "3|1|Магазин на Ленина|Главный склад|true|true";
    QTest::newRow("mirror of a sale is the sale")
        << "manager" << "dsVeskProp" << params(7, true) << sides
        << "2|null|Склад готовой продукции|ООО \"Ромашка\"|false|null";
    QTest::newRow("operation of a business the user cannot see")
        << "ppp" << "dsVeskProp" << params(12, false) << header << HiddenBusiness;
    QTest::newRow("operation of a kind the user has no right to")
        << "noextra" << "dsVeskProp" << params(1, false) << header
        << rightRefusal("Архив операций");
    QTest::newRow("goods lines")
        << "manager" << "dsVeskWare" << params(2)
        << QStringList{"WareName", "AmountOper", "MeasureName", "PriceOper", "RealKoef",
                       "AmountOperBaseMS"}
        << "Краска офсетная Cyan|10.00|уп|2375.00|2.50|25.00\n"
           "Краска офсетная Magenta|25.00|кг|950.00|1.00|25.00\n"
           "Краска офсетная Yellow|20.00|кг|900.00|1.00|20.00\n"
           "Краска офсетная Black|40.00|кг|780.00|1.00|40.00\n"
           "Лак офсетный|15.00|кг|640.00|1.00|15.00";
    QTest::newRow("empty operation")
        << "manager" << "dsEmptyOper" << params(21)
        << QStringList{"OperVid", "BusinessName", "OpComment", "CreatorFIO"}
        << "0|ТОО \"Восток\"|Инвентаризация склада Алматы|Иванов Иван Иванович";
    QList<Param> business{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, {}},
                          {QStringLiteral("@id_Bsn"), FieldType::Integer, 1}};
    QTest::newRow("formal distributions")
        << "manager" << "dsFormal" << business << QStringList{"id_FormalDistrib", "Name"}
        << "2|Инвестиции\n1|Основная деятельность";
    business[1].value = 2;
    QTest::newRow("functional distributions of a business the user cannot see")
        << "ppp" << "dsFunc" << business << QStringList{"Name"} << HiddenBusiness;
}

void OperationServicesTest::record()
{
    QFETCH(QString, login);
    QFETCH(QString, provider);
    QFETCH(QList<Param>, params);
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QString text;
    try {
        const DataPacket packet = session.connection->openProvider(provider, params);
        QList<QVariantList> rows;
        for (const QVariantList &row : packet.rows) {
            QVariantList picked;
            for (const QString &name : fields) {
                qsizetype at = 0;
                while (at < packet.fields.size() && packet.fields[at].name != name)
                    ++at;
                QVERIFY2(at < packet.fields.size(), qPrintable(name));
                picked.append(row[at]);
            }
            rows.append(picked);
        }
        text = test::rowsText(rows);
    } catch (const VeskError &error) {
        text = error.message();
    }
    QCOMPARE(text, expected);
}

VESK_BACKEND_TEST_MAIN(OperationServicesTest)
#include "OperationServicesTest.moc"
