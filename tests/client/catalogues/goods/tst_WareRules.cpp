/*
 * Tests rules of the goods frame and goods property dialog that can run without a server. These
 * cover reading a goods id from a code's tail, building a goods code from a business number, and
 * the reserve and difference fields the frame derives on its remainders dataset. The remainder
 * test defines the stored fields itself, posts one row, and then reads the derived fields and the
 * row's look, while a model tester watches the grid's model.
 */
#include "ClientDataSet.h"
#include "Decimal.h"
#include "VeskGrid.h"
#include "fWare.h"
#include "fWareProp.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTreeWidget>

using namespace vesk;

// The goods frame's remainder arithmetic, the code rules and the goods code of the dialog.
class TestWareRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Decimal values are wrapped in QVariant below, so the type is registered once before any test
    // runs.
    void initTestCase() { registerDecimalType(); }

    void codeTailNamesTheGoods_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("goodsId");
        // Per these rows, nine characters is the shortest code that yields an id. A tail that is
        // not a number gives a null QVariant, not 0.
        QTest::newRow("thirteen characters") << "4600000000042" << QVariant(42);
        QTest::newRow("nine characters") << "X12300007" << QVariant(7);
        QTest::newRow("eight characters are too short") << "12300007" << QVariant();
        QTest::newRow("tail not a number") << "46000000000AB" << QVariant();
    }
    void codeTailNamesTheGoods()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, goodsId);
        QCOMPARE(TfWare::goodsIdFromCodeTail(code), goodsId);
    }

    void goodsCodeFromBusinessNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("goodsId");
        QTest::addColumn<QString>("code");
        // The pattern is business number, "-1-", then the id padded to five digits: 42 becomes
        // 00042, while 123456 keeps all six. An empty number leaves the code starting with "-".
        QTest::newRow("business 12") << "12" << 42 << "12-1-00042";
        QTest::newRow("no business number") << "" << 42 << "-1-00042";
        QTest::newRow("six digit id") << "001" << 123456 << "001-1-123456";
    }
    void goodsCodeFromBusinessNumber()
    {
        QFETCH(QString, number);
        QFETCH(int, goodsId);
        QFETCH(QString, code);
        QCOMPARE(TfWareProp::goodsCode(number, goodsId), code);
    }

    void reserveAndDifference_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("reserved");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QVariant>("reserve");
        QTest::addColumn<double>("difference");
        QTest::addColumn<bool>("red");
        // Per these rows, the reserve shown is minus reserved when reserved is not below sent,
        // otherwise null. Delta is amount minus the shown reserve's size. For example, 880 with
        // 200 reserved and 120 sent shows -200 and 680; with 10 reserved and 30 sent, the reserve
        // is null and Delta stays 50.
        QTest::newRow("reserve above issued")
            << 880.0 << 200.0 << 120.0 << QVariant(-200.0) << 680.0 << false;
        QTest::newRow("reserve below issued")
            << 50.0 << 10.0 << 30.0 << QVariant() << 50.0 << false;
        // 10 minus 30 reserved gives -20, and only a negative difference colours the row.
        QTest::newRow("over-reserved") << 10.0 << 30.0 << 0.0 << QVariant(-30.0) << -20.0 << true;
        QTest::newRow("nothing held") << 0.0 << 0.0 << 0.0 << QVariant(0.0) << 0.0 << false;
    }
    void reserveAndDifference()
    {
        QFETCH(double, amount);
        QFETCH(double, reserved);
        QFETCH(double, sent);
        QFETCH(QVariant, reserve);
        QFETCH(double, difference);
        QFETCH(bool, red);
        TfWare frame;
        ClientDataSet *rows = frame.remainders();
        // The tester checks the grid model's signals and indexes while fields are added and the
        // row is posted, and fails the test on any inconsistency.
        QAbstractItemModelTester tester(frame.remaindersGrid()->model());
        rows->addField({QStringLiteral("ID_Warehouse"), FieldType::Integer, 0});
        rows->addField({QStringLiteral("WarehouseName"), FieldType::String, 50});
        for (const char *name : {"TotalAmount", "TotalAmountRez", "TotalAmountSend"})
            rows->addField({QLatin1String(name), FieldType::Decimal, 0});
        // DeltaRez and Delta are never added here, yet they are read after post, so they come from
        // the frame's own setup of this dataset.
        rows->createDataSet();
        rows->append();
        rows->fieldByName("ID_Warehouse")->setValue(1);
        rows->fieldByName("TotalAmount")
            ->setValue(QVariant::fromValue(Decimal::fromDouble(amount)));
        rows->fieldByName("TotalAmountRez")
            ->setValue(QVariant::fromValue(Decimal::fromDouble(reserved)));
        rows->fieldByName("TotalAmountSend")
            ->setValue(QVariant::fromValue(Decimal::fromDouble(sent)));
        // The derived fields are read only after post, once the row is stored.
        rows->post();
        const QVariant shownReserve = rows->fieldByName("DeltaRez")->value();
        QCOMPARE(shownReserve.isNull(), reserve.isNull());
        if (!reserve.isNull())
            QCOMPARE(shownReserve.toDouble(), reserve.toDouble());
        QCOMPARE(rows->fieldByName("Delta")->asFloat(), difference);
        QCOMPARE(frame.remainderLook(0).background.isValid(), red);
        QVERIFY(!frame.remainderLook(0).bold); // no preferred warehouse
    }
};

QTEST_MAIN(TestWareRules)
#include "tst_WareRules.moc"
