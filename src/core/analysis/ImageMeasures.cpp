#include "analysis/ImageMeasures.h"

#include "analysis/FocusGrid.h"
#include "analysis/LumaPlane.h"
#include "analysis/PerceptualHash.h"

#include <QList>

#include <algorithm>

#include <bit>
#include <cmath>

namespace {

// The image's focus is the score its sharpest 5 % of patches reach: a subject
// filling a tenth of the frame decides it, a stray sharp patch does not.
constexpr double focusPercentile = 0.95;

// Below this focus a frame is soft wherever one looks. Calibrated on camera
// photographs: sharp frames score 0.70 and up, frames sharp only in a tenth of
// their area 0.61 and up, frames softened all over by a Gaussian of 2 working
// pixels 0.38 at most.
constexpr float blurryFloor = 0.5f;

// A frame is soft beside its burst below this share of the best frame's focus:
// about half as crisp edges again as the best frame's.
constexpr float burstShare = 0.7f;

// Luminance at or beyond these levels counts as clipped.
constexpr int highLevel = 250;
constexpr int lowLevel = 5;
// Shares worth a mark: blown highlights show sooner than crushed shadows, which
// night scenes have by nature.
constexpr float highMark = 0.03f;
constexpr float lowMark = 0.15f;

// Most bits two frames of one scene differ by. On camera photographs a frame
// moved by 2 % and rescaled differs by at most 10 bits, different scenes by 20
// or more.
constexpr int alikeBits = 14;

// Stored values are whole multiples of these steps, so a decoded copy compares
// equal to the measured one.
constexpr float shareSteps = 10000;
constexpr double positionSteps = 1000;
constexpr int encodingVersion = 1;

float quantised(double value, double steps)
{
    return float(std::round(value * steps) / steps);
}

std::optional<int> number(const QByteArray& field, int max)
{
    for (char c : field)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const int value = field.toInt(&ok);
    if (!ok || field.isEmpty() || value > max)
        return std::nullopt;
    return value;
}

} // namespace

ImageMeasures ImageMeasures::of(const QImage& upright)
{
    ImageMeasures measures;
    const LumaPlane plane = LumaPlane::of(upright, workingSize);
    if (plane.pixels.empty())
        return measures;

    const FocusGrid grid = FocusGrid::of(plane);
    measures.focus = quantised(grid.percentile(focusPercentile), shareSteps);
    const QPointF sharpest = grid.sharpest();
    measures.sharpest = QPointF(std::round(sharpest.x() * positionSteps) / positionSteps,
                                std::round(sharpest.y() * positionSteps) / positionSteps);

    qsizetype high = 0;
    qsizetype low = 0;
    for (quint8 level : plane.pixels) {
        high += level >= highLevel;
        low += level <= lowLevel;
    }
    const double count = double(plane.pixels.size());
    measures.clippedHigh = quantised(high / count, shareSteps);
    measures.clippedLow = quantised(low / count, shareSteps);
    measures.hash = PerceptualHash::of(plane);
    return measures;
}

bool ImageMeasures::isBlurry() const
{
    return focus < blurryFloor;
}

bool ImageMeasures::highlightsClipped() const
{
    return clippedHigh >= highMark;
}

bool ImageMeasures::shadowsClipped() const
{
    return clippedLow >= lowMark;
}

bool ImageMeasures::isBlurryBeside(float focus, float bestFocus)
{
    return focus < bestFocus * burstShare;
}

// "<version> <focus> <x> <y> <high> <low> <hash>": focus and shares in
// ten-thousandths, the position in thousandths, the hash in 16 hex digits.
QByteArray ImageMeasures::encoded() const
{
    return QByteArray::number(encodingVersion) + ' ' + QByteArray::number(std::lround(focus * shareSteps)) + ' '
        + QByteArray::number(std::lround(sharpest.x() * positionSteps)) + ' '
        + QByteArray::number(std::lround(sharpest.y() * positionSteps)) + ' '
        + QByteArray::number(std::lround(clippedHigh * shareSteps)) + ' '
        + QByteArray::number(std::lround(clippedLow * shareSteps)) + ' '
        + QByteArray::number(hash, 16).rightJustified(16, '0');
}

std::optional<ImageMeasures> ImageMeasures::decoded(QByteArrayView text)
{
    const QList<QByteArray> fields = text.toByteArray().split(' ');
    if (fields.size() != 7 || fields[0] != QByteArray::number(encodingVersion))
        return std::nullopt;
    const std::optional<int> focus = number(fields[1], 1'000'000);
    const std::optional<int> x = number(fields[2], int(positionSteps));
    const std::optional<int> y = number(fields[3], int(positionSteps));
    const std::optional<int> high = number(fields[4], int(shareSteps));
    const std::optional<int> low = number(fields[5], int(shareSteps));
    const QByteArray& hash = fields[6];
    const bool hexHash = hash.size() == 16
        && std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!focus || !x || !y || !high || !low || !hexHash || *high + *low > int(shareSteps))
        return std::nullopt;
    ImageMeasures measures;
    measures.focus = quantised(*focus / double(shareSteps), shareSteps);
    measures.sharpest = QPointF(*x / positionSteps, *y / positionSteps);
    measures.clippedHigh = quantised(*high / double(shareSteps), shareSteps);
    measures.clippedLow = quantised(*low / double(shareSteps), shareSteps);
    measures.hash = hash.toULongLong(nullptr, 16);
    return measures;
}

int hashDistance(quint64 a, quint64 b)
{
    return std::popcount(a ^ b);
}

bool areAlike(quint64 a, quint64 b)
{
    return hashDistance(a, b) <= alikeBits;
}
