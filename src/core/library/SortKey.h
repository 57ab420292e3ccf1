#pragma once

#include <optional>

// What the grid is sorted by; the raw values are stored in user defaults.
// focus: the focus score the culling help measured, for picking the sharpest frames.
enum class SortKey { name = 0, date = 1, captureDate = 2, focus = 3 };

namespace SortKeys {

// Construction from a raw value: nothing outside 0–3.
inline std::optional<SortKey> fromRawValue(int raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<SortKey>(raw);
}

// How stored and selected integers are read: 1–3 as such, anything else is name.
inline SortKey fromStoredValue(int raw) { return fromRawValue(raw).value_or(SortKey::name); }

inline int rawValue(SortKey key) { return static_cast<int>(key); }

} // namespace SortKeys
