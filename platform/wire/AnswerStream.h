#pragma once

#include "DataPacket.h"
#include "LocalClock.h"
#include "ServerConnection.h"
#include "WireError.h"

#include <QBuffer>
#include <QByteArray>
#include <QCborStreamWriter>
#include <memory>
#include <vector>

// The answer to an open request, written and read frame by frame (docs/protocol.md, "Streamed
// open answers"). The first frame carries the fields and the output parameters, every frame a
// run of rows and whether more follow; a failure frame may end the answer at any point.
// The server writes rows as it reads them from the database; the workstation decodes them
// straight into a dataset's column store.
namespace vesk::wire {

// Encodes one open answer into complete frames (length prefix included). Rows are written
// by the caller between beginRow() and endRow(), one CBOR value per field in field order.
class OpenAnswerWriter
{
public:
    // A frame is closed once its rows take this many bytes (a row is never split).
    static constexpr qsizetype DefaultChunkBytes = 1024 * 1024;

    // Without streaming the whole answer is one frame, refused above the frame size limit.
    OpenAnswerWriter(quint64 id, const QList<FieldDef> &fields, const QList<Param> &params,
                     bool streamed, qsizetype chunkBytes = DefaultChunkBytes);
    ~OpenAnswerWriter();

    QCborStreamWriter &cbor() { return *m_writer; }
    void beginRow();
    // Throws WireError when an answer that may not be streamed outgrows one frame.
    void endRow();
    // True when the current frame should be sent before the next row.
    bool chunkFull() const;
    // Closes the current frame and returns it; a frame with more = true is followed by more.
    QByteArray takeFrame(bool more);
    qint64 rowCount() const { return m_rows; }
    // Bytes of the frame being written.
    qsizetype frameBytes() const { return m_buffer.size(); }
    int columnCount() const { return int(m_fields.size()); }

private:
    void startFrame();

    quint64 m_id;
    QList<FieldDef> m_fields;
    QList<Param> m_params;
    bool m_streamed;
    qsizetype m_chunkBytes;
    bool m_first = true;
    qint64 m_rows = 0;
    QByteArray m_buffer;
    qsizetype m_rowsStart = 0; // where the rows of the current frame begin in m_buffer
    QBuffer m_device; // writes after the length prefix of m_buffer
    std::unique_ptr<QCborStreamWriter> m_writer;
};

// Decodes the frames of one open answer into a column store. Types are checked once per
// column: a value of the column's own wire form goes straight in; any other value the old
// answers used is read and converted as before.
class OpenAnswerReader
{
public:
    OpenAnswerReader(quint64 id, StoreFactory makeStore);
    ~OpenAnswerReader();

    // Reads the next frame of the answer; true while more frames are to come. Throws
    // WireError for a malformed frame (the stream is then out of step) and VeskError with the
    // server's text for a refusal, which ends the answer.
    bool readFrame(const QByteArray &frame);
    qint64 rowCount() const;
    ColumnPacket take();

private:
    enum class Kind { Integer, Float, Decimal, Boolean, Text, DateTime, Bytes };
    class Frame;
    class TextColumn;

    quint64 m_id;
    StoreFactory m_makeStore;
    bool m_first = true;
    QList<Kind> m_kinds;
    std::vector<TextColumn> m_texts; // by column; used by text columns only
    ColumnPacket m_packet;
    LocalClock m_clock;
};

} // namespace vesk::wire
