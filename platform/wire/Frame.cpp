#include "Frame.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace vesk::wire {

namespace {

constexpr qsizetype HeaderSize = 4;

void checkLength(quint64 length, qsizetype limit)
{
    if (length == 0)
        throw WireError(QStringLiteral("Ошибка протокола: кадр нулевой длины"));
    if (length > quint64(limit)) {
        throw WireError(QStringLiteral("Ошибка протокола: кадр длиной %1 байт больше "
                                       "допустимых %2 байт")
                            .arg(length)
                            .arg(limit));
    }
}

} // namespace

QByteArray encodeFrame(QByteArrayView payload)
{
    checkLength(quint64(payload.size()), DefaultMaxFrameSize);
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

FrameReader::FrameReader(qsizetype maxFrameSize)
{
    setMaxFrameSize(maxFrameSize);
}

void FrameReader::setMaxFrameSize(qsizetype maxFrameSize)
{
    m_maxFrameSize = std::clamp<qsizetype>(maxFrameSize, 1, DefaultMaxFrameSize);
}

void FrameReader::append(QByteArrayView bytes)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.append(bytes);
    frontLength(); // a bad header is refused now, before any more of its body is buffered
}

std::optional<QByteArray> FrameReader::takeFrame()
{
    const auto length = frontLength();
    if (!length || bufferedSize() < HeaderSize + *length)
        return std::nullopt;
    if (m_start == 0 && m_buffer.size() == HeaderSize + *length) {
        // The usual case when reads follow bytesNeeded(): hand the buffer over instead of
        // copying it, so a big frame is never held twice.
        QByteArray frame = std::exchange(m_buffer, QByteArray());
        frame.remove(0, HeaderSize);
        return frame;
    }
    QByteArray frame = m_buffer.mid(m_start + HeaderSize, *length);
    m_start += HeaderSize + *length;
    // Drop consumed bytes once they outweigh what is left, so the buffer never grows without
    // bound and moving the rest stays cheap.
    if (m_start >= bufferedSize()) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return frame;
}

qsizetype FrameReader::bytesNeeded() const
{
    const auto length = frontLength();
    if (!length)
        return HeaderSize - bufferedSize();
    return std::max<qsizetype>(1, HeaderSize + *length - bufferedSize());
}

void FrameReader::clear()
{
    m_buffer.clear();
    m_start = 0;
}

std::optional<qsizetype> FrameReader::frontLength() const
{
    if (bufferedSize() < HeaderSize)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_start);
    checkLength(length, m_maxFrameSize);
    return qsizetype(length);
}

} // namespace vesk::wire
