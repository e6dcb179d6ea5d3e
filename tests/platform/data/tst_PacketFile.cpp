#include "ClientDataSet.h"
#include "PacketFile.h"
#include "VeskError.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

// Saving a dataset to a packet file and loading it back, and refusing files that are not
// packets of ours without touching the dataset.
class tst_PacketFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ClientDataSet m_ds;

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

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

private Q_SLOTS:
    void init()
    {
        DataPacket p;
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
                   QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QByteArray(), "x"}};
        m_ds.close();
        m_ds.loadPacket(p);
    }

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

    void badFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        m_ds.close();
        init();
        const QByteArray good = m_ds.saveToBytes();
        auto withKey = [&](const char *key, const QCborValue &value) {
            QCborMap map = QCborValue::fromCbor(good).toMap();
            map.insert(QLatin1String(key), value);
            return map.toCborValue().toCbor();
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("this is a text file, not a packet");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("one byte short") << good.left(good.size() - 1);
        QTest::newRow("trailing bytes") << good + QByteArray("\x00", 1);
        QTest::newRow("foreign cbor") << QCborValue(QCborMap{{QStringLiteral("a"), 1}}).toCbor();
        QTest::newRow("foreign marker") << withKey("format", QStringLiteral("other"));
        QTest::newRow("too new") << withKey("version", 99);
        QTest::newRow("no fields") << withKey("fields", QCborArray());
        QTest::newRow("unknown field type")
            << withKey("fields", QCborArray{QCborMap{{QStringLiteral("name"), "a"},
                                                     {QStringLiteral("type"), "money"}}});
        QTest::newRow("short row") << withKey("rows", QCborArray{QCborArray{1, 2}});
        QTest::newRow("value of the wrong type")
            << withKey("rows", QCborArray{QCborArray{"one", 1, "", 0, 0.0, false, nullptr,
                                                     nullptr, ""}});
        QTest::newRow("change of a missing row")
            << withKey("changes", QCborArray{QCborMap{{QStringLiteral("kind"), "delete"},
                                                      {QStringLiteral("row"), 77}}});
        // Declares a text of 2^40 bytes and an array of 2^40 items in a few bytes.
        QTest::newRow("huge string length")
            << QByteArray::fromHex("a166666f726d61747b0000010000000000") + QByteArray(8, 'x');
        QTest::newRow("huge array length")
            << QByteArray::fromHex("a16466696c65739b0000010000000000") + QByteArray(8, '\x01');
        QTest::newRow("deep nesting") << QByteArray(100000, '\x81');
    }

    void badFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        const QString before = dump(m_ds);
        const QString path = write(QStringLiteral("bad.ads"), bytes);
        try {
            m_ds.loadFromFile(path);
            QFAIL("a bad file was accepted");
        } catch (const VeskError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Файл «%1» повреждён или имеет "
                                                           "неизвестный формат")
                                                .arg(path)),
                     qPrintable(e.message()));
        }
        QVERIFY(m_ds.isActive());
        QCOMPARE(dump(m_ds), before);
    }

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

    void missingFileIsReported()
    {
        QVERIFY_THROWS_EXCEPTION(VeskError,
                                 m_ds.loadFromFile(m_dir.filePath(QStringLiteral("none.ads"))));
        QVERIFY_THROWS_EXCEPTION(VeskError,
                                 m_ds.saveToFile(m_dir.filePath(QStringLiteral("no/dir/x.ads"))));
    }
};

QTEST_GUILESS_MAIN(tst_PacketFile)
#include "tst_PacketFile.moc"
