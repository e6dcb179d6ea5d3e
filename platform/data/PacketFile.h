#pragma once

#include "DataPacket.h"

#include <QByteArray>

// The file form of a saved dataset (exchange files .ads, report files .adr): one CBOR map with
// a format marker and version, the field definitions, the rows as last merged and the change
// log. Reading checks everything and bounds every allocation by the size of the input.
namespace vesk {

// Larger files are refused before reading.
constexpr qint64 maxPacketFileSize = qint64(512) * 1024 * 1024;

struct PacketChange
{
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    int row = -1;        // Update, Delete: index into PacketContent::rows
    QVariantList values; // Insert, Update: every stored field, in field order
};

struct PacketContent
{
    QList<FieldDef> fields;
    QList<QVariantList> rows;
    QList<PacketChange> changes; // at most one per row
};

QByteArray encodePacketFile(const PacketContent &content);
// Throws VeskError whose text says (in Russian) what is wrong; values come back in the
// representation of their field type.
PacketContent decodePacketFile(const QByteArray &bytes);

} // namespace vesk
