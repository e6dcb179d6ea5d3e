#pragma once

#include "DataPacket.h"
#include "VeskError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// The messages of the wire protocol (docs/protocol.md) as plain structs, and their CBOR
// encoding. Frames (length prefix) are handled separately by Frame.h.
namespace vesk::wire {

// A malformed frame or message; the text says what is wrong.
class WireError : public VeskError
{
public:
    using VeskError::VeskError;
};

enum class Op { Ping, Open, Apply, Call };

struct Request
{
    quint64 id = 0;
    Op op = Op::Ping;
    QString name;           // provider (open, apply) or method (call)
    QList<Param> params;    // open, apply
    QVariantList args;      // call
    QList<DeltaRow> delta;  // apply
};

struct Response
{
    quint64 id = 0;
    bool ok = true;
    QString error;          // when !ok
    DataPacket packet;      // open: fields, rows, params with output values
    ApplyResult apply;      // apply
    QVariant result;        // call
    QVariantList args;      // call: the final value of every argument

    static Response failure(quint64 id, const QString &error)
    {
        Response r;
        r.id = id;
        r.ok = false;
        r.error = error;
        return r;
    }
};

// Encode to one CBOR map / decode from one. Decoding throws WireError on anything malformed.
QByteArray encodeRequest(const Request &request);
Request decodeRequest(const QByteArray &cbor);
QByteArray encodeResponse(const Response &response);
Response decodeResponse(const QByteArray &cbor);

} // namespace vesk::wire
