#include "imageio/CaptureDate.h"

#include "imageio/ExifReader.h"
#include "imageio/ImageSource.h"
#include "imageio/JpegExifDate.h"
#include "platform/FilePath.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// SubSecTimeOriginal's digits as a fraction of a second ("37" is 0.37 s, "037"
// 0.037 s); digits beyond nanoseconds are dropped. Padding spaces aside,
// anything but digits names no fraction.
std::chrono::nanoseconds subSeconds(QStringView text)
{
    text = text.trimmed();
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return {};
    std::int64_t value = 0;
    for (qsizetype i = 0; i < 9; ++i)
        value = value * 10 + (i < text.size() ? text[i].unicode() - u'0' : 0);
    return std::chrono::nanoseconds(value);
}

CaptureDate::Reading readingOf(const ImageProperties& tags, const EmbeddedMarks::Marks& marks)
{
    const std::optional<QString> text = tags.captureDateText();
    std::optional<Timestamp> date = text ? parseCaptureDate(*text) : std::nullopt;
    if (date) {
        if (const std::optional<QString> digits = tags.captureSubSecondsText()) {
            const std::chrono::nanoseconds fraction = subSeconds(*digits);
            // Dates past the representable range are saturated already.
            date = *date > Timestamps::latest() - fraction ? Timestamps::latest() : *date + fraction;
        }
    }
    return {date, marks, tags.cameraBody()};
}

// Only the tags: the pixel size of the full property map would cost a read of
// the image's header (all of a JPEG XL file, a LibRaw open) for every file.
CaptureDate::Reading captureDateFromAllTags(const QString& url)
{
    if (!ImageSource::open(url))
        return {};
    const ExifReader::Tags tags = ExifReader::read(url);
    return readingOf(tags.properties, tags.marks);
}

// The EXIF segment of a camera JPEG fits in the first tens of KiB.
constexpr qsizetype exifPrefixLength = 64 * 1024;

// One open, one read of the file's start and the minimal EXIF walk for a JPEG;
// every other file, and any JPEG the walk is not sure about, gets the full read.
CaptureDate::Reading captureDateOf(const QString& url, QByteArray& prefix)
{
    // O_NONBLOCK: never wait on a FIFO under an image's name.
    const int fd = ::open(FilePath::toNative(url).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    const ssize_t length = ::pread(fd, prefix.data(), size_t(prefix.size()), 0);
    JpegExifDate::Result walked;
    if (length > 0)
        walked = JpegExifDate::read(fd, info.st_size, QByteArrayView(prefix.constData(), length));
    ::close(fd);
    if (!walked.certain)
        return captureDateFromAllTags(url);
    return readingOf(walked.tags, EmbeddedMarks::from(walked.xmp, walked.rating));
}

} // namespace

namespace CaptureDate {

std::optional<Timestamp> read(const QString& url) { return readWithMarks(url).date; }

Reading readWithMarks(const QString& url)
{
    QByteArray prefix(exifPrefixLength, Qt::Uninitialized);
    return captureDateOf(url, prefix);
}

} // namespace CaptureDate
