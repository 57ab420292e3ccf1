#pragma once

#include <QPointF>

#include <vector>

struct LumaPlane;

// Sharpness of each patch of a grid laid over a luminance plane. A patch scores
// the energy of its Laplacian against that of its gradient: the ratio falls as
// edges widen, whatever their contrast, so a dim or low-contrast patch is judged
// by how crisp its detail is, not by how bright. Patches with hardly any contrast,
// where only noise remains, are weighted down to zero, and a small floor under
// the gradient energy keeps smooth ramps there too.
struct FocusGrid {
    static constexpr int maxCells = 16; // patches along each side on a large plane

    int columns = 0;
    int rows = 0;
    std::vector<float> scores; // row after row; empty when the plane is too small to measure

    static FocusGrid of(const LumaPlane& plane);

    // The score below which `share` (0..1) of the patches lie; 0 without patches.
    float percentile(double share) const;

    // Centre of the sharpest 3 × 3 block of patches, as fractions of the plane's
    // width and height; the middle without patches.
    QPointF sharpest() const;
};
