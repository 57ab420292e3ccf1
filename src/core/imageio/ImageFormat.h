#pragma once

#include <QByteArrayView>

#include <optional>

// The codec families we read. Chosen from the first bytes of a file, never from its
// name; `other` is any further type one of Qt's installed image readers takes
// (ICO, TGA, PPM/PGM/PBM, XPM, …), tried only for names the type registry calls images.
enum class ImageFormat { jpeg, png, gif, bmp, webp, tiff, heif, jxl, raw, other };

namespace ImageFormats {

// How many leading bytes `sniff` wants to see.
constexpr qsizetype headerLength = 32;

// The format a file's first bytes announce. TIFF-structured camera RAW files
// (CR2, NEF, ARW, DNG, …) answer `tiff` here; the RAW decoder tells them apart.
// Absent when the bytes match no known signature (headerless RAW formats included).
std::optional<ImageFormat> sniff(QByteArrayView header);

// True for signatures that only camera RAW files carry (CR3, RAF, ORF, RW2, MRW, X3F).
bool isRawOnlySignature(QByteArrayView header);

} // namespace ImageFormats
