/*
 * Checks that form placement, splitter sizes, combo box history and single values survive a round
 * trip through the settings store written by RegistryKey. Each test saves with one widget or key
 * and reads back with another, then compares geometry, sizes, item lists or stored values. init()
 * points the store at a fresh temporary file and clears the layout host name before every test.
 * The day-number tests pin the calendar used when dates are stored as numbers, and the host tests
 * pin how grid layout keys are suffixed.
 */
#include "LayoutPersistence.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

namespace {
// All tests read and write under this one key; isolation comes from the fresh store file each test
// gets.
const QString kKey = RegistryKey::root() + QStringLiteral("TestForm");
}

class TestLayoutPersistence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
        // Clearing the host name means no test inherits a host-specific key from another.
        SetLayoutHostName(QString());
    }

    void normalPlacementRoundTrip()
    {
        QWidget saved;
        saved.setGeometry(40, 50, 300, 200);
        saved.show();
        // Waiting for exposure makes the geometry the window system actually gave the widget the
        // one that is saved.
        QVERIFY(QTest::qWaitForWindowExposed(&saved));
        SaveFormPlacement(&saved, kKey);
        auto reg = RegistryKey::open(kKey, false);
        // A stored window state of 0 goes with the normal, unmaximised window.
        QCOMPARE(reg->readInteger("WindowState"), 0);
        QCOMPARE(reg->readInteger("Width"), 300);

        QWidget restored;
        RestoreFormPlacement(&restored, kKey);
        QCOMPARE(restored.geometry(), saved.geometry());
        QVERIFY(!restored.isMaximized());
    }

    void maximisedWindowKeepsItsNormalPlacement()
    {
        QWidget first;
        first.setGeometry(40, 50, 300, 200);
        SaveFormPlacement(&first, kKey);
        // Saving once before maximising records the normal geometry; the second save must keep it
        // while storing the maximised state.
        first.showMaximized();
        SaveFormPlacement(&first, kKey);
        auto reg = RegistryKey::open(kKey, false);
        // The maximised window stores state 2, and Top and Height still hold the normal placement
        // of 50 and 200.
        QCOMPARE(reg->readInteger("WindowState"), 2);
        QCOMPARE(reg->readInteger("Top"), 50);
        QCOMPARE(reg->readInteger("Height"), 200);

        QWidget second;
        RestoreFormPlacement(&second, kKey);
        second.show();
        QVERIFY(second.isMaximized());
        second.showNormal();
        // Leaving the maximised state returns the widget to the stored normal rectangle.
        QCOMPARE(second.geometry(), QRect(40, 50, 300, 200));
    }

    void restoreWithoutKeyChangesNothing()
    {
        QWidget widget;
        widget.setGeometry(10, 20, 120, 130);
        // With nothing stored under the key, the widget keeps its own geometry.
        RestoreFormPlacement(&widget, kKey);
        QCOMPARE(widget.geometry(), QRect(10, 20, 120, 130));
    }

    void splitterRoundTrip()
    {
        QSplitter splitter(Qt::Vertical);
        splitter.setObjectName("Splitter1");
        splitter.addWidget(new QLabel("top"));
        splitter.addWidget(new QLabel("bottom"));
        splitter.resize(200, 400);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        // The sizes actually applied can differ from those requested, so the first pane's real
        // size is read back before saving.
        splitter.setSizes({120, 270});
        const int top = splitter.sizes().at(0);
        SaveSplitter(&splitter, kKey);
        // The value name is built from the splitter's object name, and "_Val2" holds the first
        // pane's size.
        QCOMPARE(RegistryKey::open(kKey, false)->readInteger("Splitter1_Val2"), top);

        // The pane sizes are changed before restoring so the restore has something to undo.
        splitter.setSizes({300, 90});
        RestoreSplitter(&splitter, kKey);
        QCOMPARE(splitter.sizes().at(0), top);
    }

    void comboHistory_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        // The history is most recent first: a new entry is inserted at the top.
        QTest::newRow("new entry goes first")
            << QStringList{"b", "c"} << "a" << QStringList{"a", "b", "c"};
        QTest::newRow("present entry moves up")
            << QStringList{"a", "b", "c"} << "c" << QStringList{"c", "a", "b"};
        // Matching is case-sensitive, so "ABC" is added beside "abc" instead of replacing it.
        QTest::newRow("case matters") << QStringList{"abc"} << "ABC" << QStringList{"ABC", "abc"};
        QTest::newRow("empty text ignored") << QStringList{"a"} << "" << QStringList{"a"};
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QString::number(i);
        // The list holds at most ten items: the new entry plus the first nine old ones, so "9"
        // drops off.
        QStringList expected = QStringList{"x"} + ten.mid(0, 9);
        QTest::newRow("at most ten") << ten << "x" << expected;
    }
    void comboHistory()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        QComboBox combo;
        combo.addItems(before);
        AddComboHistory(&combo, added);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        QCOMPARE(items, after);
        if (!added.isEmpty())
            QCOMPARE(combo.currentText(), added);
    }

    void comboHistoryRoundTripReadsAtMostNine()
    {
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("entry %1").arg(i);
        auto reg = RegistryKey::open(kKey, true);
        WriteStringList(*reg, ten, "Hist");
        QStringList back;
        ReadStringList(*reg, back, "Hist");
        // Ten entries are written, but only the first nine are read back.
        QCOMPARE(back, ten.mid(0, 9));
    }

    void regVariant_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("integer") << QVariant(17) << QVariant(17);
        QTest::newRow("double") << QVariant(1.5) << QVariant(1.5);
        QTest::newRow("text") << QVariant(QStringLiteral("Склад"))
                              << QVariant(QStringLiteral("Склад"));
        // A date is stored as a day number, so it reads back as a double, not as a QDate.
        QTest::newRow("date as day number")
            << QVariant(QDate(2026, 3, 8))
            << QVariant(DateTimeToSerial(QDateTime(QDate(2026, 3, 8), {})));
        QTest::newRow("null deletes") << QVariant() << QVariant();
        QTest::newRow("empty text deletes") << QVariant(QString()) << QVariant();
    }
    void regVariant()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        // Writing "old" first gives the deleting rows a value to remove, so a null or empty write
        // is seen to delete rather than to do nothing.
        WriteRegVariant(QStringLiteral("old"), kKey, "Value");
        WriteRegVariant(written, kKey, "Value");
        const QVariant back = ReadRegVariant(kKey, "Value");
        // The type is compared separately because QVariant equality could treat values of
        // different types as equal.
        QCOMPARE(back.typeId(), read.typeId());
        QCOMPARE(back, read);
    }

    void dayNumbersMatchTheRegistryCalendar()
    {
        QCOMPARE(DateTimeToSerial(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
        // 1900-01-01 is two days after day 0, and noon adds half a day, giving 2.5.
        QCOMPARE(DateTimeToSerial(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
        const QDateTime when(QDate(2026, 12, 12), QTime(15, 30));
        QCOMPARE(SerialToDateTime(DateTimeToSerial(when)), when);
    }

    void hostSpecificGridKeys_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::newRow("other host shares") << "server1"
                                           << "K";
        QTest::newRow("empty host shares") << ""
                                           << "K";
        // Only this host name, in any letter case, gets its upper-cased name appended to the key;
        // the other rows keep the shared key "K".
        QTest::newRow("the host, lower case") << "notebook"
                                              << "KNOTEBOOK";
        QTest::newRow("the host, mixed case") << "NoteBook"
                                              << "KNOTEBOOK";
    }
    void hostSpecificGridKeys()
    {
        QFETCH(QString, host);
        QFETCH(QString, key);
        SetLayoutHostName(host);
        QCOMPARE(GridEhLayoutKey("K"), key);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestLayoutPersistence)
#include "tst_LayoutPersistence.moc"
