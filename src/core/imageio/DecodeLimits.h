#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>

// Ceilings that keep a hostile or broken file from taking the process down.
// The largest real cameras stay well below them (150 MP medium format).
namespace DecodeLimits {

// A source claiming more pixels than this is refused before any pixel is decoded.
constexpr std::int64_t maxSourcePixels = 200'000'000;

// Formats that are always decoded at full size, even for a thumbnail, and that no
// medium-format camera writes (GIF, HEIF and AVIF, JPEG XL, the other types Qt
// reads): phones reach 50 MP, so twice that is the most one such decode may produce.
constexpr std::int64_t maxFullDecodePixels = 100'000'000;

// Working memory one decoder may hold (Qt readers' allocation limit).
constexpr std::size_t maxDecoderBytes = 768u * 1024u * 1024u;

// libjpeg's working memory: the coefficients of a progressive or multi-scan file are
// buffered whole, whatever the output scale (camera JPEGs are baseline and need none).
// Up to eight decodes run at once.
constexpr std::size_t maxJpegWorkingBytes = 256u * 1024u * 1024u;

// Whole files we read into memory (BMP files whose header needs mending); every
// other file is read as its decoder goes.
constexpr std::int64_t maxFileBytes = 256 * 1024 * 1024;

// A camera's embedded preview read into memory (the largest are a few MB).
constexpr qint64 maxEmbeddedPreviewBytes = 64 * 1024 * 1024;

inline bool allows(QSize size)
{
    return size.width() > 0 && size.height() > 0
        && std::int64_t(size.width()) * size.height() <= maxSourcePixels;
}

inline bool allowsFullDecode(QSize size)
{
    return allows(size) && std::int64_t(size.width()) * size.height() <= maxFullDecodePixels;
}

} // namespace DecodeLimits
