/*
 * Computes the cost of a production order section by section. Each TLineObj derives its
 * semi-finished, material, work, order and unit costs from its variant fields, reading Null as 0.
 * The last section also charges plate mounting at the first section's hour price and adds the
 * owner's extra unit cost. TInvObj builds the four sections in a fixed order, each linked to the
 * one before, and Chain passes outputs and unit costs forward. FillPlan and Preliminary turn
 * planned times and raw lines into a plan object and its totals row.
 */
#include "InvObj.h"

#include "FormatTools.h"

#include <QTime>
#include <cmath>

namespace vesk {

namespace {

// Half of the last stored decimal: anything smaller is zero once stored.
constexpr double Tolerance = 0.00005;

} // namespace

bool IsZero(double value)
{
    return std::fabs(value) < Tolerance;
}

TLineObj::TLineObj(TInvObj &owner, QString title, TLineObj *previous)
    : Title(std::move(title)), Prev(previous), m_owner(owner)
{}

double TLineObj::SemiCost() const
{
    return VariantToFloat(SemiAmount) * VariantToFloat(SemiPrice);
}

double TLineObj::MaterialCost() const
{
    return VariantToFloat(RawCost) + VariantToFloat(StatCost);
}

double TLineObj::RawTotal() const
{
    return SemiCost() + MaterialCost();
}

double TLineObj::TotalHours() const
{
    return VariantToFloat(WorkHours) + VariantToFloat(TuningHours);
}

double TLineObj::WorkCost() const
{
    return VariantToFloat(HourPrice) * TotalHours();
}

double TLineObj::OrderCost() const
{
    double cost = WorkCost() + RawTotal();
    // The plates are mounted at the plate section's hour price.
    if (IsLast())
        cost += VariantToFloat(ClicheHours) * VariantToFloat(m_owner.First().HourPrice);
    return cost;
}

QVariant TLineObj::UnitCost() const
{
    const double output = VariantToFloat(OutputAmount);
    if (IsZero(output))
        return QVariant();
    // Example: an order cost of 1000 over an output of 500 gives 2.00, and on the last section the
    // owner's ExtraUnitCost (0.52 unless the window sets another) makes it 2.52; a zero output
    // returns Null instead of dividing.
    double cost = OrderCost() / output;
    if (IsLast())
        cost += m_owner.ExtraUnitCost;
    return cost;
}

bool TLineObj::IsEmpty() const
{
    // SemiAmount, SemiPrice, StatCost and HourPrice are not checked, so a section that only
    // received semi-finished goods or carries statistical costs still counts as empty and Chain
    // bypasses it.
    for (const QVariant *value : {&RawCost, &WorkHours, &TuningHours, &ClicheHours, &OutputAmount})
        if (!IsZero(VariantToFloat(*value)))
            return false;
    return true;
}

bool TLineObj::IsLast() const
{
    return &m_owner.Line(TInvObj::SectionCount - 1) == this;
}

TInvObj::TInvObj()
{
    static const char *const titles[SectionCount] = {"№ 1 Формный уч.", "№ 2 Уч. Печати",
                                                     "№ 3 Уч. Ламинир.", "№ 4 Уч. Резки"};
    TLineObj *previous = nullptr;
    for (int i = 0; i < SectionCount; ++i) {
        m_lines[size_t(i)] =
            std::make_unique<TLineObj>(*this, QString::fromUtf8(titles[i]), previous);
        previous = m_lines[size_t(i)].get();
    }
}

void TInvObj::Chain(bool refill)
{
    // Lamination and cutting take what the section before produced; printing takes the
    // plates as its own raw cost.
    for (int i = 2; i < SectionCount; ++i) {
        // Example: the previous section produced 1000 at a unit cost of 2.00 and this one received
        // 800; they differ by more than 0.05, so the price becomes 2.00 × 1000 / 800 = 2.50 and
        // the whole 2000 moves on. A received quantity of zero that differs from the output leaves
        // SemiPrice as it was.
        TLineObj &line = Line(i);
        const TLineObj &previous = *line.Prev;
        if (refill)
            line.SemiAmount = previous.OutputAmount;
        const double received = VariantToFloat(line.SemiAmount);
        const double produced = VariantToFloat(previous.OutputAmount);
        const QVariant unitCost = previous.UnitCost();
        if (std::fabs(received - produced) < 0.05) {
            line.SemiPrice = unitCost;
        } else if (!IsZero(received)) {
            // The previous section's cost spread over the quantity received.
            line.SemiPrice = unitCost.isNull()
                                 ? QVariant()
                                 : QVariant(VariantToFloat(unitCost) * produced / received);
        }
    }
    // A section that did nothing passes its input straight on.
    for (int i = 1; i < SectionCount - 1; ++i) {
        // This pass runs after the pricing pass, so for an empty printing or lamination section it
        // overwrites what the next section got with the unit cost and output of the section before
        // the empty one, and clears the empty section's own input.
        TLineObj &line = Line(i);
        if (!line.IsEmpty())
            continue;
        TLineObj &next = Line(i + 1);
        next.SemiPrice = line.Prev->UnitCost();
        next.SemiAmount = line.Prev->OutputAmount;
        line.SemiAmount = QVariant();
        line.SemiPrice = QVariant();
    }
}

QString HoursText(const QVariant &hours)
{
    if (!hours.isValid() || hours.isNull())
        return QString();
    // Rounds to whole minutes before splitting: 49.5 hours is 2970 minutes, that is 2 days and 90
    // minutes, shown as "2 01:30"; 0.999 hours rounds to 60 minutes, "01:00".
    const qint64 minutes = std::llround(VariantToFloat(hours) * 60);
    const qint64 days = minutes / (24 * 60);
    const qint64 rest = minutes % (24 * 60);
    const QString time = QStringLiteral("%1:%2")
                             .arg(rest / 60, 2, 10, QLatin1Char('0'))
                             .arg(rest % 60, 2, 10, QLatin1Char('0'));
    return days != 0 ? QStringLiteral("%1 %2").arg(days).arg(time) : time;
}

QVariant PlannedRawSum(const QList<PlanRaw> &raws, const QVariant &unitId)
{
    // The unit is compared as an integer, so a Null or missing id reads as 0 and returns at once.
    const qint64 unit = unitId.toLongLong();
    if (unit == 0)
        return QVariant();
    QVariant sum;
    for (const PlanRaw &raw : raws) {
        if (raw.unitId == unit && !raw.plate)
            sum = VariantToFloat(sum) + VariantToFloat(raw.sum);
    }
    return sum;
}

void FillPlan(TInvObj &plan, const QList<PlanTime> &times, const QList<PlanRaw> &raws)
{
    const auto hoursOf = [&times](const QVariant &lineId, auto accept) {
        double sum = 0;
        for (const PlanTime &time : times) {
            if (time.lineId == lineId.toLongLong() && accept(time.extId))
                sum += VariantToFloat(time.hours);
        }
        return sum;
    };
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        TLineObj &line = plan.Line(i);
        line.SemiAmount = 1;
        if (i == 0) {
            // The plate section splits its hours: items with extId 1 go to ClicheHours, all others
            // to WorkHours. Its semi price is the planned sum of every plate material line,
            // whatever unit that line belongs to.
            line.WorkHours = hoursOf(line.LineId, [](int ext) { return ext != 1; });
            line.ClicheHours = hoursOf(line.LineId, [](int ext) { return ext == 1; });
            double plates = 0;
            for (const PlanRaw &raw : raws) {
                if (raw.plate)
                    plates += VariantToFloat(raw.sum);
            }
            line.SemiPrice = plates;
        } else {
            line.WorkHours = hoursOf(line.LineId, [](int) { return true; });
            // Only UnitId is summed; UnitId2 and UnitId3 are not consulted. Printing also takes
            // the non-plate raw sum of the plate section's unit.
            QVariant price = PlannedRawSum(raws, line.UnitId);
            if (i == 1) {
                const QVariant plates = PlannedRawSum(raws, plan.First().UnitId);
                if (!plates.isNull())
                    price = VariantToFloat(price) + VariantToFloat(plates);
            }
            line.SemiPrice = price;
        }
    }
}

PreliminaryTotals Preliminary(const TInvObj &plan, double extraUnitCost, const QVariant &amount)
{
    PreliminaryTotals totals;
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        const TLineObj &line = plan.Line(i);
        totals.semiCost += line.SemiCost();
        totals.statCost += VariantToFloat(line.StatCost);
        totals.rawTotal += line.RawTotal();
        totals.workCost += line.WorkCost();
        totals.orderCost += line.OrderCost();
    }
    // The first section is taken back out of the raw, work and order totals, while the semi and
    // statistical totals keep it. It is reported alone as clicheCost, which counts only its
    // WorkHours and not its tuning hours.
    const TLineObj &first = plan.First();
    totals.rawTotal -= first.RawTotal();
    totals.workCost -= first.WorkCost();
    totals.orderCost -= first.WorkCost() + first.RawTotal();
    const double planned = VariantToFloat(amount);
    if (!IsZero(planned))
        totals.unitCost = totals.orderCost / planned + extraUnitCost;
    totals.clicheCost =
        first.RawTotal() + VariantToFloat(first.WorkHours) * VariantToFloat(first.HourPrice);
    return totals;
}

} // namespace vesk
