/*
 * Exercises RegistryKey, the key and value store that lives in one JSON file set with
 * setStoreFile(). Values are written through one open key and read through another opened
 * afterwards, so each check sees what was stored and not an in-memory copy. The tests pin that
 * integers, booleans, doubles and strings keep distinct types, that a read of the wrong type
 * throws VeskError, and that opening without create finds only keys that hold values. Nested key
 * paths use backslashes and do not share values, and a store file that is not valid JSON reads as
 * empty.
 */
#include "RegistryKey.h"
#include "VeskError.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

class TestRegistryKey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
    }

    void typesStayApartAcrossReopening_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored"); // type name read back
        // The value 1 must come back as an int, not as a bool.
        QTest::newRow("integer") << "int" << QVariant(42) << "int";
        QTest::newRow("integer one") << "int" << QVariant(1) << "int";
        QTest::newRow("boolean") << "bool" << QVariant(true) << "bool";
        // A whole number written as a float must still come back as a double.
        QTest::newRow("double whole") << "float" << QVariant(2.0) << "double";
        QTest::newRow("double") << "float" << QVariant(-0.125) << "double";
        // Digits written as text must stay a QString.
        QTest::newRow("digits as text") << "string" << QVariant(QStringLiteral("1")) << "QString";
        QTest::newRow("russian text") << "string" << QVariant(QStringLiteral("Архив")) << "QString";
    }
    void typesStayApartAcrossReopening()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        const QString key = RegistryKey::root() + QStringLiteral("Test\\Sub");
        {
            auto reg = RegistryKey::open(key, true);
            QVERIFY(reg);
            if (kind == "int")
                reg->writeInteger("V", value.toInt());
            else if (kind == "bool")
                reg->writeBool("V", value.toBool());
            else if (kind == "float")
                reg->writeFloat("V", value.toDouble());
            else
                reg->writeString("V", value.toString());
        }
        auto reg = RegistryKey::open(key, false);
        QVERIFY(reg);
        const QVariant back = reg->readValue("V");
        QCOMPARE(QString::fromLatin1(back.typeName()), stored);
        QCOMPARE(back, value);
    }

    void readingTheWrongTypeFails_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("integer from text") << "int";
        QTest::newRow("float from text") << "float";
        QTest::newRow("boolean from text") << "bool";
    }
    void readingTheWrongTypeFails()
    {
        QFETCH(QString, reader);
        // The store holds a string under "V", so every typed reader below must reject it.
        auto reg = RegistryKey::open(RegistryKey::root() + "T", true);
        reg->writeString("V", "12");
        const auto read = [&] {
            if (reader == "int")
                reg->readInteger("V");
            else if (reader == "float")
                reg->readFloat("V");
            else
                reg->readBool("V");
        };
        QVERIFY_THROWS_EXCEPTION(VeskError, read());
    }

    void booleanReadsAnyNonZeroIntegerAsTrue()
    {
        auto reg = RegistryKey::open(RegistryKey::root() + "T", true);
        // readBool accepts a stored integer: any non-zero value reads as true and zero as false.
        reg->writeInteger("B", 7);
        reg->writeInteger("Z", 0);
        QVERIFY(reg->readBool("B"));
        QVERIFY(!reg->readBool("Z"));
    }

    void openWithoutCreateFindsNoEmptyKey()
    {
        // Without create, opening a key that has never been written returns null.
        QVERIFY(!RegistryKey::open(RegistryKey::root() + "Missing", false));
        auto reg = RegistryKey::open(RegistryKey::root() + "Missing", true);
        reg->writeInteger("X", 1);
        QVERIFY(RegistryKey::open(RegistryKey::root() + "Missing", false));
        reg->deleteValue("X");
        QVERIFY(!reg->valueExists("X"));
    }

    void keysAreSeparate()
    {
        RegistryKey::open(RegistryKey::root() + "A", true)->writeInteger("V", 1);
        RegistryKey::open(RegistryKey::root() + "A\\B", true)->writeInteger("V", 2);
        QCOMPARE(RegistryKey::open(RegistryKey::root() + "A", false)->readInteger("V"), 1);
        QCOMPARE(RegistryKey::open(RegistryKey::root() + "A\\B", false)->readInteger("V"), 2);
        // The parent's value names list only its own "V", not the one in the nested "A\B".
        QCOMPARE(RegistryKey::open(RegistryKey::root() + "A", false)->valueNames(),
                 QStringList{"V"});
    }

    void damagedStoreReadsAsEmpty()
    {
        QFile file(RegistryKey::storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A store that is not valid JSON is treated as empty rather than causing an error.
        file.write("{ not json");
        file.close();
        QVERIFY(!RegistryKey::open(RegistryKey::root() + "A", false));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRegistryKey)
#include "tst_RegistryKey.moc"
