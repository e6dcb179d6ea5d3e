/*
 * Encodes and decodes the length-prefixed CBOR frames that answer an open request, sending rows
 * either in one frame or in several when streamed. The writer builds each frame in m_buffer: a
 * 4-byte length slot, then a map with id, ok, fields and params (first frame only), an open-ended
 * rows array and, when streamed, a "more" flag. The caller brackets each row with beginRow and
 * endRow, checks chunkFull, and calls takeFrame, which seals the frame and opens the next one if
 * more follows. The reader is fed frames in order through readFrame; the first frame's field list
 * creates the row store and a per-column kind table, and every later frame appends rows to that
 * same store until take moves the packet out. Both sides clear m_first after the first frame, and
 * that flag decides whether fields and params are written or allowed.
 */
#include "AnswerStream.h"

#include "Frame.h"
#include "Message.h"
#include "RowStore.h"
#include "SharedTexts.h"
#include "ValueCodec.h"
#include "ValueReader_p.h"

#include <QtEndian>
#include <limits>

namespace vesk::wire {

namespace {

// Size of the length slot in front of each frame; takeFrame fills it with the payload length as a
// big-endian 32-bit number.
constexpr qsizetype HeaderSize = 4;
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

// --- writing -------------------------------------------------------------------------------

OpenAnswerWriter::OpenAnswerWriter(quint64 id, const QList<FieldDef> &fields,
                                   const QList<Param> &params, bool streamed,
                                   qsizetype chunkBytes)
    : m_id(id), m_fields(fields), m_params(params), m_streamed(streamed),
      m_chunkBytes(std::max<qsizetype>(1, chunkBytes))
{
    // The id is written as a signed qint64 in startFrame, so a larger value would come out
    // negative on the wire.
    if (id > quint64(Int64Max))
        failProtocol(QStringLiteral("номер запроса %1 больше 2^63-1").arg(id));
    // The first frame is opened at once, so rows can be written straight after construction.
    startFrame();
}

OpenAnswerWriter::~OpenAnswerWriter() = default;

void OpenAnswerWriter::startFrame()
{
    // The reserved bytes count in m_buffer.size(), which is why the size checks below subtract
    // HeaderSize.
    m_buffer = QByteArray(HeaderSize, '\0'); // the length goes here when the frame is closed
    m_device.close();
    m_device.setBuffer(&m_buffer);
    // Append keeps the CBOR after the reserved header bytes instead of overwriting them.
    m_device.open(QIODevice::WriteOnly | QIODevice::Append);
    m_writer = std::make_unique<QCborStreamWriter>(&m_device);
    // id, ok, [fields, params,] rows[, more]
    m_writer->startMap(quint64((m_first ? 5 : 3) + (m_streamed ? 1 : 0)));
    m_writer->append(QLatin1String("id"));
    m_writer->append(qint64(m_id));
    m_writer->append(QLatin1String("ok"));
    m_writer->append(true);
    if (m_first) {
        m_writer->append(QLatin1String("fields"));
        writeFieldList(*m_writer, m_fields);
        m_writer->append(QLatin1String("params"));
        writeParamList(*m_writer, m_params);
    }
    m_writer->append(QLatin1String("rows"));
    m_writer->startArray(); // the count is not known while the rows are still being read
    // Offset just past the rows array header; chunkFull measures only the row bytes from here.
    m_rowsStart = m_buffer.size();
}

void OpenAnswerWriter::beginRow()
{
    // The definite length lets the reader check the value count before reading any cell.
    m_writer->startArray(quint64(m_fields.size()));
}

void OpenAnswerWriter::endRow()
{
    m_writer->endArray();
    ++m_rows;
    // A non-streamed answer is a single frame, so its size is checked after every row rather than
    // only when the frame is taken.
    if (!m_streamed && m_buffer.size() > DefaultMaxFrameSize) {
        throw WireError(QStringLiteral("Ошибка протокола: кадр длиной более %1 байт больше "
                                       "допустимых %2 байт")
                            .arg(m_buffer.size() - HeaderSize)
                            .arg(DefaultMaxFrameSize));
    }
}

bool OpenAnswerWriter::chunkFull() const
{
    // Example: with chunkBytes 65536, a frame is full once its rows take 65536 bytes or more. The
    // constructor raises chunkBytes to at least 1, so 0 or a negative value means one row per
    // frame.
    return m_streamed && m_buffer.size() - m_rowsStart >= m_chunkBytes;
}

QByteArray OpenAnswerWriter::takeFrame(bool more)
{
    // Closes the open-ended rows array before the optional "more" key and the end of the map.
    m_writer->endArray();
    if (m_streamed) {
        m_writer->append(QLatin1String("more"));
        m_writer->append(more);
    }
    m_writer->endMap();
    // The writer is dropped before the device closes, because it writes through m_device.
    m_writer.reset();
    m_device.close();
    const qsizetype length = m_buffer.size() - HeaderSize;
    // In streamed mode chunks are split by chunkFull, so only one oversized row can get a frame
    // past the limit here.
    if (length > DefaultMaxFrameSize) // a single row of more than 64 MiB
        encodeFrame(QByteArrayView(m_buffer).sliced(HeaderSize)); // throws with the sizes
    // Writes the payload length, excluding the 4 header bytes, into the slot reserved by
    // startFrame.
    qToBigEndian(quint32(length), m_buffer.data());
    QByteArray frame = std::exchange(m_buffer, QByteArray());
    // Cleared before startFrame, so the next frame is written without fields and params.
    m_first = false;
    // After the last frame (more false) no new frame is opened.
    if (more)
        startFrame();
    return frame;
}

// --- reading -------------------------------------------------------------------------------

// A text column's values: decoded from the bytes read into a reused buffer, texts that repeat
// down the column shared by the rows that hold them.
class OpenAnswerReader::TextColumn
{
public:
    // Decodes into the reused m_utf8 buffer. SharedTexts returns an already-held QString when the
    // same bytes repeat, and nothing for invalid UTF-8.
    QString read(ValueReader &in)
    {
        in.readUtf8(m_utf8);
        const auto text = m_shared.text(QByteArrayView(m_utf8.data(), qsizetype(m_utf8.size())));
        if (!text)
            failProtocol(QStringLiteral("неверная строка UTF-8"));
        return *text;
    }

private:
    // Each column has its own instance, so sharing happens only within one column.
    SharedTexts m_shared;
    std::string m_utf8; // the bytes of the text being read
};
// One frame of the answer being read.
class OpenAnswerReader::Frame
{
public:
    // The frame keeps a reference to the answer and writes the fields, kinds and store straight
    // into it.
    Frame(OpenAnswerReader &answer, const QByteArray &bytes) : m_answer(answer), m_in(bytes) {}

    bool read();

private:
    void readRows(int depth);
    void readCell(int row, int column, int depth);

    OpenAnswerReader &m_answer;
    ValueReader m_in;
};

OpenAnswerReader::OpenAnswerReader(quint64 id, StoreFactory makeStore)
    : m_id(id), m_makeStore(std::move(makeStore))
{
    registerDecimalType();
}

OpenAnswerReader::~OpenAnswerReader() = default;

// Returns the frame's "more" flag. m_first is cleared only when the frame read without throwing.
bool OpenAnswerReader::readFrame(const QByteArray &frame)
{
    Frame reader(*this, frame);
    const bool more = reader.read();
    m_first = false;
    return more;
}

qint64 OpenAnswerReader::rowCount() const
{
    // 0 until a first frame with "fields" has created the store.
    return m_packet.store ? m_packet.store->rowCount() : 0;
}

ColumnPacket OpenAnswerReader::take()
{
    // Moves out the fields, params and store; the kind table and text columns stay with the
    // reader.
    return std::move(m_packet);
}

bool OpenAnswerReader::Frame::read()
{
    QCborStreamReader &r = m_in.stream();
    if (!r.isMap())
        failProtocol(QStringLiteral("ответ должен быть структурой (map)"));
    m_in.enter(0);
    std::optional<qint64> id;
    std::optional<bool> ok;
    std::optional<QString> error;
    bool hasFields = false, hasParams = false, hasRows = false, more = false;
    // Taken before the loop, because m_first changes only once the whole frame has been read.
    const bool first = m_answer.m_first;
    while (r.hasNext()) {
        // requireProgress compares against this offset after each key and value, so an entry that
        // consumes no bytes cannot loop forever.
        const qint64 before = r.currentOffset();
        if (!r.isString())
            failProtocol(QStringLiteral("ключи структуры должны быть текстом"));
        const QString key = m_in.readText();
        m_in.check();
        // Duplicates are rejected only for fields, params and rows; a repeated id, ok, error or
        // more simply overwrites the earlier value.
        const auto once = [&](bool &seen) {
            if (seen)
                failProtocol(QStringLiteral("поле \"%1\" повторяется").arg(key));
            seen = true;
        };
        if (key == u"id") {
            // Only unsigned integers are accepted, so a negative id is rejected before it is read.
            if (!r.isUnsignedInteger())
                failProtocol(QStringLiteral("поле \"id\" должно быть целым числом от 0 до %1")
                                 .arg(Int64Max));
            id = m_in.readInteger();
        } else if (key == u"ok") {
            if (!r.isBool())
                failProtocol(QStringLiteral("поле \"ok\" должно быть логическим значением"));
            ok = r.toBool();
            m_in.advance();
        } else if (key == u"error") {
            if (!r.isString())
                failProtocol(QStringLiteral("поле \"error\" должно быть текстом"));
            error = m_in.readText();
        } else if (key == u"fields") {
            once(hasFields);
            if (!first)
                failProtocol(QStringLiteral("описание полей в продолжении ответа"));
            m_answer.m_packet.fields = readFieldList(m_in.readItem(1));
            // The kinds are appended in field order, so a column index used in readCell points at
            // that field's kind.
            m_answer.m_packet.store = m_answer.m_makeStore(m_answer.m_packet.fields);
            for (const FieldDef &field : std::as_const(m_answer.m_packet.fields)) {
                switch (field.type) {
                case FieldType::Integer:
                case FieldType::AutoInc: m_answer.m_kinds << Kind::Integer; break;
                case FieldType::Float: m_answer.m_kinds << Kind::Float; break;
                case FieldType::Decimal: m_answer.m_kinds << Kind::Decimal; break;
                case FieldType::Boolean: m_answer.m_kinds << Kind::Boolean; break;
                case FieldType::String:
                case FieldType::FixedString:
                case FieldType::Memo: m_answer.m_kinds << Kind::Text; break;
                case FieldType::DateTime: m_answer.m_kinds << Kind::DateTime; break;
                case FieldType::Bytes: m_answer.m_kinds << Kind::Bytes; break;
                }
            }
            // One text column per field, text or not, so the index matches the column number.
            m_answer.m_texts.resize(m_answer.m_packet.fields.size());
        } else if (key == u"params") {
            once(hasParams);
            if (!first)
                failProtocol(QStringLiteral("параметры в продолжении ответа"));
            m_answer.m_packet.params = readParamList(m_in.readItem(1));
        } else if (key == u"rows") {
            once(hasRows);
            // Key order matters: in the first frame "fields" must come before "rows". Later frames
            // use the store made by the first.
            if (!m_answer.m_packet.store)
                failProtocol(QStringLiteral("строки ответа пришли раньше описания полей"));
            readRows(1);
        } else if (key == u"more") {
            if (!r.isBool())
                failProtocol(QStringLiteral("поле \"more\" должно быть логическим значением"));
            more = r.toBool();
            m_in.advance();
        } else {
            // Keys added by later versions are skipped, nesting bounded as everywhere.
            if (!r.hasNext() || !r.next(MaxNesting))
                m_in.failStream();
        }
        m_in.requireProgress(before);
    }
    m_in.leave();
    // Nothing may follow the top-level map in the frame.
    m_in.expectEnd();

    if (!id)
        failProtocol(QStringLiteral("нет поля \"id\""));
    if (!ok)
        failProtocol(QStringLiteral("нет поля \"ok\""));
    // A server that could not even read the request's id answers with id 0.
    if (quint64(*id) != m_answer.m_id && !(!*ok && *id == 0)) {
        throw WireError(QStringLiteral("Ошибка протокола: пришёл ответ на запрос %1 "
                                       "вместо ответа на запрос %2")
                            .arg(*id)
                            .arg(m_answer.m_id));
    }
    if (!*ok) {
        if (!error)
            failProtocol(QStringLiteral("нет поля \"error\""));
        // An error answer ends in VeskError carrying the server's text, not a protocol error. The
        // missing fields and rows below are not required then.
        throw VeskError(*error);
    }
    if (first && !hasFields)
        failProtocol(QStringLiteral("нет поля \"fields\""));
    if (first && !hasParams)
        failProtocol(QStringLiteral("нет поля \"params\""));
    if (!hasRows)
        failProtocol(QStringLiteral("нет поля \"rows\""));
    return more;
}

void OpenAnswerReader::Frame::readRows(int depth)
{
    QCborStreamReader &r = m_in.stream();
    RowStore &store = *m_answer.m_packet.store;
    const int columns = int(m_answer.m_kinds.size());
    if (!r.isArray())
        failProtocol(QStringLiteral("поле \"rows\" должно быть массивом"));
    m_in.enter(depth);
    // Starts at the rows already stored, so errors name the row in the whole answer: if earlier
    // frames brought 100 rows, a bad first row here reports rows[100].
    qint64 index = store.rowCount();
    try {
        while (r.hasNext()) {
            const qint64 rowStart = r.currentOffset();
            if (!r.isArray())
                failProtocol(QStringLiteral("строка должна быть массивом"));
            // Definite-length rows are checked up front; open-ended ones are counted in the loop
            // below.
            if (r.isLengthKnown() && r.length() != quint64(columns))
                failProtocol(QStringLiteral("в строке %1 значений, а полей %2")
                                 .arg(r.length())
                                 .arg(columns));
            m_in.enter(depth + 1);
            // The row is added before its cells are read, and cells left unset stay Null.
            const int row = store.appendRow();
            int column = 0;
            // Bounded by the number of fields, so a value read without moving on cannot
            // keep the loop going; the row as a whole must move on (below).
            while (r.hasNext()) {
                if (column == columns)
                    failProtocol(QStringLiteral("в строке больше значений, чем полей (%1)")
                                     .arg(columns));
                readCell(row, column++, depth + 2);
            }
            m_in.leave();
            m_in.requireProgress(rowStart);
            if (column != columns)
                failProtocol(QStringLiteral("в строке %1 значений, а полей %2")
                                 .arg(column)
                                 .arg(columns));
            ++index;
        }
    } catch (const WireError &error) {
        // Adds the failing row's index to every WireError raised while reading the rows.
        throw WireError(QStringLiteral("%1 (rows[%2])").arg(error.message()).arg(index));
    }
    m_in.leave();
}

void OpenAnswerReader::Frame::readCell(int row, int column, int depth)
{
    QCborStreamReader &r = m_in.stream();
    RowStore &store = *m_answer.m_packet.store;
    switch (std::as_const(m_answer.m_kinds)[column]) {
    case Kind::Integer:
        // Each case stores the value and returns only when it has the expected CBOR form; any
        // other form falls through to the Null check and general conversion below.
        if (r.isInteger())
            return store.setInteger(row, column, m_in.readInteger());
        break;
    case Kind::Float:
        if (r.isDouble()) {
            const double value = r.toDouble();
            m_in.advance();
            return store.setFloat(row, column, value);
        }
        break;
    case Kind::Decimal:
        if (r.isTag() && r.toTag() == QCborKnownTags::Decimal) {
            m_in.advance();
            // Decimals are kept as integer units in the store.
            return store.setInteger(row, column, m_in.readDecimal(depth).units());
        }
        break;
    case Kind::Boolean:
        if (r.isBool()) {
            const bool value = r.toBool();
            m_in.advance();
            // Booleans are stored as integer 1 or 0.
            return store.setInteger(row, column, value ? 1 : 0);
        }
        break;
    case Kind::Text:
        if (r.isString())
            return store.setText(row, column, m_answer.m_texts[size_t(column)].read(m_in));
        break;
    case Kind::DateTime:
        if (r.isTag() && r.toTag() == QCborKnownTags::UnixTime_t) {
            m_in.advance();
            // Epoch milliseconds are converted to local time by m_clock and stored as an integer.
            return store.setInteger(row, column, m_answer.m_clock.toLocal(m_in.readEpochMs(depth)));
        }
        break;
    case Kind::Bytes:
        if (r.isByteArray())
            return store.setBytes(row, column, m_in.readBytes());
        break;
    }
    if (r.isNull()) {
        m_in.advance();
        return; // the new row is Null already
    }
    // Any other form an older sender used (dates as text, numbers of another kind): read in
    // full and converted as before.
    const QVariant value = m_in.readItem(depth);
    try {
        store.setValue(row, column, normalizeValue(store.type(column), value));
    } catch (const VeskError &error) {
        // A conversion failure is rethrown as a protocol failure with the same text.
        failProtocol(error.message());
    }
}

} // namespace vesk::wire
