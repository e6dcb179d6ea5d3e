#pragma once

#include "DataPacket.h"
#include "ServerConnection.h"

#include <QByteArray>
#include <memory>

// The file form of a saved dataset (exchange files .ads, report files .adr): one CBOR map with
// a format marker and version, the field definitions, the rows as last merged and the change
// log. Rows are read and written cell by cell between the file and a column store, never as a
// tree of values. Reading checks everything and bounds every allocation by the size of the
// input.
namespace vesk {

class RowStore;

// Larger files are refused before reading.
constexpr qint64 maxPacketFileSize = qint64(512) * 1024 * 1024;

struct PacketChange
{
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    int row = -1;        // Update, Delete: the row of the file it changes (0-based)
    QVariantList values; // Insert, Update: every stored field, in field order
};

struct PacketFile
{
    QList<FieldDef> fields;
    // The rows as last merged, in file order: the fields' columns first, then any columns
    // the store factory added (left Null).
    std::unique_ptr<RowStore> store;
    QList<PacketChange> changes; // at most one per row
};

// Throws VeskError whose text says (in Russian) what is wrong. The store comes from makeStore
// (a store of just the fields when none is given); change values come back in the
// representation of their field type.
PacketFile decodePacketFile(const QByteArray &bytes, const StoreFactory &makeStore = {});
QByteArray encodePacketFile(const PacketFile &packet);

} // namespace vesk
