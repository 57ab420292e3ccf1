#pragma once

#include "imageio/ExifReader.h"
#include "imageio/ImageFormat.h"
#include "imageio/ImageProperties.h"
#include "imageio/RawCodec.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

// An image file opened for reading: the one way into every decoder. The back end
// is chosen from the file's content. Opening reads only the first bytes; each
// operation reads what it needs, so a source is cheap to keep and safe to use
// from several threads at once.
class ImageSource {
public:
    // Absent when the file cannot be read or is not an image we know.
    static std::optional<ImageSource> open(const QString& path);

    const QString& path() const { return m_path; }
    ImageFormat format() const { return m_format; }

    // The properties of image 0: its pixel size as the decoder delivers it and
    // what its tags say. Absent when nothing at all can be read. No pixel data
    // is decoded.
    std::optional<ImageProperties> properties() const;

    // Image 0 made from the full image (never an embedded preview), turned upright,
    // longer side at most `maxPixelSize`, in sRGB.
    std::optional<QImage> thumbnail(int maxPixelSize) const;

    // The pixel size of image 0 as the decoders deliver it, upright; absent when
    // the file does not tell it.
    std::optional<QSize> uprightSize() const;

    // The rectangle `upright` of image 0 at full size, turned upright, in sRGB:
    // the same pixels as that part of thumbnail() at full size. JPEG only, as
    // only its decoder reads a part; absent for other formats.
    std::optional<QImage> region(const QRect& upright) const;

    // Image 0 at full size in sRGB, orientation tags not applied (for our own cached
    // thumbnail files, which carry none). HEIF, JPEG XL and RAW decoders deliver
    // their images upright, as their orientation is part of the image data.
    std::optional<QImage> image() const;

    // For RAW files: what LibRaw read when the file was opened (size, embedded
    // preview); files recognised by their signature alone are opened now.
    std::optional<RawCodec::Info> rawInfo() const;

private:
    ImageSource(QString path, ImageFormat format, std::optional<RawCodec::Info> raw = std::nullopt)
        : m_path(std::move(path)), m_format(format), m_raw(std::move(raw))
    {
    }

    // Longer side at least `minLongSide` where the source allows (0: full size).
    std::optional<QImage> decode(int minLongSide) const;
    std::optional<QSize> storedSize() const;
    // A decoded image of a format whose decoder leaves it as stored, in sRGB and
    // upright by the file's `tags`.
    static QImage managedAndTurned(QImage decoded, const ExifReader::Tags& tags);

    QString m_path;
    ImageFormat m_format;
    std::optional<RawCodec::Info> m_raw;
};
