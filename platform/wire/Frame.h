#pragma once

#include "WireError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Framing of the wire protocol: every message travels as a 4-byte big-endian length followed by
// that many bytes (one CBOR map). Knows nothing about what the payload means.
namespace vesk::wire {

constexpr qsizetype DefaultMaxFrameSize = 64 * 1024 * 1024;

// Prefixes a payload with its length. Throws WireError for an empty payload or one above
// DefaultMaxFrameSize, which no peer would accept.
QByteArray encodeFrame(QByteArrayView payload);

// Cuts an incoming byte stream into frames. Bytes are appended as they arrive; complete frames
// are taken out in order. A length of 0 or above the limit raises WireError as soon as its four
// bytes are there; after that the stream is out of step and must be dropped.
//
// The reader holds only what it was given: it never reserves the announced length up front, so
// a peer that announces 60 MiB and sends 10 bytes costs 10 bytes. To bound what is buffered,
// read from the socket no more than bytesNeeded() at a time.
class FrameReader
{
public:
    explicit FrameReader(qsizetype maxFrameSize = DefaultMaxFrameSize);

    // The limit may only be lowered below the protocol's 64 MiB; values out of range are clamped.
    void setMaxFrameSize(qsizetype maxFrameSize);
    qsizetype maxFrameSize() const { return m_maxFrameSize; }

    void append(QByteArrayView bytes);
    std::optional<QByteArray> takeFrame();

    // Bytes still missing to complete the next frame (its header first). At least 1, so it is
    // always a valid read size; take the complete frames first.
    qsizetype bytesNeeded() const;
    // Bytes held that belong to frames not yet taken.
    qsizetype bufferedSize() const { return m_buffer.size() - m_start; }
    void clear();

private:
    // Length of the frame at the front, checked; nullopt while its header is incomplete.
    std::optional<qsizetype> frontLength() const;

    QByteArray m_buffer;
    qsizetype m_start = 0; // taken frames are skipped, and dropped from the buffer lazily
    qsizetype m_maxFrameSize;
};

} // namespace vesk::wire
