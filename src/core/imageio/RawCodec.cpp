#include "imageio/RawCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/ImageScaling.h"
#include "imageio/JpegCodec.h"
#include "imageio/Orientation.h"
#include "platform/FilePath.h"

#include <QColorSpace>

#include <climits>
#include <memory>

#include <libraw/libraw.h>

// LibRaw parallelises its develop with OpenMP; we already run one file per pool
// thread, so each call is held to one thread. Weak: resolved from the OpenMP
// runtime LibRaw brings along, absent when it was built without one.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace {

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// LibRaw keeps several hundred KiB of state per instance: never on the stack.
std::unique_ptr<LibRaw> openRaw(const QString& path)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    if (raw->open_file(FilePath::toNative(path).constData()) != LIBRAW_SUCCESS)
        return nullptr;
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    if (!DecodeLimits::allows(QSize(sizes.raw_width, sizes.raw_height)))
        return nullptr;
    return raw;
}

// The flip LibRaw reports, as an EXIF orientation (it knows only these four).
int orientationOfFlip(int flip)
{
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

QImage toImage(const libraw_processed_image_t& processed)
{
    if (processed.type != LIBRAW_IMAGE_BITMAP || processed.bits != 8 || (processed.colors != 3 && processed.colors != 1))
        return {};
    const QImage::Format format = processed.colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    const qsizetype stride = qsizetype(processed.width) * processed.colors;
    if (qsizetype(processed.data_size) < stride * processed.height)
        return {};
    // The view borrows LibRaw's buffer; copy() detaches it before that is freed.
    return QImage(processed.data, processed.width, processed.height, stride, format).copy();
}

} // namespace

namespace RawCodec {

std::optional<QSize> developedSize(const QString& path)
{
    const std::unique_ptr<LibRaw> raw = openRaw(path);
    if (!raw || raw->adjust_sizes_info_only() != LIBRAW_SUCCESS)
        return std::nullopt;
    const QSize size(raw->imgdata.sizes.iwidth, raw->imgdata.sizes.iheight);
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> develop(const QString& path, int minLongSide)
{
    const std::unique_ptr<LibRaw> raw = openRaw(path);
    if (!raw)
        return std::nullopt;
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    libraw_output_params_t& params = raw->imgdata.params;
    params.half_size = minLongSide > 0 && std::max(sizes.width, sizes.height) / 2 >= minLongSide;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    if (omp_set_num_threads)
        omp_set_num_threads(1);
    // LibRaw carries on past corrupt pixel data and develops a flat grey or black
    // frame; such a file has not developed (its embedded preview may still serve).
    if (raw->unpack() != LIBRAW_SUCCESS || raw->error_count() != 0 || raw->dcraw_process() != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = LIBRAW_SUCCESS;
    const ProcessedImage processed(raw->dcraw_make_mem_image(&error));
    if (!processed || error != LIBRAW_SUCCESS)
        return std::nullopt;
    QImage image = toImage(*processed);
    if (image.isNull())
        return std::nullopt;
    // LibRaw develops into sRGB unless told otherwise.
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

std::optional<QImage> embeddedPreview(const QString& path, int minShortSide)
{
    const std::unique_ptr<LibRaw> raw = openRaw(path);
    if (!raw || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return std::nullopt;
    const libraw_thumbnail_t& thumbnail = raw->imgdata.thumbnail;
    std::optional<QImage> image;
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG && thumbnail.thumb && thumbnail.tlength > 0) {
        const QSize size(thumbnail.twidth, thumbnail.theight);
        const int minLongSide = size.isEmpty() ? 0 : ImageScaling::longSideCovering(size, minShortSide, INT_MAX);
        image = JpegCodec::decode(QByteArrayView(thumbnail.thumb, thumbnail.tlength), minLongSide);
    } else if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        int error = LIBRAW_SUCCESS;
        const ProcessedImage processed(raw->dcraw_make_mem_thumb(&error));
        if (processed && error == LIBRAW_SUCCESS)
            image = toImage(*processed);
    }
    if (!image || image->isNull())
        return std::nullopt;
    // A preview without a profile of its own is in the colour space the camera
    // was set to, which the Exif colour space (or "R03" interoperability) names.
    if (!image->colorSpace().isValid())
        image->setColorSpace(raw->imgdata.color.ExifColorSpace == LIBRAW_COLORSPACE_AdobeRGB ? QColorSpace::AdobeRgb
                                                                                             : QColorSpace::SRgb);
    return Orientation::applied(*image, orientationOfFlip(raw->imgdata.sizes.flip));
}

} // namespace RawCodec
