/*
 * Checks the length-prefixed framing: encodeFrame puts a four-byte big-endian length before the
 * payload, and FrameReader rebuilds frames from a stream fed in pieces of any size. The tests
 * cover splitting, the refusal of empty and oversized frames as soon as the header is complete,
 * and that a reader buffers only the bytes that have actually arrived.
 */
#include "Frame.h"

#include <QtEndian>
#include <QtTest>

using namespace vesk::wire;

namespace {

// Builds a bare four-byte big-endian length header, so 256 becomes 00 00 01 00.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

} // namespace

class tst_WireFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesLengthBigEndian();
    void refusesEmptyPayload();
    void splitsStream_data();
    void splitsStream();
    void refusesLength_data();
    void refusesLength();
    void buffersOnlyWhatArrived();
};

void tst_WireFrame::encodesLengthBigEndian()
{
    // A length of 0x0102 makes the two low header bytes differ, so a byte-order mix-up would show.
    const QByteArray payload(0x0102, 'x');
    const QByteArray frame = encodeFrame(payload);
    QCOMPARE(frame.left(4).toHex(), QByteArray("00000102"));
    QCOMPARE(frame.mid(4), payload);
}

void tst_WireFrame::refusesEmptyPayload()
{
    QVERIFY_THROWS_EXCEPTION(WireError, encodeFrame(QByteArray()));
}

void tst_WireFrame::splitsStream_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("3 bytes, headers split") << 3;
    QTest::newRow("exactly a header") << 4;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("4 KiB") << 4096;
    // A chunk of 0 means the whole stream in one append.
    QTest::newRow("whole stream at once") << 0;
}

void tst_WireFrame::splitsStream()
{
    QFETCH(int, chunk);
    const QList<QByteArray> payloads = {QByteArray("a"), QByteArray(300, 'b'),
                                        QByteArray(70000, '\0'), QByteArray("last")};
    QByteArray stream;
    for (const QByteArray &payload : payloads)
        stream += encodeFrame(payload);

    FrameReader reader;
    QList<QByteArray> taken;
    const qsizetype step = chunk > 0 ? chunk : stream.size();
    for (qsizetype at = 0; at < stream.size(); at += step) {
        reader.append(QByteArrayView(stream).sliced(at, std::min(step, stream.size() - at)));
        // One append can complete several frames, so takeFrame is drained until it yields none.
        while (auto frame = reader.takeFrame())
            taken.append(*frame);
    }
    QCOMPARE(taken, payloads);
    // Nothing may be left buffered after the last frame.
    QCOMPARE(reader.bufferedSize(), 0);
}

void tst_WireFrame::refusesLength_data()
{
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("refused");
    QTest::newRow("zero") << DefaultMaxFrameSize << 0u << true;
    QTest::newRow("64 MiB accepted")
        << DefaultMaxFrameSize << quint32(DefaultMaxFrameSize) << false;
    QTest::newRow("64 MiB + 1") << DefaultMaxFrameSize << quint32(DefaultMaxFrameSize + 1) << true;
    QTest::newRow("4 GiB - 1") << DefaultMaxFrameSize << 0xffffffffu << true;
    QTest::newRow("at a lowered limit") << qsizetype(100) << 100u << false;
    QTest::newRow("above a lowered limit") << qsizetype(100) << 101u << true;
    // Passing twice the default does not lift the cap: DefaultMaxFrameSize + 1 is still refused.
    QTest::newRow("limit cannot be raised")
        << 2 * DefaultMaxFrameSize << quint32(DefaultMaxFrameSize + 1) << true;
}

void tst_WireFrame::refusesLength()
{
    QFETCH(qsizetype, limit);
    QFETCH(quint32, length);
    QFETCH(bool, refused);
    FrameReader reader(limit);
    // Three header bytes are not yet a length, so this append must not throw even for a refused
    // one.
    reader.append(header(length).left(3));
    // The header alone is enough to refuse: the body of a refused frame is never awaited.
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(WireError, reader.append(header(length).right(1)));
    } else {
        reader.append(header(length).right(1));
        // An accepted header with no body yields no frame yet.
        QCOMPARE(reader.takeFrame(), std::nullopt);
    }
}

void tst_WireFrame::buffersOnlyWhatArrived()
{
    FrameReader reader;
    QCOMPARE(reader.bytesNeeded(), 4);
    const quint32 announced = 60 * 1024 * 1024;
    // 60 MiB is under the default limit; only the 14 bytes given are buffered, and bytesNeeded
    // reports the rest, 62 914 560 − 10.
    reader.append(header(announced) + QByteArray(10, 'x'));
    QCOMPARE(reader.bufferedSize(), 14);
    QCOMPARE(reader.bytesNeeded(), qsizetype(announced) - 10);
    QCOMPARE(reader.takeFrame(), std::nullopt);
}

// No application object is created: the framing tests only handle bytes.
QTEST_APPLESS_MAIN(tst_WireFrame)
#include "tst_WireFrame.moc"
