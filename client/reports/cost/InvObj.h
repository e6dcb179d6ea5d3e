#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

// The cost price of a production order: four production sections in a fixed order, each
// receiving the previous one's output as its semi-finished input. Values are variants (Null
// counts as 0 in every formula) held as doubles; they are compared with zero by a tolerance
// and rounded only when the order is stored.
namespace vesk {

class TInvObj;

// One production section of an order and its cost formulas.
class TLineObj
{
public:
    TLineObj(TInvObj &owner, QString title, TLineObj *previous);

    QString Title;
    TLineObj *Prev = nullptr; // not owned; none for the first section

    QVariant SemiAmount; // semi-finished product received
    QVariant SemiPrice;  // cost of one unit of it
    QVariant RawCost;    // raw materials
    QVariant StatCost;   // statistical (average) costs
    QVariant WorkHours;
    QVariant TuningHours; // make-ready
    QVariant ClicheHours; // plate mounting
    QVariant HourPrice;
    QVariant OutputAmount;             // quantity produced
    QVariant LineId;                   // the section's production line on the server
    QVariant UnitId, UnitId2, UnitId3; // manufacturing units whose raw lines belong here

    double SemiCost() const;
    double MaterialCost() const;
    double RawTotal() const;
    double TotalHours() const;
    double WorkCost() const;
    double OrderCost() const;
    // Null when nothing was produced.
    QVariant UnitCost() const;
    bool IsEmpty() const;
    bool IsLast() const;

private:
    TInvObj &m_owner; // not owned
};

class TInvObj
{
public:
    static constexpr int SectionCount = 4;

    TInvObj();
    TInvObj(const TInvObj &) = delete;
    TInvObj &operator=(const TInvObj &) = delete;

    TLineObj &Line(int index) { return *m_lines.at(size_t(index)); }
    const TLineObj &Line(int index) const { return *m_lines.at(size_t(index)); }
    TLineObj &First() { return Line(0); }
    const TLineObj &First() const { return Line(0); }

    // Added to the unit cost of the finished product.
    double ExtraUnitCost = 0.52;

    // Passes each section's output on to the next: with refilling the received quantities are
    // taken from the previous outputs; a section that did nothing is bypassed.
    void Chain(bool refill);

private:
    std::array<std::unique_ptr<TLineObj>, SectionCount> m_lines;
};

// Whether a money or quantity value is zero within the precision it is stored with.
bool IsZero(double value);

// The hours of a duration shown as its whole days (only when there are some), a blank and
// "hh:mm": 26 hours read "1 02:00", 1.5 hours "01:30"; empty for Null.
QString HoursText(const QVariant &hours);

// What the preliminary cost is computed from: the planned hours of one time item and the
// planned sum of one raw line.
struct PlanTime
{
    qint64 lineId = 0;
    int extId = 0; // 0 working time, 1 plate mounting, 2 make-ready
    QVariant hours;
};

struct PlanRaw
{
    qint64 unitId = 0;
    bool plate = false; // a plate material line
    QVariant sum;       // planned quantity x planned price
};

// Fills the plan object from the planned times and raw lines (tariffs and line ids are set
// beforehand): every section receives one unit at the planned raw cost of its units.
void FillPlan(TInvObj &plan, const QList<PlanTime> &times, const QList<PlanRaw> &raws);

// The planned raw sum of a unit over its lines that are not plate materials; Null when it has
// none or the unit is none.
QVariant PlannedRawSum(const QList<PlanRaw> &raws, const QVariant &unitId);

// The totals row of the preliminary cost.
struct PreliminaryTotals
{
    double semiCost = 0;
    double statCost = 0;
    double rawTotal = 0; // without the plate section
    double workCost = 0; // without the plate section
    double orderCost = 0;
    QVariant unitCost; // Null when no quantity is planned
    double clicheCost = 0;
};

PreliminaryTotals Preliminary(const TInvObj &plan, double extraUnitCost, const QVariant &amount);

} // namespace vesk
