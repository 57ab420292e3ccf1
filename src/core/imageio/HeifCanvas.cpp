/*
 * Finds the canvas size of a HEIF file's primary item when that item is a grid or an overlay,
 * reading it from the item's data without decoding pixels. ofPrimary reads the top-level meta box,
 * takes the primary item's id from pitm and its type from iinf, reads the first bytes of its data
 * through iloc, and parses the size from them. FieldReader's failure flag is sticky, so callers
 * check it once after a run of reads.
 */
#include "imageio/HeifCanvas.h"

#include "imageio/IsoBoxes.h"
#include "platform/NativeFile.h"

#include <QFile>

#include <algorithm>
#include <climits>

namespace {

// Item information and locations stay far below this.
constexpr qint64 maxMetaBoxBytes = 16 * 1024 * 1024;

// Big-endian fields read one after another; reading past the end fails the reader.
class FieldReader {
public:
    explicit FieldReader(QByteArrayView data) : m_data(data) {}

    quint64 read(int bytes)
    {
        // This is written as a subtraction so that no sum overflows. A width of 0 reads nothing
        // and returns 0, so absent iloc fields of size 0 read as zero without failing.
        if (bytes < 0 || bytes > 8 || m_data.size() - m_position < bytes) {
            m_failed = true;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | quint8(m_data[m_position + i]);
        m_position += bytes;
        return value;
    }

    QByteArrayView bytes(qsizetype count)
    {
        if (count < 0 || m_data.size() - m_position < count) {
            m_failed = true;
            return {};
        }
        const QByteArrayView view = m_data.sliced(m_position, count);
        m_position += count;
        return view;
    }

    bool failed() const { return m_failed; }

private:
    QByteArrayView m_data;
    qsizetype m_position = 0;
    bool m_failed = false;
};

std::optional<quint32> primaryItem(QByteArrayView meta)
{
    const std::optional<QByteArrayView> pitm = IsoBoxes::child(meta, "pitm");
    if (!pitm)
        return std::nullopt;
    FieldReader reader(*pitm);
    // Version 0 stores a 16-bit item id; later versions store a 32-bit one.
    const quint64 version = reader.read(1);
    reader.read(3);
    const quint64 id = reader.read(version == 0 ? 2 : 4);
    return reader.failed() ? std::nullopt : std::optional(quint32(id));
}

QByteArrayView itemType(QByteArrayView meta, quint32 id)
{
    const std::optional<QByteArrayView> iinf = IsoBoxes::child(meta, "iinf");
    if (!iinf || iinf->size() < 4)
        return {};
    // iinf is a full box of its own: 4 bytes of version and flags, then a 16-bit entry count in
    // version 0 or a 32-bit one otherwise.
    const qsizetype entries = (*iinf)[0] == 0 ? 6 : 8; // version, flags, entry count
    if (iinf->size() < entries)
        return {};
    for (const IsoBoxes::Box& infe : IsoBoxes::Boxes(iinf->sliced(entries))) {
        if (infe.type != "infe")
            continue;
        FieldReader reader(infe.payload);
        const quint64 version = reader.read(1);
        reader.read(3);
        if (version < 2)
            continue; // no item type before version 2
        const quint64 itemId = reader.read(version == 2 ? 2 : 4);
        reader.read(2); // item_protection_index
        const QByteArrayView type = reader.bytes(4);
        if (!reader.failed() && itemId == id)
            return type;
    }
    return {};
}

// The first bytes of an item's data, from the file or the meta box's own data box.
QByteArray itemData(QFile& file, QByteArrayView meta, quint32 id, qsizetype wanted)
{
    const std::optional<QByteArrayView> iloc = IsoBoxes::child(meta, "iloc");
    if (!iloc)
        return {};
    FieldReader reader(*iloc);
    const quint64 version = reader.read(1);
    reader.read(3);
    const quint64 sizes = reader.read(1);
    // Each nibble is a field width in bytes. For example, 0x44 gives 4-byte offsets and 4-byte
    // lengths, and 0x40 gives 4-byte offsets with lengths that read as 0.
    const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15);
    const quint64 moreSizes = reader.read(1);
    const int baseOffsetSize = int(moreSizes >> 4);
    const int indexSize = version >= 1 ? int(moreSizes & 15) : 0;
    const quint64 items = reader.read(version < 2 ? 2 : 4);
    for (quint64 i = 0; i < items && !reader.failed(); ++i) {
        const quint64 itemId = reader.read(version < 2 ? 2 : 4);
        // The construction method is the low 4 bits of a 16-bit field that exists from version 1
        // on; version 0 items always lie in the file.
        const int constructionMethod = version >= 1 ? int(reader.read(2) & 15) : 0;
        reader.read(2); // data_reference_index
        const quint64 baseOffset = reader.read(baseOffsetSize);
        const quint64 extents = reader.read(2);
        quint64 firstOffset = 0, firstLength = 0;
        // Every extent is read, even for other items, so the reader lands on the next item; only
        // the first extent's offset and length are kept.
        for (quint64 e = 0; e < extents && !reader.failed(); ++e) {
            reader.read(indexSize);
            const quint64 offset = reader.read(offsetSize);
            const quint64 length = reader.read(lengthSize);
            if (e == 0) {
                firstOffset = offset;
                firstLength = length;
            }
        }
        if (reader.failed() || itemId != id || extents == 0)
            continue;
        const quint64 start = baseOffset + firstOffset;
        // A length of 0 runs to the end of the file (or of the data box).
        const qsizetype length = firstLength == 0 ? wanted : qsizetype(std::min<quint64>(firstLength, quint64(wanted)));
        if (constructionMethod == 0) {
            // A short read leaves too few bytes for the header, and canvasOf then fails.
            if (start > quint64(file.size()) || !file.seek(qint64(start)))
                return {};
            return file.read(length);
        }
        if (constructionMethod == 1) {
            const std::optional<QByteArrayView> idat = IsoBoxes::child(meta, "idat");
            if (!idat || start > quint64(idat->size()))
                return {};
            return idat->sliced(qsizetype(start), std::min(length, idat->size() - qsizetype(start))).toByteArray();
        }
        return {};
    }
    return {};
}

// ImageGrid: version, flags, rows and columns less one, then the output size.
// ImageOverlay: version, flags, four fill values, then the output size.
// Flag bit 0 makes the sizes 32 bits wide.
std::optional<QSize> canvasOf(QByteArrayView type, QByteArrayView data)
{
    FieldReader reader(data);
    reader.read(1); // version
    const quint64 flags = reader.read(1);
    // This skips a grid's two one-byte counts or an overlay's four 16-bit fill values. A grid with
    // flag 0 thus needs 8 bytes, and an overlay with flag 1 needs 18.
    reader.read(type == "grid" ? 2 : 8);
    const int fieldSize = (flags & 1) ? 4 : 2;
    const quint64 width = reader.read(fieldSize);
    const quint64 height = reader.read(fieldSize);
    if (reader.failed())
        return std::nullopt;
    // 32-bit fields can exceed int, so they are cut to INT_MAX instead of turning negative.
    const auto clamped = [](quint64 value) { return int(std::min<quint64>(value, quint64(INT_MAX))); };
    return QSize(clamped(width), clamped(height));
}

} // namespace

namespace HeifCanvas {

std::optional<QSize> ofPrimary(const QString& path)
{
    QFile file;
    if (!NativeFile::openForReading(file, path))
        return std::nullopt;
    const QByteArray metaBox = IsoBoxes::readTopLevel(file, "meta", maxMetaBoxBytes);
    if (metaBox.size() < 4)
        return std::nullopt;
    const QByteArrayView meta = QByteArrayView(metaBox).sliced(4); // version and flags
    const std::optional<quint32> primary = primaryItem(meta);
    if (!primary)
        return std::nullopt;
    const QByteArrayView type = itemType(meta, *primary);
    // Only these derived items state their canvas in their data; any other primary item gives no
    // size here.
    if (type != "grid" && type != "iovl")
        return std::nullopt;
    // That is 2 bytes of version and flags, 8 of overlay fill values and 8 of two 32-bit sizes,
    // which matches an overlay with flag 1, the longest header canvasOf reads.
    constexpr qsizetype longestHeader = 2 + 8 + 8;
    return canvasOf(type, itemData(file, meta, *primary, longestHeader));
}

} // namespace HeifCanvas
