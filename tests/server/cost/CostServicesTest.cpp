// The cost services against the demo data set: orders, their time items and raw lines with
// actuals from the demo operations, the reports, tariffs and codes, the saves with their
// refusals, and saves sent from two sessions at once.
#include "CostServices.h"
#include "BackendTestMain.h"
#include "Database.h"
#include "OperationServices.h"
#include "ServiceScript.h"
#include "TransactionGuard.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <thread>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::rowsText;
using vesk::test::TestDatabase;
using vesk::test::valueText;

namespace {

using Values = QList<std::pair<QString, QVariant>>;

// Builds the parameter list of a provider call: an empty @RETURN_VALUE first, then each value in
// the given order. Only QDateTime values are typed DateTime; every other value is typed Integer.
QList<Param> params(const Values &values)
{
    QList<Param> list{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()}};
    for (const auto &[name, value] : values) {
        FieldType type = FieldType::Integer;
        if (value.metaType().id() == QMetaType::QDateTime)
            type = FieldType::DateTime;
        list.append({name, type, value});
    }
    return list;
}

// When a name repeats, QVariantMap::insert keeps the last value given.
QVariantMap map(const Values &values)
{
    QVariantMap result;
    for (const auto &[name, value] : values)
        result.insert(name, value);
    return result;
}

// The columns of the rows at the positions given, one row per line.
QString columns(const QList<QVariantList> &rows, const QList<int> &picked)
{
    // A position past the end of a row yields a null QVariant rather than failing, so a short row
    // still gives one value per picked column.
    QList<QVariantList> cut;
    for (const QVariantList &row : rows) {
        QVariantList values;
        for (int column : picked)
            values.append(row.value(column));
        cut.append(values);
    }
    return rowsText(cut);
}

// Returns only the rows; the field list of the packet is dropped.
QList<QVariantList> open(InProcessSession &session, const QString &provider, const Values &values)
{
    return session.connection->openProvider(provider, params(values)).rows;
}

// The first refusal of an apply; empty when every row was saved.
QString apply(InProcessSession &session, const QString &provider, const QList<DeltaRow> &delta,
              const Values &values = {})
{
    // A refusal arrives either counted in the result or thrown as a VeskError. Both become the
    // returned message, so one string comparison covers either way.
    try {
        const ApplyResult result =
            session.connection->applyUpdates(provider, params(values), delta);
        return result.errorCount > 0 ? result.errors.value(0).message : QString();
    } catch (const VeskError &error) {
        return error.message();
    }
}

// Returns the method's result followed by the arguments from the second on, as they stand after
// the call, joined with "|". For example, GetINV_Form with {24, -13} gives "0.45|-13". A refusal
// returns only its message.
QString call(InProcessSession &session, const QString &method, QVariantList args)
{
    try {
        const QVariant result = session.connection->call(method, args);
        QStringList texts{valueText(result)};
        for (int i = 1; i < args.size(); ++i)
            texts.append(valueText(args[i]));
        return texts.join(u'|');
    } catch (const VeskError &error) {
        return error.message();
    }
}

// Calls a transaction method by name with no arguments; names such as "BeginTruns" are used
// exactly as given.
void transaction(InProcessSession &session, const char *name)
{
    QVariantList none;
    session.connection->call(QString::fromLatin1(name), none);
}

// Builds an insert, which carries no old values. update() below carries the old values that locate
// the row as well as the new values to write.
DeltaRow insert(const Values &values)
{
    return {DeltaRow::Kind::Insert, {}, map(values)};
}

DeltaRow update(const Values &old, const Values &values)
{
    return {DeltaRow::Kind::Update, map(old), map(values)};
}

// The order record as read now: old values for an update.
Values orderRow(InProcessSession &session, qint64 id)
{
    // Pairs each field name with its value in the first row. With no row, the loop condition stops
    // at once and the list stays empty, as it does for id -1.
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsPP"), params({{QStringLiteral("@id_Project"), id}}));
    Values values;
    for (int i = 0; i < packet.fields.size() && !packet.rows.isEmpty(); ++i)
        values.append({packet.fields[i].name, packet.rows[0][i]});
    return values;
}

// December starts on 1 December at 00:00 and YearEnd is 31 December at 23:59:59, so the pair
// covers the whole month.
const QDateTime December(QDate(2026, 12, 1), QTime(0, 0));
const QDateTime YearEnd(QDate(2026, 12, 31), QTime(23, 59, 59));

// Returns the value under the first matching name, or a null QVariant when the name is absent.
QVariant valueNamed(const Values &values, const QString &name)
{
    for (const auto &[field, value] : values) {
        if (field == name)
            return value;
    }
    return QVariant();
}

using Script = std::function<QString(InProcessSession &)>;
// A save sent by one of two sessions, with the order record it read before the race.
using RaceScript = std::function<QString(InProcessSession &, const Values &)>;

} // namespace

// Registers Script and RaceScript so they can serve as QTest data columns.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(RaceScript)

class CostServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit CostServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void reads_data();
    void reads();
    void methods_data();
    void methods();
    void newOrderSaved();
    void saves_data();
    void saves();
    void refusedApplyWritesNothing();
    void twoSessions_data();
    void twoSessions();

private:
    TestDatabase::Backend m_backend;
    // Holds one server with the cost demo data, shared by every row of reads, methods and saves;
    // twoSessions builds its own servers.
    std::unique_ptr<InProcessServer> m_server;
};

// The demo data set with the operations of the demo orders, as the demo load writes them.
std::unique_ptr<InProcessServer> costServer(TestDatabase::Backend backend)
{
    // Starts an in-process server and, on its default database, writes the demo operations and
    // recounts the stock in one transaction. That transaction is committed before the server is
    // returned, so every session sees the data.
    auto server = std::make_unique<InProcessServer>(backend);
    server::Database db(server->config().defaultDatabase());
    server::TransactionGuard transaction(db);
    server::writeCostDemoOperations(db);
    server::recountStock(db);
    transaction.commit();
    return server;
}

void CostServicesTest::initTestCase()
{
    m_server = costServer(m_backend);
}

void CostServicesTest::reads_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QList<int>>("picked");
    QTest::addColumn<QString>("expected");
    const QString id = QStringLiteral("@id_Project");
    // The picked positions select which columns are compared. December holds orders 1 to 4, and
    // the last two picked columns are their visas, null where no visa is set.
    QTest::newRow("orders of December with their visas")
        << "dsPrjList" << Values{{"@DateFrom", December}, {"@DateTo", YearEnd}}
        << QList<int>{0, 3, 10, 17, 18}
        << "1|501|1|null|null\n2|502|2|Иванов Иван Иванович|null\n"
           "3|503|3|Иванов Иван Иванович|Иванов Иван Иванович\n"
           "4|504|4|Петрова Мария Сергеевна|Иванов Иван Иванович";
    // Only orders dated from 2 to 5 December fall in this period: 502 and 503.
    QTest::newRow("orders of a period")
        << "dsPrjList"
        << Values{{"@DateFrom", QDateTime(QDate(2026, 12, 2), QTime(0, 0))},
                  {"@DateTo", QDateTime(QDate(2026, 12, 5), QTime(23, 59, 59))}}
        << QList<int>{3} << "502\n503";
    QTest::newRow("order record") << "dsPP" << Values{{id, 3}} << QList<int>{1, 3, 8, 84}
                                  << "Этикетка «Молоко» 58x40, тираж 2|503|30000.00|"
                                     "Иванов Иван Иванович";
    // Id -1 selects no order, so no row comes back and the text is empty.
    QTest::newRow("no record for a new order") << "dsPP" << Values{{id, -1}} << QList<int>{0} << "";
    // Planned lines with the actuals of the operations (net of the paper brought back),
    // then the goods moved without a plan.
    QTest::newRow("raw lines with actuals")
        << "dsInvWare" << Values{{id, 1}, {"@Mode", 0}} << QList<int>{0, 2, 4, 5, 7, 8, 12}
        << "1|2407|2401|4.00|4.00|10600.00|2407\n2|2408|2401|2.00|2.50|775.00|2408\n"
           "3|2401|2402|1200.00|1240.00|47740.00|null\n4|2402|2402|6.00|6.50|7475.00|null\n"
           "5|2403|2402|4.00|3.80|3724.00|null\n6|2404|2403|1150.00|1180.00|7552.00|null\n"
           "7|2406|2404|40.00|42.00|504.00|null\nnull|2405|2403|null|4.00|1680.00|null";
    QTest::newRow("raw lines of one unit") << "dsInvWare" << Values{{id, 1}, {"@id_Manufact", 2403}}
                                           << QList<int>{0, 2} << "6|2404\nnull|2405";
    // For a new order (id -1) the actuals are found by the typed order number; the lines have no
    // ids because nothing is saved yet.
    QTest::newRow("actuals of a number typed in a new order")
        << "dsInvWare" << Values{{id, -1}, {"@PrjNum", 502}} << QList<int>{0, 2, 4, 7, 8}
        << "null|2407|2401|2.00|5300.00\nnull|2401|2402|950.00|36575.00\n"
           "null|2402|2402|3.00|3450.00";
    // Every action is listed, including those the order has no time item for (null id in column
    // 0).
    QTest::newRow("every action with the order's hours")
        << "dsTime" << Values{{id, 2}} << QList<int>{0, 1, 2, 6, 7, 9}
        << "7|null|1|1.50|950.00|0\nnull|null|2|null|950.00|1\nnull|null|3|null|1800.00|2\n"
           "8|null|4|3.00|1800.00|0\nnull|null|5|null|700.00|0\n9|null|6|2.00|550.00|0";
    QTest::newRow("plate and film totals")
        << "dsBuh" << Values{{id, 1}, {"@TM", 10}} << QList<int>{3, 4, 8}
        << "6.50|11375.00|110\n1184.00|9232.00|120";
    QTest::newRow("raw materials used")
        << "dsBuh" << Values{{id, 1}, {"@TM", 2}} << QList<int>{0, 3, 4}
        << "2401|1240.00|47740.00\n2406|42.00|504.00\n2405|4.00|1680.00\n2403|3.80|3724.00\n"
           "2402|6.50|7475.00\n2404|1180.00|7552.00\n2408|2.50|775.00\n2407|4.00|10600.00";
    QTest::newRow("goods produced")
        << "dsBuh" << Values{{id, 1}, {"@TM", 1}} << QList<int>{0, 3, 8} << "2409|49500.00|1";
}

void CostServicesTest::reads()
{
    QFETCH(QString, provider);
    QFETCH(Values, values);
    QFETCH(QList<int>, picked);
    QFETCH(QString, expected);
    // Each row logs in afresh, so rows share no session state.
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    QCOMPARE(columns(open(session, provider, values), picked), expected);
}

void CostServicesTest::methods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    // n stands for a null argument.
    const QVariant n;
    QTest::newRow("unit by code") << "Inv_GetMN" << QVariantList{23} << "2401";
    QTest::newRow("unknown unit code")
        << "Inv_GetMN" << QVariantList{77} << "Неизвестный код участка производства: 77";
    QTest::newRow("tariff in force, not the future one")
        << "INV_LinesPrice" << QVariantList{2, n, n} << "1|2|1800.00";
    QTest::newRow("unknown section")
        << "INV_LinesPrice" << QVariantList{5, n, n} << "Неизвестный участок производства № 5";
    QTest::newRow("coefficient") << "GetINV_Form" << QVariantList{24, -13} << "0.45|-13";
    QTest::newRow("no coefficient") << "GetINV_Form" << QVariantList{1, -13} << "null|-13";
    QTest::newRow("no order created yet") << "Getid_Project" << QVariantList{} << "-1";
}

void CostServicesTest::methods()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    QCOMPARE(call(session, method, args), expected);
}

// A new order with its time items and raw lines, saved the way the cost window saves it, then
// read back; everything is rolled back afterwards.
void CostServicesTest::newOrderSaved()
{
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    // Everything below runs in one transaction that is rolled back at the end, so the shared demo
    // data stays unchanged for the other tests.
    transaction(session, "BeginTruns");
    // 0.1 + 0.2 is 0.30000000000000004 as a double; the check at the end reads it back as 0.30.
    QCOMPARE(apply(session, QStringLiteral("dsPP"),
                   {insert({{"Name", "Новый заказ"},
                            {"PrjNum", 777},
                            {"PrjDate", December},
                            {"Amount1", 1000.0},
                            {"Time_Form_Time", 900.0},
                            {"Raw_Rez2", 0.1 + 0.2}})}),
             QString());
    QVariantList none;
    // Fetches the id of the order just inserted. The demo orders are 1 to 4, so a new one must be
    // above 4.
    const qint64 id = session.connection->call(QStringLiteral("Getid_Project"), none).toLongLong();
    QVERIFY(id > 4);
    // The listed actions without a time item have a null id_TimeItem, so the new order's hours are
    // sent as updates of those rows, identified by id_TimeDict, with the new order's id filled in.
    const QList<DeltaRow> times{
        update({{"id_TimeItem", QVariant()}, {"id_TimeDict", 4}, {"id_Project", QVariant()}},
               {{"id_Project", id}, {"ValPlan", 2.25}, {"Val", 1.5}}),
        update({{"id_TimeItem", QVariant()}, {"id_TimeDict", 5}, {"id_Project", QVariant()}},
               {{"id_Project", id}})}; // an action without hours is not kept
    QCOMPARE(apply(session, QStringLiteral("dsTime"), times, {{"@id_Project", id}}), QString());
    QCOMPARE(apply(session, QStringLiteral("dsInvWare"),
                   {insert({{"id_Project", id},
                            {"id_Goods", 2401},
                            {"id_Manufact", 2402},
                            {"id_Measure", 3},
                            {"AmountPlan", 500.0},
                            {"PricePlan", 38.5}})},
                   {{"@id_Project", id}}),
             QString());
    // Reads everything back before the rollback, which would undo the order and its lines.
    const Values stored = orderRow(session, id);
    QString record;
    // Keeps only these fields in the order the provider returns them, which is why id_User comes
    // before PrjNum in the expected text; 2 is the logged-in clerk, while the manager is 1.
    for (const auto &[name, value] : stored) {
        if (QStringList{"Name", "PrjNum", "id_User", "id_Inv", "Time_Form_Time", "Raw_Rez2"}
                .contains(name))
            record += name + u'=' + valueText(value) + u' ';
    }
    const QString time =
        columns(open(session, QStringLiteral("dsTime"), {{"@id_Project", id}}), {2, 1, 6});
    const QString raw =
        columns(open(session, QStringLiteral("dsInvWare"), {{"@id_Project", id}}), {2, 5, 6});
    transaction(session, "RollbackTrans");
    // Durations are hours: 900 hours stay 900 hours.
    QCOMPARE(record, QStringLiteral("Name=Новый заказ id_User=2 PrjNum=777 id_Inv=1 "
                                    "Time_Form_Time=900.00 Raw_Rez2=0.30 "));
    // Only action 4 kept its hours, 1.50 actual and 2.25 planned; action 5, sent without hours,
    // has none.
    QCOMPARE(time, QStringLiteral("1|null|null\n2|null|null\n3|null|null\n4|1.50|2.25\n"
                                  "5|null|null\n6|null|null"));
    QCOMPARE(raw, QStringLiteral("2401|500.00|38.50"));
}

void CostServicesTest::saves_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("expected");
    const QString duplicate = QStringLiteral("Заказ с номером 501 уже есть");
    // Reads the stored record as the old values, so the update differs only in the given fields
    // and passes the stale-record check.
    const auto saveOrder = [](qint64 id, Values values) {
        return Script([id, values](InProcessSession &session) {
            return apply(session, QStringLiteral("dsPP"), {update(orderRow(session, id), values)},
                         {{"@id_Project", id}});
        });
    };
    // Wraps a method call; the row compares call()'s text of the result and the arguments after
    // the first.
    const auto method = [](const char *name, QVariantList args) {
        return Script([name, args](InProcessSession &session) {
            return call(session, QString::fromLatin1(name), args);
        });
    };
    const QVariant n;
    // NaN and infinity must both be refused, with the value named in the message.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("duplicate number of a new order")
        << "manager" << Script([](InProcessSession &session) {
               return apply(session, QStringLiteral("dsPP"), {insert({{"PrjNum", 501}})});
           })
        << duplicate;
    QTest::newRow("duplicate number given to an order")
        << "manager" << saveOrder(2, {{"PrjNum", 501}}) << duplicate;
    // Giving order 1 the number it already has is not a duplicate.
    QTest::newRow("own number kept") << "manager" << saveOrder(1, {{"PrjNum", 501}}) << "";
    QTest::newRow("negative hours")
        << "manager" << saveOrder(1, {{"Time_Print_Time", -1.0}})
        << "Время не может быть отрицательным: \"Time_Print_Time\" = -1";
    // 1e9 hours exceeds the ceiling of 100000 hours named in the refusal.
    QTest::newRow("hours that cannot be stored")
        << "manager" << saveOrder(1, {{"Time_Lam_Tuning", 1e9}})
        << "Слишком большое время: \"Time_Lam_Tuning\" = 1000000000 ч. (не более 100000 ч.)";
    QTest::newRow("not a number") << "manager" << saveOrder(1, {{"Amount1", nan}})
                                  << "Недопустимое значение поля \"Amount1\": nan";
    QTest::newRow("infinite") << "manager" << saveOrder(1, {{"Time_RezDelta", inf}})
                              << "Недопустимое значение поля \"Time_RezDelta\": inf";
    QTest::newRow("hours of a time item") << "manager" << Script([](InProcessSession &session) {
        return apply(session, QStringLiteral("dsTime"),
                     {update({{"id_TimeItem", 1},
                              {"id_Project", 1},
                              {"Val", 2.5},
                              {"ValPlan", 2.0},
                              {"TimePricePlan", 950.0}},
                             {{"Val", -0.5}})},
                     {{"@id_Project", 1}});
    }) << "Время не может быть отрицательным: \"Факт|Время\" = -0.5";
    // Replaces LastUpdated with eight bytes unlike the stored value, so the save looks like one
    // based on an old read and is refused.
    QTest::newRow("stale record") << "manager" << Script([](InProcessSession &session) {
        Values old = orderRow(session, 1);
        for (auto &[name, value] : old) {
            if (name == u"LastUpdated")
                value = QByteArray(8, '\1');
        }
        return apply(session, QStringLiteral("dsPP"), {update(old, {{"Name", "X"}})},
                     {{"@id_Project", 1}});
    }) << "Запись изменена другим пользователем";
    // Order 3 carries a fact visa, so only its comment may change.
    QTest::newRow("fact-visaed order: name")
        << "manager" << saveOrder(3, {{"Name", "Другое"}})
        << "Заказ завизирован по факту: изменить можно только комментарий";
    QTest::newRow("fact-visaed order: comment")
        << "manager" << saveOrder(3, {{"Comment", "Ок"}}) << "";
    // Order 2 carries a plan visa, so its planned values are locked.
    QTest::newRow("plan of a plan-visaed order")
        << "manager" << Script([](InProcessSession &session) {
               return apply(session, QStringLiteral("dsInvWare"),
                            {update({{"id_Inv_Ware", 9},
                                     {"id_Project", 2},
                                     {"id_Goods", 2401},
                                     {"id_Manufact", 2402},
                                     {"AmountPlan", 900.0},
                                     {"PricePlan", 38.5}},
                                    {{"AmountPlan", 1000.0}})},
                            {{"@id_Project", 2}});
           })
        << "Заказ завизирован по плану: плановые значения изменить нельзя";
    // Goods id 1 is not among the goods the cost lines accept.
    QTest::newRow("raw line of another business")
        << "manager" << Script([](InProcessSession &session) {
               return apply(session, QStringLiteral("dsInvWare"),
                            {insert({{"id_Project", 1}, {"id_Goods", 1}, {"AmountPlan", 1.0}})},
                            {{"@id_Project", 1}});
           })
        << "Товар строки не найден среди товаров калькуляции";
    // A successful visa answers 1, followed by the date argument as passed.
    QTest::newRow("plan visa") << "manager" << method("Inv_ProjectSetCheckDate", {1, December})
                               << "1|" + December.toString(Qt::ISODateWithMs);
    QTest::newRow("fact visa without the plan visa")
        << "manager" << method("Inv_ProjectSetCheckDateFact", {1, December})
        << "Заказ не завизирован по плану: визу факта ставить рано";
    QTest::newRow("fact visa") << "manager" << method("Inv_ProjectSetCheckDateFact", {2, December})
                               << "1|" + December.toString(Qt::ISODateWithMs);
    // Order 3 carries both visas: its plan visa cannot be taken off under the fact visa, while the
    // fact visa itself can, as the next row shows.
    QTest::newRow("plan visa under the fact visa kept")
        << "manager" << method("Inv_ProjectSetCheckDate", {3, n})
        << "Заказ завизирован по факту: сначала снимите визу факта";
    QTest::newRow("fact visa taken off")
        << "manager" << method("Inv_ProjectSetCheckDateFact", {3, n}) << "1|null";
    // Order 4's actuals are already sent, so its fact visa stays.
    QTest::newRow("fact visa of sent actuals kept")
        << "manager" << method("Inv_ProjectSetCheckDateFact", {4, n})
        << "Фактические данные заказа уже отправлены: снять визу факта нельзя";
    QTest::newRow("deletion") << "manager" << method("Inv_ProjectDel", {2}) << "1";
    QTest::newRow("deletion of a fact-visaed order")
        << "manager" << method("Inv_ProjectDel", {3})
        << "Заказ завизирован по факту: удалить его нельзя";
    QTest::newRow("deletion of an unknown order")
        << "manager" << method("Inv_ProjectDel", {999})
        << "Заказ не найден: он удален другим пользователем";
}

// Each row runs in a transaction that is rolled back.
void CostServicesTest::saves()
{
    QFETCH(QString, user);
    QFETCH(Script, script);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(user);
    transaction(session, "BeginTruns");
    const QString result = script(session);
    // Rolls back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the transaction open.
    transaction(session, "RollbackTrans");
    QCOMPARE(result, expected);
}

// The first refused row of an apply undoes the rows before it.
void CostServicesTest::refusedApplyWritesNothing()
{
    // There is no explicit transaction, so the apply itself must undo the valid first row when the
    // second row is refused.
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    const QList<DeltaRow> delta{
        update({{"id_TimeItem", 1}, {"id_Project", 1}, {"Val", 2.5}}, {{"Val", 3.0}}),
        update({{"id_TimeItem", 2}, {"id_Project", 1}, {"Val", 1.0}}, {{"Val", -1.0}}),
    };
    QVERIFY(!apply(session, QStringLiteral("dsTime"), delta, {{"@id_Project", 1}}).isEmpty());
    // The first nine characters are the Val of items 1 and 2, "2.50\n1.00". Item 1 still holds
    // 2.50 even though its update to 3.0 came first.
    QCOMPARE(columns(open(session, QStringLiteral("dsTime"), {{"@id_Project", 1}}), {1}).left(9),
             QStringLiteral("2.50\n1.00"));
}

void CostServicesTest::twoSessions_data()
{
    QTest::addColumn<RaceScript>("script");
    QTest::addColumn<QString>("expected");
    // Both sessions send the same save at once: one is saved, the other refused.
    QTest::newRow("two new orders with one number")
        << RaceScript([](InProcessSession &session, const Values &) {
               return apply(session, QStringLiteral("dsPP"),
                            {insert({{"PrjNum", 888}, {"Name", "Параллельный"}})});
           })
        << "saved; Заказ с номером 888 уже есть";
    // Both sessions send the LastUpdated they read before the race, so whichever saves second
    // sends a stale value.
    QTest::newRow("two edits of one read") << RaceScript([](InProcessSession &session,
                                                            const Values &order) {
        return apply(session, QStringLiteral("dsPP"),
                     {update({{"id_Project", 1}, {"LastUpdated", valueNamed(order, "LastUpdated")}},
                             {{"Name", "Правка"}})},
                     {{"@id_Project", 1}});
    }) << "saved; Запись изменена другим пользователем";
    QTest::newRow("two edits of one time item")
        << RaceScript([](InProcessSession &session, const Values &) {
               return apply(
                   session, QStringLiteral("dsTime"),
                   {update({{"id_TimeItem", 2}, {"id_Project", 1}, {"Val", 1.0}}, {{"Val", 1.25}})},
                   {{"@id_Project", 1}});
           })
        << "saved; Запись изменена другим пользователем";
    // Inv_ProjectDel answers "1" on success, which twoSessions counts as saved; the second
    // deletion finds no order.
    QTest::newRow("two deletions of one order")
        << RaceScript([](InProcessSession &session, const Values &) {
               return call(session, QStringLiteral("Inv_ProjectDel"), {2});
           })
        << "saved; Заказ не найден: он удален другим пользователем";
}

// Two sessions, each in its own thread with its own connection, read first, then send at
// the same moment inside open transactions.
void CostServicesTest::twoSessions()
{
    QFETCH(RaceScript, script);
    QFETCH(QString, expected);
    // Each row commits, so it gets a fresh server instead of altering the shared one.
    const auto server = costServer(m_backend); // a fresh copy of the demo data for each row
    // Neither thread goes on until both have arrived, so both reads are done and both transactions
    // are open before either save is sent.
    std::latch ready(2);
    QString results[2];
    const auto run = [&](int index) {
        InProcessSession session = server->logIn(QStringLiteral("manager"));
        const Values order = orderRow(session, 1);
        transaction(session, "BeginTruns");
        ready.arrive_and_wait();
        const QString result = script(session, order);
        transaction(session, "CommitTrans");
        // An empty result from an apply and "1" from a method both count as saved.
        results[index] = result.isEmpty() || result == u"1" ? QStringLiteral("saved") : result;
    };
    // Each thread logs in on its own, so the two sessions share nothing but the database.
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    // Puts a saved result first, whichever thread won. Two saves or two refusals keep their order
    // and cannot match the expected text.
    QStringList both{results[0], results[1]};
    if (both[1] == u"saved")
        std::swap(both[0], both[1]);
    QCOMPARE(both.join(QStringLiteral("; ")), expected);
}

VESK_BACKEND_TEST_MAIN(CostServicesTest)

#include "CostServicesTest.moc"
