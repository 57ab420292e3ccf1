#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>

// Ceilings that keep a hostile or broken file from taking the process down.
// The largest real cameras stay well below them (150 MP medium format).
namespace DecodeLimits {

// A source claiming more pixels than this is refused before any pixel is decoded.
constexpr std::int64_t maxSourcePixels = 200'000'000;

// Working memory one decoder may hold (libjpeg coefficient buffers, Qt readers).
constexpr std::size_t maxDecoderBytes = 768u * 1024u * 1024u;

// Whole files we read into memory (codecs that want a buffer).
constexpr std::int64_t maxFileBytes = 2'000'000'000;

inline bool allows(QSize size)
{
    return size.width() > 0 && size.height() > 0
        && std::int64_t(size.width()) * size.height() <= maxSourcePixels;
}

} // namespace DecodeLimits
