#pragma once

#include "DataPacket.h"
#include "WireError.h"

#include <QByteArray>
#include <QCborStreamWriter>
#include <QList>
#include <QString>
#include <QVariantList>

// The messages of the wire protocol (docs/protocol.md) as plain structs, and their CBOR
// encoding. Frames (length prefix) are handled separately by Frame.h. Shared by the
// workstation and the server; neither side's rules live here beyond the message shapes.
namespace vesk::wire {

// Cancel stops the streamed open answer in progress on the connection, if any; it is answered
// like a ping once that answer has ended.
enum class Op { Ping, Open, Apply, Call, Cancel };

struct Request
{
    quint64 id = 0; // at most 2^63 - 1, like every integer on the wire
    Op op = Op::Ping;
    QString name;          // provider (open, apply) or method (call)
    QList<Param> params;   // open, apply
    QVariantList args;     // call
    QList<DeltaRow> delta; // apply
    // open: the answer may come in several frames (AnswerStream.h); without it, in one.
    bool stream = false;
};

struct Response
{
    quint64 id = 0;
    // The operation answered. It is not sent: it chooses which keys an answer carries.
    Op op = Op::Ping;
    bool ok = true;
    QString error;     // when !ok
    DataPacket packet; // open: fields, rows, params with output values
    ApplyResult apply; // apply
    QVariant result;   // call
    QVariantList args; // call: the final value of every argument

    // An empty successful answer to the request, to be filled in.
    static Response answer(const Request &request)
    {
        Response r;
        r.id = request.id;
        r.op = request.op;
        return r;
    }

    static Response failure(quint64 id, const QString &error)
    {
        Response r;
        r.id = id;
        r.ok = false;
        r.error = error;
        return r;
    }
};

QString opName(Op op);

// Before a session has logged in, the server answers only these requests.
bool isAllowedBeforeLogin(const Request &request);

// Encode to one CBOR map / decode from one. Decoding throws WireError on anything malformed;
// values come back in the representation DataPacket.h describes for their field types.
// Encoding throws WireError for a value the wire cannot carry.
QByteArray encodeRequest(const Request &request);
// Field definitions and parameters as the messages carry them (shared by the answer stream).
QList<FieldDef> readFieldList(const QVariant &items);
QList<Param> readParamList(const QVariant &items);
void writeFieldList(QCborStreamWriter &writer, const QList<FieldDef> &fields);
void writeParamList(QCborStreamWriter &writer, const QList<Param> &params);
Request decodeRequest(const QByteArray &cbor);
// The id of a request that could not be decoded, read with the stream reader so that no
// malformed structure is ever walked as a tree; 0 when it cannot be found.
quint64 peekRequestId(const QByteArray &cbor);
QByteArray encodeResponse(const Response &response);
// The answer does not name its operation; the caller says which one it asked for.
Response decodeResponse(const QByteArray &cbor, Op op);

} // namespace vesk::wire
