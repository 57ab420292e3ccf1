#include "analysis/PerceptualHash.h"

#include "analysis/LumaPlane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int side = 32;     // the averaged plane
constexpr int kept = 8;      // frequencies kept along each axis

using Block = std::array<double, side * side>;

// cos((2x + 1) u π / 2N) for the frequencies kept, skipping u = 0.
const std::array<double, kept * side>& cosines()
{
    static const std::array<double, kept * side> table = [] {
        std::array<double, kept * side> values{};
        for (int u = 0; u < kept; ++u)
            for (int x = 0; x < side; ++x)
                values[size_t(u * side + x)] = std::cos((2 * x + 1) * (u + 1) * std::numbers::pi / (2 * side));
        return values;
    }();
    return table;
}

// Mean of each cell of a side × side grid over the plane; every cell holds at
// least one pixel, so a plane smaller than the grid repeats its pixels.
Block averaged(const LumaPlane& plane)
{
    Block block{};
    for (int cy = 0; cy < side; ++cy) {
        const int y0 = cy * plane.height / side;
        const int y1 = std::max(y0 + 1, (cy + 1) * plane.height / side);
        for (int cx = 0; cx < side; ++cx) {
            const int x0 = cx * plane.width / side;
            const int x1 = std::max(x0 + 1, (cx + 1) * plane.width / side);
            int sum = 0;
            for (int y = y0; y < y1; ++y) {
                const quint8* row = plane.row(y);
                for (int x = x0; x < x1; ++x)
                    sum += row[x];
            }
            block[size_t(cy * side + cx)] = double(sum) / ((y1 - y0) * (x1 - x0));
        }
    }
    return block;
}

} // namespace

namespace PerceptualHash {

quint64 of(const LumaPlane& plane)
{
    if (plane.width <= 0 || plane.height <= 0)
        return 0;
    const Block block = averaged(plane);
    const auto& cos = cosines();

    // Rows first (side × kept), then columns (kept × kept).
    std::array<double, side * kept> rows{};
    for (int y = 0; y < side; ++y)
        for (int u = 0; u < kept; ++u) {
            double sum = 0;
            for (int x = 0; x < side; ++x)
                sum += block[size_t(y * side + x)] * cos[size_t(u * side + x)];
            rows[size_t(y * kept + u)] = sum;
        }
    std::array<double, kept * kept> coefficients{};
    for (int v = 0; v < kept; ++v)
        for (int u = 0; u < kept; ++u) {
            double sum = 0;
            for (int y = 0; y < side; ++y)
                sum += rows[size_t(y * kept + u)] * cos[size_t(v * side + y)];
            coefficients[size_t(v * kept + u)] = sum;
        }

    std::array<double, kept * kept> sorted = coefficients;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    quint64 hash = 0;
    for (size_t i = 0; i < coefficients.size(); ++i)
        if (coefficients[i] > median)
            hash |= quint64(1) << i;
    return hash;
}

} // namespace PerceptualHash
