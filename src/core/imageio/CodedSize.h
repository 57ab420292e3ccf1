#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <optional>

// The picture size a compressed bitstream codes, read from its sequence header
// the way the decoder will read it, before any pixel is decoded. A container's
// own size field (HEIF's `ispe`) may say something else; the decoder allocates
// what the bitstream says.
namespace CodedSize {

// AV1 OBUs in the low-overhead format of AVIF items. The largest picture of any
// sequence header in the data; absent when there is none, empty when one is cut
// short (the decoder could not read it either).
std::optional<QSize> ofAv1(const std::uint8_t* data, std::size_t size);

// HEVC NAL units, each after a 4-byte big-endian length, as HEIF hands them to
// a decoder (the configuration's parameter sets, then the image's units). The
// largest picture of any sequence parameter set, before conformance cropping;
// absent when there is none, empty when one is cut short.
std::optional<QSize> ofHevc(const std::uint8_t* data, std::size_t size);

} // namespace CodedSize
