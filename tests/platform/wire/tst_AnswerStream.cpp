// Open answers in frames: the writer's frames read back by the column decoder for answers of
// every size around the frame border, date-times far from today in several zones, the old
// single-frame form, malformed frames refused, and a bounded mutation run over real frames.
#include "AnswerStream.h"
#include "Frame.h"
#include "Message.h"
#include "RowStore.h"
#include "ValueCodec.h"
#include "WireText.h"

#include <QCborStreamWriter>
#include <QRandomGenerator>
#include <QtTest>

using namespace vesk;
using namespace vesk::wire;
using vesk::test::wireText;

namespace {

// One field of each type the tests cover; Name has a size of 40, the others none.
const QList<FieldDef> fields = {{QStringLiteral("id"), FieldType::Integer},
                                {QStringLiteral("Name"), FieldType::String, 40},
                                {QStringLiteral("Sum"), FieldType::Decimal},
                                {QStringLiteral("Rate"), FieldType::Float},
                                {QStringLiteral("Done"), FieldType::Boolean},
                                {QStringLiteral("When"), FieldType::DateTime},
                                {QStringLiteral("Blob"), FieldType::Bytes}};

QVariantList row(int n)
{
    const QDateTime when(QDate(2026, 1, 1).addDays(n), QTime(n % 24, n % 60, 0, n % 1000));
    // Every other name repeats down the column, the rest differ; some start with a byte order
    // mark, which is a character of the text like any other.
    const QString mark = n % 4 == 2 ? QString(QChar(0xFEFF)) : QString();
    // Odd n put n itself in the name, while even n use n % 5, so the even rows repeat five names:
    // n = 6 gives 1. Every third row has a null date-time, and the byte value has n % 5 bytes, so
    // some are empty.
    return {qlonglong(n), mark + QStringLiteral("Строка %1").arg(n % 2 ? n : n % 5),
            QVariant::fromValue(Decimal::fromUnits(qint64(n) * 12345 - 7)), n / 4.0,
            n % 2 == 0, n % 3 == 0 ? QVariant() : QVariant(when),
            QByteArray(n % 5, char(n))};
}

QList<QVariantList> rows(int count)
{
    QList<QVariantList> result;
    for (int n = 0; n < count; ++n)
        result << row(n);
    return result;
}

// What the writer sends for these rows: complete frames, length prefix included.
QList<QByteArray> written(const QList<QVariantList> &values, qsizetype chunkBytes,
                          const QList<FieldDef> &defs = fields)
{
    // Request id 7 with one integer return parameter; the reader in readBack expects the same id.
    OpenAnswerWriter out(7, defs, {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, 0LL}},
                         true, chunkBytes);
    QList<QByteArray> frames;
    for (const QVariantList &values : values) {
        // The chunk is checked before a row starts, so a frame closes only when another row
        // follows; rows that fill a frame exactly end in one frame, with no empty one after it.
        if (out.chunkFull())
            frames << out.takeFrame(true);
        out.beginRow();
        for (const QVariant &value : values)
            writeValue(out.cbor(), value);
        out.endRow();
    }
    // Frames taken inside the loop pass true, marking that more follow; this last one passes
    // false.
    frames << out.takeFrame(false);
    return frames;
}

QByteArray payload(const QByteArray &frame)
{
    FrameReader reader;
    reader.append(frame);
    // The frame reader strips the length prefix; value() expects the frame to be complete.
    return reader.takeFrame().value();
}

// Reads the frames as the workstation does; the rows as one text per row.
QStringList readBack(const QList<QByteArray> &frames, QList<FieldDef> *defs = nullptr)
{
    // The reader keeps the rows in a RowStore built from the fields it receives.
    OpenAnswerReader answer(7, [](const QList<FieldDef> &f) {
        return std::make_unique<RowStore>(f);
    });
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const bool more = answer.readFrame(payload(frames[i]));
        // Every frame but the last must say that more follow; a mismatch throws WireError, as any
        // other protocol fault does.
        if (more != (i + 1 < frames.size()))
            throw WireError(QStringLiteral("more = %1 in frame %2").arg(more).arg(i));
    }
    // take returns the columns with their fields, and toDataPacket turns them into rows, written
    // out as text to compare with texts.
    ColumnPacket packet = answer.take();
    if (defs)
        *defs = packet.fields;
    QStringList lines;
    for (const QVariantList &values : toDataPacket(std::move(packet)).rows)
        lines << wireText(QVariant(values));
    return lines;
}

QStringList texts(const QList<QVariantList> &values)
{
    QStringList lines;
    for (const QVariantList &v : values)
        lines << wireText(QVariant(v));
    return lines;
}

// A frame built key by key, for the malformed cases.
QByteArray frame(const std::function<void(QCborStreamWriter &)> &build)
{
    QByteArray bytes;
    // Writes raw CBOR, so a frame can hold keys in any order, repeated keys or wrong counts, and
    // then adds the length prefix with encodeFrame.
    QCborStreamWriter writer(&bytes);
    build(writer);
    return encodeFrame(bytes);
}

void header(QCborStreamWriter &w, int keys, qint64 id = 7)
{
    // The key count is declared up front and must match the pairs the caller adds: header(w, 6)
    // with oneIntField (2), rows (1) and more (1) gives id, ok and four more.
    w.startMap(quint64(keys));
    w.append(QLatin1String("id"));
    w.append(id);
    w.append(QLatin1String("ok"));
    w.append(true);
}

void oneIntField(QCborStreamWriter &w)
{
    w.append(QLatin1String("fields"));
    writeFieldList(w, {{QStringLiteral("id"), FieldType::Integer}});
    w.append(QLatin1String("params"));
    writeParamList(w, {});
}

void intRows(QCborStreamWriter &w, QList<qint64> values)
{
    w.append(QLatin1String("rows"));
    // Each value becomes a row of one column, matching oneIntField.
    w.startArray(quint64(values.size()));
    for (qint64 v : values) {
        w.startArray(1);
        w.append(v);
        w.endArray();
    }
    w.endArray();
}

void more(QCborStreamWriter &w, bool value)
{
    w.append(QLatin1String("more"));
    w.append(value);
}

} // namespace

class tst_AnswerStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesAroundTheBorder_data();
    void framesAroundTheBorder();
    void dateTimes_data();
    void dateTimes();
    void oldSingleFrameAnswer();
    void malformedFramesRefused_data();
    void malformedFramesRefused();
    void failureFrameEndsTheAnswer();
    void mutatedFramesNeverCrash();
};

void tst_AnswerStream::initTestCase()
{
    // Date-times are converted in the local zone, so a fixed zone keeps the results the same on
    // every machine.
    qputenv("TZ", "Europe/Moscow");
}

void tst_AnswerStream::framesAroundTheBorder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qsizetype>("chunkBytes");
    QTest::addColumn<int>("expectedFrames");
    // The bytes of the first two rows, without the frame around them.
    const qsizetype twoRows = written(rows(2), 1 << 20).constFirst().size() -
                              written(rows(0), 1 << 20).constFirst().size();
    QTest::newRow("no rows") << 0 << qsizetype(1 << 20) << 1;
    QTest::newRow("one row") << 1 << qsizetype(1 << 20) << 1;
    // The rows fill the first frame exactly: no empty frame follows.
    QTest::newRow("one chunk exactly") << 2 << twoRows << 1;
    QTest::newRow("one row more than a chunk") << 3 << twoRows << 2;
    // -1 leaves the frame count open; the test then only asks for more than ten frames.
    QTest::newRow("many chunks") << 5000 << qsizetype(4096) << -1;
    // More different names than the reader shares before it stops looking.
    QTest::newRow("many chunks, many names") << 12000 << qsizetype(16384) << -1;
    // A chunk of one byte is full after every row, giving one frame per row and again no empty
    // frame at the end.
    QTest::newRow("a row per frame") << 50 << qsizetype(1) << 50;
}

void tst_AnswerStream::framesAroundTheBorder()
{
    QFETCH(int, count);
    QFETCH(qsizetype, chunkBytes);
    QFETCH(int, expectedFrames);
    const QList<QVariantList> values = rows(count);
    const QList<QByteArray> frames = written(values, chunkBytes);
    if (expectedFrames > 0)
        QCOMPARE(frames.size(), expectedFrames);
    else
        QVERIFY(frames.size() > 10);
    for (const QByteArray &f : frames) // bounded: a frame closes at the first row past the size
        QVERIFY(f.size() <= chunkBytes + 400);
    QList<FieldDef> defs;
    // Both the rows and the field definitions survive the trip.
    QCOMPARE(readBack(frames, &defs), texts(values));
    QCOMPARE(defs, fields);
}

void tst_AnswerStream::dateTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("value");
    const QByteArray zones[] = {"Europe/Moscow", "America/New_York", "UTC", "Asia/Kathmandu"};
    for (const QByteArray &zone : zones) {
        // Each case is added once for each zone and named zone, case.
        const auto add = [&](const char *name, QDate date, QTime time) {
            QTest::addRow("%s, %s", zone.constData(), name) << zone << QDateTime(date, time);
        };
        add("epoch", QDate(1970, 1, 1), QTime(0, 0));
        add("before epoch", QDate(1969, 12, 31), QTime(23, 59, 59, 999));
        add("before 1900", QDate(1812, 9, 7), QTime(6, 0, 0, 1));
        add("far future", QDate(9999, 12, 31), QTime(23, 59, 59, 999));
        add("summer", QDate(2010, 7, 1), QTime(12, 30, 15, 500));
        add("autumn change day", QDate(2026, 11, 1), QTime(0, 30));
    }
}

void tst_AnswerStream::dateTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, value);
    // The zone is set before writing and reading and put back before the comparison, because a
    // failing QCOMPARE returns at once and would leave it changed for the following rows.
    qputenv("TZ", zone);
    const QList<FieldDef> defs = {{QStringLiteral("When"), FieldType::DateTime}};
    // A null date-time follows the value, so the empty form is read back too.
    const QStringList back = readBack(written({{value}, {QVariant()}}, 1 << 20, defs));
    qputenv("TZ", "Europe/Moscow");
    QCOMPARE(back, texts({{value}, {QVariant()}}));
}

void tst_AnswerStream::oldSingleFrameAnswer()
{
    // The single frame of earlier servers: rows before params, dates as RFC 3339 text.
    Response old;
    old.id = 7;
    old.op = Op::Open;
    old.packet.fields = {{QStringLiteral("When"), FieldType::DateTime},
                         {QStringLiteral("Sum"), FieldType::Decimal}};
    old.packet.params = {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, 0LL}};
    // The current encoder writes the old response with empty rows; its body is then changed by
    // hand.
    const QByteArray bytes = encodeFrame(encodeResponse(old));
    QByteArray body = payload(bytes);
    // Replace the empty rows with one row of the old forms: tag 0 text, a decimal as a number.
    QByteArray rowsPart;
    {
        QCborStreamWriter w(&rowsPart);
        w.startArray(1);
        w.startArray(2);
        w.append(QCborKnownTags::DateTimeString);
        w.append(QLatin1String("2026-02-01T10:00:00.250+03:00"));
        w.append(qint64(12));
        w.endArray();
        w.endArray();
    }
    // Finds the rows key followed by its empty array; at + 5 skips the one-byte header and four
    // key bytes, and the one-byte empty array is swapped for the row built above.
    const qsizetype at = body.indexOf(QByteArray("\x64rows\x80", 6));
    QVERIFY(at > 0);
    body.replace(at + 5, 1, rowsPart);
    // The +03:00 offset is Moscow time, the zone set in initTestCase, so the text reads back as
    // 10:00:00.250 local; the integer 12 becomes the decimal 12.
    QCOMPARE(readBack({encodeFrame(body)}),
             texts({{QDateTime(QDate(2026, 2, 1), QTime(10, 0, 0, 250)),
                     QVariant::fromValue(Decimal::fromInt(12))}}));
}

void tst_AnswerStream::malformedFramesRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QString>("message");
    // A valid first frame of one row with more set; each continuation case sends it before its
    // faulty frame.
    const QByteArray first = frame([](QCborStreamWriter &w) {
        header(w, 6);
        oneIntField(w);
        intRows(w, {1});
        more(w, true);
    });
    // Each row pairs the frames with a fragment the error message must contain; a continuation may
    // not repeat the fields, must carry the same id and must have rows.
    QTest::newRow("continuation with fields")
        << QList<QByteArray>{first, frame([](QCborStreamWriter &w) {
               header(w, 6);
               oneIntField(w);
               intRows(w, {2});
               more(w, false);
           })}
        << "описание полей в продолжении";
    QTest::newRow("continuation of another answer")
        << QList<QByteArray>{first, frame([](QCborStreamWriter &w) {
               header(w, 4, 8);
               intRows(w, {2});
               more(w, false);
           })}
        << "ответ на запрос 8";
    QTest::newRow("continuation without rows")
        << QList<QByteArray>{first, frame([](QCborStreamWriter &w) {
               header(w, 3);
               more(w, false);
           })}
        << "нет поля \"rows\"";
    // Single frames: rows must come after the fields, match the field count, hold values of the
    // field's type and valid UTF-8 text, and appear only once.
    QTest::newRow("rows before fields") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 5);
        intRows(w, {1});
        oneIntField(w);
    })} << "раньше описания полей";
    QTest::newRow("row of the wrong length") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 5);
        oneIntField(w);
        w.append(QLatin1String("rows"));
        w.startArray(1);
        w.startArray(2);
        w.append(1);
        w.append(2);
        w.endArray();
        w.endArray();
    })} << "rows[0]";
    QTest::newRow("value of no field type") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 5);
        oneIntField(w);
        w.append(QLatin1String("rows"));
        w.startArray(1);
        w.startArray(1);
        w.append(QLatin1String("много"));
        w.endArray();
        w.endArray();
    })} << "не может быть преобразовано";
    QTest::newRow("text not UTF-8") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 5);
        w.append(QLatin1String("fields"));
        writeFieldList(w, {{QStringLiteral("Name"), FieldType::String, 10}});
        w.append(QLatin1String("params"));
        writeParamList(w, {});
        w.append(QLatin1String("rows"));
        w.startArray(1);
        w.startArray(1);
        // The byte 0xff never occurs in UTF-8.
        w.appendTextString("\xd0\x9f\xff", 3);
        w.endArray();
        w.endArray();
    })} << "UTF-8";
    QTest::newRow("rows twice") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 6);
        oneIntField(w);
        intRows(w, {1});
        intRows(w, {2});
    })} << "повторяется";
    // A map that declares one pair but ends after its key.
    QTest::newRow("key without value")
        << QList<QByteArray>{encodeFrame(QByteArray("\xa1\x61\x61", 3))} << "CBOR";
    // A complete payload followed by one zero byte.
    QTest::newRow("trailing bytes") << QList<QByteArray>{encodeFrame(
        payload(frame([](QCborStreamWriter &w) {
            header(w, 5);
            oneIntField(w);
            intRows(w, {});
        })) + QByteArray(1, '\0'))} << "лишние байты";
    // A row nested in 40 arrays, refused with the path of the row.
    QTest::newRow("rows nested too deep") << QList<QByteArray>{frame([](QCborStreamWriter &w) {
        header(w, 5);
        oneIntField(w);
        w.append(QLatin1String("rows"));
        for (int i = 0; i < 40; ++i)
            w.startArray(1);
        w.append(1);
        for (int i = 0; i < 40; ++i)
            w.endArray();
    })} << "rows[0]";
}

void tst_AnswerStream::malformedFramesRefused()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QString, message);
    try {
        // Only WireError is caught here; any other exception ends the test as an error.
        readBack(frames);
        QFAIL("the answer was accepted");
    } catch (const WireError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void tst_AnswerStream::failureFrameEndsTheAnswer()
{
    // With a one-byte chunk the first frame holds one row and says more follow.
    const QByteArray first = written(rows(3), 1).constFirst();
    Response failure = Response::failure(7, QStringLiteral("Ошибка базы данных: диск полон"));
    OpenAnswerReader answer(7, [](const QList<FieldDef> &f) {
        return std::make_unique<RowStore>(f);
    });
    QVERIFY(answer.readFrame(payload(first)));
    // A failure response in place of a continuation ends the answer with a VeskError.
    QVERIFY_THROWS_EXCEPTION(VeskError, answer.readFrame(encodeResponse(failure)));
    try {
        answer.readFrame(encodeResponse(failure));
    } catch (const WireError &) {
        QFAIL("a refusal is not a protocol error");
    } catch (const VeskError &error) {
        // The message is the server's text unchanged.
        QCOMPARE(error.message(), failure.error);
    }
}

void tst_AnswerStream::mutatedFramesNeverCrash()
{
    // Real frames with a few bytes changed, cut or repeated: every one is either read or
    // refused with an error. VESK_FUZZ_RUNS sets the count for a longer run by hand.
    const int runs = qEnvironmentVariableIntValue("VESK_FUZZ_RUNS") > 0
                         ? qEnvironmentVariableIntValue("VESK_FUZZ_RUNS")
                         : 20000;
    QList<QByteArray> seeds;
    // The seeds are the payloads of real frames, the first and its continuations, of 40 rows at
    // 512 bytes a chunk.
    for (const QByteArray &f : written(rows(40), 512))
        seeds << payload(f);
    // A fixed seed makes every run repeat the same edits.
    QRandomGenerator random(20261213);
    int accepted = 0, refused = 0;
    for (int run = 0; run < runs; ++run) {
        const qsizetype index = random.bounded(seeds.size());
        QByteArray bytes = seeds[index];
        const int edits = 1 + random.bounded(4);
        // Each run makes one to four edits; a cut at position 0 empties the bytes and ends the
        // edits early.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = random.bounded(bytes.size());
            switch (random.bounded(4)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.truncate(at); break;
            // Repeats up to 15 bytes taken at the position; a length of 0 inserts nothing.
            case 2: bytes.insert(at, bytes.mid(at, random.bounded(16))); break;
            case 3: bytes[at] = char(bytes[at] ^ (1 << random.bounded(8))); break;
            }
        }
        OpenAnswerReader answer(7, [](const QList<FieldDef> &f) {
            return std::make_unique<RowStore>(f);
        });
        try {
            if (index > 0) // a continuation needs the first frame read before it
                answer.readFrame(seeds[0]);
            answer.readFrame(bytes);
            ++accepted;
        } catch (const VeskError &) {
            ++refused;
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QStringLiteral("run %1: %2 on %3")
                                 .arg(run)
                                 .arg(QString::fromLocal8Bit(error.what()),
                                      QString::fromLatin1(bytes.toHex()))));
        }
    }
    qInfo("%d mutated frames: %d read, %d refused", runs, accepted, refused);
    QCOMPARE(accepted + refused, runs);
    // More than half the edited frames must be refused, so the run cannot pass by accepting
    // damaged frames.
    QVERIFY(refused > runs / 2);
}

QTEST_GUILESS_MAIN(tst_AnswerStream)
#include "tst_AnswerStream.moc"
