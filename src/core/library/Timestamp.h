#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>

// A point in time with the file system's nanosecond precision.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

namespace Timestamps {

// The earliest representable moment: the date of files that report none.
constexpr Timestamp distantPast() { return Timestamp::min(); }

inline Timestamp fromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return Timestamp(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds));
}

// Clamped to the representable range (nanoseconds span the years 1677–2262).
inline Timestamp fromDateTime(const QDateTime& dateTime)
{
    using std::chrono::milliseconds;
    constexpr auto lowest = std::chrono::ceil<milliseconds>(Timestamp::min().time_since_epoch()).count();
    constexpr auto highest = std::chrono::floor<milliseconds>(Timestamp::max().time_since_epoch()).count();
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    if (ms < lowest)
        return Timestamp::min();
    if (ms > highest)
        return Timestamp::max();
    return Timestamp(milliseconds(ms));
}

inline QDateTime toDateTime(Timestamp timestamp)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(timestamp.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

} // namespace Timestamps
