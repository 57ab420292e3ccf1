#pragma once

#include <QString>

#include <optional>

// One colour label per image, as culling tools share them. The numbers are what
// the labels file stores; the English names are what sidecars hold.
enum class ColourLabel { none = 0, red = 1, yellow = 2, green = 3, blue = 4, purple = 5 };

namespace ColourLabels {

// The stored number back to a label; nothing for a number no label has.
std::optional<ColourLabel> fromStoredValue(int value);

// "Red" … "Purple" as sidecars write them; empty for none.
QString englishName(ColourLabel label);

// "红色" … "紫色" for captions and the inspector; empty for none.
QString displayName(ColourLabel label);

// A name as sidecars and searches write it: the English names in any case and
// the Chinese ones (红 or 红色 …). Nothing for anything else, blank included.
std::optional<ColourLabel> fromName(const QString& name);

} // namespace ColourLabels
