#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Camera RAW through LibRaw (thread-safe build). Each thread keeps one LibRaw
// instance and reuses it: building one clears about a megabyte of state.
namespace RawCodec {

// What opening a file as a RAW tells, kept so that nothing opens it twice.
struct Info {
    // The developed image's size (turned upright, as the developer delivers it).
    QSize developedSize;
    // The largest embedded preview when it is a plain JPEG inside the file:
    // where it lies, its stored size and the EXIF orientation that stands it upright.
    qint64 previewOffset = 0;
    qint64 previewLength = 0;
    QSize previewSize;
    int previewOrientation = 1;
    // The camera was set to Adobe RGB (Exif colour space or "R03" interoperability):
    // the colour space of a preview that carries no profile of its own.
    bool previewInAdobeRgb = false;
};

// Absent when LibRaw does not read the file as a RAW (or the file is one whose
// header would send LibRaw into an endless loop).
std::optional<Info> open(const QString& path);

// The image for `minLongSide` (0: full size), upright: the embedded preview where
// the camera stored one as large as the develop, else the develop, half size when
// that still covers `minLongSide`, in the look of the camera's preview. Absent
// when the file does not develop.
std::optional<QImage> decode(const QString& path, const Info& info, int minLongSide);

// The camera's embedded preview, upright, decoded at the smallest DCT scale whose
// shorter side still covers `minShortSide`. A JPEG preview `info` locates is read
// straight from the file. Absent when there is none or it does not decode.
std::optional<QImage> embeddedPreview(const QString& path, const Info& info, int minShortSide);

} // namespace RawCodec
