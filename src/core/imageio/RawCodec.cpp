#include "imageio/RawCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/ImageScaling.h"
#include "imageio/JpegCodec.h"
#include "imageio/Orientation.h"
#include "imageio/PhaseOneHeader.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include <QColorSpace>
#include <QThread>

#include <climits>
#include <memory>

#include <libraw/libraw.h>

// LibRaw parallelises parts of its develop with OpenMP. Half-size develops run
// one file per pool thread and are held to one thread each; a full-size develop,
// which someone waits for at 100 %, gets the cores. Weak: resolved from the OpenMP
// runtime LibRaw brings along, absent when it was built without one.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace {

constexpr unsigned rawOptions = LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK;

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// An instance lent to one call; given back to its thread's spare slot afterwards.
struct RawReturner {
    void operator()(LibRaw* raw) const;
};
using Raw = std::unique_ptr<LibRaw, RawReturner>;

// LibRaw keeps several hundred KiB of state per instance: never on the stack,
// and built once per thread rather than once per file.
thread_local std::unique_ptr<LibRaw> spareRaw;

void RawReturner::operator()(LibRaw* raw) const
{
    raw->recycle();
    if (spareRaw)
        delete raw;
    else
        spareRaw.reset(raw);
}

Raw lendRaw()
{
    // recycle() keeps the caller's output parameters: each loan starts from the defaults.
    static const libraw_output_params_t defaults = std::make_unique<LibRaw>(rawOptions)->imgdata.params;
    Raw raw(spareRaw ? spareRaw.release() : new LibRaw(rawOptions));
    raw->imgdata.params = defaults;
    return raw;
}

Raw openRaw(const QString& path)
{
    QFile file;
    if (!NativeFile::openForReading(file, path) || PhaseOneHeader::pointsPastEnd(file))
        return nullptr;
    file.close();
    Raw raw = lendRaw();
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

// Whether the thumbnail LibRaw found is a JPEG stored as is, which can be read
// without LibRaw.
bool isPlainJpeg(LibRaw& raw, qint64 offset, qint64 length)
{
    LibRaw_abstract_datastream* input = raw.get_internal_data_pointer()->internal_data.input;
    unsigned char marker[3] = {};
    return input && offset > 0 && length > 3 && length <= DecodeLimits::maxEmbeddedPreviewBytes
        && offset + length <= input->size() && input->seek(offset, SEEK_SET) == 0
        && input->read(marker, 1, 3) == 3 && marker[0] == 0xFF && marker[1] == 0xD8 && marker[2] == 0xFF;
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

int previewLongSide(QSize size, int minShortSide)
{
    return size.isEmpty() ? 0 : ImageScaling::longSideCovering(size, minShortSide, INT_MAX);
}

std::optional<QImage> previewFromFile(const QString& path, const RawCodec::Info& info, int minShortSide)
{
    QFile file;
    if (!NativeFile::openForReading(file, path) || !file.seek(info.previewOffset))
        return std::nullopt;
    const QByteArray bytes = file.read(info.previewLength);
    if (bytes.size() != info.previewLength)
        return std::nullopt;
    return JpegCodec::decode(bytes, previewLongSide(info.previewSize, minShortSide));
}

std::optional<QImage> previewThroughLibRaw(const QString& path, int minShortSide)
{
    const Raw raw = openRaw(path);
    if (!raw || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return std::nullopt;
    const libraw_thumbnail_t& thumbnail = raw->imgdata.thumbnail;
    std::optional<QImage> image;
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG && thumbnail.thumb && thumbnail.tlength > 0) {
        image = JpegCodec::decode(QByteArrayView(thumbnail.thumb, thumbnail.tlength),
                                  previewLongSide(QSize(thumbnail.twidth, thumbnail.theight), minShortSide));
    } else if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        int error = LIBRAW_SUCCESS;
        const ProcessedImage processed(raw->dcraw_make_mem_thumb(&error));
        if (processed && error == LIBRAW_SUCCESS)
            image = toImage(*processed);
    }
    return image;
}

// Close to the camera's own rendering, as its embedded preview shows it: the
// camera's white balance, the sRGB tone curve, and a fixed exposure instead of
// LibRaw's auto-brightening, which stretches each picture to its brightest
// percent. Camera JPEGs sit about one stop above LibRaw's linear scaling: raw
// files keep that headroom for highlights the JPEG clips.
void setCameraLook(libraw_output_params_t& params)
{
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.no_auto_bright = 1;
    params.bright = 2.0f;
    params.gamm[0] = 1 / 2.4;
    params.gamm[1] = 12.92;
}

// LibRaw's PPG demosaic: on a par with the default AHD for the eye, and more than
// twice as fast, since AHD converts every pixel to CIELab for each of its two directions.
constexpr int ppgDemosaic = 2;

// The developed pixels, written by LibRaw straight into the image.
QImage developedImage(LibRaw& raw)
{
    int width = 0, height = 0, colors = 0, bits = 0;
    raw.get_mem_image_format(&width, &height, &colors, &bits);
    if (bits != 8 || (colors != 3 && colors != 1) || !DecodeLimits::allows(QSize(width, height)))
        return {};
    QImage image(width, height, colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull() || raw.copy_mem_image(image.bits(), int(image.bytesPerLine()), 0) != LIBRAW_SUCCESS)
        return {};
    return image;
}

// Whether an embedded preview of `preview` size is as sharp as the develop.
bool previewAsLargeAsDevelop(QSize preview, QSize developed)
{
    return !preview.isEmpty()
        && std::max(preview.width(), preview.height()) >= std::max(developed.width(), developed.height());
}

// The developed image, upright, in the look of the camera's embedded preview:
// half size when that still covers `minLongSide` (0: full size). Absent when the
// file does not develop.
std::optional<QImage> develop(const QString& path, int minLongSide)
{
    const Raw raw = openRaw(path);
    if (!raw)
        return std::nullopt;
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    libraw_output_params_t& params = raw->imgdata.params;
    params.half_size = minLongSide > 0 && std::max(sizes.width, sizes.height) / 2 >= minLongSide;
    setCameraLook(params);
    if (!params.half_size)
        params.user_qual = ppgDemosaic;
    if (omp_set_num_threads)
        omp_set_num_threads(params.half_size ? 1 : QThread::idealThreadCount());
    // LibRaw carries on past corrupt pixel data and develops a flat grey or black
    // frame; such a file has not developed (its embedded preview may still serve).
    if (raw->unpack() != LIBRAW_SUCCESS || raw->error_count() != 0 || raw->dcraw_process() != LIBRAW_SUCCESS)
        return std::nullopt;
    QImage image = developedImage(*raw);
    if (image.isNull())
        return std::nullopt;
    // LibRaw develops into sRGB unless told otherwise.
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

} // namespace

namespace RawCodec {

std::optional<Info> open(const QString& path)
{
    const Raw raw = openRaw(path);
    if (!raw)
        return std::nullopt;
    Info info;
    const libraw_thumbnail_t& thumbnail = raw->imgdata.thumbnail;
    const qint64 offset = raw->get_internal_data_pointer()->internal_data.toffset;
    if (isPlainJpeg(*raw, offset, thumbnail.tlength)) {
        info.previewOffset = offset;
        info.previewLength = thumbnail.tlength;
        info.previewSize = QSize(thumbnail.twidth, thumbnail.theight);
    }
    info.previewOrientation = orientationOfFlip(raw->imgdata.sizes.flip);
    info.previewInAdobeRgb = raw->imgdata.color.ExifColorSpace == LIBRAW_COLORSPACE_AdobeRGB;
    if (raw->adjust_sizes_info_only() != LIBRAW_SUCCESS)
        return std::nullopt;
    info.developedSize = QSize(raw->imgdata.sizes.iwidth, raw->imgdata.sizes.iheight);
    if (info.developedSize.isEmpty())
        return std::nullopt;
    return info;
}

std::optional<QImage> decode(const QString& path, const Info& info, int minLongSide)
{
    if (previewAsLargeAsDevelop(info.previewSize, info.developedSize)) {
        const QSize developed = info.developedSize;
        std::optional<QImage> preview = embeddedPreview(path, info, std::min(developed.width(), developed.height()));
        if (preview && previewAsLargeAsDevelop(preview->size(), developed))
            return preview;
    }
    return develop(path, minLongSide);
}

std::optional<QImage> embeddedPreview(const QString& path, const Info& info, int minShortSide)
{
    std::optional<QImage> image;
    if (info.previewLength > 0)
        image = previewFromFile(path, info, minShortSide);
    if (!image)
        image = previewThroughLibRaw(path, minShortSide);
    if (!image || image->isNull())
        return std::nullopt;
    // A preview without a profile of its own is in the colour space the camera was set to.
    if (!image->colorSpace().isValid())
        image->setColorSpace(info.previewInAdobeRgb ? QColorSpace::AdobeRgb : QColorSpace::SRgb);
    return Orientation::applied(*image, info.previewOrientation);
}

} // namespace RawCodec
