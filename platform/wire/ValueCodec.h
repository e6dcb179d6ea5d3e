#pragma once

#include "WireError.h"

#include <QByteArray>
#include <QCborStreamWriter>
#include <QVariant>

// Values on the wire: how a QVariant held by a dataset or passed to a server method is written
// as CBOR, and how a whole CBOR document is read back, streaming, straight into QVariants (no
// intermediate tree, so a message costs little more memory decoded than its values need).
//
//   Null            <-> null                  Decimal   <-> tag 4 [-4, units] (any exact
//   qlonglong, int  <-> integer                             exponent accepted on input)
//   double          <-> float                 QDateTime <-> tag 1 epoch seconds (integer,
//   bool            <-> true / false                        or float with milliseconds);
//   QString         <-> text                                tag 0 RFC 3339 text with an
//   QByteArray      <-> byte string                         offset accepted too; read
//                                                           back as local time
//   QVariantList    <-> array                 QVariantMap <-> map with text keys
namespace vesk::wire {

// Arrays, maps and tags in one message may nest this deep; deeper input is refused.
constexpr int MaxNesting = 24;
// A value written by us nests at most this deep, leaving room for the message around it.
constexpr int MaxValueNesting = 16;

// Throws WireError for a value of a type the wire cannot carry.
void writeValue(QCborStreamWriter &writer, const QVariant &value);
// The typed pieces of writeValue, for writers that already hold plain numbers.
// An instant goes as tag 1: whole seconds as an integer, otherwise seconds with the
// milliseconds as the fraction of a float (exact when read back to milliseconds).
void writeEpochMs(QCborStreamWriter &writer, qint64 epochMs);
void writeDecimalUnits(QCborStreamWriter &writer, qint64 units);

// Reads exactly one CBOR item that fills all of the bytes. Maps (which must have text keys)
// become QVariantMap, arrays QVariantList, everything else the types above. Throws WireError
// for malformed or truncated input, trailing bytes, nesting deeper than MaxNesting, integers
// outside the signed 64-bit range, and any item that is not one of the values above.
QVariant readDocument(const QByteArray &bytes);

} // namespace vesk::wire
