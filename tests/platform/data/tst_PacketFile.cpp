/*
 * Checks that a ClientDataSet saved as a CBOR packet, to a file or to bytes, loads back with the
 * same fields, rows and pending changes, and that malformed input throws a VeskError and leaves
 * the dataset as it was. A hand-built golden dataset and its expected bytes pin the layout.
 * entriesOf() splits a packet into raw key/value entries and packet() reassembles them in a chosen
 * order, so tests can reorder keys or swap single values for raw CBOR. The process time zone is
 * set to Moscow for the whole run; dateTimesSurvive changes it for each row and then sets it back.
 */
#include "ClientDataSet.h"
#include "PacketFile.h"
#include "VeskError.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace vesk;

// Saving a dataset to a packet file and loading it back, and refusing files that are not
// packets of ours without touching the dataset.
class tst_PacketFile : public QObject
{
    Q_OBJECT

private:
    // Holds files written by the tests; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Reloaded by init() before each test with the nine-column packet that rowWith() and goodRow
    // mirror.
    ClientDataSet m_ds;

    // One line per row with cells joined by '|'; null prints as "-", so a null and an empty string
    // stay distinguishable. Leaves the cursor at eof.
    static QString dump(ClientDataSet &ds)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList cells;
            for (const auto &f : ds.fields())
                cells << (f->isNull() ? QStringLiteral("-") : f->value().toString());
            out << cells.join(u'|');
        }
        return out.join(u'\n');
    }

    // Any failure to write aborts the whole run through qFatal instead of failing a single row.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

    // A packet map laid out key by key from raw CBOR values, in the order given.
    static QByteArray packet(const QList<std::pair<QString, QByteArray>> &entries)
    {
        // 0xa0 plus the count is the CBOR head of a map with that many pairs; this form holds only
        // for fewer than 24 entries, which every caller stays within.
        QByteArray bytes(1, char(0xa0 + entries.size()));
        // Keys are encoded as CBOR text, while values are appended verbatim, so malformed values
        // and repeated keys reach the reader unchanged.
        for (const auto &[key, value] : entries)
            bytes += QCborValue(key).toCbor() + value;
        return bytes;
    }

    // The entries of a packet written by this program, raw, in the order they were written.
    static QList<std::pair<QString, QByteArray>> entriesOf(const QByteArray &bytes)
    {
        QList<std::pair<QString, QByteArray>> entries;
        // Each value is decoded and encoded again, so an entry's bytes are the re-encoded form of
        // that value.
        const QCborMap map = QCborValue::fromCbor(bytes).toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            entries.append({it.key().toString(), it.value().toCbor()});
        return entries;
    }

    // A dataset of every field type, edited: the one behind goldenBytes().
    static void buildGolden(ClientDataSet &ds)
    {
        DataPacket p;
        p.fields = {{"id", FieldType::Integer},        {"Name", FieldType::String, 30, true},
                    {"Summ", FieldType::Decimal},      {"Rate", FieldType::Float},
                    {"Flag", FieldType::Boolean},      {"When", FieldType::DateTime},
                    {"Blob", FieldType::Bytes},        {"Note", FieldType::Memo},
                    {"Code", FieldType::FixedString, 3}, {"Auto", FieldType::AutoInc}};
        // Rows mix nulls, empty strings, an extreme float, a date before 1970 and an id one more
        // than 2^53, which a double cannot hold exactly and which therefore has to survive as an
        // integer.
        p.rows = {{1, "Касса", QVariant::fromValue(Decimal::fromUnits(12345678)), 0.1, true,
                   QDateTime(QDate(2026, 2, 1), QTime(10, 5, 7, 250)),
                   QByteArray("\x00\x01", 2), "много\nстрок", "abc", 11},
                  {2, QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant(), "",
                   QVariant(), 12},
                  {-7, "Склад", QVariant::fromValue(Decimal::fromInt(-7)), -1e300, false,
                   QDateTime(QDate(1950, 6, 1), QTime(0, 0)), QByteArray(), "x", "xyz", 13},
                  // 02:30 on this day came twice in Moscow
                  {qlonglong(9007199254740993LL), "", QVariant::fromValue(Decimal()), 0.0,
                   true, QDateTime(QDate(2010, 10, 31), QTime(2, 30)), QByteArray("z"), "", "",
                   14}};
        // Editing one row, deleting another and appending a third leaves three pending changes,
        // one of each kind; loaders check this with changeCount() == 3.
        ds.loadPacket(p);
        ds.setRecNo(1);
        ds.edit();
        ds.fieldByName("Rate")->setValue(2.5);
        ds.fieldByName("When")->setValue(QDateTime(QDate(2010, 7, 1), QTime(12, 30, 15, 500)));
        ds.post();
        ds.setRecNo(2);
        ds.deleteRecord();
        ds.append();
        ds.fieldByName("id")->setValue(5);
        ds.fieldByName("Note")->setValue("Новая");
        ds.post();
    }

    // buildGolden() saved in Moscow time by the first version of the format: files other
    // installations wrote and read.
    static QByteArray goldenBytes()
    {
        // The expected output byte for byte; any change to what the writer emits for buildGolden()
        // makes the comparisons against it fail.
        return QByteArray::fromHex(
        "a566666f726d61746f7665736b2d646174617061636b65746776657273696f6e01666669656c64738aa4646e"
        "616d65626964647479706563696e746473697a650068726561644f6e6c79f4a4646e616d65644e616d656474"
        "79706566737472696e676473697a65181e68726561644f6e6c79f5a4646e616d656453756d6d647479706567"
        "646563696d616c6473697a650068726561644f6e6c79f4a4646e616d656452617465647479706565666c6f61"
        "746473697a650068726561644f6e6c79f4a4646e616d6564466c6167647479706564626f6f6c6473697a6500"
        "68726561644f6e6c79f4a4646e616d65645768656e6474797065686461746574696d656473697a6500687265"
        "61644f6e6c79f4a4646e616d6564426c6f6264747970656562797465736473697a650068726561644f6e6c79"
        "f4a4646e616d65644e6f74656474797065646d656d6f6473697a650068726561644f6e6c79f4a4646e616d65"
        "64436f646564747970656b6669786564737472696e676473697a650368726561644f6e6c79f4a4646e616d65"
        "644175746f6474797065676175746f696e636473697a650068726561644f6e6c79f464726f7773848a016ad0"
        "9ad0b0d181d181d0b0c482231a00bc614efb3fb999999999999af5c0781d323032362d30322d30315431303a"
        "30353a30372e3235302b30333a303042000175d0bcd0bdd0bed0b3d0be0ad181d182d180d0bed0ba63616263"
        "0b8a02f6f6f6f4f6f660f60c8a266ad0a1d0bad0bbd0b0d0b4c482233a0001116ffbfe37e43c8800759cf4c0"
        "781d313935302d30362d30315430303a30303a30302e3030302b30333a30304061786378797a0d8a1b002000"
        "000000000160c4822300fb0000000000000000f5c0781d323031302d31302d33315430323a33303a30302e30"
        "30302b30333a3030417a60600e676368616e67657383a3646b696e646675706461746563726f77006676616c"
        "7565738a016ad09ad0b0d181d181d0b0c482231a00bc614efb4004000000000000f5c0781d323031302d3037"
        "2d30315431323a33303a31352e3530302b30343a303042000175d0bcd0bdd0bed0b3d0be0ad181d182d180d0"
        "bed0ba636162630ba2646b696e646664656c65746563726f7701a2646b696e6466696e736572746676616c75"
        "65738a05f6f6f6f6f6f66ad09dd0bed0b2d0b0d18ff6f6");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any date-time is built, so local times in the golden packet are read and
        // written with the same zone offsets.
        qputenv("TZ", "Europe/Moscow");
    }

    void init()
    {
        DataPacket p;
        // Nine columns in this order: rowWith() and goodRow give one cell per column, and the
        // error rows name them by position.
        p.fields = {{"id_Vesk_Oper", FieldType::Integer},
                    {"id_Oper", FieldType::AutoInc},
                    {"Name", FieldType::String, 30, true},
                    {"Summ", FieldType::Decimal},
                    {"Rate", FieldType::Float},
                    {"Sended", FieldType::Boolean},
                    {"CheckDate", FieldType::DateTime},
                    {"Blob", FieldType::Bytes},
                    {"Note", FieldType::Memo}};
        p.rows = {{1, 11, "Касса", QVariant::fromValue(Decimal::fromUnits(123456789)), 0.1,
                   true, QDateTime(QDate(2026, 2, 1), QTime(10, 5, 7, 250)),
                   QByteArray("\x00\x01", 2),
                   "много\nстрок"},
                  {2, 12, QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant(), ""},
                  {3, 13, "Склад", QVariant::fromValue(Decimal::fromInt(-7)), -1e300, false,
                   QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray(),
                   QStringLiteral("\uFEFFx")}}; // a byte order mark is text like any other
        // Closing first discards rows and changes left by the previous test.
        m_ds.close();
        m_ds.loadPacket(p);
    }

    // An update, a delete and an append make three changes. The loaded copy must match their kind
    // and both old and new values, and cancelUpdates() on both must give identical rows, which
    // shows the saved old values are enough to restore them.
    void roundTripKeepsFieldsRowsAndChanges()
    {
        m_ds.setRecNo(2);
        m_ds.edit();
        m_ds.fieldByName("Rate")->setValue(2.5);
        m_ds.post();
        m_ds.setRecNo(3);
        m_ds.deleteRecord();
        m_ds.append();
        m_ds.fieldByName("id_Vesk_Oper")->setValue(4);
        m_ds.post();
        const QString path = m_dir.filePath(QStringLiteral("ops.ads"));
        m_ds.saveToFile(path);

        // A fresh dataset, so the field definitions can only have come from the file.
        ClientDataSet loaded;
        loaded.loadFromFile(path);
        QCOMPARE(loaded.fieldDefs(), m_ds.fieldDefs());
        QCOMPARE(dump(loaded), dump(m_ds));
        QCOMPARE(loaded.changeCount(), 3);
        QCOMPARE(loaded.delta().size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(loaded.delta()[i].kind, m_ds.delta()[i].kind);
            QCOMPARE(loaded.delta()[i].oldValues, m_ds.delta()[i].oldValues);
            QCOMPARE(loaded.delta()[i].newValues, m_ds.delta()[i].newValues);
        }
        loaded.cancelUpdates();
        m_ds.cancelUpdates();
        QCOMPARE(dump(loaded), dump(m_ds));
    }

    // Covers both directions: the writer reproduces the golden bytes exactly, and the golden bytes
    // load into the same data and save back unchanged.
    void filesOfTheFirstVersionReadAndWriteAlike()
    {
        ClientDataSet built;
        buildGolden(built);
        // Compared as hex so that a mismatch prints readably.
        QCOMPARE(built.saveToBytes().toHex(), goldenBytes().toHex());
        ClientDataSet loaded;
        loaded.loadFromBytes(goldenBytes());
        QCOMPARE(dump(loaded), dump(built));
        QCOMPARE(loaded.changeCount(), 3);
        QCOMPARE(loaded.saveToBytes().toHex(), goldenBytes().toHex());
        loaded.cancelUpdates();
        built.cancelUpdates();
        QCOMPARE(dump(loaded), dump(built));
    }

    // The reader must not depend on key order, must skip keys it does not know, and must keep the
    // first of two "rows" entries.
    void keysInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::newRow("as written") << QStringList{"format", "version", "fields", "rows",
                                                   "changes"};
        QTest::newRow("rows before fields")
            << QStringList{"format", "version", "rows", "fields", "changes"};
        QTest::newRow("changes before rows")
            << QStringList{"format", "version", "fields", "changes", "rows"};
        QTest::newRow("header last") << QStringList{"changes", "rows", "fields", "version",
                                                    "format"};
        QTest::newRow("keys of a later version between")
            << QStringList{"format", "later", "version", "fields", "later2", "rows", "changes"};
        QTest::newRow("a repeated key: the first counts")
            << QStringList{"format", "version", "fields", "rows", "changes", "again"};
    }

    void keysInAnyOrder()
    {
        QFETCH(QStringList, order);
        QMap<QString, QByteArray> values;
        for (const auto &[key, value] : entriesOf(goldenBytes()))
            values[key] = value;
        QList<std::pair<QString, QByteArray>> entries;
        for (const QString &key : order) {
            // "later" holds a nested map and "later2" a tagged value; both must be skipped as
            // whole values.
            if (key == u"later")
                entries.append({key, QCborValue(QCborMap{{"a", QCborArray{1, QCborMap{}}}})
                                         .toCbor()});
            else if (key == u"later2")
                entries.append({key, QCborValue(QCborTag(1234), "x").toCbor()});
            else if (key == u"again")
                entries.append({"rows", QCborValue(QCborArray{QCborArray{1}}).toCbor()});
            else
                entries.append({key, values.value(key)});
        }
        ClientDataSet built;
        buildGolden(built);
        ClientDataSet loaded;
        loaded.loadFromBytes(packet(entries));
        QCOMPARE(dump(loaded), dump(built));
        // Re-saving gives the golden bytes, so the writer always uses its own key order and drops
        // unknown keys.
        QCOMPARE(loaded.saveToBytes().toHex(), goldenBytes().toHex());
    }

    void badFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // Data functions run before init(), so the dataset is reloaded here to produce the good
        // packet every row is derived from.
        m_ds.close();
        init();
        const QByteArray good = m_ds.saveToBytes();
        // Decodes the good packet, replaces or adds one key (replacing keeps the key's place) and
        // encodes the whole map again.
        auto withKey = [&](const char *key, const QCborValue &value) {
            QCborMap map = QCborValue::fromCbor(good).toMap();
            map.insert(QLatin1String(key), value);
            return map.toCborValue().toCbor();
        };
        // The good file with raw values for some keys; keys not there yet go last.
        auto withRaw = [&](const QList<std::pair<QString, QByteArray>> &raw) {
            // Unlike withKey, this keeps the good packet's raw entries, so a value can be CBOR
            // that QCborValue would never produce.
            QList<std::pair<QString, QByteArray>> entries = entriesOf(good);
            for (const auto &[key, value] : raw) {
                const auto it = std::find_if(entries.begin(), entries.end(),
                                             [&](const auto &e) { return e.first == key; });
                if (it != entries.end())
                    it->second = value;
                else
                    entries.append({key, value});
            }
            return packet(entries);
        };
        const auto cbor = [](const QCborValue &v) { return v.toCbor(); };
        // A valid row, nulls in Summ and CheckDate included, used as the first row whenever a bad
        // value is placed in a later row.
        const QByteArray goodRow =
            cbor(QCborArray{1, 11, "a", nullptr, 0.5, true, nullptr, QByteArray("b"), "c"});
        // A row whose value in the given column is replaced by raw CBOR.
        const auto rowWith = [](int column, const QByteArray &value) {
            // 0x89 is the CBOR head of an array of nine items, one per column.
            QByteArray row("\x89", 1);
            const QList<QByteArray> cells = {
                QCborValue(1).toCbor(), QCborValue(11).toCbor(), QCborValue("a").toCbor(),
                QCborValue(nullptr).toCbor(), QCborValue(0.5).toCbor(),
                QCborValue(true).toCbor(), QCborValue(nullptr).toCbor(),
                QCborValue(QByteArray("b")).toCbor(), QCborValue("c").toCbor()};
            for (int c = 0; c < cells.size(); ++c)
                row += c == column ? value : cells[c];
            return row;
        };
        // The head of a two-item array followed by one good row; callers append the second row, so
        // errors are reported for row 2.
        const QByteArray twoRows = QByteArray("\x82", 1) + goodRow;
        // An 8-byte big-endian length of 2^40, placed after a head byte that takes an 8-byte
        // length (0x9b, 0x7b, 0x5b).
        const QByteArray hugeLength = QByteArray::fromHex("0000010000000000");

        QTest::newRow("empty") << QByteArray() << "ошибка чтения данных";
        QTest::newRow("garbage") << QByteArray("this is a text file, not a packet")
                                 << "лишние данные после конца пакета";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "ошибка чтения данных";
        QTest::newRow("one byte short") << good.left(good.size() - 1) << "ошибка чтения данных";
        QTest::newRow("trailing bytes")
            << good + QByteArray("\x00", 1) << "лишние данные после конца пакета";
        QTest::newRow("foreign cbor") << QCborValue(QCborMap{{QStringLiteral("a"), 1}}).toCbor()
                                      << "это не файл пакета данных";
        QTest::newRow("foreign marker")
            << withKey("format", QStringLiteral("other")) << "это не файл пакета данных";
        // The bad value in row 2 comes before the foreign marker, yet the error must name the
        // format, not the row.
        QTest::newRow("foreign marker after the rows")
            << withRaw({{"rows", twoRows + rowWith(0, cbor("x"))}, {"format", cbor("other")}})
            << "это не файл пакета данных";
        QTest::newRow("too new") << withKey("version", 99)
                                 << "версия формата 99 не поддерживается";
        QTest::newRow("no fields") << withKey("fields", QCborArray()) << "нет описания полей";
        QTest::newRow("unknown field type")
            << withKey("fields", QCborArray{QCborMap{{QStringLiteral("name"), "a"},
                                                     {QStringLiteral("type"), "money"}}})
            << "неверное описание поля «a»";
        // The message gives the count found against the nine columns expected.
        QTest::newRow("short row") << withKey("rows", QCborArray{QCborArray{1, 2}})
                                   << "строка 1: 2 значений вместо 9";
        QTest::newRow("value of the wrong type")
            << withKey("rows", QCborArray{QCborArray{"one", 1, "", 0, 0.0, false, nullptr,
                                                     nullptr, ""}})
            << "строка 1: значение поля «id_Vesk_Oper» не соответствует типу int";
        QTest::newRow("wrong type in a later column of a later row")
            << withRaw({{"rows", twoRows + rowWith(8, cbor(5))}})
            << "строка 2: значение поля «Note» не соответствует типу memo";
        // Rows arrive before the field list they are checked against, yet the error still names
        // row 2 and the Blob column.
        QTest::newRow("wrong type in rows written before the fields")
            << packet({{"rows", twoRows + rowWith(7, cbor("b"))},
                       {"format", cbor("vesk-datapacket")}, {"version", cbor(1)},
                       {"fields", entriesOf(good).at(2).second}})
            << "строка 2: значение поля «Blob» не соответствует типу bytes";
        // The row's head announces nine values but the data ends after two; only the row prefix of
        // the message is checked.
        QTest::newRow("row claiming more values than it holds")
            << withRaw({{"rows", QByteArray("\x81\x89\x01\x02", 4)}})
            << "строка 1: ";
        // 0x9f opens an array of unstated length, goodRow.mid(1) keeps its nine cells without the
        // head, then a tenth value precedes the 0xff break, making 10 values.
        QTest::newRow("row of unstated length with a value too many")
            << withRaw({{"rows", QByteArray("\x81\x9f", 2) + goodRow.mid(1) +
                                     QByteArray("\x01\xff", 2)}})
            << "строка 1: 10 значений вместо 9";
        // The claimed count must not be trusted for allocation; the data runs out first.
        QTest::newRow("2^40 rows claimed")
            << withRaw({{"rows", QByteArray("\x9b", 1) + hugeLength + goodRow}})
            << "ошибка чтения данных";
        QTest::newRow("text of 2^40 bytes claimed in a cell")
            << withRaw({{"rows", QByteArray("\x81", 1) +
                                     rowWith(2, QByteArray("\x7b", 1) + hugeLength + "abc")}})
            << "строка 1: ошибка чтения данных";
        QTest::newRow("bytes of 2^40 claimed in a cell")
            << withRaw({{"rows", QByteArray("\x81", 1) +
                                     rowWith(7, QByteArray("\x5b", 1) + hugeLength + "abc")}})
            << "строка 1: ошибка чтения данных";
        QTest::newRow("decimal too large for its scale")
            << withRaw({{"rows", QByteArray("\x81", 1) + rowWith(3, cbor(qint64(1) << 60))}})
            << "значение поля «Summ» не соответствует типу decimal";
        // A decimal fraction of 5 with exponent -2, whose scale differs from the column's.
        QTest::newRow("decimal of another scale")
            << withRaw({{"rows", QByteArray("\x81", 1) +
                                     rowWith(3, cbor(QCborValue(QCborKnownTags::Decimal,
                                                                QCborArray{-2, 5})))}})
            << "значение поля «Summ» не соответствует типу decimal";
        QTest::newRow("date in no known form")
            << withRaw({{"rows", QByteArray("\x81", 1) +
                                     rowWith(6, cbor(QCborValue(QCborKnownTags::DateTimeString,
                                                                "вчера")))}})
            << "значение поля «CheckDate» не соответствует типу datetime";
        // Row 77 is far beyond the three rows in the packet.
        QTest::newRow("change of a missing row")
            << withKey("changes", QCborArray{QCborMap{{QStringLiteral("kind"), "delete"},
                                                      {QStringLiteral("row"), 77}}})
            << "изменение 1: неверный номер строки";
        // Changes precede rows, and both delete row 0 with their keys in different orders; the
        // second delete of the same row is refused.
        QTest::newRow("a row changed twice, changes before the rows")
            << packet({{"format", cbor("vesk-datapacket")}, {"version", cbor(1)},
                       {"fields", entriesOf(good).at(2).second},
                       {"changes", cbor(QCborArray{QCborMap{{"kind", "delete"}, {"row", 0}},
                                                   QCborMap{{"row", 0}, {"kind", "delete"}}})},
                       {"rows", twoRows + goodRow}})
            << "изменение 2: неверный номер строки";
        // An insert must carry one value per column.
        QTest::newRow("values of an insert of the wrong length")
            << withKey("changes", QCborArray{QCborMap{{"values", QCborArray{1}},
                                                      {"kind", "insert"}}})
            << "изменение 1: 1 значений вместо 9";
        // Declares a text of 2^40 bytes and an array of 2^40 items in a few bytes.
        QTest::newRow("huge string length")
            << QByteArray::fromHex("a166666f726d61747b0000010000000000") + QByteArray(8, 'x')
            << "ошибка чтения данных";
        QTest::newRow("huge array length")
            << QByteArray::fromHex("a16466696c65739b0000010000000000") + QByteArray(8, '\x01')
            << "ошибка чтения данных";
        // 100000 bytes of 0x81 nest one-item arrays that deep; reading must stop with an error
        // instead of descending without limit.
        QTest::newRow("deep nesting") << QByteArray(100000, '\x81') << "ошибка чтения данных";
        // Skipping an unknown key's value must be limited in depth as well.
        QTest::newRow("deep nesting under a key of a later version")
            << withRaw({{"later", QByteArray(100000, '\x81')}}) << "ошибка чтения данных";
    }

    // The message starts with a prefix naming the file, followed by the specific reason.
    void badFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString before = dump(m_ds);
        const QString path = write(QStringLiteral("bad.ads"), bytes);
        try {
            m_ds.loadFromFile(path);
            QFAIL("a bad file was accepted");
        } catch (const VeskError &e) {
            const QString prefix =
                QStringLiteral("Файл «%1» повреждён или имеет неизвестный формат: ").arg(path);
            QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
            QVERIFY2(e.message().mid(prefix.size()).contains(message), qPrintable(e.message()));
        }
        // A refused load leaves the dataset open with its former rows, not closed or half-filled.
        QVERIFY(m_ds.isActive());
        QCOMPARE(dump(m_ds), before);
    }

    // Every proper prefix of a good packet must throw; since all of them fail, `other` never
    // becomes active until the full bytes are loaded.
    void everyTruncationIsRefused()
    {
        const QByteArray good = m_ds.saveToBytes();
        ClientDataSet other;
        for (qsizetype size = 0; size < good.size(); ++size)
            QVERIFY_THROWS_EXCEPTION(VeskError, other.loadFromBytes(good.left(size)));
        QVERIFY(!other.isActive());
        other.loadFromBytes(good);
        QCOMPARE(dump(other), dump(m_ds));
    }

    void dateTimesSurvive_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QDateTime>("expected");
        // Where no expected value is given, the stored value itself is what must come back.
        const auto add = [](const char *name, const char *zone, QDateTime value,
                            QDateTime expected = {}) {
            QTest::newRow(name) << QByteArray(zone) << value
                                << (expected.isValid() ? expected : value);
        };
        add("summer time", "America/New_York", QDateTime(QDate(2010, 7, 1), QTime(12, 30, 15, 5)));
        add("offset of minutes", "Asia/Kathmandu", QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        // Local mean time of 1899 was 2:30:17 ahead: whole minutes only would move it.
        add("offset with seconds", "Europe/Moscow", QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        add("year 1", "Europe/Moscow", QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)));
        add("year 9999", "America/New_York",
            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        // Years beyond four digits, and before year 1, are checked in the next two rows.
        add("year 12000", "Europe/Moscow", QDateTime(QDate(12000, 6, 1), QTime(8, 0)));
        add("before the common era", "UTC", QDateTime(QDate(-44, 3, 15), QTime(12, 0, 0, 500)));
    }

    void dateTimesSurvive()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, value);
        QFETCH(QDateTime, expected);
        // Saving and loading both happen in the row's zone; the zone is restored before QCOMPARE,
        // which returns early on failure and would otherwise leave it changed.
        qputenv("TZ", zone);
        DataPacket p;
        p.fields = {{"When", FieldType::DateTime}};
        p.rows = {{value}};
        ClientDataSet ds;
        ds.loadPacket(p);
        ClientDataSet loaded;
        loaded.loadFromBytes(ds.saveToBytes());
        const QDateTime back = loaded.fieldByName("When")->value().toDateTime();
        qputenv("TZ", "Europe/Moscow");
        QCOMPARE(back, expected);
    }

    void calculatedFieldsOfTheLoadingDataSetAreComputed()
    {
        // The target already has its own field list and a calculated field; loading takes the data
        // fields from the file but keeps the calculated field and its handler.
        ClientDataSet ds;
        ds.addField({"id_Vesk_Oper", FieldType::Integer});
        Field *twice = ds.addCalculatedField(QStringLiteral("Twice"), FieldType::Float);
        ds.setOnCalcFields([](ClientDataSet &d) {
            d.fieldByName("Twice")->setValue(d.fieldByName("Rate")->asFloat() * 2);
        });
        ds.loadFromBytes(m_ds.saveToBytes());
        // Exactly one more field than the file has, so the existing id_Vesk_Oper is not
        // duplicated.
        QCOMPARE(ds.fieldCount(), m_ds.fieldCount() + 1);
        // After loading, the cursor is on the first row, whose Rate of 0.1 gives 0.2; the pointer
        // taken before loading is still used.
        QCOMPARE(twice->asFloat(), 0.2);
        ds.last();
        ds.edit();
        ds.fieldByName("Rate")->setValue(4.0);
        ds.post();
        // Posting the edit recomputes the field: 4.0 * 2 = 8.0.
        QCOMPARE(twice->asFloat(), 8.0);
    }

    void missingFileIsReported()
    {
        // A missing file and a save into a directory that does not exist both throw VeskError.
        QVERIFY_THROWS_EXCEPTION(VeskError,
                                 m_ds.loadFromFile(m_dir.filePath(QStringLiteral("none.ads"))));
        QVERIFY_THROWS_EXCEPTION(VeskError,
                                 m_ds.saveToFile(m_dir.filePath(QStringLiteral("no/dir/x.ads"))));
    }
};

QTEST_GUILESS_MAIN(tst_PacketFile)
#include "tst_PacketFile.moc"
