#pragma once

#include <QtGlobal>

struct LumaPlane;

namespace PerceptualHash {

// 64-bit DCT hash: the plane averaged down to 32 × 32, its 8 × 8 lowest
// frequencies after the constant ones, each bit set where the coefficient lies
// above their median. Crops, shifts and rescales of a scene move few bits.
quint64 of(const LumaPlane& plane);

} // namespace PerceptualHash
