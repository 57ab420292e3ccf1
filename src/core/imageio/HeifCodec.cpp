#include "imageio/HeifCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/HeifCanvas.h"
#include "imageio/HeifDecoderGuard.h"
#include "imageio/HeifSequence.h"
#include "platform/FilePath.h"

#include <QColorSpace>

#include <algorithm>
#include <memory>

#include <libheif/heif.h>

namespace {

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using Context = std::unique_ptr<heif_context, HeifDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HeifDeleter>;
using DecodedImage = std::unique_ptr<heif_image, HeifDeleter>;

struct Primary {
    Context context;
    Handle handle;
};

std::optional<Primary> openPrimary(const QString& path)
{
    HeifDecoderGuard::install();
    Context context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (heif_context_read_from_file(context.get(), FilePath::toNative(path).constData(), nullptr).code) {
        // An image sequence without a still image stands for its first frame.
        const QByteArray still = HeifSequence::firstFrameAsStill(path);
        context.reset(heif_context_alloc());
        if (still.isEmpty() || !context
            || heif_context_read_from_memory(context.get(), still.constData(), size_t(still.size()), nullptr).code)
            return std::nullopt;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code || !handle)
        return std::nullopt;
    return Primary{std::move(context), Handle(handle)};
}

// Larger than any real profile; the file is not trusted to say how much to allocate.
constexpr size_t maxIccBytes = 4 * 1024 * 1024;

// Colour primaries and transfer coded as in ITU-T H.273 (the "nclx" colour box).
QColorSpace fromNclx(const heif_color_profile_nclx& nclx)
{
    if (nclx.color_primaries == heif_color_primaries_unspecified)
        return {};
    // HDR transfers (PQ, HLG) have no counterpart here; their primaries still count.
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_linear: transfer = QColorSpace::TransferFunction::Linear; break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default: break;
    }
    // libheif fills in the chromaticities of every primaries code it knows.
    const QPointF white(nclx.color_primary_white_x, nclx.color_primary_white_y);
    const QPointF red(nclx.color_primary_red_x, nclx.color_primary_red_y);
    const QPointF green(nclx.color_primary_green_x, nclx.color_primary_green_y);
    const QPointF blue(nclx.color_primary_blue_x, nclx.color_primary_blue_y);
    return QColorSpace(white, red, green, blue, transfer, gamma);
}

// An ICC profile where the file has one, else its nclx colour box.
QColorSpace colorSpaceOf(const heif_image_handle* handle)
{
    const size_t iccBytes = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccBytes > 0 && iccBytes <= maxIccBytes) {
        QByteArray icc(qsizetype(iccBytes), Qt::Uninitialized);
        if (!heif_image_handle_get_raw_color_profile(handle, icc.data()).code)
            return QColorSpace::fromIccProfile(icc);
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code || !nclx)
        return {};
    const QColorSpace space = fromNclx(*nclx);
    heif_nclx_color_profile_free(nclx);
    return space;
}

// Tagged with the colour space of `handle`, or of `fallback` when it has none.
std::optional<QImage> decodeHandle(heif_image_handle* handle, const heif_image_handle* fallback = nullptr)
{
    if (!DecodeLimits::allowsFullDecode(
            QSize(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle))))
        return std::nullopt;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    const DecodedImage image(decoded);
    if (error.code || !image)
        return std::nullopt;
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return std::nullopt;
    // The view borrows libheif's plane; copy() detaches it before the plane is released.
    const QImage view(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage copy = view.copy();
    QColorSpace space = colorSpaceOf(handle);
    if (!space.isValid() && fallback)
        space = colorSpaceOf(fallback);
    copy.setColorSpace(space);
    return copy;
}

} // namespace

namespace HeifCodec {

std::optional<QSize> storedSize(const QString& path)
{
    const std::optional<Primary> primary = openPrimary(path);
    if (!primary)
        return std::nullopt;
    const QSize size(heif_image_handle_get_ispe_width(primary->handle.get()),
                     heif_image_handle_get_ispe_height(primary->handle.get()));
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> decode(const QString& path)
{
    // A grid's or an overlay's canvas is allocated before any tile is decoded.
    if (const std::optional<QSize> canvas = HeifCanvas::ofPrimary(path); canvas && !DecodeLimits::allowsFullDecode(*canvas))
        return std::nullopt;
    const std::optional<Primary> primary = openPrimary(path);
    if (!primary)
        return std::nullopt;
    return decodeHandle(primary->handle.get());
}

std::optional<QImage> thumbnailItem(const QString& path, int minShortSide)
{
    const std::optional<Primary> primary = openPrimary(path);
    if (!primary || heif_image_handle_get_number_of_thumbnails(primary->handle.get()) < 1)
        return std::nullopt;
    heif_item_id id = 0;
    heif_image_handle* thumbnail = nullptr;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary->handle.get(), &id, 1) != 1
        || heif_image_handle_get_thumbnail(primary->handle.get(), id, &thumbnail).code || !thumbnail)
        return std::nullopt;
    const Handle handle(thumbnail);
    if (std::min(heif_image_handle_get_width(thumbnail), heif_image_handle_get_height(thumbnail)) < minShortSide)
        return std::nullopt;
    // A thumbnail item without a colour box of its own is in its primary image's colours.
    return decodeHandle(thumbnail, primary->handle.get());
}

} // namespace HeifCodec
