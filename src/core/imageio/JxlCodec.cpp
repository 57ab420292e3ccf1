#include "imageio/JxlCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/Orientation.h"
#include "platform/NativeFile.h"

#include <QColorSpace>
#include <QFile>

#include <memory>

#include <jxl/decode.h>

namespace {

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// The colour space the decoded pixels are in: the file's own profile, or for
// images stored as XYB the one libjxl converts them to.
QColorSpace colorSpaceOf(const JxlDecoder* decoder)
{
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0)
        return {};
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t*>(icc.data()), size)
        != JXL_DEC_SUCCESS)
        return {};
    return QColorSpace::fromIccProfile(icc);
}

// Read at a time: the basic information sits in the first bytes, so a size costs one read.
constexpr qint64 chunkBytes = 1024 * 1024;

// Runs the decoder over the file, a chunk at a time as it asks for more; stops
// after the basic information when `image` is null. Asking for more after the
// end means the file is truncated. The image is tagged with its colour space.
bool run(const QString& path, QSize* storedSize, QImage* image)
{
    QFile file;
    if (!NativeFile::openForReading(file, path))
        return false;
    const Decoder decoder(JxlDecoderCreate(nullptr));
    const int events = JXL_DEC_BASIC_INFO | (image ? JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE : 0);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS)
        return false;

    // What the decoder has not consumed yet, then the next chunk.
    QByteArray input;
    const auto feed = [&] {
        const size_t unconsumed = JxlDecoderReleaseInput(decoder.get());
        input.remove(0, input.size() - qsizetype(unconsumed));
        const QByteArray chunk = file.read(chunkBytes);
        if (chunk.isEmpty())
            return false;
        input += chunk;
        if (JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()))
            != JXL_DEC_SUCCESS)
            return false;
        if (file.atEnd())
            JxlDecoderCloseInput(decoder.get());
        return true;
    };
    if (!feed())
        return false;

    JxlBasicInfo info{};
    QColorSpace colorSpace;
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return false;
            *storedSize = QSize(int(info.xsize), int(info.ysize));
            if (!image)
                return true;
            if (!DecodeLimits::allowsFullDecode(*storedSize))
                return false;
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            colorSpace = colorSpaceOf(decoder.get());
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const QSize upright = Orientation::uprightSize(*storedSize, int(info.orientation));
            // Opaque images are written as RGBX, so nothing downstream takes them for transparent.
            *image = QImage(upright, info.alpha_bits ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
            size_t needed = 0;
            if (image->isNull() || JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS
                || needed != size_t(image->sizeInBytes())
                || JxlDecoderSetImageOutBuffer(decoder.get(), &format, image->bits(), needed) != JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            image->setColorSpace(colorSpace);
            return true;
        case JXL_DEC_NEED_MORE_INPUT:
            if (!feed())
                return false;
            break;
        default: // errors, truncation, and an end before the image arrived
            return false;
        }
    }
}

} // namespace

namespace JxlCodec {

std::optional<QSize> storedSize(const QString& path)
{
    QSize size;
    if (!run(path, &size, nullptr) || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> decode(const QString& path)
{
    QSize size;
    QImage image;
    if (!run(path, &size, &image) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace JxlCodec
