#include "imageio/PhaseOneHeader.h"

#include <QtEndian>

#include <optional>

namespace {

// LibRaw leaves larger directories alone, so they cannot make it loop.
constexpr quint32 maxEntries = 8192;
constexpr int entrySize = 16;
constexpr int metaEntrySize = 12;

enum Tag : quint32 { bodySerial = 0x0102, metaBlock = 0x0110, bodyName = 0x0410, lensName = 0x0412 };

struct Reader {
    QIODevice& file;
    bool bigEndian = false;

    QByteArray bytes(quint64 at, qint64 length) const
    {
        if (at > quint64(file.size()) || !file.seek(qint64(at)))
            return {};
        return file.read(length);
    }

    std::optional<quint32> u32(quint64 at) const
    {
        const QByteArray word = bytes(at, 4);
        if (word.size() != 4)
            return std::nullopt;
        return bigEndian ? qFromBigEndian<quint32>(word.constData()) : qFromLittleEndian<quint32>(word.constData());
    }

    bool holds(quint64 at, quint64 length) const { return at + length <= quint64(file.size()); }
};

struct Directory {
    bool namesBody = false; // a body name or serial number LibRaw will keep
    quint64 metaOffset = 0;
};

// The first directory's entries, read as LibRaw reads them (offsets relative to `base`,
// added in 32 bits).
Directory readEntries(const Reader& reader, const QByteArray& entries, quint32 base)
{
    Directory directory;
    for (qsizetype at = 0; at + entrySize <= entries.size(); at += entrySize) {
        const char* entry = entries.constData() + at;
        const quint32 tag = reader.bigEndian ? qFromBigEndian<quint32>(entry) : qFromLittleEndian<quint32>(entry);
        const quint32 length = reader.bigEndian ? qFromBigEndian<quint32>(entry + 8) : qFromLittleEndian<quint32>(entry + 8);
        const quint32 data = reader.bigEndian ? qFromBigEndian<quint32>(entry + 12) : qFromLittleEndian<quint32>(entry + 12);
        const quint32 offset = data + base;
        if (tag == metaBlock)
            directory.metaOffset = offset;
        if ((tag == bodySerial || tag == bodyName || tag == lensName) && length > 0) {
            const QByteArray first = reader.bytes(offset, 1);
            // LibRaw drops names that start with 0xFF.
            if (!first.isEmpty() && first[0] != '\0' && (tag == bodySerial || quint8(first[0]) != 0xFF))
                directory.namesBody = true;
        }
    }
    return directory;
}

// The meta directory LibRaw turns to when the first one names no body: its byte
// order, then the offset of its entries, relative to the block.
bool metaDirectoryFits(QIODevice& file, quint64 metaOffset)
{
    Reader reader{file};
    reader.bigEndian = reader.bytes(metaOffset, 2) != "II";
    const std::optional<quint32> relative = reader.u32(metaOffset + 8);
    if (!relative)
        return false;
    const quint64 directory = metaOffset + *relative;
    const std::optional<quint32> entries = reader.u32(directory);
    return entries && reader.holds(directory + 8, quint64(*entries) * metaEntrySize);
}

} // namespace

namespace PhaseOneHeader {

bool pointsPastEnd(QIODevice& file)
{
    Reader reader{file};
    const QByteArray head = reader.bytes(0, 32);
    qsizetype base = head.indexOf("MMMM");
    if (base < 0)
        base = head.indexOf("IIII");
    if (base < 0)
        return false;
    reader.bigEndian = head.at(base) == 'M';
    const std::optional<quint32> magic = reader.u32(quint64(base) + 4);
    if (!magic || (*magic >> 8) != 0x526177) // "Raw"
        return false;
    const std::optional<quint32> offset = reader.u32(quint64(base) + 8);
    if (!offset)
        return true;
    if (*offset == 0xbad0bad) // LibRaw's own mark for no directory
        return false;
    const quint64 directory = quint32(*offset + quint32(base));
    const std::optional<quint32> entries = reader.u32(directory);
    if (!entries)
        return true;
    if (*entries > maxEntries)
        return false;
    const qint64 length = qint64(*entries) * entrySize;
    if (!reader.holds(directory + 8, quint64(length)))
        return true;
    const Directory found = readEntries(reader, reader.bytes(directory + 8, length), quint32(base));
    return !found.namesBody && !metaDirectoryFits(file, found.metaOffset);
}

} // namespace PhaseOneHeader
