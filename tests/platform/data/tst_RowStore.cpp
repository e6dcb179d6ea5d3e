#include "RowStore.h"

#include <QTest>

using namespace vesk;

// The column store's texts: a row holds the number of its text in the column's table, texts
// the decoders share are kept once, and nothing a row holds changes when another row does.
class tst_RowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsKeepTheirRows()
    {
        RowStore store({{QStringLiteral("Name"), FieldType::String, 50}});
        const QString shared = QStringLiteral("ООО \"Север\"");
        QStringList expected;
        for (int n = 0; n < 2000; ++n) {
            const int row = store.appendRow();
            switch (n % 5) {
            case 0: // shared with the rows before, as a decoder hands it out
                store.setText(row, 0, shared);
                expected << shared;
                break;
            case 1: // the same text, but built anew: a table entry of its own
                store.setText(row, 0, QStringLiteral("ООО \"Север\""));
                expected << shared;
                break;
            case 2: // different in every row
                store.setText(row, 0, QStringLiteral("Операция %1").arg(n));
                expected << QStringLiteral("Операция %1").arg(n);
                break;
            case 3: // empty, not Null
                store.setText(row, 0, QString());
                expected << QString();
                break;
            default: // Null
                expected << QString();
                break;
            }
        }
        // Texts set again: one row changes, the rows sharing its old text do not.
        store.setText(0, 0, QStringLiteral("ИП Петров"));
        expected[0] = QStringLiteral("ИП Петров");
        store.setValue(5, 0, QVariant(QStringLiteral("ЗАО \"Лотос\"")));
        expected[5] = QStringLiteral("ЗАО \"Лотос\"");
        for (int row = 0; row < store.rowCount(); ++row) {
            QCOMPARE(store.textAt(row, 0), expected[row]);
            QCOMPARE(store.isNull(row, 0), row % 5 == 4);
            QCOMPARE(store.value(row, 0).isNull(), row % 5 == 4);
        }
        QCOMPARE(store.value(3, 0), QVariant(QString()));
    }

    void sharedTextsAreHeldOnce()
    {
        // A text many rows share costs each row its number, not a copy of the text.
        const QString shared = QStringLiteral("Бумага офсетная 80 г/м2, пачка 500 листов");
        const auto sizeOf = [&shared](bool share) {
            RowStore store({{QStringLiteral("Name"), FieldType::String, 100}});
            for (int n = 0; n < 10000; ++n) {
                const int row = store.appendRow();
                store.setText(row, 0, share ? shared : QString(shared.constData(), shared.size()));
            }
            return store.byteSize();
        };
        QVERIFY2(sizeOf(true) * 10 < sizeOf(false),
                 qPrintable(
                     QStringLiteral("%1 shared, %2 copied").arg(sizeOf(true)).arg(sizeOf(false))));
    }
};

QTEST_GUILESS_MAIN(tst_RowStore)
#include "tst_RowStore.moc"
