#pragma once

#include <optional>

// What the grid is sorted by; the raw values are stored in user defaults.
enum class SortKey { name = 0, date = 1, captureDate = 2 };

namespace SortKeys {

// Construction from a raw value: nothing outside 0–2.
inline std::optional<SortKey> fromRawValue(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<SortKey>(raw);
}

// How stored and selected integers are read: 2 and 1 as such, anything else is name.
inline SortKey fromStoredValue(int raw) { return fromRawValue(raw).value_or(SortKey::name); }

inline int rawValue(SortKey key) { return static_cast<int>(key); }

} // namespace SortKeys
