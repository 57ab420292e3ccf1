#include "analysis/FocusGrid.h"

#include "analysis/LumaPlane.h"

#include <algorithm>
#include <cmath>

namespace {

// Squared gradient per pixel added below every patch's gradient energy: smooth
// ramps, whose 8-bit steps look crisp, score near zero.
constexpr qint64 gradientFloor = 10;

// Standard deviation of luminance, in levels, at which a patch's score counts
// half: below it a patch holds little more than noise, whose crisp pixel-to-pixel
// steps would otherwise look like focus.
constexpr double contrastKnee = 3.0;

// Smallest patch side in pixels, so that a small plane still gets patches
// large enough to hold an edge.
constexpr int minPatchSide = 8;

struct Energy {
    qint64 laplacian = 0;
    qint64 gradient = 0;
    qint64 sum = 0;
    qint64 squares = 0;
    qint64 pixels = 0;
};

} // namespace

FocusGrid FocusGrid::of(const LumaPlane& plane)
{
    FocusGrid grid;
    // The 3 × 3 neighbourhood needs a pixel on each side.
    if (plane.width < 3 || plane.height < 3)
        return grid;
    grid.columns = std::clamp(plane.width / minPatchSide, 1, maxCells);
    grid.rows = std::clamp(plane.height / minPatchSide, 1, maxCells);
    std::vector<Energy> energy(size_t(grid.columns) * size_t(grid.rows));

    const int w = plane.width;
    for (int y = 1; y < plane.height - 1; ++y) {
        const quint8* up = plane.row(y - 1);
        const quint8* mid = plane.row(y);
        const quint8* down = plane.row(y + 1);
        Energy* rowEnergy = energy.data() + size_t(y * grid.rows / plane.height) * size_t(grid.columns);
        for (int column = 0; column < grid.columns; ++column) {
            const int x0 = std::max(1, column * w / grid.columns);
            const int x1 = std::min(w - 1, (column + 1) * w / grid.columns);
            qint64 laplacian = 0;
            qint64 gradient = 0;
            qint64 sum = 0;
            qint64 squares = 0;
            for (int x = x0; x < x1; ++x) {
                const int l = 4 * mid[x] - mid[x - 1] - mid[x + 1] - up[x] - down[x];
                const int gx = mid[x + 1] - mid[x - 1];
                const int gy = down[x] - up[x];
                laplacian += l * l;
                gradient += gx * gx + gy * gy;
                sum += mid[x];
                squares += mid[x] * mid[x];
            }
            Energy& patch = rowEnergy[column];
            patch.laplacian += laplacian;
            patch.gradient += gradient;
            patch.sum += sum;
            patch.squares += squares;
            patch.pixels += std::max(0, x1 - x0);
        }
    }
    grid.scores.reserve(energy.size());
    for (const Energy& patch : energy) {
        const double n = double(patch.pixels);
        const double variance = std::max(0.0, double(patch.squares) / n - std::pow(double(patch.sum) / n, 2));
        // A steep knee: patches of some contrast keep nearly all their score.
        const double weight = variance * variance / (variance * variance + std::pow(contrastKnee, 4));
        const double below = double(patch.gradient) + n * gradientFloor;
        grid.scores.push_back(below > 0 ? float(weight * std::sqrt(double(patch.laplacian) / below)) : 0.0f);
    }
    return grid;
}

float FocusGrid::percentile(double share) const
{
    if (scores.empty())
        return 0;
    std::vector<float> sorted = scores;
    const auto nth = sorted.begin() + qsizetype(std::lround(share * double(sorted.size() - 1)));
    std::nth_element(sorted.begin(), nth, sorted.end());
    return *nth;
}

QPointF FocusGrid::sharpest() const
{
    if (scores.empty())
        return {0.5, 0.5};
    // Patches beyond the border count as unsharp, so the block that wins is one
    // whose sharpness fills it, not a corner with fewer neighbours to share.
    double best = -1;
    QPointF centre(0.5, 0.5);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            double sum = 0;
            for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
                for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1); ++c)
                    sum += scores[size_t(r * columns + c)];
            if (sum > best) {
                best = sum;
                centre = QPointF((column + 0.5) / columns, (row + 0.5) / rows);
            }
        }
    }
    return centre;
}
