#include "imageio/HeifDecoderGuard.h"

#include "imageio/CodedSize.h"
#include "imageio/DecodeLimits.h"

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <mutex>

namespace {

// A decoder libheif already has, and how to read the picture size of its format.
struct Guarded {
    heif_compression_format format;
    const char* name;
    std::optional<QSize> (*codedSize)(const std::uint8_t*, std::size_t);
    const heif_decoder_plugin* inner = nullptr;
};

Guarded hevc{heif_compression_HEVC, "HEVC, picture size checked", CodedSize::ofHevc};
Guarded av1{heif_compression_AV1, "AV1, picture size checked", CodedSize::ofAv1};

// One decode: the decoder behind the check, and whether a picture size was read.
struct Decoder {
    void* inner = nullptr;
    bool sizeChecked = false;
};

heif_error refused(const char* why)
{
    return {heif_error_Memory_allocation_error, heif_suberror_Security_limit_exceeded, why};
}

// The plugin's functions for one format; libheif gives them no context but the decoder.
template <Guarded& guarded>
struct Guard {
    static const char* name() { return guarded.name; }
    static void nothing() {}

    // Just above the decoder it stands in front of, so it is picked instead.
    static int priority(heif_compression_format format)
    {
        if (format != guarded.format)
            return 0;
        return guarded.inner->does_support_format(format) + 1;
    }

    static heif_error create(void** out)
    {
        auto* decoder = new Decoder;
        const heif_error error = guarded.inner->new_decoder(&decoder->inner);
        if (error.code != heif_error_Ok) {
            delete decoder;
            return error;
        }
        *out = decoder;
        return error;
    }

    static void release(void* raw)
    {
        auto* decoder = static_cast<Decoder*>(raw);
        guarded.inner->free_decoder(decoder->inner);
        delete decoder;
    }

    static heif_error push(void* raw, const void* data, size_t size)
    {
        auto* decoder = static_cast<Decoder*>(raw);
        if (const std::optional<QSize> coded = guarded.codedSize(static_cast<const std::uint8_t*>(data), size)) {
            if (!DecodeLimits::allowsFullDecode(*coded))
                return refused("coded picture beyond the decoding limit");
            decoder->sizeChecked = true;
        }
        return guarded.inner->push_data(decoder->inner, data, size);
    }

    static heif_error decode(void* raw, heif_image** out)
    {
        auto* decoder = static_cast<Decoder*>(raw);
        // Without a sequence header the decoder has nothing to decode either.
        if (!decoder->sizeChecked)
            return refused("no readable sequence header");
        return guarded.inner->decode_image(decoder->inner, out);
    }

    static void setStrictDecoding(void* raw, int flag)
    {
        auto* decoder = static_cast<Decoder*>(raw);
        if (guarded.inner->plugin_api_version >= 2 && guarded.inner->set_strict_decoding)
            guarded.inner->set_strict_decoding(decoder->inner, flag);
    }

    static inline const heif_decoder_plugin plugin{
        3, name, nothing, nothing, priority, create, release, push, decode, setStrictDecoding, guarded.name,
    };
};

// Stands in front of the decoder libheif would pick for the format, when it has one.
template <Guarded& guarded>
void guard()
{
    const heif_decoder_descriptor* best = nullptr;
    if (heif_get_decoder_descriptors(guarded.format, &best, 1) != 1 || !best)
        return;
    // libheif's decoder descriptors are its decoder plugins.
    guarded.inner = reinterpret_cast<const heif_decoder_plugin*>(best);
    heif_register_decoder_plugin(&Guard<guarded>::plugin);
}

} // namespace

namespace HeifDecoderGuard {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        guard<hevc>();
        guard<av1>();
    });
}

} // namespace HeifDecoderGuard
