#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPointF>

#include <optional>

// What one look at a photograph tells about it, measured on the same decoded
// pixels as its thumbnail: how sharp it is and where, how much is clipped, and a
// hash that finds the frames of one scene.
struct ImageMeasures {
    // Longer side of the luminance the measures are taken on: what a 24 MP
    // JPEG decodes to at its smallest DCT scale, so measuring costs the
    // thumbnail no larger decode, and large enough that one frame's blur shows
    // at it; fixed so that scores compare across cameras.
    static constexpr int workingSize = 768;
    // The least longer side a decode for measuring needs: a DCT-scaled JPEG
    // or RAW preview this close to the working size is measured as it is
    // decoded, so that measuring needs no larger decode than the thumbnail's.
    static constexpr int decodedSize = workingSize * 5 / 6;

    float focus = 0;         // contrast-normalised sharpness of the sharpest patches; higher is sharper; comparable across cameras
    QPointF sharpest{0.5, 0.5}; // centre of the sharpest region, as fractions (0..1) of the upright image's width and height
    float clippedHigh = 0;   // share of pixels blown out
    float clippedLow = 0;    // share crushed to black
    quint64 hash = 0;        // perceptual hash: alike images differ in few bits

    // Any format and size; scales to the working size itself (a smaller image is
    // measured as it is). A null image measures as all zero.
    static ImageMeasures of(const QImage& upright);
    bool isBlurry() const;   // below the absolute floor: the mark of a frame standing alone
    bool isClipped() const { return highlightsClipped() || shadowsClipped(); } // clipping worth a warning mark
    bool highlightsClipped() const; // enough blown out for the mark
    bool shadowsClipped() const;    // enough crushed for the mark
    static bool isBlurryBeside(float focus, float bestFocus); // well below its burst's best
    // Compact, versioned text for storage inside a cached thumbnail file (under 60 bytes).
    QByteArray encoded() const;
    // Absent for anything `encoded` does not make: it comes from a file on disk.
    static std::optional<ImageMeasures> decoded(QByteArrayView text);
    bool operator==(const ImageMeasures&) const = default;
};

int hashDistance(quint64 a, quint64 b); // bits that differ
bool areAlike(quint64 a, quint64 b);    // near enough to be frames of one burst
