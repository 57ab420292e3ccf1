#include "imageio/ExifReader.h"

#include "imageio/ImageProperties.h"
#include "platform/FilePath.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

#include <cstring>
#include <mutex>

#include <exiv2/exiv2.hpp>

namespace {

// The XMP toolkit behind exiv2 shares state between threads; exiv2 calls this
// around every use of it.
void lockXmp(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// Where each tag of the Exif IFD and IFD0 goes.
template <typename T>
struct TagField {
    const char* exiv2Key;
    std::optional<T> ImageProperties::*field;
};

const TagField<QString> textTags[] = {
    {"Exif.Image.Make", &ImageProperties::make},
    {"Exif.Image.Model", &ImageProperties::model},
    {"Exif.Image.DateTime", &ImageProperties::dateTime},
    {"Exif.Photo.DateTimeOriginal", &ImageProperties::dateTimeOriginal},
    {"Exif.Photo.DateTimeDigitized", &ImageProperties::dateTimeDigitized},
    {"Exif.Photo.SubSecTimeOriginal", &ImageProperties::subSecTimeOriginal},
    {"Exif.Photo.BodySerialNumber", &ImageProperties::bodySerialNumber},
    {"Exif.Photo.LensModel", &ImageProperties::lensModel},
};

const TagField<double> numberTags[] = {
    {"Exif.Photo.FocalLengthIn35mmFilm", &ImageProperties::focalLengthIn35mmFilm},
    {"Exif.Photo.FocalLength", &ImageProperties::focalLength},
    {"Exif.Photo.FNumber", &ImageProperties::fNumber},
    {"Exif.Photo.ExposureTime", &ImageProperties::exposureTime},
};

// Lens names the makers keep in their own notes as plain text, for cameras that
// predate the standard LensModel tag.
const char* const makerLensModels[] = {"Exif.Canon.LensModel", "Exif.OlympusEq.LensModel"};

bool isNumeric(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
    case Exiv2::tiffIfd:
        return true;
    default:
        return false;
    }
}

double numberAt(const Exiv2::Value& value, long index)
{
    const Exiv2::TypeId type = value.typeId();
    if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
        const Exiv2::Rational r = value.toRational(index);
        return r.second == 0 ? 0.0 : double(r.first) / double(r.second);
    }
    return double(value.toFloat(index));
}

// The text of an ASCII tag, up to its first NUL; absent for other kinds.
std::optional<QString> textOf(const Exiv2::Value& value)
{
    // An entry whose text lies beyond the end of a cut file holds no bytes at all.
    if (value.typeId() != Exiv2::asciiString || value.size() == 0)
        return std::nullopt;
    // Cameras pad fixed-size fields with NULs or spaces ("SAMSUNG             ").
    std::string text = value.toString();
    text.resize(std::strlen(text.c_str()));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The value of a numeric tag holding exactly one; absent for other kinds.
std::optional<double> numberOf(const Exiv2::Value& value)
{
    if (!isNumeric(value.typeId()) || value.count() != 1)
        return std::nullopt;
    return numberAt(value, 0);
}

// The first of the values of a numeric tag (ISO speed ratings may hold several).
std::optional<double> firstNumberOf(const Exiv2::Value& value)
{
    if (!isNumeric(value.typeId()) || value.count() < 1)
        return std::nullopt;
    return numberAt(value, 0);
}

template <typename T, std::size_t count>
void copyTags(const Exiv2::ExifData& data, const TagField<T> (&tags)[count],
              std::optional<T> (*convert)(const Exiv2::Value&), ImageProperties& into)
{
    for (const TagField<T>& tag : tags) {
        const auto found = data.findKey(Exiv2::ExifKey(tag.exiv2Key));
        if (found != data.end())
            into.*tag.field = convert(found->value());
    }
}

// The first maker-note lens name that holds text.
std::optional<QString> makerLensModel(const Exiv2::ExifData& data)
{
    for (const char* key : makerLensModels) {
        const auto found = data.findKey(Exiv2::ExifKey(key));
        if (found == data.end())
            continue;
        const std::optional<QString> text = textOf(found->value());
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

// Canon's lens name (maker-note tag 0x0095) from notes exiv2 left undecoded: tools
// that rewrite a file in the other byte order keep the notes as the camera wrote
// them. Their offsets count from the start of the TIFF data.
std::optional<QString> canonLensFromUndecodedNotes(const Exiv2::ExifData& data)
{
    const auto make = data.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    const auto notes = data.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    const auto notesOffset = data.findKey(Exiv2::ExifKey("Exif.MakerNote.Offset"));
    if (make == data.end() || notes == data.end() || notesOffset == data.end()
        || make->toString().rfind("Canon", 0) != 0 || notes->size() < 2)
        return {};
    std::vector<Exiv2::byte> bytes(notes->size());
    notes->copy(bytes.data(), Exiv2::invalidByteOrder);
    const QByteArrayView view(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Canon ends its notes with a TIFF mark and the offset they were written at,
    // which their entries count from even after a tool moved them.
    qint64 base = notesOffset->toLong(0);
    const QByteArrayView footer = view.size() >= 8 ? view.last(8) : QByteArrayView();
    if (footer.startsWith(QByteArrayView("II*\0", 4)))
        base = qFromLittleEndian<quint32>(footer.data() + 4);
    else if (footer.startsWith(QByteArrayView("MM\0*", 4)))
        base = qFromBigEndian<quint32>(footer.data() + 4);
    constexpr quint16 lensModelTag = 0x0095;
    constexpr quint16 asciiType = 2;
    for (const bool bigEndian : {false, true}) {
        const auto u16 = [&](qsizetype at) {
            return bigEndian ? qFromBigEndian<quint16>(view.data() + at) : qFromLittleEndian<quint16>(view.data() + at);
        };
        const auto u32 = [&](qsizetype at) {
            return bigEndian ? qFromBigEndian<quint32>(view.data() + at) : qFromLittleEndian<quint32>(view.data() + at);
        };
        const qsizetype count = u16(0);
        if (count == 0 || 2 + 12 * count > view.size())
            continue;
        for (qsizetype entry = 2; entry < 2 + 12 * count; entry += 12) {
            if (u16(entry) != lensModelTag || u16(entry + 2) != asciiType)
                continue;
            const qint64 length = u32(entry + 4);
            const qint64 start = qint64(u32(entry + 8)) - base;
            if (length <= 4 || start < 0 || start + length > view.size())
                break;
            const QString text = QString::fromLatin1(view.sliced(start, length).toByteArray().data()).trimmed();
            if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
                return text;
            break;
        }
    }
    return {};
}

// The ISO speed as exiv2 reads it from the makers' notes (Nikon, Casio, Canon, …),
// which it prints as a plain number; zero and text mean unknown.
std::optional<double> makerIsoSpeed(const Exiv2::ExifData& data)
{
    const auto found = Exiv2::isoSpeed(data);
    if (found == data.end())
        return std::nullopt;
    bool ok = false;
    const double iso = QString::fromStdString(found->print(&data)).trimmed().toDouble(&ok);
    if (!ok || !(iso > 0))
        return std::nullopt;
    return iso;
}

// The marks in the file's XMP packet (JPEG APP1, TIFF tag 700, a HEIF item)
// and its Exif Rating. exiv2 decodes no in-camera rating from maker notes.
EmbeddedMarks::Marks marksOf(Exiv2::Image& image)
{
    // The packet as read: otherwise exiv2 writes its properties out anew, under its XMP lock.
    image.writeXmpFromPacket(true);
    const Exiv2::ExifData& data = image.exifData();
    std::string packet = image.xmpPacket();
    // TIFF-based files keep theirs in tag 700 only.
    const auto tagged = data.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (packet.empty() && tagged != data.end() && tagged->size() > 0) {
        packet.resize(tagged->size());
        tagged->copy(reinterpret_cast<Exiv2::byte*>(packet.data()), Exiv2::invalidByteOrder);
    }
    const auto rating = data.findKey(Exiv2::ExifKey("Exif.Image.Rating"));
    const std::optional<double> stars = rating != data.end() ? numberOf(rating->value()) : std::nullopt;
    return EmbeddedMarks::from(QByteArrayView(packet.data(), qsizetype(packet.size())),
                               stars ? std::optional<int>(int(*stars)) : std::nullopt);
}

} // namespace

namespace ExifReader {

void initialize()
{
    static std::once_flag once;
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        Exiv2::enableBMFF(true);
    });
}

Tags read(const QString& path)
{
    initialize();
    Tags tags;
    try {
        const auto image = Exiv2::ImageFactory::open(FilePath::toNative(path).toStdString());
        if (!image.get())
            return tags;
        image->readMetadata();
        const Exiv2::ExifData& data = image->exifData();
        tags.marks = marksOf(*image);
        if (data.empty())
            return tags;
        ImageProperties& properties = tags.properties;
        copyTags(data, textTags, textOf, properties);
        copyTags(data, numberTags, numberOf, properties);
        const auto iso = data.findKey(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"));
        properties.isoSpeed = iso != data.end() ? firstNumberOf(iso->value()) : makerIsoSpeed(data);
        // The standard tags win; the makers' notes fill in for older cameras.
        if (!properties.lensModel) {
            properties.lensModel = makerLensModel(data);
            if (!properties.lensModel)
                properties.lensModel = canonLensFromUndecodedNotes(data);
        }
        // Values outside 1–8 name no turn.
        const auto orientation = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        const std::optional<double> turn = orientation != data.end() ? numberOf(orientation->value()) : std::nullopt;
        if (turn && *turn >= 1 && *turn < 9)
            properties.orientation = int(*turn);
        // The Exif colour space is sRGB or "uncalibrated"; DCF marks Adobe RGB as the
        // latter with the interoperability index "R03", a few cameras with the value 2.
        const auto space = data.findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace"));
        const auto index = data.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
        const long spaceValue = space != data.end() && space->count() > 0 ? space->toLong() : 0;
        tags.adobeRgb = spaceValue == 2
                        || (spaceValue == 0xFFFF && index != data.end() && index->toString().rfind("R03", 0) == 0);
    } catch (const std::exception&) {
        // Damaged metadata reads as none; exiv2's errors derive from std::exception.
        return Tags();
    }
    return tags;
}

} // namespace ExifReader
