/*
 * Exercises the message codec: encodeRequest and decodeRequest, encodeResponse and decodeResponse
 * between the wire structs and CBOR maps, plus isAllowedBeforeLogin. Round trips compare wireText
 * renderings, so every field, type and nesting level must survive; decodeResponse is also given
 * the operation being answered. Refusal cases build CBOR maps by hand, usually a valid map altered
 * by with(), and expect a WireError whose message contains a given fragment. A seeded loop checks
 * that damaged input is either refused or decoded into a message that survives another trip.
 */
#include "Decimal.h"
#include "Message.h"
#include "WireText.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

using namespace vesk;
using namespace vesk::wire;
using vesk::test::wireText;

// Needed to carry these types in QTest data columns.
Q_DECLARE_METATYPE(vesk::wire::Request)
Q_DECLARE_METATYPE(vesk::wire::Response)
Q_DECLARE_METATYPE(vesk::wire::Op)

namespace {

// Turns a decimal literal such as "2.5" into a QVariant holding a Decimal.
QVariant money(const char *text)
{
    return QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(text)));
}

// Non-zero milliseconds check that sub-second precision of DateTime values survives the trip.
const QDateTime someTime = QDateTime(QDate(2026, 2, 1), QTime(9, 30, 0, 250));

// One parameter per parameter type, including a null Integer, a negative decimal with four
// fraction digits, quoted and multi-line text, and bytes containing a zero.
QList<Param> everyParamType()
{
    return {
        {QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
        {QStringLiteral("@id_business"), FieldType::Integer, 12LL},
        {QStringLiteral("@Rate"), FieldType::Float, 0.5},
        {QStringLiteral("@Sum"), FieldType::Decimal, money("-99999999.9999")},
        {QStringLiteral("@isPPP"), FieldType::Boolean, true},
        {QStringLiteral("@Name"), FieldType::String, QStringLiteral("ООО \"Ромашка\"")},
        {QStringLiteral("@Memo"), FieldType::Memo, QStringLiteral("строка 1\nстрока 2")},
        {QStringLiteral("@DateFrom"), FieldType::DateTime, someTime},
        {QStringLiteral("@Blob"), FieldType::Bytes, QByteArray("\x00\x01", 2)},
    };
}

Request request(Op op, const QString &name)
{
    Request r;
    // Fixed id 7; a data row may override it.
    r.id = 7;
    r.op = op;
    r.name = name;
    return r;
}

QByteArray cbor(const QCborMap &map)
{
    return QCborValue(map).toCbor();
}

// The smallest valid call request, the base that refusal cases alter one key at a time.
QCborMap validCall()
{
    return QCborMap{{QStringLiteral("id"), 3},
                    {QStringLiteral("op"), QStringLiteral("call")},
                    {QStringLiteral("name"), QStringLiteral("FIO")},
                    {QStringLiteral("args"), QCborArray{}}};
}

// An Undefined value means remove the key, so one helper both drops and replaces fields; the map
// is taken by value, leaving the caller's copy unchanged.
QCborMap with(QCborMap map, const QString &key, const QCborValue &value)
{
    if (value.isUndefined())
        map.remove(key);
    else
        map.insert(key, value);
    return map;
}

// The smallest valid Open answer: one int field and one row holding 5 for it.
QCborMap validOpenAnswer()
{
    const QCborMap field{{QStringLiteral("name"), QStringLiteral("id")},
                         {QStringLiteral("type"), QStringLiteral("int")},
                         {QStringLiteral("size"), 0},
                         {QStringLiteral("readOnly"), true}};
    return QCborMap{{QStringLiteral("id"), 1},
                    {QStringLiteral("ok"), true},
                    {QStringLiteral("fields"), QCborArray{field}},
                    {QStringLiteral("rows"), QCborArray{QCborArray{5}}},
                    {QStringLiteral("params"), QCborArray{}}};
}

// Alters one key of the single field definition inside a valid Open answer, leaving rows and
// params as they are.
QCborMap withField(const QString &key, const QCborValue &value)
{
    QCborMap answer = validOpenAnswer();
    QCborMap field = answer.value(QStringLiteral("fields")).toArray().at(0).toMap();
    answer.insert(QStringLiteral("fields"), QCborArray{with(field, key, value)});
    return answer;
}

// Matching a fragment rather than the whole text keeps cases independent of surrounding wording;
// an exception other than WireError escapes this helper.
void expectRefusal(const std::function<void()> &decode, const QString &message)
{
    try {
        decode();
        // Reached only when decode did not throw.
        QFAIL("accepted");
    } catch (const WireError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

} // namespace

class tst_WireMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void responseRoundTrip_data();
    void responseRoundTrip();
    void normalizesValuesToTheirTypes();
    void refusesRequest_data();
    void refusesRequest();
    void refusesResponse_data();
    void refusesResponse();
    void survivesDamagedInput();
    void allowedBeforeLogin_data();
    void allowedBeforeLogin();
};

void tst_WireMessage::initTestCase()
{
    registerDecimalType();
}

void tst_WireMessage::requestRoundTrip_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("ping") << request(Op::Ping, QString());

    Request open = request(Op::Open, QStringLiteral("dsBsnByFunc"));
    open.params = everyParamType();
    QTest::newRow("open with every parameter type") << open;

    Request apply = request(Op::Apply, QStringLiteral("dsVeskWare"));
    apply.params = {{QStringLiteral("@id_Oper"), FieldType::Integer, 100LL}};
    const QVariantMap line{{QStringLiteral("id"), 1LL},
                           {QStringLiteral("Amount"), money("2.5")},
                           {QStringLiteral("Name"), QVariant()}};
    apply.delta = {
        {DeltaRow::Kind::Insert, {}, line},
        {DeltaRow::Kind::Update, line, {{QStringLiteral("Amount"), money("3")}}},
        {DeltaRow::Kind::Delete, line, {}},
    };
    QTest::newRow("apply with every kind of change") << apply;

    Request call = request(Op::Call, QStringLiteral("BsnByID"));
    // A null string, a null value and a nested list holding a Decimal and a bool cover arguments
    // of mixed kind and depth.
    call.args = {5LL, QString(), QVariant(), someTime,
                 QVariantList{1LL, QVariantList{money("0.0001"), false}}};
    // The largest qint64 id checks that ids keep their full range on the way.
    call.id = std::numeric_limits<qint64>::max();
    QTest::newRow("call with nested arguments and the largest id") << call;
}

void tst_WireMessage::requestRoundTrip()
{
    QFETCH(Request, request);
    // Encoding then decoding must give back the same wireText.
    QCOMPARE(wireText(decodeRequest(encodeRequest(request))), wireText(request));
}

void tst_WireMessage::responseRoundTrip_data()
{
    QTest::addColumn<Response>("response");
    Response ping;
    ping.id = 1;
    QTest::newRow("ping") << ping;
    QTest::newRow("failure") << Response::failure(2, QStringLiteral("У вас нет прав на операцию"));

    Response open;
    open.id = 3;
    open.op = Op::Open;
    open.packet.fields = {
        {QStringLiteral("id_business"), FieldType::AutoInc, 0, true},
        {QStringLiteral("Name"), FieldType::String, 50, false},
        {QStringLiteral("Code"), FieldType::FixedString, 3, false},
        {QStringLiteral("Sum"), FieldType::Decimal, 0, false},
        {QStringLiteral("Rate"), FieldType::Float, 0, false},
        {QStringLiteral("Checked"), FieldType::Boolean, 0, false},
        {QStringLiteral("OperDate"), FieldType::DateTime, 0, false},
        {QStringLiteral("Note"), FieldType::Memo, 0, false},
        {QStringLiteral("Picture"), FieldType::Bytes, 0, false},
        {QStringLiteral("Count"), FieldType::Integer, 0, true},
    };
    // The first row holds one value of each field type in field order; the second is all nulls, so
    // every type must also carry null.
    open.packet.rows = {
        {1LL, QStringLiteral("Первое"), QStringLiteral("A1 "), money("100.01"), 1.25, true,
         someTime, QStringLiteral("…"), QByteArray("\xff", 1), -3LL},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()},
    };
    open.packet.params = everyParamType();
    QTest::newRow("open with every field type and a null row") << open;

    // Left with an empty packet: no fields, rows or params.
    Response empty;
    empty.id = 4;
    empty.op = Op::Open;
    QTest::newRow("open without rows") << empty;

    Response apply;
    apply.id = 5;
    apply.op = Op::Apply;
    apply.apply.errorCount = 2;
    apply.apply.errors = {{0, QStringLiteral("Операция завизирована")},
                          {3, QStringLiteral("Нарушено ограничение")}};
    QTest::newRow("apply with refused rows") << apply;

    Response call;
    call.id = 6;
    call.op = Op::Call;
    call.result = 1LL;
    call.args = {5LL, QStringLiteral("ООО Вектор"), money("-0.5")};
    QTest::newRow("call with by-reference outputs") << call;

    Response nullResult;
    nullResult.id = 7;
    nullResult.op = Op::Call;
    QTest::newRow("call without result or arguments") << nullResult;
}

void tst_WireMessage::responseRoundTrip()
{
    QFETCH(Response, response);
    // Each data row sets response.op so that decodeResponse is told which operation the bytes
    // answer.
    QCOMPARE(wireText(decodeResponse(encodeResponse(response), response.op)), wireText(response));
}

void tst_WireMessage::normalizesValuesToTheirTypes()
{
    // A peer in another language may send 5 for a decimal or 1 for a float: the receiver gets
    // the representation of the declared type.
    const QCborMap param{{QStringLiteral("name"), QStringLiteral("@Sum")},
                         {QStringLiteral("type"), QStringLiteral("decimal")},
                         {QStringLiteral("value"), 5}};
    const Request open =
        decodeRequest(cbor(QCborMap{{QStringLiteral("id"), 1},
                                    {QStringLiteral("op"), QStringLiteral("open")},
                                    {QStringLiteral("name"), QStringLiteral("ds")},
                                    {QStringLiteral("params"), QCborArray{param}}}));
    // An integer 5 sent for a decimal parameter must come out as the Decimal 5.
    QCOMPARE(wireText(open.params.at(0).value), wireText(money("5")));

    const Response answer =
        decodeResponse(cbor(withField(QStringLiteral("type"), QStringLiteral("float"))), Op::Open);
    QCOMPARE(wireText(answer.packet.rows.at(0).at(0)), wireText(QVariant(5.0)));
}

void tst_WireMessage::refusesRequest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString id = QStringLiteral("id");
    const QString op = QStringLiteral("op");
    const QString name = QStringLiteral("name");
    const QString args = QStringLiteral("args");
    const QCborValue missing(QCborValue::Undefined);
    // Wraps one parameter map in an otherwise valid Open request, so a case isolates faults in
    // that parameter.
    const auto open = [&](const QCborMap &param) {
        return cbor(QCborMap{{id, 1},
                             {op, QStringLiteral("open")},
                             {name, QStringLiteral("ds")},
                             {QStringLiteral("params"), QCborArray{param}}});
    };
    // Wraps one change map in an otherwise valid Apply request, so a case isolates faults in that
    // change.
    const auto apply = [&](const QCborMap &change) {
        return cbor(QCborMap{{id, 1},
                             {op, QStringLiteral("apply")},
                             {name, QStringLiteral("ds")},
                             {QStringLiteral("params"), QCborArray{}},
                             {QStringLiteral("delta"), QCborArray{change}}});
    };
    const QCborMap goodParam{{name, QStringLiteral("@a")},
                             {QStringLiteral("type"), QStringLiteral("int")},
                             {QStringLiteral("value"), 1}};

    // The top-level value must be a map; an array is refused.
    QTest::newRow("not a map") << QCborValue(QCborArray{1}).toCbor() << "структурой";
    // Key 1 is an integer: keys must be text even when every required key is present.
    QTest::newRow("integer key") << cbor(QCborMap{{1, 2}, {id, 1}, {op, QStringLiteral("ping")}})
                                 << "ключи";
    QTest::newRow("no id") << cbor(with(validCall(), id, missing)) << "нет поля \"id\"";
    // The id must be a non-negative integer: text, -1 and 1.0 are each refused.
    QTest::newRow("id as text") << cbor(with(validCall(), id, QStringLiteral("3"))) << "\"id\"";
    QTest::newRow("negative id") << cbor(with(validCall(), id, -1)) << "\"id\"";
    QTest::newRow("float id") << cbor(with(validCall(), id, 1.0)) << "\"id\"";
    QTest::newRow("no op") << cbor(with(validCall(), op, missing)) << "нет поля \"op\"";
    QTest::newRow("unknown op") << cbor(with(validCall(), op, QStringLiteral("exec")))
                                << "неизвестная операция";
    QTest::newRow("no method name") << cbor(with(validCall(), name, missing)) << "\"name\"";
    QTest::newRow("args not an array") << cbor(with(validCall(), args, QCborMap{})) << "\"args\"";
    QTest::newRow("bad argument value")
        << cbor(with(validCall(), args, QCborArray{1, QCborValue(QCborValue::Undefined)}))
        << "неподдерживаемое значение";
    QTest::newRow("open without params")
        << cbor(QCborMap{{id, 1}, {op, QStringLiteral("open")}, {name, QStringLiteral("ds")}})
        << "\"params\"";
    QTest::newRow("parameter not a map")
        << cbor(QCborMap{{id, 1},
                         {op, QStringLiteral("open")},
                         {name, QStringLiteral("ds")},
                         {QStringLiteral("params"), QCborArray{1}}})
        << "params[0]";
    QTest::newRow("unknown parameter type")
        << open(with(goodParam, QStringLiteral("type"), QStringLiteral("currency")))
        << "неизвестный тип \"currency\"";
    QTest::newRow("parameter without value")
        << open(with(goodParam, QStringLiteral("value"), missing)) << "\"value\"";
    // A word given for a datetime parameter is refused instead of being parsed.
    QTest::newRow("date parameter holding a word")
        << open(with(with(goodParam, QStringLiteral("type"), QStringLiteral("datetime")),
                     QStringLiteral("value"), QStringLiteral("вчера")))
        << "datetime";
    const QByteArray applyWithoutDelta = cbor(QCborMap{{id, 1},
                                                       {op, QStringLiteral("apply")},
                                                       {name, QStringLiteral("ds")},
                                                       {QStringLiteral("params"), QCborArray{}}});
    QTest::newRow("apply without delta") << applyWithoutDelta << "\"delta\"";
    QTest::newRow("unknown change kind")
        << apply(QCborMap{{QStringLiteral("kind"), QStringLiteral("merge")}}) << "merge";
    QTest::newRow("update without old values")
        << apply(QCborMap{{QStringLiteral("kind"), QStringLiteral("update")},
                          {QStringLiteral("new"), QCborMap{}}})
        << "\"old\"";
    QTest::newRow("insert values not a map")
        << apply(QCborMap{{QStringLiteral("kind"), QStringLiteral("insert")},
                          {QStringLiteral("new"), QCborArray{}}})
        << "\"new\"";
    // One extra byte after a complete map is refused, so the decoder must consume exactly its
    // input.
    QTest::newRow("trailing garbage") << cbor(validCall()) + QByteArray(1, '\0') << "лишние";
    // Dropping the last two bytes leaves CBOR that ends too early.
    QTest::newRow("truncated") << cbor(validCall()).chopped(2) << "CBOR";
}

void tst_WireMessage::refusesRequest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    expectRefusal([&] { decodeRequest(bytes); }, message);
}

void tst_WireMessage::refusesResponse_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QCborValue missing(QCborValue::Undefined);
    // Minimal answer headers that the refusal cases start from.
    const QCborMap ok{{QStringLiteral("id"), 1}, {QStringLiteral("ok"), true}};
    const QCborMap refused{{QStringLiteral("id"), 1}, {QStringLiteral("ok"), false}};

    QTest::newRow("no ok") << Op::Ping << cbor(with(ok, QStringLiteral("ok"), missing)) << "\"ok\"";
    QTest::newRow("ok as integer")
        << Op::Ping << cbor(with(ok, QStringLiteral("ok"), 1)) << "\"ok\"";
    // An answer with ok false must carry an error text.
    QTest::newRow("refusal without text") << Op::Call << cbor(refused) << "\"error\"";
    QTest::newRow("refusal text not text")
        << Op::Call << cbor(with(refused, QStringLiteral("error"), 5)) << "\"error\"";
    // A call answer needs both args and result; each one alone is refused.
    QTest::newRow("call answer without args")
        << Op::Call << cbor(with(ok, QStringLiteral("result"), 1)) << "\"args\"";
    QTest::newRow("call answer without result")
        << Op::Call << cbor(with(ok, QStringLiteral("args"), QCborArray{})) << "\"result\"";
    // errors is the count and must be an integer; messages is the list of per-row errors.
    QTest::newRow("apply answer with text count")
        << Op::Apply
        << cbor(with(with(ok, QStringLiteral("errors"), QStringLiteral("1")),
                     QStringLiteral("messages"), QCborArray{}))
        << "\"errors\"";
    QTest::newRow("apply message without index")
        << Op::Apply
        << cbor(with(with(ok, QStringLiteral("errors"), 1), QStringLiteral("messages"),
                     QCborArray{QCborMap{{QStringLiteral("error"), QStringLiteral("x")}}}))
        << "messages[0]";
    // Each row must have one value per field: the valid answer has one field, so an empty row is
    // refused.
    QTest::newRow("row shorter than fields")
        << Op::Open
        << cbor(with(validOpenAnswer(), QStringLiteral("rows"), QCborArray{QCborArray{}}))
        << "rows[0]";
    QTest::newRow("row not an array")
        << Op::Open << cbor(with(validOpenAnswer(), QStringLiteral("rows"), QCborArray{5}))
        << "rows[0]";
    QTest::newRow("field of unknown type")
        << Op::Open << cbor(withField(QStringLiteral("type"), QStringLiteral("money"))) << "money";
    QTest::newRow("negative field size")
        << Op::Open << cbor(withField(QStringLiteral("size"), -1)) << "\"size\"";
    QTest::newRow("read-only flag missing")
        << Op::Open << cbor(withField(QStringLiteral("readOnly"), missing)) << "\"readOnly\"";
    QTest::newRow("open answer without params")
        << Op::Open << cbor(with(validOpenAnswer(), QStringLiteral("params"), missing))
        << "\"params\"";
}

void tst_WireMessage::refusesResponse()
{
    QFETCH(Op, op);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    expectRefusal([&] { decodeResponse(bytes, op); }, message);
}

void tst_WireMessage::survivesDamagedInput()
{
    // Random bytes and valid messages with bytes overwritten: every input is either refused
    // with a WireError or read as a message that survives another trip unchanged.
    Request sample = request(Op::Apply, QStringLiteral("dsVeskWare"));
    sample.params = everyParamType();
    sample.delta = {{DeltaRow::Kind::Update,
                     {{QStringLiteral("id"), 1LL}, {QStringLiteral("Sum"), money("1.5")}},
                     {{QStringLiteral("When"), someTime}}}};
    const QByteArray valid = encodeRequest(sample);
    // A fixed seed keeps the 3000 rounds repeatable, so a failing round can be replayed.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // Even rounds feed 0 to 63 random bytes; odd rounds overwrite 1 to 4 positions of a valid
        // request, which keeps most of its structure for the decoder to get further into.
        if (round % 2 == 0) {
            bytes.resize(random.bounded(64));
            for (char &byte : bytes)
                byte = char(random.bounded(256));
        } else {
            bytes = valid;
            for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        }
        try {
            const Request decoded = decodeRequest(bytes);
            // Whatever decodes must re-encode and decode to the same text, so the decoder never
            // yields a message the encoder cannot express.
            QCOMPARE(wireText(decodeRequest(encodeRequest(decoded))), wireText(decoded));
        } catch (const WireError &) {
        }
        // The same bytes are also read as answers to each operation; only WireError may come out
        // of them.
        for (Op op : {Op::Ping, Op::Open, Op::Apply, Op::Call}) {
            try {
                decodeResponse(bytes, op);
            } catch (const WireError &) {
            }
        }
    }
}

void tst_WireMessage::allowedBeforeLogin_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("allowed");
    // Only ping and the two named calls pass before login; the name must match case exactly and
    // belong to a Call, not an Open.
    QTest::newRow("ping") << request(Op::Ping, QString()) << true;
    QTest::newRow("DoLogin") << request(Op::Call, QStringLiteral("DoLogin")) << true;
    QTest::newRow("Vesk_SetBaseName")
        << request(Op::Call, QStringLiteral("Vesk_SetBaseName")) << true;
    QTest::newRow("FIO") << request(Op::Call, QStringLiteral("FIO")) << false;
    QTest::newRow("provider named DoLogin")
        << request(Op::Open, QStringLiteral("DoLogin")) << false;
    QTest::newRow("another spelling") << request(Op::Call, QStringLiteral("dologin")) << false;
}

void tst_WireMessage::allowedBeforeLogin()
{
    QFETCH(Request, request);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedBeforeLogin(request), allowed);
}

// No application object: the codec tests need no event loop.
QTEST_APPLESS_MAIN(tst_WireMessage)
#include "tst_WireMessage.moc"
