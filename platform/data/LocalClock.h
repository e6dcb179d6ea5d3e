#pragma once

#include <QtGlobal>
#include <array>
#include <limits>

namespace vesk {

// Converts between instants (milliseconds since 1970-01-01 UTC) and the local wall-clock
// milliseconds RowStore keeps for date-times. The local zone's offset is remembered per hour,
// and trusted only for hours in which it does not change, so a column of a million dates costs
// a few zone look-ups instead of one per value while daylight-saving changes stay exact.
// One object per thread: it is a cache, not shared state.
class LocalClock
{
public:
    qint64 toLocal(qint64 epochMs);
    qint64 toEpoch(qint64 localMs);

    // Local wall-clock milliseconds of the Unix epoch's day count origin (Julian day 2440588).
    static constexpr qint64 EpochDayMs = 2440588LL * 86400000LL;

private:
    static constexpr qint64 NoHour = std::numeric_limits<qint64>::min();
    struct Slot
    {
        qint64 hour = NoHour;
        qint64 offsetMs = 0;
    };
    static constexpr size_t Slots = 64;

    std::array<Slot, Slots> m_fromUtc;
    std::array<Slot, Slots> m_fromLocal;
};

} // namespace vesk
