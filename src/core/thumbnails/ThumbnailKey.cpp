/*
 * Turns modification times into millisecond key stamps and hashes keys by mixing all four fields.
 */
#include "ThumbnailKey.h"

#include <cstdint>

qint64 ThumbnailKey::stampFor(Timestamp modificationDate)
{
    constexpr std::int64_t nanosPerMilli = 1'000'000;
    const std::int64_t nanos = modificationDate.time_since_epoch().count();
    std::int64_t millis = nanos / nanosPerMilli;
    const std::int64_t remainder = nanos % nanosPerMilli; // carries the sign of nanos
    // Division truncates toward zero, so the remainder decides the rounding: -1,500,000 ns gives
    // -1 ms and remainder -500,000, which steps down to -2.
    if (remainder >= nanosPerMilli / 2)
        ++millis;
    else if (remainder <= -nanosPerMilli / 2)
        --millis;
    return millis;
}

size_t qHash(const ThumbnailKey& key, size_t seed) noexcept
{
    // Unsigned, so the mixing wraps instead of overflowing.
    quint64 hash = qHash(key.url);
    hash = hash * 31 + static_cast<quint64>(key.bucket);
    hash = hash * 31 + static_cast<quint64>(key.scaleBand);
    hash = hash * 31 + static_cast<quint64>(key.stamp);
    // The seed enters only here, after the fields are mixed.
    return qHash(hash, seed);
}
