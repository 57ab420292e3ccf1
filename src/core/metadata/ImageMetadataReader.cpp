#include "metadata/ImageMetadataReader.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/ExifReader.h"
#include "imageio/ImageProperties.h"
#include "imageio/ImageSource.h"
#include "imageio/JpegExifDate.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/FilePath.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The common "yyyy:MM:dd HH:mm:ss" in the current time zone, the same instant
// QDateTime gives, but without its cost: QDateTime converts local time with
// mktime(), which makes glibc look at /etc/localtime again, under one lock for
// the whole process, several times per date. localtime_r() does not. Answers
// only where that conversion is plain: the exact form, a year well inside the
// range mktime() serves, and one UTC offset for two days on either side, so
// that no daylight-saving change can be near.
std::optional<Timestamp> plainLocalTime(QStringView text)
{
    if (text.size() != 19)
        return std::nullopt;
    const auto number = [&text](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    for (const int at : {4, 7, 13, 16}) {
        if (text[at] != QLatin1Char(':'))
            return std::nullopt;
    }
    if (text[10] != QLatin1Char(' '))
        return std::nullopt;
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 1971 || year > 2036 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    using namespace std::chrono;
    const std::int64_t wall = duration_cast<seconds>(sys_days(std::chrono::year(year) / month / day).time_since_epoch()).count()
        + hour * 3600 + minute * 60 + second;
    const auto offsetAt = [](std::int64_t instant) -> std::optional<long> {
        const time_t t = time_t(instant);
        struct tm local {};
        if (!::localtime_r(&t, &local))
            return std::nullopt;
        return local.tm_gmtoff;
    };
    constexpr std::int64_t twoDays = 2 * 86400;
    const std::optional<long> offset = offsetAt(wall);
    if (!offset || offsetAt(wall - twoDays) != offset || offsetAt(wall + twoDays) != offset)
        return std::nullopt;
    return Timestamps::fromUnix(wall - *offset, 0);
}

// EXIF dates are wall-clock time without a zone: read in the current time zone.
std::optional<Timestamp> parseCaptureDate(const QString& text)
{
    if (const std::optional<Timestamp> plain = plainLocalTime(text))
        return plain;
    static const QString format = QStringLiteral("yyyy:MM:dd HH:mm:ss");
    const QDateTime date = QDateTime::fromString(text, format);
    if (!date.isValid())
        return std::nullopt;
    return Timestamps::fromDateTime(date);
}

// Only the tags: the pixel size of the full property map would cost a read of
// the image's header (all of a JPEG XL file, a LibRaw open) for every file.
std::optional<Timestamp> captureDateFromAllTags(const QString& url)
{
    if (!ImageSource::open(url))
        return std::nullopt;
    const ExifReader::Tags tags = ExifReader::read(url);
    const std::optional<QString> text = captureDateText(tags.exif, tags.tiff);
    return text ? parseCaptureDate(*text) : std::nullopt;
}

// The EXIF segment of a camera JPEG fits in the first tens of KiB.
constexpr qsizetype exifPrefixLength = 64 * 1024;

// One open, one read of the file's start and the minimal EXIF walk for a JPEG;
// every other file, and any JPEG the walk is not sure about, gets the full read.
std::optional<Timestamp> captureDateOf(const QString& url, QByteArray& prefix)
{
    // O_NONBLOCK: never wait on a FIFO under an image's name.
    const int fd = ::open(FilePath::toNative(url).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const ssize_t length = ::pread(fd, prefix.data(), size_t(prefix.size()), 0);
    JpegExifDate::Result walked;
    if (length > 0)
        walked = JpegExifDate::read(fd, info.st_size, QByteArrayView(prefix.constData(), length));
    ::close(fd);
    if (!walked.certain)
        return captureDateFromAllTags(url);
    return walked.text ? parseCaptureDate(*walked.text) : std::nullopt;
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
    // Most makers repeat their name in the model ("Canon" and "Canon EOS 30D"); it is said once.
    const QString maker = isText(make) ? make.toString() : QString();
    const bool repeated = model.toString().startsWith(maker.trimmed(), Qt::CaseInsensitive);
    rows.append({QStringLiteral("相机"), repeated ? model.toString() : maker + QLatin1Char(' ') + model.toString()});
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
    QByteArray prefix(exifPrefixLength, Qt::Uninitialized);
    return captureDateOf(url, prefix);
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
