/*
 * Streams a packet file as CBOR with definite lengths, in the order it is laid out. The
 * constructor writes the header map, the field definitions and the opening of a rows array sized
 * to the declared row count. Then the writeRow calls fill that array, the writeChange calls close
 * it and fill a changes array, and finish() closes the outer map and hands over the bytes.
 * m_rowsLeft and m_changesLeft count down the declared sizes, which only debug asserts check
 * against what is written. m_inChange lets the writeRow that follows an insert or update change
 * write its "values" key and close that change's map.
 */
#include "PacketFileWriter.h"

#include "PacketFile_p.h"
#include "RowStore.h"

#include <cstdlib>

namespace vesk {

using namespace packetfile;

PacketFileWriter::PacketFileWriter(const QList<FieldDef> &fields, qsizetype rows, qsizetype changes)
    : m_fields(fields), m_out(std::make_unique<QCborStreamWriter>(&m_bytes)), m_rowsLeft(rows),
      m_changesLeft(changes)
{
    QCborStreamWriter &w = *m_out;
    // The "changes" entry is only written when changes were declared, so the map holds four
    // entries (format, version, fields, rows) or five.
    w.startMap(changes == 0 ? 4 : 5);
    w.append(QLatin1String("format"));
    w.append(formatMarker);
    w.append(QLatin1String("version"));
    w.append(formatVersion);
    w.append(QLatin1String("fields"));
    w.startArray(quint64(fields.size()));
    for (const FieldDef &f : fields) {
        w.startMap(4);
        w.append(QLatin1String("name"));
        w.append(f.name);
        w.append(QLatin1String("type"));
        w.append(fieldTypeName(f.type));
        w.append(QLatin1String("size"));
        w.append(f.size);
        w.append(QLatin1String("readOnly"));
        w.append(f.readOnly);
        w.endMap();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    // Left open: the first writeChange() or finish() closes it, so exactly rows calls to writeRow
    // must come before either.
    w.startArray(quint64(rows));
}

PacketFileWriter::~PacketFileWriter() = default;

// Inside a change, this adds the "values" key to the open change map. Otherwise it uses up one
// declared row, which is only valid before any change, since the rows array is already closed by
// then.
void PacketFileWriter::startRowValues()
{
    if (m_inChange) {
        m_out->append(QLatin1String("values"));
    } else {
        Q_ASSERT(m_rowsLeft > 0 && !m_changesStarted);
        --m_rowsLeft;
    }
    m_out->startArray(quint64(m_fields.size()));
}

// Reads only the first m_fields.size() columns, so columns a store factory added after the fields
// are not written.
void PacketFileWriter::writeRow(const RowStore &store, int row)
{
    startRowValues();
    QCborStreamWriter &w = *m_out;
    for (int c = 0; c < int(m_fields.size()); ++c) {
        if (store.isNull(row, c)) {
            w.append(nullptr);
            continue;
        }
        switch (m_fields[c].type) {
        case FieldType::Integer:
        case FieldType::AutoInc:
            w.append(store.integerAt(row, c));
            break;
        case FieldType::Float:
            w.append(store.floatAt(row, c));
            break;
        case FieldType::Decimal:
            writeDecimal(store.integerAt(row, c));
            break;
        case FieldType::Boolean:
            // Booleans are kept as 0/1 in the store and are written as CBOR booleans.
            w.append(store.integerAt(row, c) != 0);
            break;
        case FieldType::String:
        case FieldType::FixedString:
        case FieldType::Memo:
            w.append(QStringView(store.textAt(row, c)));
            break;
        case FieldType::DateTime:
            writeDateTime(store.integerAt(row, c));
            break;
        case FieldType::Bytes:
            w.append(store.bytesAt(row, c));
            break;
        }
    }
    w.endArray();
    // Clears the flag and closes the change map that writeChange() left open for these values.
    if (std::exchange(m_inChange, false))
        w.endMap();
}

// Values are in field representation. DateTime goes through RowStore::localMSecs so that both
// overloads share writeDateTime().
void PacketFileWriter::writeRow(const QVariantList &values)
{
    Q_ASSERT(values.size() == m_fields.size());
    startRowValues();
    QCborStreamWriter &w = *m_out;
    for (int c = 0; c < int(m_fields.size()); ++c) {
        const QVariant &v = values[c];
        if (!v.isValid() || v.isNull()) {
            w.append(nullptr);
            continue;
        }
        switch (m_fields[c].type) {
        case FieldType::Integer:
        case FieldType::AutoInc:
            w.append(qint64(v.toLongLong()));
            break;
        case FieldType::Float:
            w.append(v.toDouble());
            break;
        case FieldType::Decimal:
            writeDecimal(v.value<Decimal>().units());
            break;
        case FieldType::Boolean:
            w.append(v.toBool());
            break;
        case FieldType::String:
        case FieldType::FixedString:
        case FieldType::Memo:
            w.append(v.toString());
            break;
        case FieldType::DateTime:
            writeDateTime(RowStore::localMSecs(v.toDateTime()));
            break;
        case FieldType::Bytes:
            w.append(v.toByteArray());
            break;
        }
    }
    w.endArray();
    if (std::exchange(m_inChange, false))
        w.endMap();
}

// The first change closes the rows array and opens the changes array with the remaining change
// count. This is why every declared row must be written first.
void PacketFileWriter::writeChange(PacketChange::Kind kind, int fileRow)
{
    Q_ASSERT(m_rowsLeft == 0 && m_changesLeft > 0 && !m_inChange);
    QCborStreamWriter &w = *m_out;
    if (!m_changesStarted) {
        m_changesStarted = true;
        w.endArray(); // the rows
        w.append(QLatin1String("changes"));
        w.startArray(quint64(m_changesLeft));
    }
    --m_changesLeft;
    const bool hasRow = kind != PacketChange::Kind::Insert;
    const bool hasValues = kind != PacketChange::Kind::Delete;
    // The map holds kind, then row for update and delete, then values for insert and update. So an
    // insert has 2 entries, an update 3 and a delete 2.
    w.startMap(1 + (hasRow ? 1 : 0) + (hasValues ? 1 : 0));
    w.append(QLatin1String("kind"));
    w.append(QLatin1String(kind == PacketChange::Kind::Insert   ? "insert"
                           : kind == PacketChange::Kind::Update ? "update"
                                                                : "delete"));
    if (hasRow) {
        w.append(QLatin1String("row"));
        w.append(fileRow);
    }
    // A delete has no values, so its map closes here; for the other kinds the next writeRow()
    // closes it.
    if (hasValues)
        m_inChange = true;
    else
        w.endMap();
}

QByteArray PacketFileWriter::finish()
{
    Q_ASSERT(m_rowsLeft == 0 && m_changesLeft == 0 && !m_inChange);
    // With no changes declared, this closes the rows array and the header map has four entries;
    // otherwise it closes the changes array.
    m_out->endArray(); // the rows, or the changes
    m_out->endMap();
    // The stream writer, which appends into m_bytes, is destroyed before the bytes are moved out.
    // No call may follow finish().
    m_out.reset();
    return std::move(m_bytes);
}

void PacketFileWriter::writeDecimal(qint64 units)
{
    // Tag 4 decimal fraction [exponent, mantissa], read as units × 10^exponent. For example, units
    // 12345 with exponent −2 stand for 123.45.
    m_out->append(QCborKnownTags::Decimal);
    m_out->startArray(2);
    m_out->append(qint64(-Decimal::Digits));
    m_out->append(units);
    m_out->endArray();
}

// The wall-clock time with the offset in force, in RFC 3339 with milliseconds
// ("2026-02-01T10:05:07.250+03:00", "Z" for a zero offset). A time that offset cannot carry
// exactly (offsets of seconds before standard time, a time skipped by a clock change) is
// written as the same instant in UTC; one with a year outside 1..9999, which that form cannot
// hold, as seconds since the epoch.
void PacketFileWriter::writeDateTime(qint64 localMSecs)
{
    // The offset is the local wall time, re-based by LocalClock::EpochDayMs, minus the UTC
    // instant. For example, local 10:05 that maps to 07:05 UTC gives 10800000 ms, written as
    // +03:00.
    qint64 epoch = m_clock.toEpoch(localMSecs);
    qint64 offset = localMSecs - LocalClock::EpochDayMs - epoch;
    // A local time that does not come back unchanged from the round trip was skipped. Its instant
    // is taken from one hour earlier plus an hour, and it is written in UTC.
    if (m_clock.toLocal(epoch) != localMSecs) { // skipped by a clock change: read it forward
        epoch = m_clock.toEpoch(localMSecs - msecsPerHour) + msecsPerHour;
        offset = 0;
    } else if (offset % msecsPerMinute != 0) {
        offset = 0;
    }
    const qint64 wall = epoch + offset;
    // Floors rather than truncating, so times before 1970 land on the previous day. For example,
    // wall −1 ms gives day −1 and ms 86399999, which is 1969-12-31T23:59:59.999.
    const qint64 days = floorDiv(wall, msecsPerDay);
    const CivilDate date = civilFromDays(days);
    if (date.year < 1 || date.year > 9999) {
        m_out->append(QCborKnownTags::UnixTime_t);
        // Tag 1 seconds: an integer when the milliseconds are whole, otherwise a double. For
        // example, epoch 1500 ms is written as 1.5.
        if (epoch % 1000 == 0)
            m_out->append(epoch / 1000);
        else
            m_out->append(double(epoch) / 1000);
        return;
    }
    const qint64 ms = wall - days * msecsPerDay;
    // The longest form, "YYYY-MM-DDTHH:MM:SS.mmm+hh:mm", is 29 characters.
    char buf[32];
    char *out = buf;
    // Writes value right-aligned and zero-padded to width digits, then the separator if one is
    // given.
    const auto put = [&out](qint64 value, int width, char after) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = char('0' + value % 10);
        out += width;
        if (after)
            *out++ = after;
    };
    put(date.year, 4, '-');
    put(date.month, 2, '-');
    put(date.day, 2, 'T');
    put(ms / msecsPerHour, 2, ':');
    put(ms / msecsPerMinute % 60, 2, ':');
    put(ms / 1000 % 60, 2, '.');
    put(ms % 1000, 3, 0);
    if (offset == 0) {
        *out++ = 'Z';
    } else {
        // The sign is written separately and the digits come from the absolute value. For example,
        // −12600000 ms is 210 minutes, written as "−03:30".
        const qint64 minutes = std::abs(offset) / msecsPerMinute;
        *out++ = offset < 0 ? '-' : '+';
        put(minutes / 60, 2, ':');
        put(minutes % 60, 2, 0);
    }
    m_out->append(QCborKnownTags::DateTimeString);
    // Tag 0 standard date/time string. The length is passed because buf has no terminating zero.
    m_out->appendTextString(buf, out - buf);
}

} // namespace vesk
