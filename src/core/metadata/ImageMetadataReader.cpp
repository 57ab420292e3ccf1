#include "metadata/ImageMetadataReader.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/ExifReader.h"
#include "imageio/ImageProperties.h"
#include "imageio/ImageSource.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

namespace Keys = ImageProperties;

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

QVariantMap mapAt(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// A whole number as decimal digits; beyond 64 bits (and for infinities) the
// printf text, so the call still returns something readable.
QString wholeNumberText(double whole)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (whole >= -limit && whole < limit)
        return QString::number(static_cast<qint64>(whole));
    return QString::asprintf("%.0f", whole);
}

// The integer value of a number: any fraction dropped.
QString integerText(const QVariant& number)
{
    const double value = number.toDouble();
    return wholeNumberText(std::isnan(value) ? 0.0 : std::trunc(value));
}

// The first present text of `candidates`, each a map and a key.
std::optional<QString> firstText(std::initializer_list<std::pair<const QVariantMap*, const QString*>> candidates)
{
    for (const auto& [map, key] : candidates) {
        const QVariant value = map->value(*key);
        if (isText(value))
            return value.toString();
    }
    return std::nullopt;
}

std::optional<QString> captureDateText(const QVariantMap& exif, const QVariantMap& tiff)
{
    return firstText({{&exif, &Keys::exifDateTimeOriginal},
                      {&exif, &Keys::exifDateTimeDigitized},
                      {&tiff, &Keys::tiffDateTime}});
}

// EXIF dates are wall-clock time without a zone: read in the current time zone.
std::optional<Timestamp> parseCaptureDate(const QString& text)
{
    static const QString format = QStringLiteral("yyyy:MM:dd HH:mm:ss");
    const QDateTime date = QDateTime::fromString(text, format);
    if (!date.isValid())
        return std::nullopt;
    return Timestamps::fromDateTime(date);
}

// Medium date and short time of the user's locale.
QString formatModificationDate(const QDateTime& date)
{
    static const QString format = [] {
        const QLocale locale;
        return DateFormats::mediumDate(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    }();
    return QLocale().toString(date, format);
}

using Field = ImageMetadataReader::Field;

void appendPixelSize(const QVariantMap& properties, QList<Field>& rows)
{
    const QVariant width = properties.value(Keys::pixelWidth);
    const QVariant height = properties.value(Keys::pixelHeight);
    if (isNumber(width) && isNumber(height))
        rows.append({QStringLiteral("像素尺寸"), integerText(width) + QStringLiteral(" × ") + integerText(height)});
}

void appendCamera(const QVariantMap& tiff, QList<Field>& rows)
{
    const QVariant make = tiff.value(Keys::tiffMake);
    const QVariant model = tiff.value(Keys::tiffModel);
    if (!isText(model))
        return;
    const QString camera = isText(make) ? make.toString() + QLatin1Char(' ') + model.toString() : model.toString();
    rows.append({QStringLiteral("相机"), camera});
}

void appendExposure(const QVariantMap& exif, QList<Field>& rows)
{
    using namespace ImageMetadataReader;
    const QVariant lens = exif.value(Keys::exifLensModel);
    if (isText(lens))
        rows.append({QStringLiteral("镜头"), lens.toString()});

    const QVariant focal35 = exif.value(Keys::exifFocalLenIn35mmFilm);
    const QVariant focal = exif.value(Keys::exifFocalLength);
    if (isNumber(focal35))
        rows.append({QStringLiteral("焦距"), integerText(focal35) + QStringLiteral(" mm")});
    else if (isNumber(focal))
        rows.append({QStringLiteral("焦距"), trimNumber(focal.toDouble()) + QStringLiteral(" mm")});

    const QVariant fNumber = exif.value(Keys::exifFNumber);
    if (isNumber(fNumber))
        rows.append({QStringLiteral("光圈"), QStringLiteral("f/") + trimNumber(fNumber.toDouble())});

    const QVariant exposure = exif.value(Keys::exifExposureTime);
    if (isNumber(exposure))
        rows.append({QStringLiteral("快门"), shutterString(exposure.toDouble())});

    const QVariant iso = exif.value(Keys::exifISOSpeedRatings);
    if (iso.typeId() == QMetaType::QVariantList) {
        const QVariantList list = iso.toList();
        if (!list.isEmpty() && isNumber(list.first()))
            rows.append({QStringLiteral("ISO"), integerText(list.first())});
    } else if (isNumber(iso)) {
        rows.append({QStringLiteral("ISO"), integerText(iso)});
    }
}

} // namespace

namespace ImageMetadataReader {

std::optional<Timestamp> captureDate(const QString& url)
{
    // Only the tags: the pixel size of the full property map would cost a read of
    // the image's header (all of a JPEG XL file, a LibRaw open) for every file.
    if (!ImageSource::open(url))
        return std::nullopt;
    const ExifReader::Tags tags = ExifReader::read(url);
    const std::optional<QString> text = captureDateText(tags.exif, tags.tiff);
    return text ? parseCaptureDate(*text) : std::nullopt;
}

QList<Field> read(const QString& url)
{
    QList<Field> rows;
    if (const std::optional<FileStatus> status = FileStatus::of(url)) {
        rows.append({QStringLiteral("文件大小"), ByteCountFormatter::fileSize(status->size)});
        if (status->modified.isValid())
            rows.append({QStringLiteral("修改时间"), formatModificationDate(status->modified)});
    }
    const std::optional<QVariantMap> properties = DecodeWorkerPool::shared().properties(url);
    if (properties)
        rows.append(fields(*properties));
    else
        rows.append({QStringLiteral("文件信息"), QStringLiteral("无法读取该文件的元数据")});
    return rows;
}

QList<Field> fields(const QVariantMap& properties)
{
    const QVariantMap exif = mapAt(properties, Keys::exifDictionary);
    const QVariantMap tiff = mapAt(properties, Keys::tiffDictionary);
    QList<Field> rows;
    appendPixelSize(properties, rows);
    appendCamera(tiff, rows);
    appendExposure(exif, rows);
    if (const std::optional<QString> date = captureDateText(exif, tiff))
        rows.append({QStringLiteral("拍摄时间"), *date});
    return rows;
}

QString trimNumber(double x)
{
    if (x == std::round(x))
        return wholeNumberText(x);
    QString text = QString::asprintf("%.2f", x);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString shutterString(double seconds)
{
    if (!(seconds > 0))
        return QStringLiteral("0");
    if (seconds >= 1)
        return trimNumber(seconds) + QLatin1Char('s');
    return QStringLiteral("1/") + wholeNumberText(std::round(1.0 / seconds));
}

} // namespace ImageMetadataReader
