#include "imageio/JpegCodec.h"

#include "imageio/DecodeLimits.h"
#include "platform/NativeFile.h"

#include <QColorSpace>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <jpeglib.h>

namespace {

// Progressive files with thousands of tiny scans take minutes to decode; real
// encoders write about ten.
constexpr int maxScans = 500;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void failDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are counted, not printed: damaged data reads on with made-up pixels.
void countWarning(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}

void limitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > maxScans)
        failDecode(info);
}

// Adobe writes CMYK inverted; every CMYK JPEG we meet comes from its tools.
void cmykRowToRgb32(const JSAMPLE* cmyk, QRgb* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        out[x] = qRgb(cmyk[0] * k / 255, cmyk[1] * k / 255, cmyk[2] * k / 255);
    }
}

int scaleNumerator(QSize size, int minLongSide)
{
    const int longSide = std::max(size.width(), size.height());
    if (minLongSide <= 0)
        return 8;
    for (int numerator = 1; numerator < 8; ++numerator) {
        if ((longSide * numerator + 7) / 8 >= minLongSide)
            return numerator;
    }
    return 8;
}

// Rows and columns decoded beyond a region on each side: the upsampling of the
// region's edge pixels reads their neighbours, which must be decoded as well
// for the edges to match the full decode. One iMCU at the largest sampling.
constexpr int regionMargin = 16;

// Compressed data in memory, or a file libjpeg reads as it goes.
struct Input {
    QByteArrayView bytes;
    std::FILE* file = nullptr;
};

// Everything between setjmp and the last libjpeg call lives in this one frame,
// which holds no C++ object of its own: a longjmp out of libjpeg skips nothing.
// `icc` receives the embedded ICC profile (APP2, possibly in several chunks) of
// an RGB or grey image. With a `region` (stored pixels, full size) only the
// rows and columns around it are decoded; `image` then starts at
// `regionOrigin`, in stored pixels.
bool run(const Input& input, int minLongSide, const QRect* region, QSize* headerSize, QImage* image, QPoint* regionOrigin,
         QByteArray* icc)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failDecode;
    errors.manager.emit_message = countWarning;
    progress.progress_monitor = limitScans;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(DecodeLimits::maxJpegWorkingBytes);
    info.progress = &progress;
    if (input.file)
        jpeg_stdio_src(&info, input.file);
    else
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(input.bytes.data()),
                     static_cast<unsigned long>(input.bytes.size()));
    if (image)
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    *headerSize = QSize(int(info.image_width), int(info.image_height));
    if (!image || !DecodeLimits::allows(*headerSize)) {
        jpeg_destroy_decompress(&info);
        return image == nullptr;
    }

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX; // BGRX in memory is QImage's RGB32
    if (region && !QRect(QPoint(), *headerSize).contains(*region)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = region ? 8 : unsigned(scaleNumerator(*headerSize, minLongSide));
    info.scale_denom = 8;
    if (info.scale_num < 8) {
        // The image is downscaled afterwards anyway; the exact paths buy nothing visible.
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&info);
    JDIMENSION firstRow = 0;
    JDIMENSION endRow = info.output_height;
    if (region) {
        // Columns: libjpeg widens them to whole iMCUs and says where they begin.
        JDIMENSION left = JDIMENSION(std::max(region->left() - regionMargin, 0));
        JDIMENSION width = JDIMENSION(std::min(region->right() + 1 + regionMargin, headerSize->width())) - left;
        jpeg_crop_scanline(&info, &left, &width);
        firstRow = JDIMENSION(std::max(region->top() - regionMargin, 0));
        endRow = JDIMENSION(std::min(region->bottom() + 1 + regionMargin, headerSize->height()));
        if (jpeg_skip_scanlines(&info, firstRow) != firstRow) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        *regionOrigin = QPoint(int(left), int(firstRow));
    }
    *image = QImage(int(info.output_width), int(endRow - firstRow), QImage::Format_RGB32);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPARRAY scratch = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                          info.output_width * 4, 1)
                              : nullptr;
    // Stops after the last row wanted: nothing below is read.
    while (info.output_scanline < endRow) {
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(int(info.output_scanline - firstRow)));
        JSAMPROW row = scratch ? scratch[0] : reinterpret_cast<JSAMPROW>(line);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
        if (scratch)
            cmykRowToRgb32(scratch[0], line, info.output_width);
    }
    // A region stands in for the full image: made-up pixels from damaged data
    // must not pass for it.
    if (region && info.err->num_warnings > 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Read last, so that no longjmp can leak the profile libjpeg allocates. A CMYK
    // profile does not describe the RGB made above.
    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    if (!cmyk && jpeg_read_icc_profile(&info, &profile, &profileLength)) {
        *icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));
        std::free(profile);
    }
    // No jpeg_finish_decompress: it would only read on to the end marker.
    jpeg_destroy_decompress(&info);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, FileCloser>;

// A stdio stream of its own over the file opened by its bytes.
StdioFile openStream(const QString& path)
{
    QFile file;
    if (!NativeFile::openForReading(file, path))
        return nullptr;
    const int descriptor = ::dup(file.handle());
    if (descriptor < 0)
        return nullptr;
    StdioFile stream(::fdopen(descriptor, "rb"));
    if (!stream)
        ::close(descriptor);
    return stream;
}

std::optional<QSize> sizeOf(const Input& input)
{
    QSize headerSize;
    if (!run(input, 0, nullptr, &headerSize, nullptr, nullptr, nullptr) || headerSize.isEmpty())
        return std::nullopt;
    return headerSize;
}

std::optional<QImage> decodeInput(const Input& input, int minLongSide, const QRect* region = nullptr)
{
    QSize headerSize;
    QImage image;
    QPoint origin;
    QByteArray icc;
    if (!run(input, minLongSide, region, &headerSize, &image, &origin, &icc) || image.isNull())
        return std::nullopt;
    if (region)
        image = image.copy(region->translated(-origin));
    if (!icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(icc));
    return image;
}

} // namespace

namespace JpegCodec {

std::optional<QSize> size(QByteArrayView data) { return sizeOf(Input{data}); }

std::optional<QImage> decode(QByteArrayView data, int minLongSide) { return decodeInput(Input{data}, minLongSide); }

std::optional<QSize> sizeOfFile(const QString& path)
{
    const StdioFile stream = openStream(path);
    return stream ? sizeOf(Input{{}, stream.get()}) : std::nullopt;
}

std::optional<QImage> decodeFile(const QString& path, int minLongSide)
{
    const StdioFile stream = openStream(path);
    return stream ? decodeInput(Input{{}, stream.get()}, minLongSide) : std::nullopt;
}

std::optional<QImage> decodeFileRegion(const QString& path, const QRect& region)
{
    if (region.isEmpty())
        return std::nullopt;
    const StdioFile stream = openStream(path);
    return stream ? decodeInput(Input{{}, stream.get()}, 0, &region) : std::nullopt;
}

} // namespace JpegCodec
