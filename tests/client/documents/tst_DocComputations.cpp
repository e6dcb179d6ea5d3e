/*
 * Checks the computed line fields of the VAT-family document classes with no server at all.
 * NoServer answers every server call with an empty value. Probe<T> derives from a document class
 * to reach its protected header, lines and line computation. computed() builds one document of a
 * kind, fills a header VAT rate and one line, and returns the texts of four fields. Values are
 * compared as Decimal strings, so rounding to four places is checked exactly.
 */
#include "DocClasses.h"
#include "ServerConnection.h"
#include "VeskError.h"

#include <QtTest>

using namespace vesk;

namespace {

// The computations need no server: the documents below are filled by hand.
class NoServer : public ServerConnection
{
public:
    // Each call returns a default-constructed value, so a document that asks the server gets empty
    // data.
    DataPacket openProvider(const QString &, const QList<Param> &) override { return {}; }
    ApplyResult applyUpdates(const QString &, const QList<Param> &,
                             const QList<DeltaRow> &) override
    {
        return {};
    }
    QVariant call(const QString &, QVariantList &) override { return {}; }
};

// A document of kind T with a header VAT rate and one line of the given amount and sum.
template <class T>
struct Probe : T
{
    using T::T;
    using T::computedLineFields;
    using T::computeLine;
    using T::m_header;
    using T::m_lines;

    void setUp(const QString &vat, double amount, const QString &sum)
    {
        // The header is created, filled and posted before the line is computed; vatOutOfRange
        // shows the rate is checked during setUp.
        m_header.addField({QStringLiteral("VAT"), FieldType::Decimal});
        m_header.createDataSet();
        m_header.append();
        // vat must be a valid decimal text, since the parse result is dereferenced.
        m_header.field(0)->setValue(QVariant::fromValue(*Decimal::fromString(vat)));
        m_header.post();
        m_lines.addField({QStringLiteral("Amount"), FieldType::Float});
        m_lines.addField({QStringLiteral("SummWare"), FieldType::Decimal});
        // The class's computed fields come after Amount and SummWare, so those keep the indexes 0
        // and 1 used below.
        for (const FieldDef &def : computedLineFields())
            m_lines.addField(def);
        m_lines.createDataSet();
        m_lines.append();
        m_lines.field(0)->setValue(amount);
        m_lines.field(1)->setValue(QVariant::fromValue(*Decimal::fromString(sum)));
        // Computed while the row is still being appended, so the results are posted with it.
        computeLine(m_lines, 1);
        m_lines.post();
    }
    QString text(const char *field) const
    {
        const Field *f = m_lines.findField(QString::fromLatin1(field));
        // A field the class does not have, or one left null, reads as "empty", as Price does when
        // the quantity is 0.
        return f && !f->isNull() ? f->asDecimal().toString() : QStringLiteral("empty");
    }
};

template <class T>
QStringList computed(int type, const QString &vat, double amount, const QString &sum,
                     const char *vatField)
{
    NoServer server;
    // type must be a known kind, since docKind's result is dereferenced.
    Probe<T> doc(*docKind(type), TDocOpenParams{}, server);
    doc.setUp(vat, amount, sum);
    return {doc.text("Numb"), doc.text(vatField), doc.text("woVAT"), doc.text("Price")};
}

} // namespace

// The computed line fields of the VAT family, per kind, in exact decimals.
class TestDocComputations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void vatFamily_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QStringList>("fields"); // Numb, VAT amount, without VAT, price

        // The expected values follow VAT = sum × rate / (100 + rate): 118 × 18 / 118 = 18, leaving
        // 100 without VAT; the net price is 100 / 2 = 50, and the invoice's gross price is 118 / 2
        // = 59.
        QTest::newRow("goods waybill: net price") << 5 << "18" << 2.0 << "118"
                                                  << QStringList{"1", "18", "100", "50"};
        QTest::newRow("invoice for payment: gross price") << 1 << "18" << 2.0 << "118"
                                                          << QStringList{"1", "18", "100", "59"};
        QTest::newRow("act of work done") << 4 << "18" << 2.0 << "118"
                                          << QStringList{"1", "18", "100", "50"};
        QTest::newRow("tax invoice") << 3 << "18" << 4.0 << "118"
                                     << QStringList{"1", "18", "100", "25"};
        // At rate 0 nothing is taken off, so the price is the full 118 / 4 = 29.5.
        QTest::newRow("tax invoice, rate 0") << 3 << "0" << 4.0 << "118"
                                             << QStringList{"1", "0", "118", "29.5"};
        // 10 × 18 / 118 = 1.525423…, kept as 1.5254, leaving 8.4746 without VAT and a price of
        // 8.4746 for quantity 1.
        QTest::newRow("rounded to four places") << 3 << "18" << 1.0 << "10"
                                                << QStringList{"1", "1.5254", "8.4746", "8.4746"};
        QTest::newRow("no quantity: no price") << 5 << "18" << 0.0 << "118"
                                               << QStringList{"1", "18", "100", "empty"};
    }
    void vatFamily()
    {
        QFETCH(int, type);
        QFETCH(QString, vat);
        QFETCH(double, amount);
        QFETCH(QString, sum);
        QFETCH(QStringList, fields);
        QStringList got;
        // A type with no case leaves got empty, and the comparison fails.
        switch (type) {
        case 1:
            got = computed<TDAcc>(type, vat, amount, sum, "VATVal");
            break;
        case 3:
            got = computed<TAF>(type, vat, amount, sum, "VatVal");
            break;
        case 4:
            got = computed<TFinalAct>(type, vat, amount, sum, "VATVAL");
            break;
        case 5:
            got = computed<TInv>(type, vat, amount, sum, "VATVal");
            break;
        }
        QCOMPARE(got, fields);
    }

    // The transport waybill: the VAT of the amount and the gross price, no amount without VAT.
    void transportWaybill()
    {
        NoServer server;
        Probe<TWBill> doc(*docKind(8), TDocOpenParams{}, server);
        // Zero quantity: the VAT still comes from the sum, while the price stays null.
        doc.setUp(QStringLiteral("18"), 0.0, QStringLiteral("118"));
        QCOMPARE(doc.text("VatVal"), QStringLiteral("18"));
        QCOMPARE(doc.text("Price"), QStringLiteral("empty"));
    }

    // A rate that would divide by zero, or any rate outside 0..99.99, is refused in Russian.
    void vatOutOfRange_data()
    {
        QTest::addColumn<QString>("vat");
        // -100 makes the 100 + rate divisor zero; -0.01 and 100 lie just outside 0..99.99.
        QTest::newRow("-100") << "-100";
        QTest::newRow("negative") << "-0.01";
        QTest::newRow("100") << "100";
    }
    void vatOutOfRange()
    {
        QFETCH(QString, vat);
        NoServer server;
        Probe<TInv> doc(*docKind(5), TDocOpenParams{}, server);
        try {
            doc.setUp(vat, 1.0, QStringLiteral("10"));
            // Reached only if setUp accepted the rate without throwing.
            QFAIL("the rate was taken");
        } catch (const VeskError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Ставка НДС документа")),
                     qPrintable(error.message()));
        }
    }
};

QTEST_MAIN(TestDocComputations)
#include "tst_DocComputations.moc"
