#pragma once

// Puts a check in front of libheif's HEVC and AV1 decoders: the picture size is
// read from the bitstream each decoder is handed, and a picture beyond the
// full-decode ceiling is refused before the decoder allocates it. A file's
// `ispe` box, which may say anything, does not decide this.
namespace HeifDecoderGuard {

// Once per process, before the first decode; later calls do nothing. Thread-safe.
void install();

} // namespace HeifDecoderGuard
