#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>

// A point in time with the file system's nanosecond precision.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

namespace Timestamps {

// The earliest representable moment: the date of files that report none.
constexpr Timestamp distantPast() { return Timestamp::min(); }

// Nanoseconds span the years 1677–2262; dates beyond saturate at these ends,
// so a file dated 2300 still sorts after every other and one dated 1600
// before every other, yet apart from the files with no date at all.
constexpr Timestamp earliest() { return distantPast() + std::chrono::nanoseconds(1); }
constexpr Timestamp latest() { return Timestamp::max(); }

constexpr Timestamp fromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    // Range checks come before the multiplication to nanoseconds, which would overflow.
    constexpr auto lowest = std::chrono::ceil<std::chrono::seconds>(earliest().time_since_epoch()).count();
    constexpr auto highest = std::chrono::floor<std::chrono::seconds>(latest().time_since_epoch()).count();
    if (seconds < lowest)
        return earliest();
    if (seconds > highest)
        return latest();
    const Timestamp whole{std::chrono::seconds(seconds)};
    const std::chrono::nanoseconds fraction(nanoseconds);
    return whole > latest() - fraction ? latest() : whole + fraction;
}

// Saturates like fromUnix().
inline Timestamp fromDateTime(const QDateTime& dateTime)
{
    using std::chrono::milliseconds;
    constexpr auto lowest = std::chrono::ceil<milliseconds>(earliest().time_since_epoch()).count();
    constexpr auto highest = std::chrono::floor<milliseconds>(latest().time_since_epoch()).count();
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    if (ms < lowest)
        return earliest();
    if (ms > highest)
        return latest();
    return Timestamp(milliseconds(ms));
}

inline QDateTime toDateTime(Timestamp timestamp)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(timestamp.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

} // namespace Timestamps
