#pragma once

#include "WireError.h"

#include <QByteArray>
#include <QCborValue>
#include <QVariant>

// Values on the wire: how a QVariant held by a dataset or passed to a server method becomes a
// CBOR item and back, and the checked reading of a whole CBOR document.
//
//   Null            <-> null                  Decimal   <-> tag 4 [-4, units] (any exact
//   qlonglong, int  <-> integer                             exponent accepted on input)
//   double          <-> float                 QDateTime <-> tag 0 RFC 3339 text with
//   bool            <-> true / false                        milliseconds and offset; tag 1
//   QString         <-> text                                (epoch seconds) accepted too;
//   QByteArray      <-> byte string                         read back as local time
//   QVariantList    <-> array                 QVariantMap <-> map with text keys
namespace vesk::wire {

// Arrays and maps inside one value may nest this deep (a plain value is depth 0).
constexpr int MaxValueNesting = 8;
// Containers in a whole document may nest this deep; deeper input is refused before parsing.
constexpr int MaxDocumentNesting = 24;
// A document may hold at most this many items, and this many of them arrays or maps. Decoded,
// an item costs far more than its bytes (an empty array ~100 bytes for one byte of input), so
// these bound the memory one message can take, well above the largest real answer.
constexpr qint64 MaxDocumentItems = 8'000'000;
constexpr qint64 MaxDocumentContainers = 1'000'000;

// Throws WireError for a value of a type the wire cannot carry.
QCborValue encodeValue(const QVariant &value);
// Throws WireError for anything that is not one of the values above.
QVariant decodeValue(const QCborValue &value);

// Reads exactly one CBOR item that fills all of the bytes. Refuses (WireError) malformed or
// truncated input, trailing bytes, nesting or counts above the limits above and integers
// outside the signed 64-bit range.
QCborValue parseDocument(const QByteArray &bytes);

} // namespace vesk::wire
