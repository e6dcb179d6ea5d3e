/*
 * Each direction hashes the hour of its input into one of 64 slots and caches that hour's offset
 * only when the offset at the hour's first and last millisecond agree; otherwise each value is
 * looked up on its own.
 */
#include "LocalClock.h"

#include "RowStore.h"

#include <QDateTime>

namespace vesk {

namespace {

constexpr qint64 HourMs = 3600000;

// Rounds toward minus infinity, so -1 ms falls in hour -1 and not hour 0: C++ gives -1 / 3600000 =
// 0, which is corrected to -1.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

size_t slotOf(qint64 hour)
{
    // Going through unsigned keeps negative hours in range: hour -1 maps to slot 63.
    return size_t(quint64(hour) % 64);
}

qint64 offsetAtUtc(qint64 epochMs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime).offsetFromUtc()) * 1000;
}

} // namespace

qint64 LocalClock::toLocal(qint64 epochMs)
{
    const qint64 hour = floorDiv(epochMs, HourMs);
    Slot &slot = m_fromUtc[slotOf(hour)];
    if (slot.hour != hour) {
        const qint64 first = offsetAtUtc(hour * HourMs);
        if (first != offsetAtUtc(hour * HourMs + HourMs - 1)) // the offset changes this hour
            return EpochDayMs + epochMs + offsetAtUtc(epochMs);
        slot = {hour, first};
    }
    return EpochDayMs + epochMs + slot.offsetMs;
}

qint64 LocalClock::toEpoch(qint64 localMs)
{
    const qint64 hour = floorDiv(localMs, HourMs);
    Slot &slot = m_fromLocal[slotOf(hour)];
    if (slot.hour != hour) {
        const auto epochOf = [](qint64 local) {
            return RowStore::fromLocalMSecs(local).toMSecsSinceEpoch();
        };
        const qint64 start = hour * HourMs;
        const qint64 first = start - epochOf(start);
        // A skipped or repeated hour has no single answer: each value is asked on its own.
        if (first != start + HourMs - 1 - epochOf(start + HourMs - 1))
            return epochOf(localMs);
        slot = {hour, first};
    }
    return localMs - slot.offsetMs;
}

} // namespace vesk
