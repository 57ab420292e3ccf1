/*
 * Maps a file's first bytes to a codec family by matching fixed signatures in a set order,
 * stopping at the first match. RAW-only signatures are tested first. Most of the other tests are
 * plain prefix tests at offset 0. ISO base media files are recognised by an "ftyp" box type at
 * offset 4, and their major brand at offsets 8–11 is checked against a list of HEIF and AVIF
 * brands.
 */
#include "imageio/ImageFormat.h"

namespace {

// A header too short to hold the prefix at `offset` never matches. For example, a 10-byte header
// fails the "WEBP" test at offset 8, which needs 12 bytes.
bool startsWith(QByteArrayView header, QByteArrayView prefix, qsizetype offset = 0)
{
    return header.size() >= offset + prefix.size() && header.sliced(offset, prefix.size()) == prefix;
}

// ISO base media file ("ftyp" box first); `brand` is the major brand.
QByteArrayView bmffBrand(QByteArrayView header)
{
    // The size check keeps sliced(8, 4) in range. Any other file gets an empty view, which equals
    // no brand, so the "crx " and HEIF tests both fail for it.
    if (!startsWith(header, "ftyp", 4) || header.size() < 12)
        return {};
    return header.sliced(8, 4);
}

bool isHeifBrand(QByteArrayView brand)
{
    static constexpr QByteArrayView brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                                "hevs", "mif1", "msf1", "mif2", "avif", "avis"};
    for (QByteArrayView known : brands) {
        if (brand == known)
            return true;
    }
    return false;
}

} // namespace

namespace ImageFormats {

bool isRawOnlySignature(QByteArrayView header)
{
    return bmffBrand(header) == "crx " || startsWith(header, "FUJIFILMCCD-RAW") || startsWith(header, "IIRO")
        || startsWith(header, "IIRS") || startsWith(header, "MMOR") || startsWith(header, QByteArrayView("IIU\0", 4))
        || startsWith(header, QByteArrayView("\0MRM", 4)) || startsWith(header, "FOVb");
}

std::optional<ImageFormat> sniff(QByteArrayView header)
{
    if (isRawOnlySignature(header))
        return ImageFormat::raw;
    if (startsWith(header, "\xFF\xD8\xFF"))
        return ImageFormat::jpeg;
    if (startsWith(header, "\x89PNG\r\n\x1A\n"))
        return ImageFormat::png;
    if (startsWith(header, "GIF87a") || startsWith(header, "GIF89a"))
        return ImageFormat::gif;
    // A header that starts with "BM" but is shorter than 26 bytes is not taken as BMP.
    if (startsWith(header, "BM") && header.size() >= 26)
        return ImageFormat::bmp;
    if (startsWith(header, "RIFF") && startsWith(header, "WEBP", 8))
        return ImageFormat::webp;
    if (startsWith(header, QByteArrayView("II*\0", 4)) || startsWith(header, QByteArrayView("MM\0*", 4)))
        return ImageFormat::tiff;
    // Either of two signatures counts as JPEG XL; the second is a 12-byte box header at offset 0.
    if (startsWith(header, "\xFF\x0A") || startsWith(header, QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12)))
        return ImageFormat::jxl;
    if (isHeifBrand(bmffBrand(header)))
        return ImageFormat::heif;
    return std::nullopt;
}

} // namespace ImageFormats
