// Exchange and report files (.ads, .adr) as they may come from a disk or a mail: decoded, and
// when accepted, written again and read back to the same content.
#include "Decimal.h"
#include "FuzzDriver.h"
#include "PacketFile.h"
#include "RowStore.h"

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>

using namespace vesk;
using namespace vesk::fuzz;

namespace {

// Encodes a real PacketFile with one field of each type, so the fuzzer starts from bytes the
// encoder itself produces.
QByteArray seedFile(bool withChanges)
{
    PacketFile content;
    content.fields = {{QStringLiteral("id"), FieldType::AutoInc, 0, true},
                      {QStringLiteral("Name"), FieldType::String, 50, false},
                      {QStringLiteral("Code"), FieldType::FixedString, 3, false},
                      {QStringLiteral("Note"), FieldType::Memo, 0, false},
                      {QStringLiteral("Summ"), FieldType::Decimal, 0, false},
                      {QStringLiteral("Rate"), FieldType::Float, 0, false},
                      {QStringLiteral("Flag"), FieldType::Boolean, 0, false},
                      {QStringLiteral("Date"), FieldType::DateTime, 0, false},
                      {QStringLiteral("Raw"), FieldType::Bytes, 0, false},
                      {QStringLiteral("N"), FieldType::Integer, 0, false}};
    // Values follow the order of content.fields. The second row keeps only its id and leaves every
    // other column Null.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("Бумага"), QStringLiteral("abc"), QStringLiteral("x"),
         QVariant::fromValue(Decimal::fromUnits(1234567)), 0.25, true,
         QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QByteArray("\x00\x01", 2), 42},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()}};
    content.store = std::make_unique<RowStore>(content.fields);
    // The column count is passed as the size of the ten field definitions, so every row must
    // supply that many values.
    content.store->appendRows(rows, int(content.fields.size()));
    // With changes, the seed also carries a change log: an insert built from row 0 and a delete of
    // row index 1.
    if (withChanges) {
        PacketChange insert;
        insert.kind = PacketChange::Kind::Insert;
        insert.values = rows.at(0);
        // The inserted copy gets id 3, so its key differs from the two stored rows (1 and 2).
        insert.values[0] = 3;
        PacketChange remove;
        remove.kind = PacketChange::Kind::Delete;
        remove.row = 1;
        content.changes = {insert, remove};
    }
    return encodePacketFile(content);
}

// The same file with its keys in the reverse order, which the reader takes too.
QByteArray reversed(const QByteArray &file)
{
    // Reads the top level as a CBOR map and inserts its entries by index from the last to the
    // first into a fresh map, so only the key order changes.
    const QCborMap map = QCborValue::fromCbor(file).toMap();
    QCborMap back;
    for (qsizetype i = map.size() - 1; i >= 0; --i)
        back.insert((map.begin() + i).key(), (map.begin() + i).value());
    return back.toCborValue().toCbor();
}

Outcome feed(const QByteArray &input)
{
    // The raw input is never compared with an encoding, because an accepted input such as one with
    // reversed keys need not encode to the same bytes. Only the first encoding serves as the
    // reference.
    const PacketFile content = decodePacketFile(input);
    const QByteArray once = encodePacketFile(content);
    // The first encoding must be a fixed point: decoding it and encoding again must give the same
    // bytes.
    if (encodePacketFile(decodePacketFile(once)) != once)
        throw InvariantBroken{QStringLiteral("packet does not survive a round trip")};
    return Outcome::Accepted;
}

} // namespace

int main(int argc, char *argv[])
{
    // Three seeds: a plain file, one with a change log, and the same change-log file with its keys
    // reversed. The dictionary holds short byte sequences and text fragments for the mutator to
    // splice in.
    const Target target{"packetfile",
                        {seedFile(false), seedFile(true), reversed(seedFile(true))},
                        {QByteArray("\x9f", 1), QByteArray("\xbf", 1), QByteArray("\xff", 1),
                         QByteArray("\xc4\x82\x23", 3), QByteArray("\xc0\x74", 2),
                         QByteArray("\x1b\x7f\xff\xff\xff\xff\xff\xff\xff", 9),
                         QByteArray("\x9a\x7f\xff\xff\xff", 5), QByteArray("dkind"),
                         QByteArray("ffields"), QByteArray("drows"), QByteArray("gchanges")},
                        feed};
    return runFuzzer(argc, argv, target);
}
