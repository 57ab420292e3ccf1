/*
 * Serialises decoder replies with QDataStream, each opening with a found flag. An image's layout
 * and text entries go in the bytes and its pixels in a SharedImage memory file. Properties walk
 * one ordered visitor list, each optional field written as a presence flag and then its value.
 * Capture-date replies end with a camera body that readers treat as optional.
 */
#include "DecodeReply.h"

#include "SharedImage.h"

#include <QDataStream>
#include <QIODevice>

namespace DecodeReply {

namespace {

// Every property, in the order they travel: both directions walk this one list.
template <typename Properties, typename Visit>
void forEachProperty(Properties& properties, Visit visit)
{
    // Reordering, adding or removing a line here changes the layout for writer and reader at once;
    // ends built from different lists would misread every later field.
    visit(properties.pixelSize);
    visit(properties.orientation);
    visit(properties.make);
    visit(properties.model);
    visit(properties.lensModel);
    visit(properties.focalLength);
    visit(properties.focalLengthIn35mmFilm);
    visit(properties.fNumber);
    visit(properties.exposureTime);
    visit(properties.isoSpeed);
    visit(properties.dateTimeOriginal);
    visit(properties.dateTimeDigitized);
    visit(properties.dateTime);
    visit(properties.subSecTimeOriginal);
    visit(properties.bodySerialNumber);
}

// Whether the value is there, then the value if it is.
template <typename T>
void write(QDataStream& stream, const std::optional<T>& value)
{
    // The reader must know whether a value follows before reading it, so an absent value writes
    // only the flag.
    stream << value.has_value();
    if (value)
        stream << *value;
}

template <typename T>
void read(QDataStream& stream, std::optional<T>& value)
{
    bool present = false;
    stream >> present;
    // Cleared first so that the field never keeps an earlier value when the stream says absent.
    value.reset();
    if (!present)
        return;
    T read{};
    stream >> read;
    // On a truncated stream the field stays absent; decodeProperties then sees the bad status and
    // drops the whole reply.
    if (stream.status() == QDataStream::Ok)
        value = std::move(read);
}

} // namespace

MessageChannel::Message encodeImage(const std::optional<QImage>& image)
{
    MessageChannel::Message reply;
    QDataStream stream(&reply.bytes, QIODevice::WriteOnly);
    if (!image || image->isNull()) {
        stream << false;
        return reply;
    }
    stream << true;
    // share writes the image's layout into the stream and returns the memory-file handle, so the
    // pixels stay out of the byte array.
    reply.attached = SharedImage::share(*image, stream);
    QMap<QString, QString> texts;
    for (const QString& key : image->textKeys())
        texts.insert(key, image->text(key));
    stream << texts;
    // Without a memory file the reader could not map any pixels, so the bytes are rebuilt to hold
    // only false and the reply reads as not found.
    if (!reply.attached.isValid()) {
        reply.bytes.clear();
        QDataStream(&reply.bytes, QIODevice::WriteOnly) << false;
    }
    return reply;
}

std::optional<QImage> decodeImage(const MessageChannel::Message& reply)
{
    QDataStream stream(reply.bytes);
    bool found = false;
    stream >> found;
    if (!found)
        return std::nullopt;
    QImage image = SharedImage::map(stream, reply.attached.get());
    QMap<QString, QString> texts;
    stream >> texts;
    // Text entries are applied only after this check, so a damaged reply yields nothing rather
    // than an image missing its entries.
    if (image.isNull() || stream.status() != QDataStream::Ok)
        return std::nullopt;
    for (auto text = texts.constBegin(); text != texts.constEnd(); ++text)
        image.setText(text.key(), text.value());
    return image;
}

QByteArray encodeProperties(const std::optional<ImageProperties>& properties)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << properties.has_value();
    if (properties)
        forEachProperty(*properties, [&stream](const auto& value) { write(stream, value); });
    return bytes;
}

std::optional<ImageProperties> decodeProperties(const QByteArray& reply)
{
    QDataStream stream(reply);
    bool found = false;
    stream >> found;
    ImageProperties properties;
    if (found)
        forEachProperty(properties, [&stream](auto& value) { read(stream, value); });
    if (!found || stream.status() != QDataStream::Ok)
        return std::nullopt;
    return properties;
}

QByteArray encodeCaptureDate(const CaptureDate::Reading& reading)
{
    QByteArray bytes;
    // An absent date or rating still writes a placeholder 0, so the layout stays fixed and only
    // the flags tell absence; the camera body goes last, so a reply without it still reads.
    QDataStream(&bytes, QIODevice::WriteOnly)
        << reading.date.has_value() << qint64(reading.date ? reading.date->time_since_epoch().count() : 0)
        << reading.marks.rating.has_value() << qint8(reading.marks.rating.value_or(0)) << qint8(reading.marks.label)
        << reading.cameraBody;
    return bytes;
}

std::optional<CaptureDate::Reading> decodeCaptureDate(const QByteArray& reply)
{
    QDataStream stream(reply);
    bool dated = false;
    qint64 nanoseconds = 0;
    bool rated = false;
    qint8 rating = 0;
    qint8 label = 0;
    stream >> dated >> nanoseconds >> rated >> rating >> label;
    // Replies of decoders from before the camera body ended here: no body known.
    QString cameraBody;
    if (stream.status() == QDataStream::Ok && !stream.atEnd())
        stream >> cameraBody;
    const std::optional<ColourLabel> knownLabel = ColourLabels::fromStoredValue(label);
    // The rating is checked even when the flag says unrated, and the placeholder 0 passes; a
    // stored label with no known ColourLabel rejects the whole reply.
    if (stream.status() != QDataStream::Ok || rating < -1 || rating > 5 || !knownLabel)
        return std::nullopt;
    CaptureDate::Reading reading;
    if (dated)
        reading.date = Timestamp(std::chrono::nanoseconds(nanoseconds));
    if (rated)
        reading.marks.rating = rating;
    reading.marks.label = *knownLabel;
    reading.cameraBody = cameraBody;
    return reading;
}

} // namespace DecodeReply
