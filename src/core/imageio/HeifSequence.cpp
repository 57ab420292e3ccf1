#include "imageio/HeifSequence.h"

#include "imageio/IsoBoxes.h"
#include "platform/NativeFile.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

// A track's tables stay far below this; a larger box is not read into memory.
constexpr qint64 maxMovieBoxBytes = 64 * 1024 * 1024;
// One compressed frame.
constexpr qint64 maxFrameBytes = 64 * 1024 * 1024;

// What the still image needs of a track: its coding, size and first frame.
struct Track {
    QByteArray itemType;             // "av01" or "hvc1"
    QByteArrayView configuration;    // the whole av1C or hvcC box
    QByteArrayView colour;           // the whole colr box, when there is one
    quint32 width = 0;
    quint32 height = 0;
    quint64 firstFrameOffset = 0;
    quint32 firstFrameSize = 0;
};

// The first sample entry of a sample description box, when it is an AV1 or HEVC picture.
bool readSampleEntry(QByteArrayView stsd, Track& track)
{
    // Full box header and entry count, then the entries.
    if (stsd.size() < 8)
        return false;
    const IsoBoxes::Boxes entries(stsd.sliced(8));
    if (entries.begin() == entries.end())
        return false;
    const IsoBoxes::Box entry = *entries.begin();
    if (entry.type == "av01")
        track.itemType = "av01";
    else if (entry.type == "hvc1" || entry.type == "hev1")
        track.itemType = "hvc1";
    else
        return false;
    // A visual sample entry: 24 bytes of fields, the size, then 50 more before its boxes.
    constexpr qsizetype visualFields = 78;
    if (entry.payload.size() < visualFields)
        return false;
    track.width = qFromBigEndian<quint16>(entry.payload.data() + 24);
    track.height = qFromBigEndian<quint16>(entry.payload.data() + 26);
    for (const IsoBoxes::Box& box : IsoBoxes::Boxes(entry.payload.sliced(visualFields))) {
        if (box.type == "av1C" || box.type == "hvcC")
            track.configuration = box.bytes;
        else if (box.type == "colr" && track.colour.isEmpty())
            track.colour = box.bytes;
    }
    return !track.configuration.isEmpty() && track.width > 0 && track.height > 0;
}

// Where the first sample lies: the first chunk's offset and the first sample's size.
bool readFirstSample(QByteArrayView stbl, Track& track)
{
    if (const std::optional<QByteArrayView> stco = IsoBoxes::child(stbl, "stco"); stco && stco->size() >= 12
        && qFromBigEndian<quint32>(stco->data() + 4) > 0)
        track.firstFrameOffset = qFromBigEndian<quint32>(stco->data() + 8);
    else if (const std::optional<QByteArrayView> co64 = IsoBoxes::child(stbl, "co64"); co64 && co64->size() >= 16
             && qFromBigEndian<quint32>(co64->data() + 4) > 0)
        track.firstFrameOffset = qFromBigEndian<quint64>(co64->data() + 8);
    else
        return false;
    const std::optional<QByteArrayView> stsz = IsoBoxes::child(stbl, "stsz");
    if (!stsz || stsz->size() < 12 || qFromBigEndian<quint32>(stsz->data() + 8) == 0)
        return false;
    track.firstFrameSize = qFromBigEndian<quint32>(stsz->data() + 4); // the same for every sample, or 0
    if (track.firstFrameSize == 0 && stsz->size() >= 16)
        track.firstFrameSize = qFromBigEndian<quint32>(stsz->data() + 12);
    return track.firstFrameSize > 0;
}

std::optional<Track> firstPictureTrack(QByteArrayView movie)
{
    for (const IsoBoxes::Box& trak : IsoBoxes::Boxes(movie)) {
        if (trak.type != "trak")
            continue;
        const std::optional<QByteArrayView> mdia = IsoBoxes::child(trak.payload, "mdia");
        const std::optional<QByteArrayView> hdlr = mdia ? IsoBoxes::child(*mdia, "hdlr") : std::nullopt;
        if (!hdlr || hdlr->size() < 12)
            continue;
        const QByteArrayView handler = hdlr->sliced(8, 4);
        if (handler != "pict" && handler != "vide")
            continue;
        const std::optional<QByteArrayView> stbl = IsoBoxes::descend(*mdia, {"minf", "stbl"});
        const std::optional<QByteArrayView> stsd = stbl ? IsoBoxes::child(*stbl, "stsd") : std::nullopt;
        Track track;
        if (stsd && readSampleEntry(*stsd, track) && readFirstSample(*stbl, track))
            return track;
    }
    return std::nullopt;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), out.data());
    return out + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char* type, quint8 version, quint32 flags, const QByteArray& payload)
{
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(version) << 24 | flags, header.data());
    return box(type, header + payload);
}

template <typename T>
QByteArray bigEndian(T value)
{
    QByteArray out(sizeof(T), '\0');
    qToBigEndian<T>(value, out.data());
    return out;
}

// A file whose one image item, its primary, is `frame` coded as `track` codes it.
QByteArray stillImage(const Track& track, const QByteArray& frame)
{
    const bool av1 = track.itemType == "av01";
    const QByteArray ftyp = box("ftyp", av1 ? QByteArray("avif\0\0\0\0avifmif1miaf", 20)
                                            : QByteArray("heic\0\0\0\0heicmif1", 16));
    constexpr quint16 itemId = 1;
    const QByteArray hdlr = fullBox("hdlr", 0, 0, QByteArray(4, '\0') + "pict" + QByteArray(13, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, bigEndian(itemId));
    const QByteArray infe = fullBox("infe", 2, 0, bigEndian(itemId) + bigEndian<quint16>(0) + track.itemType + '\0');
    const QByteArray iinf = fullBox("iinf", 0, 0, bigEndian<quint16>(1) + infe);

    QByteArray properties = track.configuration.toByteArray();
    properties += fullBox("ispe", 0, 0, bigEndian(track.width) + bigEndian(track.height));
    if (!track.colour.isEmpty())
        properties += track.colour.toByteArray();
    QByteArray associations = bigEndian(itemId);
    associations += char(track.colour.isEmpty() ? 2 : 3);
    associations += char(0x80 | 1); // the configuration is essential
    associations += char(2);
    if (!track.colour.isEmpty())
        associations += char(3);
    const QByteArray iprp = box("iprp", box("ipco", properties) + fullBox("ipma", 0, 0, bigEndian<quint32>(1) + associations));

    // One extent in the media data box, whose offset is known once the rest is laid out.
    const auto location = [&](quint32 offset) {
        return fullBox("iloc", 0, 0,
                       QByteArray("\x44\x00", 2) + bigEndian<quint16>(1) + bigEndian(itemId) + bigEndian<quint16>(0)
                           + bigEndian<quint16>(1) + bigEndian(offset) + bigEndian(quint32(frame.size())));
    };
    const auto meta = [&](quint32 offset) { return fullBox("meta", 0, 0, hdlr + pitm + location(offset) + iinf + iprp); };
    const quint32 frameOffset = quint32(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(frameOffset) + box("mdat", frame);
}

} // namespace

namespace HeifSequence {

QByteArray firstFrameAsStill(const QString& path)
{
    QFile file;
    if (!NativeFile::openForReading(file, path))
        return {};
    const QByteArray movie = IsoBoxes::readTopLevel(file, "moov", maxMovieBoxBytes);
    const std::optional<Track> track = firstPictureTrack(movie);
    if (!track || track->firstFrameSize > maxFrameBytes || track->firstFrameOffset > quint64(file.size())
        || !file.seek(qint64(track->firstFrameOffset)))
        return {};
    const QByteArray frame = file.read(track->firstFrameSize);
    if (frame.size() != qsizetype(track->firstFrameSize))
        return {};
    return stillImage(*track, frame);
}

} // namespace HeifSequence
