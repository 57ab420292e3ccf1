#include "imageio/JpegExifDate.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace JpegExifDate {
namespace {

// A file seen through its first bytes, read further only when needed.
class FileBytes {
public:
    FileBytes(int fd, qint64 size, QByteArrayView prefix) : m_fd(fd), m_size(size), m_prefix(prefix) {}

    qint64 size() const { return m_size; }

    // `length` bytes at `offset`, valid until the next call; empty when they
    // cannot all be read.
    QByteArrayView at(qint64 offset, qint64 length)
    {
        if (offset < 0 || length < 0 || offset > m_size - length)
            return {};
        if (offset + length <= m_prefix.size())
            return m_prefix.sliced(offset, length);
        m_scratch.resize(length);
        if (::pread(m_fd, m_scratch.data(), size_t(length), offset) != length)
            return {};
        return m_scratch;
    }

private:
    int m_fd;
    qint64 m_size;
    QByteArrayView m_prefix;
    QByteArray m_scratch;
};

const Result unsure{false, {}, std::nullopt, {}};

// The TIFF structure inside the EXIF segment.
class Tiff {
public:
    explicit Tiff(QByteArrayView data) : m_data(data) {}

    bool readHeader(std::uint32_t& firstIfd)
    {
        if (m_data.size() < 8)
            return false;
        if (m_data.startsWith("II"))
            m_bigEndian = false;
        else if (m_data.startsWith("MM"))
            m_bigEndian = true;
        else
            return false;
        if (u16(2) != 42)
            return false;
        firstIfd = u32(4);
        return true;
    }

    // Looks for `tags` in the IFD at `offset`; each found entry's position goes
    // into `entries`. False for an IFD out of bounds or a tag met twice.
    template <std::size_t N>
    bool find(std::uint32_t offset, const std::uint16_t (&tags)[N], qint64 (&entries)[N]) const
    {
        for (qint64& entry : entries)
            entry = -1;
        if (offset < 8 || qint64(offset) + 2 > m_data.size())
            return false;
        const qint64 count = u16(offset);
        if (qint64(offset) + 2 + 12 * count > m_data.size())
            return false;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 entry = qint64(offset) + 2 + 12 * i;
            const std::uint16_t tag = u16(entry);
            for (std::size_t t = 0; t < N; ++t) {
                if (tag != tags[t])
                    continue;
                if (entries[t] >= 0)
                    return false;
                entries[t] = entry;
            }
        }
        return true;
    }

    // The offset an IFD pointer entry holds; 0 when it is not a plain pointer.
    std::uint32_t pointer(qint64 entry) const
    {
        const std::uint16_t type = u16(entry + 2);
        if ((type != 4 && type != 13) || u32(entry + 4) != 1)
            return 0;
        return u32(entry + 8);
    }

    // The text of an ASCII entry, as the full reader gives it: up to the first
    // NUL, trailing spaces dropped. Nothing when the entry is not a plain,
    // complete ASCII value.
    std::optional<QString> text(qint64 entry) const
    {
        const std::uint16_t type = u16(entry + 2);
        const std::uint32_t count = u32(entry + 4);
        if (type != 2 || count == 0)
            return std::nullopt;
        const qint64 offset = count <= 4 ? entry + 8 : qint64(u32(entry + 8));
        if (offset > m_data.size() - qint64(count))
            return std::nullopt;
        QByteArrayView bytes = m_data.sliced(offset, count);
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes = bytes.first(nul);
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return QString::fromUtf8(bytes);
    }

    // The value of a SHORT or SSHORT entry holding one number.
    std::optional<int> number(qint64 entry) const
    {
        const std::uint16_t type = u16(entry + 2);
        if ((type != 3 && type != 8) || u32(entry + 4) != 1)
            return std::nullopt;
        const std::uint16_t value = u16(entry + 8);
        return type == 8 ? int(std::int16_t(value)) : int(value);
    }

private:
    std::uint16_t u16(qint64 at) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.data() + at);
        return m_bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t u32(qint64 at) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.data() + at);
        return m_bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                           : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    QByteArrayView m_data;
    bool m_bigEndian = false;
};

Result dateFromTiff(QByteArrayView data)
{
    Tiff tiff(data);
    std::uint32_t ifd0 = 0;
    if (!tiff.readHeader(ifd0))
        return unsure;
    constexpr std::uint16_t imageTags[] = {0x0132, 0x8769, 0x4746, 0x010F, 0x0110}; // DateTime, Exif IFD, Rating, Make, Model
    qint64 image[5];
    if (!tiff.find(ifd0, imageTags, image))
        return unsure;
    Result result{true, {}, image[2] >= 0 ? tiff.number(image[2]) : std::nullopt, {}};
    qint64 photo[4] = {-1, -1, -1, -1};
    if (image[1] >= 0) {
        // DateTimeOriginal, DateTimeDigitized, SubSecTimeOriginal, BodySerialNumber
        constexpr std::uint16_t photoTags[] = {0x9003, 0x9004, 0x9291, 0xA431};
        if (!tiff.find(tiff.pointer(image[1]), photoTags, photo))
            return unsure;
    }
    // A tag present but not plain text is left to the full reader.
    const auto copyText = [&tiff](qint64 entry, std::optional<QString>& into) {
        if (entry < 0)
            return true;
        into = tiff.text(entry);
        return into.has_value();
    };
    ImageProperties& tags = result.tags;
    if (!copyText(image[3], tags.make) || !copyText(image[4], tags.model) || !copyText(photo[2], tags.subSecTimeOriginal)
        || !copyText(photo[3], tags.bodySerialNumber))
        return unsure;
    const std::pair<qint64, std::optional<QString> ImageProperties::*> dates[] = {
        {photo[0], &ImageProperties::dateTimeOriginal},
        {photo[1], &ImageProperties::dateTimeDigitized},
        {image[0], &ImageProperties::dateTime},
    };
    for (const auto& [entry, field] : dates) {
        if (entry >= 0)
            return copyText(entry, tags.*field) ? result : unsure;
    }
    return result;
}

bool isSegmentWithoutLength(unsigned char marker)
{
    return marker == 0x00 || marker == 0x01 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD8);
}

bool isStartOfFrame(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

constexpr int maxSegments = 256;

} // namespace

Result read(int fd, qint64 fileSize, QByteArrayView prefix)
{
    FileBytes file(fd, fileSize, prefix);
    const QByteArrayView start = file.at(0, 2);
    if (start.isEmpty() || start[0] != '\xFF' || start[1] != '\xD8')
        return unsure;
    // The marker chain must be clean from the start to the scan, each segment
    // inside the file; the first APP1 "Exif" segment holds the tags, and it must
    // come before any segment that the full reader counts as found (XMP,
    // Photoshop, ICC, comment, frame header), so both read the same bytes.
    qint64 position = 2;
    QByteArray exifCopy; // when the segment lies beyond the prefix
    QByteArrayView exif;
    QByteArray xmp;
    bool exifFound = false;
    bool otherFound = false;
    qint64 iccBytes = 0, iccDeclared = 0;
    for (int segment = 0; segment < maxSegments; ++segment) {
        const QByteArrayView head = file.at(position, 2);
        if (head.isEmpty() || head[0] != '\xFF')
            return unsure;
        const auto marker = static_cast<unsigned char>(head[1]);
        if (marker == 0xDA || marker == 0xD9) { // start of scan, end of image
            if (iccBytes != iccDeclared)
                return unsure;
            Result result = exifFound ? dateFromTiff(exif) : Result{true, {}, std::nullopt, {}};
            result.xmp = std::move(xmp);
            return result;
        }
        if (isSegmentWithoutLength(marker))
            return unsure;
        const QByteArrayView lengthBytes = file.at(position + 2, 2);
        if (lengthBytes.isEmpty())
            return unsure;
        const qint64 length = qint64(static_cast<unsigned char>(lengthBytes[0])) << 8 | static_cast<unsigned char>(lengthBytes[1]);
        if (length < 2 || position + 2 + length > fileSize)
            return unsure;
        const qint64 body = position + 4;
        const QByteArrayView signature = file.at(body, std::min<qint64>(length - 2, 29));
        if (marker == 0xE1 && signature.startsWith(QByteArrayView("Exif\0\0", 6))) {
            if (!exifFound) {
                if (otherFound || length < 8)
                    return unsure;
                const QByteArrayView bytes = file.at(body + 6, length - 8);
                if (bytes.size() != length - 8)
                    return unsure;
                if (body + length - 2 <= prefix.size()) {
                    exif = bytes;
                } else {
                    exifCopy = bytes.toByteArray();
                    exif = exifCopy;
                }
                exifFound = true;
            }
        } else if (marker == 0xE1 && signature.startsWith(QByteArrayView("http://ns.adobe.com/xap/1.0/\0", 29))) {
            if (xmp.isEmpty() && length > 31)
                xmp = file.at(body + 29, length - 31).toByteArray();
            otherFound = true;
        } else if ((marker == 0xED && signature.startsWith(QByteArrayView("Photoshop 3.0\0", 14)))
                   || marker == 0xFE || isStartOfFrame(marker)) {
            otherFound = true;
        } else if (marker == 0xE2 && signature.startsWith("ICC_PROFILE")) {
            if (length < 20)
                return unsure;
            // The full reader drops all metadata when the profile's own size does
            // not match its chunks; leave such files to it.
            if (iccBytes == 0) {
                const QByteArrayView size = file.at(body + 14, 4);
                if (size.isEmpty())
                    return unsure;
                iccDeclared = qint64(static_cast<unsigned char>(size[0])) << 24 | static_cast<unsigned char>(size[1]) << 16
                    | static_cast<unsigned char>(size[2]) << 8 | static_cast<unsigned char>(size[3]);
            }
            iccBytes += length - 16;
            otherFound = true;
        }
        position += 2 + length;
    }
    return unsure;
}

} // namespace JpegExifDate
