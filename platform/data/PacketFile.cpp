/*
 * Decodes a packet file, a CBOR map whose keys format, version, fields, rows and changes may come
 * in any order, into a PacketFile, and encodes one back through PacketFileWriter. CborIn wraps the
 * stream reader so that a read error or a misplaced item becomes a VeskError carrying the byte
 * position, and its loops check that input was consumed. Decoder walks the top-level map once. A
 * part whose prerequisites are not read yet is kept as a byte Slice and read as soon as they are:
 * fields need format and version, rows need fields, changes need rows.
 */
#include "PacketFile.h"

#include "PacketFileWriter.h"
#include "PacketFile_p.h"
#include "RowStore.h"
#include "SharedTexts.h"
#include "VeskError.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QSet>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace vesk {

namespace {

using namespace packetfile;

// Cap on the number of field definitions; a longer fields array is refused as a missing field
// description.
constexpr qsizetype maxFields = 4096;
// Largest accepted field size, 1048576; readField refuses a size outside 0 to this value.
constexpr int maxStringSize = 1 << 20;
// As deep as values of keys this version does not know may nest.
constexpr int maxNesting = 1024;
// About ±30,000 years: beyond any real date, and safe to scale to milliseconds.
constexpr qint64 maxEpochSeconds = 1'000'000'000'000;
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// Every decoding error in this file leaves through this throw, so decodePacketFile either returns
// a complete PacketFile or throws.
[[noreturn]] void bad(const QString &what)
{
    throw VeskError(what);
}

QString typeMismatch(const FieldDef &field)
{
    return QStringLiteral("значение поля «%1» не соответствует типу %2")
        .arg(field.name, fieldTypeName(field.type));
}

// --- reading -------------------------------------------------------------------------------

// The stream reader over one CBOR item: the whole file, or the value of a key met before the
// keys it depends on. Every step either consumes input or throws.
class CborIn
{
public:
    // Reads bytes [start, end) of the file.
    CborIn(const QByteArray &file, qint64 start, qint64 end)
        : m_r(file.constData() + start, end - start), m_start(start), m_size(end - start)
    {}

    QCborStreamReader &r() { return m_r; }
    // The position in the file.
    qint64 offset() const { return m_start + m_r.currentOffset(); }

    // Turns the reader's last error into a message. With no error recorded, the item was
    // well-formed but out of place, so only the position is given. This never returns.
    [[noreturn]] void fail()
    {
        QString what;
        switch (m_r.lastError().c) {
        case QCborError::NoError: // well-formed, but not what may stand here
            break;
        case QCborError::EndOfFile:
            what = QStringLiteral("данные обрываются");
            break;
        case QCborError::InvalidUtf8String:
            what = QStringLiteral("неверная строка UTF-8");
            break;
        case QCborError::NestingTooDeep:
            what = QStringLiteral("данные вложены слишком глубоко");
            break;
        case QCborError::DataTooLarge:
            what = QStringLiteral("слишком большой элемент");
            break;
        default:
            what = QStringLiteral("неверные данные CBOR");
            break;
        }
        if (what.isEmpty())
            bad(QStringLiteral("ошибка чтения данных в позиции %1").arg(offset()));
        bad(QStringLiteral("ошибка чтения данных (%1) в позиции %2").arg(what).arg(offset()));
    }
    void check()
    {
        if (m_r.lastError() != QCborError::NoError)
            fail();
    }
    // Steps past the current non-container item and throws if that step failed.
    void advance()
    {
        m_r.next();
        check();
    }
    // Skips the item the reader stands on, however it is made; tags go with their value.
    void skip()
    {
        // The position before is kept so that a skip that consumed nothing is refused as well.
        const qint64 before = offset();
        while (m_r.isTag())
            advance();
        // next() with a depth limit skips a whole container; nesting beyond maxNesting, or broken
        // input, makes it return false.
        if (!m_r.next(maxNesting))
            fail();
        requireProgress(before);
    }
    void enter()
    {
        if (!m_r.enterContainer())
            fail();
    }
    // Errors are checked before leaving, so a failure inside the container is reported instead of
    // being hidden by the leave.
    void leave()
    {
        check();
        if (!m_r.leaveContainer())
            fail();
    }
    // Input at which the reader stands still would otherwise be read without end.
    void requireProgress(qint64 before)
    {
        // For example, an offset still at 10 after a step that started at 10 throws instead of
        // looping forever.
        check();
        if (offset() <= before)
            fail();
    }
    // The key of a map entry, leaving the reader on its value; nullopt for a key that is not
    // a text, which names nothing.
    std::optional<QString> readKey()
    {
        // A text key is read; any other key is skipped and yields nullopt. A map entry must have a
        // value, so a key with nothing after it fails.
        std::optional<QString> key;
        if (m_r.isString())
            key = readText();
        else
            skip();
        check();
        if (!m_r.hasNext())
            fail();
        return key;
    }
    // True only when no error occurred and the whole slice, exactly m_size bytes, was consumed.
    bool atEnd() { return m_r.lastError() == QCborError::NoError && m_r.currentOffset() == m_size; }

    // Whether the integer the reader stands on fits 64 bits with a sign.
    bool isInt64()
    {
        // Unsigned values fit up to 2^63-1. For negatives the reader gives the magnitude, and
        // magnitude - 1 <= 2^63-1 admits values down to -2^63. Magnitude 0, which stands for 2^64,
        // wraps to 2^64-1 and is refused.
        if (m_r.isUnsignedInteger())
            return m_r.toUnsignedInteger() <= quint64(int64Max);
        // The magnitude of the negative number less one, as CBOR stores it.
        return m_r.isNegativeInteger() && quint64(m_r.toNegativeInteger()) - 1 <= quint64(int64Max);
    }
    qint64 toInt64()
    {
        if (m_r.isUnsignedInteger())
            return qint64(m_r.toUnsignedInteger());
        // Computed as -(m - 1) - 1 so that m = 2^63 gives -2^63 without overflowing a signed
        // negation.
        return -qint64(quint64(m_r.toNegativeInteger()) - 1) - 1;
    }
    double integerAsDouble()
    {
        if (m_r.isUnsignedInteger())
            return double(m_r.toUnsignedInteger());
        // -1 - n, where n = magnitude - 1 (0 stands for 2^64)
        const quint64 magnitude = quint64(m_r.toNegativeInteger());
        // Magnitude 0 encodes -2^64, which no quint64 holds, so that value is written out
        // directly.
        return magnitude == 0 ? -18446744073709551616.0 : -double(magnitude);
    }
    double toFloat()
    {
        if (m_r.isFloat16())
            return double(m_r.toFloat16());
        if (m_r.isFloat())
            return double(m_r.toFloat());
        return m_r.toDouble();
    }
    bool isFloat() { return m_r.isFloat16() || m_r.isFloat() || m_r.isDouble(); }

    QString readText()
    {
        // Strings may arrive in several chunks. The first is taken, and later ones are appended
        // until the status is no longer Ok.
        auto chunk = m_r.readString();
        QString text = std::move(chunk.data);
        chunk = m_r.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            text += chunk.data;
            chunk = m_r.readString();
        }
        if (chunk.status == QCborStreamReader::Error)
            fail();
        // Text decoded from UTF-8 is allocated for its bytes; keep only what it needs.
        if (text.capacity() > text.size())
            text.squeeze();
        return text;
    }
    QByteArray readBytes()
    {
        auto chunk = m_r.readByteArray();
        QByteArray bytes = std::move(chunk.data);
        chunk = m_r.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            bytes += chunk.data;
            chunk = m_r.readByteArray();
        }
        if (chunk.status == QCborStreamReader::Error)
            fail();
        return bytes;
    }
    // The bytes of a text, into a buffer used again for the next one.
    void readUtf8(QByteArray &into)
    {
        // The buffer keeps its allocation between texts of the same decode; each call starts it
        // empty.
        into.resize(0);
        for (;;) {
            const qsizetype chunk = m_r.currentStringChunkSize();
            // A length the input cannot hold is refused before anything is allocated for it.
            if (chunk < 0 || chunk > m_size - m_r.currentOffset())
                fail();
            const qsizetype at = into.size();
            // Grows by the announced chunk size, then shrinks back to the bytes actually read at
            // 405.
            into.resize(at + chunk);
            const auto result = m_r.readStringChunk(into.data() + at, chunk);
            if (result.status == QCborStreamReader::Error)
                fail();
            into.resize(at + (result.status == QCborStreamReader::Ok ? result.data : 0));
            if (result.status == QCborStreamReader::EndOfString)
                return;
        }
    }
    // A short text read into buf without building a string; false when it does not fit
    // (the reader then stands where it stood).
    bool readShortText(char *buf, qsizetype capacity, qsizetype *size)
    {
        // Only a string of known length no larger than the buffer is read here. For an
        // indefinite-length string the total cannot be bounded before reading.
        if (!m_r.isLengthKnown() || m_r.length() > quint64(capacity))
            return false;
        *size = 0;
        for (;;) {
            // Each chunk lands right after the previous one; *size counts the bytes so far.
            const auto chunk = m_r.readStringChunk(buf + *size, capacity - *size);
            if (chunk.status == QCborStreamReader::EndOfString)
                return true;
            if (chunk.status == QCborStreamReader::Error)
                fail();
            *size += chunk.data;
        }
    }

private:
    QCborStreamReader m_r;
    qint64 m_start;
    qint64 m_size;
};

// The value of a top-level key kept for later: where it starts and ends in the file.
struct Slice
{
    // A start of -1 marks a slice that was never recorded.
    qint64 start = -1;
    qint64 end = -1;
    bool isSet() const { return start >= 0; }
};

// Holds the state of one decode; run() is meant to be called once. Per-part flags and slices are
// indexed by int(Part).
class Decoder
{
public:
    Decoder(const QByteArray &bytes, const StoreFactory &makeStore)
        : m_bytes(bytes), m_makeStore(makeStore)
    {}

    PacketFile run();

private:
    enum class Part { Fields, Rows, Changes };

    bool ready(Part part) const;
    void readPart(Part part, CborIn &in);
    void readPart(Part part, const Slice &slice);
    void checkHeader();
    void readFields(CborIn &in);
    FieldDef readField(CborIn &in);
    void readRows(CborIn &in);
    void readChanges(CborIn &in);
    void readChange(CborIn &in, int index);
    void readRow(CborIn &in, RowStore &store, const char *what, qsizetype index);
    void readCell(CborIn &in, RowStore &store, int row, int column);
    void readDecimal(CborIn &in, RowStore &store, int row, int column);
    void readDateTime(CborIn &in, RowStore &store, int row, int column);
    qint64 localFromText(CborIn &in, const FieldDef &field);
    [[noreturn]] void mismatch(int column) const { bad(typeMismatch(m_file.fields[column])); }

    // Only a reference: the caller's bytes must outlive the decoder, and every Slice is an offset
    // range into them.
    const QByteArray &m_bytes;
    const StoreFactory &m_makeStore;
    LocalClock m_clock;
    PacketFile m_file;
    std::unique_ptr<RowStore> m_changeValues; // the values of the changes, one row each
    // One per column; text() turns the UTF-8 bytes into a QString, and nullopt means the bytes
    // were not valid UTF-8.
    std::vector<SharedTexts> m_texts;         // by column
    QByteArray m_utf8;                        // the bytes of the text being read

    bool m_formatSeen = false;
    bool m_formatOk = false;
    bool m_versionSeen = false;
    std::optional<qint64> m_version; // empty when not a whole number
    bool m_done[3] = {false, false, false};
    // Rows already named by an update or delete; a second change on the same row is refused.
    QSet<qint64> m_changedRows;
    Slice m_later[3];
};

// Fields wait only until format and version have been seen; their validity is checked by
// checkHeader before fields are read.
bool Decoder::ready(Part part) const
{
    switch (part) {
    case Part::Fields:
        return m_formatSeen && m_versionSeen;
    case Part::Rows:
        return m_done[int(Part::Fields)];
    case Part::Changes:
        return m_done[int(Part::Rows)];
    }
    return false;
}

// Format is judged first, so a file with the wrong marker is reported as not a packet file
// whatever its version. A missing, fractional or out-of-range version, such as 0, is refused next.
void Decoder::checkHeader()
{
    if (!m_formatOk)
        bad(QStringLiteral("это не файл пакета данных"));
    if (!m_version || *m_version < 1)
        bad(QStringLiteral("неверная версия формата"));
    if (*m_version > formatVersion)
        bad(QStringLiteral("версия формата %1 не поддерживается (файл записан более новой "
                           "версией программы)")
                .arg(*m_version));
}

PacketFile Decoder::run()
{
    // The size limit is applied before any parsing starts.
    if (m_bytes.size() > maxPacketFileSize)
        bad(QStringLiteral("слишком большой размер"));
    CborIn in(m_bytes, 0, m_bytes.size());
    QCborStreamReader &r = in.r();
    // Invalid means the first item cannot be read at all; fail() names the reader's error.
    if (r.type() == QCborStreamReader::Invalid)
        in.fail();
    // A non-map top item is skipped first, so trailing bytes get their own message rather than not
    // a packet file.
    if (!r.isMap()) {
        in.skip();
        if (!in.atEnd())
            bad(QStringLiteral("лишние данные после конца пакета"));
        bad(QStringLiteral("это не файл пакета данных"));
    }
    in.enter();
    while (r.hasNext()) {
        const qint64 before = in.offset();
        const std::optional<QString> key = in.readKey();
        std::optional<Part> part;
        if (key == u"fields")
            part = Part::Fields;
        else if (key == u"rows")
            part = Part::Rows;
        else if (key == u"changes")
            part = Part::Changes;
        // Only the first format key counts. A wrong marker throws at once through checkHeader
        // instead of reading the rest of the file.
        if (key == u"format" && !m_formatSeen) {
            m_formatSeen = true;
            if (r.isString())
                m_formatOk = in.readText() == formatMarker;
            else
                in.skip();
            if (!m_formatOk)
                checkHeader();
        } else if (key == u"version" && !m_versionSeen) {
            m_versionSeen = true;
            // Only integers that fit 64 bits set the version. Anything else leaves m_version
            // empty, which checkHeader refuses; skip() then moves past the value either way.
            if (r.isInteger() && in.isInt64())
                m_version = in.toInt64();
            in.skip();
        } else if (part && !m_done[int(*part)] && !m_later[int(*part)].isSet()) {
            if (ready(*part)) {
                readPart(*part, in);
            } else { // read once the parts it depends on are known
                // The value's start and end are recorded without decoding it; readPart opens a
                // fresh CborIn over that range later.
                const qint64 start = in.offset();
                in.skip();
                m_later[int(*part)] = {start, in.offset()};
            }
        } else {
            in.skip(); // keys of later versions, and repeats: the first of a key counts
        }
        // Each entry must consume input, so an entry that consumed nothing cannot keep the loop
        // going.
        in.requireProgress(before);
    }
    in.leave();
    if (!in.atEnd())
        bad(QStringLiteral("лишние данные после конца пакета"));

    // Parts not yet done are read in dependency order from their slices. Fields, or their header
    // check, are required, and rows are required; a missing changes key simply leaves the change
    // log empty.
    for (const Part part : {Part::Fields, Part::Rows, Part::Changes}) {
        if (m_done[int(part)])
            continue;
        if (part == Part::Fields)
            checkHeader();
        if (m_later[int(part)].isSet())
            readPart(part, m_later[int(part)]);
        else if (part == Part::Fields)
            bad(QStringLiteral("нет описания полей"));
        else if (part == Part::Rows)
            bad(QStringLiteral("нет строк данных"));
    }
    // The inserted rows go after the file's rows when the change log is replayed: room made
    // for them now spares every column from doubling its size for a few rows.
    const auto inserts = std::count_if(
        m_file.changes.cbegin(), m_file.changes.cend(),
        [](const PacketChange &change) { return change.kind == PacketChange::Kind::Insert; });
    // The bound keeps rowCount + inserts within int, for example 10 rows and 3 inserts reserve 13.
    if (inserts > 0 && inserts < INT_MAX - m_file.store->rowCount())
        m_file.store->reserve(m_file.store->rowCount() + int(inserts));
    return std::move(m_file);
}

void Decoder::readPart(Part part, const Slice &slice)
{
    CborIn in(m_bytes, slice.start, slice.end);
    readPart(part, in);
}

// Fields check the header first. After a part is marked done, any deferred part it unblocks is
// read. Reading rows this way may in turn read changes recursively, and the loop then finds them
// done.
void Decoder::readPart(Part part, CborIn &in)
{
    switch (part) {
    case Part::Fields:
        checkHeader();
        readFields(in);
        break;
    case Part::Rows:
        readRows(in);
        break;
    case Part::Changes:
        readChanges(in);
        break;
    }
    m_done[int(part)] = true;
    // A part that waited for this one can be read now.
    for (const Part next : {Part::Rows, Part::Changes}) {
        if (!m_done[int(next)] && m_later[int(next)].isSet() && ready(next)) {
            // The slice is cleared before reading so that the same bytes are never decoded twice.
            const Slice slice = std::exchange(m_later[int(next)], Slice());
            readPart(next, slice);
        }
    }
}

void Decoder::readFields(CborIn &in)
{
    QCborStreamReader &r = in.r();
    // A definite length is checked up front; an indefinite array is limited by the count check
    // inside the loop.
    if (!r.isArray() || (r.isLengthKnown() && (r.length() == 0 || r.length() > maxFields)))
        bad(QStringLiteral("нет описания полей"));
    in.enter();
    QSet<QString> names;
    while (r.hasNext()) {
        if (m_file.fields.size() == maxFields)
            bad(QStringLiteral("нет описания полей"));
        const qint64 before = in.offset();
        const FieldDef def = readField(in);
        in.requireProgress(before);
        // Names are compared in lower case, so "Sum" and "sum" are duplicates.
        if (names.contains(def.name.toLower()))
            bad(QStringLiteral("неверное описание поля «%1»").arg(def.name));
        names.insert(def.name.toLower());
        m_file.fields << def;
    }
    in.leave();
    if (m_file.fields.isEmpty())
        bad(QStringLiteral("нет описания полей"));
    // The file's rows go into the factory's store, or a plain RowStore when no factory is given.
    // Change values get their own store, so they never become file rows.
    m_file.store =
        m_makeStore ? m_makeStore(m_file.fields) : std::make_unique<RowStore>(m_file.fields);
    m_changeValues = std::make_unique<RowStore>(m_file.fields);
    m_texts.resize(size_t(m_file.fields.size()));
}

// Keys may come in any order, and unknown keys or values of the wrong CBOR type are skipped. A
// repeated name, type or size key overrides the earlier one.
FieldDef Decoder::readField(CborIn &in)
{
    QCborStreamReader &r = in.r();
    FieldDef def;
    std::optional<FieldType> type;
    bool sizeOk = true;
    if (!r.isMap()) {
        in.skip();
        bad(QStringLiteral("неверное описание поля «»"));
    }
    in.enter();
    while (r.hasNext()) {
        const qint64 before = in.offset();
        const std::optional<QString> key = in.readKey();
        if (key == u"name" && r.isString()) {
            def.name = in.readText();
        } else if (key == u"type" && r.isString()) {
            type = fieldTypeFromName(in.readText());
        } else if (key == u"size" && r.isInteger()) {
            // An integer size must lie in 0 to 1048576; otherwise the field is refused at 681.
            sizeOk = in.isInt64() && in.toInt64() >= 0 && in.toInt64() <= maxStringSize;
            def.size = sizeOk ? int(in.toInt64()) : 0;
            in.advance();
        } else if (key == u"size" && in.isFloat()) {
            const double size = in.toFloat();
            // int() truncates toward zero, so -0.5 gives 0 and 1048576.9 gives 1048576, both
            // accepted.
            sizeOk = size > -1 && size < maxStringSize + 1; // whole part taken, as it always was
            def.size = sizeOk ? int(size) : 0;
            in.advance();
        } else if (key == u"readOnly" && r.isBool()) {
            def.readOnly = r.toBool();
            in.advance();
        } else {
            in.skip();
        }
        in.requireProgress(before);
    }
    in.leave();
    // A blank name, no type, or a size out of range makes the whole packet invalid.
    if (def.name.trimmed().isEmpty() || !type || !sizeOk)
        bad(QStringLiteral("неверное описание поля «%1»").arg(def.name));
    def.type = *type;
    return def;
}

void Decoder::readRows(CborIn &in)
{
    QCborStreamReader &r = in.r();
    if (!r.isArray())
        bad(QStringLiteral("нет строк данных"));
    RowStore &store = *m_file.store;
    if (r.isLengthKnown()) {
        // Never more than the rest of the input can hold: a row takes a byte and one per value.
        const qint64 fit = (m_bytes.size() - in.offset()) / (m_file.fields.size() + 1);
        store.reserve(int(std::min<quint64>(r.length(), quint64(std::min<qint64>(fit, INT_MAX)))));
    }
    in.enter();
    qsizetype index = 0;
    while (r.hasNext()) {
        if (store.rowCount() == INT_MAX)
            bad(QStringLiteral("слишком много строк"));
        readRow(in, store, "строка", index++);
    }
    in.leave();
}

// The row is appended before its cells are read, and cells not set stay Null. Errors from cells
// are prefixed with the 1-based place, such as "строка 3".
void Decoder::readRow(CborIn &in, RowStore &store, const char *what, qsizetype index)
{
    QCborStreamReader &r = in.r();
    const int columns = int(m_file.fields.size());
    const auto where = [&] {
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(what)).arg(index + 1);
    };
    if (!r.isArray())
        bad(QStringLiteral("%1: ожидался список значений").arg(where()));
    const auto wrongCount = [&](quint64 count) {
        bad(QStringLiteral("%1: %2 значений вместо %3").arg(where()).arg(count).arg(columns));
    };
    // An array of stated length with the wrong count is refused before any value is read.
    if (r.isLengthKnown() && r.length() != quint64(columns))
        wrongCount(r.length());
    const qint64 rowStart = in.offset();
    in.enter();
    const int row = store.appendRow();
    int column = 0;
    // Only cell errors get the place prefix here; wrongCount already carries it and is thrown
    // outside the try.
    try {
        while (r.hasNext() && column < columns) {
            const qint64 before = in.offset();
            readCell(in, store, row, column++);
            in.requireProgress(before);
        }
    } catch (const VeskError &e) {
        bad(QStringLiteral("%1: %2").arg(where(), e.message()));
    }
    if (r.hasNext()) { // an array of unstated length with too many values: count them
        quint64 count = quint64(column);
        while (r.hasNext()) {
            in.skip();
            ++count;
        }
        wrongCount(count);
    }
    in.leave();
    // Even an empty row array must consume input.
    in.requireProgress(rowStart);
    if (column != columns)
        wrongCount(quint64(column));
}

// The CBOR type of the item is matched against the column type. Any pairing not listed is a type
// mismatch, and every branch consumes the item or throws.
void Decoder::readCell(CborIn &in, RowStore &store, int row, int column)
{
    QCborStreamReader &r = in.r();
    const FieldType type = m_file.fields[column].type;
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger:
        if (!in.isInt64()) { // beyond 64 bits an integer is read as a float
            if (type != FieldType::Float)
                mismatch(column);
            store.setFloat(row, column, in.integerAsDouble());
        } else if (type == FieldType::Integer || type == FieldType::AutoInc) {
            store.setInteger(row, column, in.toInt64());
        } else if (type == FieldType::Float) {
            store.setFloat(row, column, double(in.toInt64()));
        } else if (type == FieldType::Decimal) {
            // A whole number in a Decimal column is stored as units of Decimal::Scale, so 5
            // becomes 5 * Decimal::Scale. A product that overflows 64 bits is a mismatch.
            qint64 units = 0;
            if (qMulOverflow(in.toInt64(), Decimal::Scale, &units))
                mismatch(column);
            store.setInteger(row, column, units);
        } else {
            mismatch(column);
        }
        in.advance();
        return;
    case QCborStreamReader::Float16:
    case QCborStreamReader::Float:
    case QCborStreamReader::Double:
        if (type != FieldType::Float)
            mismatch(column);
        store.setFloat(row, column, in.toFloat());
        in.advance();
        return;
    case QCborStreamReader::String:
        if (type != FieldType::String && type != FieldType::FixedString && type != FieldType::Memo)
            mismatch(column);
        in.readUtf8(m_utf8);
        // Invalid UTF-8 yields nullopt and falls through to the error below.
        if (auto text = m_texts[size_t(column)].text(m_utf8))
            return store.setText(row, column, std::move(*text));
        bad(QStringLiteral("ошибка чтения данных (неверная строка UTF-8) в позиции %1")
                .arg(in.offset()));
    case QCborStreamReader::ByteArray:
        if (type != FieldType::Bytes)
            mismatch(column);
        store.setBytes(row, column, in.readBytes());
        return;
    case QCborStreamReader::SimpleType:
        if (r.isNull() || r.isUndefined()) {
            in.advance();
            return; // the new row is Null already
        }
        if (!r.isBool() || type != FieldType::Boolean)
            mismatch(column);
        // Booleans are stored as the integers 1 and 0.
        store.setInteger(row, column, r.toBool() ? 1 : 0);
        in.advance();
        return;
    case QCborStreamReader::Tag:
        // Only a decimal-fraction tag on a Decimal column, or a date-time tag on a DateTime
        // column, is accepted; any other tag is a mismatch.
        if (type == FieldType::Decimal && r.toTag() == QCborKnownTags::Decimal)
            return readDecimal(in, store, row, column);
        if (type == FieldType::DateTime && (r.toTag() == QCborKnownTags::DateTimeString ||
                                            r.toTag() == QCborKnownTags::UnixTime_t))
            return readDateTime(in, store, row, column);
        // mismatch() and fail() never return, so no case falls through into the next.
        mismatch(column);
    case QCborStreamReader::Invalid:
        in.fail();
    default: // arrays and maps
        mismatch(column);
    }
}

// A decimal fraction [exponent, mantissa] with the exponent of the stored scale.
void Decoder::readDecimal(CborIn &in, RowStore &store, int row, int column)
{
    QCborStreamReader &r = in.r();
    // Expects exactly [exponent, mantissa] as two 64-bit integers. The exponent must equal
    // -Decimal::Digits, and the mantissa is stored unchanged as the units, so [-Digits, 12345]
    // stores 12345.
    in.advance(); // the tag
    if (!r.isArray() || (r.isLengthKnown() && r.length() != 2))
        mismatch(column);
    in.enter();
    qint64 parts[2] = {0, 0};
    for (qint64 &part : parts) {
        if (!r.hasNext() || !r.isInteger() || !in.isInt64())
            mismatch(column);
        part = in.toInt64();
        in.advance();
    }
    // hasNext here catches an indefinite-length array with a third item.
    if (r.hasNext() || parts[0] != -Decimal::Digits)
        mismatch(column);
    in.leave();
    store.setInteger(row, column, parts[1]);
}

void Decoder::readDateTime(CborIn &in, RowStore &store, int row, int column)
{
    QCborStreamReader &r = in.r();
    // The tag is read before advancing past it; afterwards the reader stands on the tagged value.
    const bool text = r.toTag() == QCborKnownTags::DateTimeString;
    in.advance(); // the tag
    if (text) {
        if (!r.isString())
            mismatch(column);
        return store.setInteger(row, column, localFromText(in, m_file.fields[column]));
    }
    qint64 msecs = 0;
    // Seconds are limited to ±10^12, so multiplying by 1000 cannot overflow 64 bits.
    if (r.isInteger() && in.isInt64() && in.toInt64() >= -maxEpochSeconds &&
        in.toInt64() <= maxEpochSeconds) {
        msecs = in.toInt64() * 1000;
    } else if (in.isFloat() && std::isfinite(in.toFloat()) &&
               std::abs(in.toFloat()) <= double(maxEpochSeconds)) {
        // Fractional seconds are rounded to the nearest millisecond, so 1.5 becomes 1500.
        msecs = std::llround(in.toFloat() * 1000);
    } else {
        mismatch(column);
    }
    in.advance();
    // The instant is stored as local wall-clock milliseconds through the per-hour offset cache.
    store.setInteger(row, column, m_clock.toLocal(msecs));
}

// Reads "YYYY-MM-DDTHH:MM:SS.mmm" with "Z" or "±HH:MM", the form files are written in, to
// milliseconds since the epoch; nullopt for anything else.
std::optional<qint64> parseWrittenForm(const char *s, qsizetype size)
{
    // Length 24 is the form ending in "Z"; length 29 ends in "+HH:MM" or "-HH:MM". Any other
    // length cannot be the written form.
    if (size != 24 && size != 29)
        return std::nullopt;
    const auto digits = [&](int at, int count, int *value) {
        *value = 0;
        for (int i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            *value = *value * 10 + (s[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second, msec;
    if (!digits(0, 4, &year) || s[4] != '-' || !digits(5, 2, &month) || s[7] != '-' ||
        !digits(8, 2, &day) || s[10] != 'T' || !digits(11, 2, &hour) || s[13] != ':' ||
        !digits(14, 2, &minute) || s[16] != ':' || !digits(17, 2, &second) || s[19] != '.' ||
        !digits(20, 3, &msec))
        return std::nullopt;
    // Leap seconds (60), impossible days such as February 30, and year 0 are refused here, leaving
    // them to the slower parser.
    if (year < 1 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int offsetMinutes = 0;
    if (size == 24) {
        if (s[23] != 'Z')
            return std::nullopt;
    } else {
        int offsetHours, offsetMins;
        if ((s[23] != '+' && s[23] != '-') || !digits(24, 2, &offsetHours) || s[26] != ':' ||
            !digits(27, 2, &offsetMins) || offsetHours > 14 || offsetMins > 59)
            return std::nullopt;
        // The offset is subtracted below, so 12:00 at +03:00 gives 09:00 UTC.
        offsetMinutes = (offsetHours * 60 + offsetMins) * (s[23] == '-' ? -1 : 1);
    }
    // Days since the epoch are scaled to milliseconds and the time of day is added, which avoids a
    // QDateTime per value.
    return daysFromCivil(year, month, day) * msecsPerDay +
           ((hour * 60 + minute) * 60 + second) * 1000 + msec - offsetMinutes * msecsPerMinute;
}

qint64 Decoder::localFromText(CborIn &in, const FieldDef &field)
{
    // Texts of up to 64 bytes are read onto the stack; longer ones fall back to a QString at 912.
    char buf[64];
    qsizetype size = 0;
    QString text;
    if (in.readShortText(buf, sizeof buf, &size)) {
        if (const auto epoch = parseWrittenForm(buf, size))
            return m_clock.toLocal(*epoch);
        text = QString::fromUtf8(buf, size);
    } else {
        text = in.readText();
    }
    // Any other RFC 3339 form, as the date-time parser reads it: plain ASCII, a year of four
    // digits, a time without an offset taken as local.
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() > 0x7f)
            bad(typeMismatch(field));
    }
    // ISODateWithMs reads the text; a result with no offset counts as local time.
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dateTime.isValid() || dateTime.date().year() < 1 || dateTime.date().year() > 9999)
        bad(typeMismatch(field));
    // Converted to local time and stored as local wall-clock milliseconds, as the fast path does.
    return RowStore::localMSecs(dateTime.toLocalTime());
}

void Decoder::readChanges(CborIn &in)
{
    QCborStreamReader &r = in.r();
    if (!r.isArray())
        bad(QStringLiteral("неверный журнал изменений"));
    in.enter();
    int index = 0;
    while (r.hasNext()) {
        const qint64 before = in.offset();
        readChange(in, index++);
        in.requireProgress(before);
    }
    in.leave();
}

// Keys come in any order. The values are only located as a slice, and they are decoded once the
// kind is known, after the map is left. A non-map change is skipped and then fails for lacking a
// kind.
void Decoder::readChange(CborIn &in, int index)
{
    QCborStreamReader &r = in.r();
    const QString where = QStringLiteral("изменение %1").arg(index + 1);
    std::optional<PacketChange::Kind> kind;
    std::optional<qint64> row;
    bool rowSeen = false;
    Slice values;
    if (r.isMap()) {
        in.enter();
        while (r.hasNext()) {
            const qint64 before = in.offset();
            const std::optional<QString> key = in.readKey();
            // Only the first kind counts; an unknown kind text is an error at once.
            if (key == u"kind" && !kind && r.isString()) {
                const QString text = in.readText();
                if (text == u"insert")
                    kind = PacketChange::Kind::Insert;
                else if (text == u"update")
                    kind = PacketChange::Kind::Update;
                else if (text == u"delete")
                    kind = PacketChange::Kind::Delete;
                else
                    bad(QStringLiteral("%1: неизвестный вид изменения").arg(where));
            } else if (key == u"row" && !rowSeen) {
                rowSeen = true;
                // A row that is not a 64-bit integer leaves row empty and is refused below.
                if (r.isInteger() && in.isInt64())
                    row = in.toInt64();
                in.skip();
            } else if (key == u"values" && !values.isSet()) {
                // Read once the kind is known: a deletion carries no values to check.
                values.start = in.offset();
                in.skip();
                values.end = in.offset();
            } else {
                in.skip();
            }
            in.requireProgress(before);
        }
        in.leave();
    } else {
        in.skip();
    }
    if (!kind)
        bad(QStringLiteral("%1: неизвестный вид изменения").arg(where));
    PacketChange change;
    change.kind = *kind;
    if (change.kind != PacketChange::Kind::Insert) {
        // Updates and deletes must name an existing file row, 0 to rowCount - 1, and each row at
        // most once. Inserts carry no row.
        if (!row || *row < 0 || *row >= m_file.store->rowCount() || m_changedRows.contains(*row))
            bad(QStringLiteral("%1: неверный номер строки").arg(where));
        m_changedRows.insert(*row);
        change.row = int(*row);
    }
    if (change.kind != PacketChange::Kind::Delete) {
        if (!values.isSet())
            bad(QStringLiteral("%1: ожидался список значений").arg(where));
        // Values are decoded into m_changeValues as a new row; its last row is then copied cell by
        // cell into change.values.
        CborIn valuesIn(m_bytes, values.start, values.end);
        RowStore &store = *m_changeValues;
        readRow(valuesIn, store, "изменение", index);
        const int at = store.rowCount() - 1;
        change.values.reserve(m_file.fields.size());
        for (int c = 0; c < int(m_file.fields.size()); ++c)
            change.values << store.value(at, c);
    }
    m_file.changes << change;
}

} // namespace

PacketFile decodePacketFile(const QByteArray &bytes, const StoreFactory &makeStore)
{
    return Decoder(bytes, makeStore).run();
}

// The encoder writes file rows and then changes, matching what the decoder reads. A packet without
// a store writes zero rows, and deletions write no values.
QByteArray encodePacketFile(const PacketFile &packet)
{
    qsizetype rows = packet.store ? packet.store->rowCount() : 0;
    PacketFileWriter writer(packet.fields, rows, packet.changes.size());
    for (int row = 0; row < rows; ++row)
        writer.writeRow(*packet.store, row);
    for (const PacketChange &change : packet.changes) {
        writer.writeChange(change.kind, change.row);
        if (change.kind != PacketChange::Kind::Delete)
            writer.writeRow(change.values);
    }
    return writer.finish();
}

} // namespace vesk
