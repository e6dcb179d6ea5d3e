#pragma once

#include <string>

#include "Decimal.h"
#include "WireError.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QVariant>

namespace vesk::wire {

[[noreturn]] void failProtocol(const QString &what);

// Reads CBOR items of one document with the stream reader, never building a generic tree.
// Every method either consumes exactly one item or throws WireError; nesting is counted by the
// caller's depth so no input can recurse deeper than MaxNesting.
class ValueReader
{
public:
    explicit ValueReader(const QByteArray &bytes) : m_reader(bytes), m_size(bytes.size()) {}

    QCborStreamReader &stream() { return m_reader; }
    [[noreturn]] void failStream();
    void check();
    void advance();
    // Enters the array or map the reader stands on, counting it at the given depth.
    void enter(int depth);
    void leave();
    // Refuses input at which the reader did not move on from the given offset.
    void requireProgress(qint64 before);
    // Refuses bytes left over after the document.
    void expectEnd();

    qint64 readInteger();
    QString readText();
    // The UTF-8 bytes of the text string the reader stands on, as they are (not checked),
    // into a buffer the caller reuses.
    void readUtf8(std::string &into);
    QByteArray readBytes();
    // Any value (see ValueCodec.h): maps and arrays become QVariantMap and QVariantList.
    QVariant readItem(int depth);
    // The value after a decimal fraction tag.
    Decimal readDecimal(int depth);
    // The value after an epoch tag (1): seconds, whole or fractional, as milliseconds.
    qint64 readEpochMs(int depth);
    // The value after a date-time text tag (0).
    QDateTime readDateTimeText(int depth);

private:
    template <typename Result, typename Chunk>
    Result readChunks(Chunk (QCborStreamReader::*readChunk)());
    QVariant readTagged(int depth);

    QCborStreamReader m_reader;
    qsizetype m_size;
};

} // namespace vesk::wire
