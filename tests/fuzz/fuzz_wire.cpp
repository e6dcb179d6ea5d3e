// The wire as a peer may send it: a byte stream cut into frames (delivered in chunks of a size
// the input chooses), each frame decoded as a request and as the answer to every operation.
// A decoded message must encode back to bytes that decode to the same message.
#include "Decimal.h"
#include "Frame.h"
#include "FuzzDriver.h"
#include "Message.h"

#include <QDateTime>

using namespace vesk;
using namespace vesk::fuzz;

namespace {

// Every operation a response is decoded for. feed tries each frame against all four.
const QList<wire::Op> allOps{wire::Op::Ping, wire::Op::Open, wire::Op::Apply, wire::Op::Call};

// One parameter per field type, with @RETURN_VALUE left Null. Both a request seed and the Open
// response seed use it.
QList<Param> sampleParams()
{
    return {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
            {QStringLiteral("@id_Business"), FieldType::Integer, 1},
            {QStringLiteral("@Name"), FieldType::String, QStringLiteral("Бумага")},
            {QStringLiteral("@Summ"), FieldType::Decimal, QVariant::fromValue(Decimal::fromUnits(12345))},
            {QStringLiteral("@Rate"), FieldType::Float, 1.5},
            {QStringLiteral("@Flag"), FieldType::Boolean, true},
            {QStringLiteral("@Date"), FieldType::DateTime,
             QDateTime(QDate(2026, 2, 1), QTime(10, 30), Qt::UTC)},
            {QStringLiteral("@Raw"), FieldType::Bytes, QByteArray("\x01\x02", 2)}};
}

// Encodes one frame per message shape: a bare request with id 7, Open with params, Apply with an
// update and a delete, Call with arguments, Open, Apply and Call responses, and a failure. request
// is reused, so each later request keeps what was set before it; the Call request, for example,
// still carries the params and the delta.
QList<QByteArray> seeds()
{
    QList<QByteArray> frames;
    wire::Request request;
    request.id = 7;
    frames.append(wire::encodeFrame(wire::encodeRequest(request)));
    request.op = wire::Op::Open;
    request.name = QStringLiteral("dsGoodsGetList");
    request.params = sampleParams();
    frames.append(wire::encodeFrame(wire::encodeRequest(request)));
    request.op = wire::Op::Apply;
    DeltaRow update;
    update.kind = DeltaRow::Kind::Update;
    update.oldValues = {{QStringLiteral("id"), 3}, {QStringLiteral("Name"), QStringLiteral("a")}};
    update.newValues = {{QStringLiteral("Name"), QStringLiteral("b")}};
    DeltaRow remove;
    remove.kind = DeltaRow::Kind::Delete;
    remove.oldValues = {{QStringLiteral("id"), 4}};
    request.delta = {update, remove};
    frames.append(wire::encodeFrame(wire::encodeRequest(request)));
    request.op = wire::Op::Call;
    request.name = QStringLiteral("DoLogin");
    request.args = {QStringLiteral("manager"), QStringLiteral("secret"), QVariant(), 2.5};
    frames.append(wire::encodeFrame(wire::encodeRequest(request)));

    wire::Response open;
    open.id = 8;
    open.op = wire::Op::Open;
    open.packet.fields = {{QStringLiteral("id"), FieldType::AutoInc, 0, true},
                          {QStringLiteral("Name"), FieldType::String, 50, false},
                          {QStringLiteral("Summ"), FieldType::Decimal, 0, false},
                          {QStringLiteral("D"), FieldType::DateTime, 0, false}};
    open.packet.rows = {{1, QStringLiteral("x"), QVariant::fromValue(Decimal::fromInt(2)),
                         QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)},
                        {2, QVariant(), QVariant(), QVariant()}};
    open.packet.params = sampleParams();
    frames.append(wire::encodeFrame(wire::encodeResponse(open)));
    wire::Response apply;
    apply.id = 9;
    apply.op = wire::Op::Apply;
    apply.apply.errorCount = 1;
    apply.apply.errors = {{0, QStringLiteral("Отказ")}};
    frames.append(wire::encodeFrame(wire::encodeResponse(apply)));
    wire::Response call;
    call.id = 10;
    call.op = wire::Op::Call;
    call.result = 1;
    call.args = {QStringLiteral("manager"), 5};
    frames.append(wire::encodeFrame(wire::encodeResponse(call)));
    frames.append(wire::encodeFrame(wire::encodeResponse(wire::Response::failure(11, "Нет"))));
    // The first byte of an input chooses the chunk size of the delivery.
    QList<QByteArray> inputs;
    // Each single frame gets the prefix 0x05, a chunk size of 6. The last seed joins all frames
    // behind 0x40, a chunk size of 65, so several frames arrive in one stream.
    for (const QByteArray &frame : frames)
        inputs.append(QByteArray(1, '\x05') + frame);
    inputs.append(QByteArray(1, '\x40') + frames.join());
    return inputs;
}

// Reports whether the frame decodes as a request. Only a VeskError counts as a refusal; any other
// exception passes up. A decoded request must encode to bytes that decode and encode to the same
// bytes.
bool decodesAsRequest(const QByteArray &frame)
{
    wire::Request request;
    try {
        request = wire::decodeRequest(frame);
    } catch (const VeskError &) {
        return false;
    }
    const QByteArray once = wire::encodeRequest(request);
    if (wire::encodeRequest(wire::decodeRequest(once)) != once)
        throw InvariantBroken{QStringLiteral("request does not survive a round trip")};
    return true;
}

// Tries the frame as the answer to op. op is assigned after each decode, so both encodings are
// made for the same operation whatever decodeResponse left in that field.
bool decodesAsResponse(const QByteArray &frame, wire::Op op)
{
    wire::Response response;
    try {
        response = wire::decodeResponse(frame, op);
    } catch (const VeskError &) {
        return false;
    }
    response.op = op;
    const QByteArray once = wire::encodeResponse(response);
    // This second decode is not caught, because bytes that this code encoded must decode; a
    // VeskError here leaves feed.
    wire::Response again = wire::decodeResponse(once, op);
    again.op = op;
    if (wire::encodeResponse(again) != once)
        throw InvariantBroken{QStringLiteral("answer does not survive a round trip")};
    return true;
}

Outcome feed(const QByteArray &input)
{
    if (input.isEmpty())
        return Outcome::Refused;
    // The chunk size is 1 to 256, taken from the first byte. A first byte of 0 delivers the stream
    // one byte at a time, so frames are split across many appends.
    const qsizetype chunk = 1 + qsizetype(uchar(input.at(0)));
    const QByteArray stream = input.mid(1);
    wire::FrameReader reader(1024 * 1024);
    bool decoded = false;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        // The last chunk is cut to what remains, so sliced never reaches past the end of the
        // stream.
        reader.append(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
        // After every append, the reader must report needing at least one more byte, whatever it
        // has buffered.
        if (reader.bytesNeeded() < 1)
            throw InvariantBroken{QStringLiteral("bytesNeeded below 1")};
        // All complete frames are drained after each chunk and before the next append, so each of
        // several frames in one chunk is checked.
        while (const auto frame = reader.takeFrame()) {
            // |= is used instead of ||, so the request decode and all four response decodes always
            // run, even after one succeeds.
            decoded |= decodesAsRequest(*frame);
            for (const wire::Op op : allOps)
                decoded |= decodesAsResponse(*frame, op);
        }
    }
    // Accepted when any frame decoded in any way. A stream without a complete frame, or one whose
    // frames all fail, is refused.
    return decoded ? Outcome::Accepted : Outcome::Refused;
}

} // namespace

int main(int argc, char *argv[])
{
    // The dictionary holds short raw byte sequences and text fragments for the mutator to splice
    // into frames.
    const Target target{
        "wire",
        seeds(),
        {QByteArray("\x9f", 1), QByteArray("\xbf", 1), QByteArray("\xff", 1),
         QByteArray("\xc4\x82\x23", 3), QByteArray("\xc1\x1a", 2), QByteArray("\xc0\x74", 2),
         QByteArray("\xfb", 1), QByteArray("\x1b\x7f\xff\xff\xff\xff\xff\xff\xff", 9),
         QByteArray("bid"), QByteArray("bop"), QByteArray("dname"), QByteArray("\x00\x00\x00", 3)},
        feed};
    return runFuzzer(argc, argv, target);
}
