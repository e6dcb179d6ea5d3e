// The cost objects: the formulas of one section, the chain of the four sections, durations
// shown as days and hours, and the preliminary cost from planned times and raw lines.
#include "InvObj.h"

#include <QTest>

using namespace vesk;

namespace {

// "name=value" pairs set on a section; "null" is Null.
void setValues(TLineObj &line, const QString &values)
{
    const QHash<QString, QVariant *> fields{
        {"semiAmount", &line.SemiAmount}, {"semiPrice", &line.SemiPrice},
        {"raw", &line.RawCost},           {"stat", &line.StatCost},
        {"work", &line.WorkHours},        {"tuning", &line.TuningHours},
        {"cliche", &line.ClicheHours},    {"hourPrice", &line.HourPrice},
        {"output", &line.OutputAmount},   {"unit", &line.UnitId},
        {"lineId", &line.LineId}};
    // Pairs are split on spaces with empty pieces skipped, so an empty string leaves the section
    // at its defaults; chain() relies on this for sections given no text.
    for (const QString &pair : values.split(u' ', Qt::SkipEmptyParts)) {
        // section(u'=', 1) takes everything after the first =, and the keyword null gives a Null
        // QVariant rather than 0.
        const QString value = pair.section(u'=', 1);
        *fields.value(pair.section(u'=', 0, 0)) =
            value == u"null" ? QVariant() : QVariant(value.toDouble());
    }
}

QString number(const QVariant &value)
{
    // Four fixed decimals make the expected strings exact (23.25 prints as 23.2500), and Null
    // prints as null so an empty result stays distinct from zero.
    return value.isNull() ? QStringLiteral("null") : QString::number(value.toDouble(), 'f', 4);
}

QString number(double value)
{
    return number(QVariant(value));
}

// What a section shows, as semi-finished amount and price, raw total, order cost, unit cost.
QString sectionText(const TLineObj &line)
{
    return QStringList{number(line.SemiAmount), number(line.SemiPrice), number(line.RawTotal()),
                       number(line.OrderCost()), number(line.UnitCost())}
        .join(u'|');
}

} // namespace

class InvObjTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void section_data();
    void section();
    void chain_data();
    void chain();
    void hours_data();
    void hours();
    void preliminary_data();
    void preliminary();
};

void InvObjTest::section_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("expected");
    // semi cost 10 x 2.5 = 25; raw total 25 + 100 + 5; work (3 + 1) x 200 = 800.
    QTest::newRow("every formula")
        << 1 << "semiAmount=10 semiPrice=2.5 raw=100 stat=5 work=3 tuning=1 hourPrice=200 output=40"
        << "10.0000|2.5000|130.0000|930.0000|23.2500";
    // The Null hour price and work hours count as zero: the order is 10 and the unit cost 10 / 4 =
    // 2.5. The semi fields stay Null because nothing set them.
    QTest::newRow("nulls count as zero") << 1 << "output=4 raw=10 hourPrice=null work=null"
                                         << "null|null|10.0000|10.0000|2.5000";
    // The order is 100 + 1 x 50 = 150, but zero output leaves the unit cost Null instead of
    // dividing by zero.
    QTest::newRow("no output: no unit cost") << 2 << "raw=100 work=1 hourPrice=50 output=0"
                                             << "null|null|100.0000|150.0000|null";
    // An output of 0.00001 is treated like zero, so the unit cost is Null even though the division
    // would be defined.
    QTest::newRow("output below the stored precision") << 2 << "raw=100 output=0.00001"
                                                       << "null|null|100.0000|100.0000|null";
    // The last section adds the plate mounting at the plate section's hour price (100) and
    // the extra unit cost (0.52).
    QTest::newRow("last section") << 3 << "raw=50 work=2 cliche=1.5 hourPrice=10 output=100"
                                  << "null|null|50.0000|220.0000|2.7200";
}

void InvObjTest::section()
{
    QFETCH(int, index);
    QFETCH(QString, values);
    QFETCH(QString, expected);
    TInvObj inv;
    // Only the first section, the plate section, gets an hour price of 100, and the last section's
    // cliche hours use it: 50 + 2 x 10 + 1.5 x 100 = 220, and 220 / 100 + 0.52 = 2.72.
    inv.First().HourPrice = 100.0;
    setValues(inv.Line(index), values);
    QCOMPARE(sectionText(inv.Line(index)), expected);
}

void InvObjTest::chain_data()
{
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<bool>("refill");
    QTest::addColumn<QString>("expected");
    // Printing: (raw 900 + 10 h x 10) / 1000 = 1 a unit.
    const QString printing = QStringLiteral("raw=900 work=10 hourPrice=10 output=1000");
    // Each section receives the previous one's output as its semi amount at that section's unit
    // cost. Cutting gets 1000 at 1.2, so its order is 1200 + 10 x 30 = 1500 and its unit cost is
    // 1500 / 990 + 0.52 = 2.0352.
    QTest::newRow("outputs passed on")
        << QStringList{"", printing, "raw=200 output=1000", "work=10 hourPrice=30 output=990"}
        << true
        << "null|null|0.0000|0.0000|null\nnull|null|900.0000|1000.0000|1.0000\n"
           "1000.0000|1.0000|1200.0000|1200.0000|1.2000\n"
           "1000.0000|1.2000|1200.0000|1500.0000|2.0352";
    // Without refilling, cutting keeps what it received (nothing): its price stays empty.
    QTest::newRow("received 0.04 less: unit cost unchanged")
        << QStringList{"", printing, "semiAmount=999.96 raw=200 output=999", ""} << false
        << "null|null|0.0000|0.0000|null\nnull|null|900.0000|1000.0000|1.0000\n"
           "999.9600|1.0000|1199.9600|1199.9600|1.2012\n"
           "null|null|0.0000|0.0000|null";
    // When lamination receives 999.94, printing's cost of 1000 is spread over it, 1000 / 999.94 ≈
    // 1.0001, so the semi cost stays 1000. With 999.96 in the row above, the price stays 1.0000
    // and the semi cost is 999.96. The unit cost is 1.2012 in both rows.
    QTest::newRow("received 0.06 less: cost spread over it")
        << QStringList{"", printing, "semiAmount=999.94 raw=200 output=999", ""} << false
        << "null|null|0.0000|0.0000|null\nnull|null|900.0000|1000.0000|1.0000\n"
           "999.9400|1.0001|1200.0000|1200.0000|1.2012\n"
           "null|null|0.0000|0.0000|null";
    // Lamination has no values, so cutting receives printing's 1000 at 1.0 directly: 1000 + 5 x 20
    // = 1100, and 1100 / 1000 + 0.52 = 1.62.
    QTest::newRow("empty lamination bypassed")
        << QStringList{"", printing, "", "work=5 hourPrice=20 output=1000"} << true
        << "null|null|0.0000|0.0000|null\nnull|null|900.0000|1000.0000|1.0000\n"
           "null|null|0.0000|0.0000|null\n1000.0000|1.0000|1000.0000|1100.0000|1.6200";
    // Printing's output of 0 reaches lamination as a semi amount of 0 with a Null price.
    // Lamination's unit cost of 10 / 5 = 2 then passes to cutting, whose Null output leaves its
    // own unit cost Null.
    QTest::newRow("no output before: no semi-finished price")
        << QStringList{"", "raw=900 output=0", "raw=10 output=5", ""} << true
        << "null|null|0.0000|0.0000|null\nnull|null|900.0000|900.0000|null\n"
           "0.0000|null|10.0000|10.0000|2.0000\n5.0000|2.0000|10.0000|10.0000|null";
}

void InvObjTest::chain()
{
    QFETCH(QStringList, sections);
    QFETCH(bool, refill);
    QFETCH(QString, expected);
    TInvObj inv;
    // value() gives an empty string for indexes past the list's end, so those sections keep their
    // defaults.
    for (int i = 0; i < TInvObj::SectionCount; ++i)
        setValues(inv.Line(i), sections.value(i));
    // Chain runs only after all four sections are filled, since each section takes what the one
    // before it produces.
    inv.Chain(refill);
    QStringList lines;
    for (int i = 0; i < TInvObj::SectionCount; ++i)
        lines.append(sectionText(inv.Line(i)));
    QCOMPARE(lines.join(u'\n'), expected);
}

void InvObjTest::hours_data()
{
    QTest::addColumn<QVariant>("hours");
    QTest::addColumn<QString>("expected");
    // 26 hours are 1 day and 2 hours. The day count appears only when it is nonzero, as the 1.5
    // row shows.
    QTest::newRow("one day two hours") << QVariant(26.0) << "1 02:00";
    QTest::newRow("an hour and a half") << QVariant(1.5) << "01:30";
    // Long jobs keep their days: 900 hours are 37 days and 12 hours.
    QTest::newRow("900 hours") << QVariant(900.0) << "37 12:00";
    QTest::newRow("40 days 3 hours") << QVariant(963.0) << "40 03:00";
    // 0.9999 h is 59.994 minutes, which rounds to a full hour, 01:00, instead of 00:59.
    QTest::newRow("rounded to the minute") << QVariant(0.9999) << "01:00";
    QTest::newRow("zero") << QVariant(0.0) << "00:00";
    // Null hours give an empty string, unlike zero, which shows 00:00.
    QTest::newRow("null") << QVariant() << "";
}

void InvObjTest::hours()
{
    QFETCH(QVariant, hours);
    QFETCH(QString, expected);
    QCOMPARE(HoursText(hours), expected);
}

void InvObjTest::preliminary_data()
{
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("expected");
    // Sections with units 11-14 on lines 1-4 at 100, 200, 300 and 400 an hour.
    // Plate section: plates 500 + 2 h x 100 work, 1 h of mounting.
    // Printing: raw of its unit 1000 + plate unit's non-plate raw 50; 3 h x 200.
    // Lamination: raw 300; 1 h x 300. Cutting: no raw lines (Null); 2 h x 400.
    QTest::newRow("planned quantity")
        << QVariant(1000.0)
        << "semi 1850.0000 stat 0.0000 raw 1350.0000 work 1700.0000 order 3050.0000 "
           "unit 3.5700 cliche 700.0000";
    // A zero planned quantity changes only the unit cost, which becomes Null; all other totals
    // match the row above.
    QTest::newRow("no quantity: no unit cost")
        << QVariant(0.0)
        << "semi 1850.0000 stat 0.0000 raw 1350.0000 work 1700.0000 order 3050.0000 "
           "unit null cliche 700.0000";
}

void InvObjTest::preliminary()
{
    QFETCH(QVariant, amount);
    QFETCH(QString, expected);
    TInvObj plan;
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        plan.Line(i).LineId = i + 1;
        plan.Line(i).UnitId = 11 + i;
        plan.Line(i).HourPrice = 100.0 * (i + 1);
    }
    const QList<PlanTime> times{{1, 0, 2.0}, {1, 1, 1.0}, {2, 2, 1.0}, {2, 0, 2.0},
                                {3, 0, 1.0}, {4, 0, 2.0}, {9, 0, 50.0}};
    // Unit 11 has two flagged sums, 300 + 200, which make the plate section's 500 in plates, and
    // one unflagged 50 that the comment above counts into printing. Unit 14, cutting's, has no
    // lines.
    const QList<PlanRaw> raws{{11, true, 300.0},
                              {11, true, 200.0},
                              {11, false, 50.0},
                              {12, false, 1000.0},
                              {13, false, 300.0}};
    FillPlan(plan, times, raws);
    // A unit with no raw lines, cutting's 14 or the unknown 0, gives Null rather than 0.
    QCOMPARE(number(PlannedRawSum(raws, 14)), QStringLiteral("null"));
    QCOMPARE(number(PlannedRawSum(raws, 0)), QStringLiteral("null"));
    // The raw total is 1050 + 300 = 1350 and the order is raw plus work, 1350 + 1700 = 3050. With
    // 0.52 extra the unit cost is 3050 / 1000 + 0.52 = 3.57.
    const PreliminaryTotals totals = Preliminary(plan, 0.52, amount);
    const QString text =
        QStringLiteral("semi %1 stat %2 raw %3 work %4 order %5 unit %6 cliche %7")
            .arg(number(totals.semiCost), number(totals.statCost), number(totals.rawTotal),
                 number(totals.workCost), number(totals.orderCost), number(totals.unitCost),
                 number(totals.clicheCost));
    QCOMPARE(text, expected);
}

QTEST_GUILESS_MAIN(InvObjTest)

#include "tst_InvObj.moc"
