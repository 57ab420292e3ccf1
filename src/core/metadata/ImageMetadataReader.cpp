/*
 * Builds the rows of labelled text shown for an image's details. The file size and modification
 * time come from the file system, the rest from the decoder's image properties. read() gathers
 * both for a url. fields() turns properties alone into rows in a fixed order: size, camera, lens
 * and exposure, then capture date, skipping any value the properties lack. The number helpers
 * print focal lengths, apertures, shutter speeds and ISO without needless decimals.
 */
#include "metadata/ImageMetadataReader.h"

#include "decoding/DecodeWorkerPool.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

// A whole number as decimal digits; beyond 64 bits (and for infinities) the
// printf text, so the call still returns something readable.
QString wholeNumberText(double whole)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The cast happens only inside qint64's range, where it is defined. The upper bound is
    // exclusive because 2^63 itself does not fit. NaN and infinities fail the test and go to
    // asprintf.
    if (whole >= -limit && whole < limit)
        return QString::number(static_cast<qint64>(whole));
    return QString::asprintf("%.0f", whole);
}

// The integer value of a number: any fraction dropped.
QString integerText(double value)
{
    // NaN becomes 0. Other values are truncated toward zero: 35.7 gives "35" and -2.5 gives "-2".
    return wholeNumberText(std::isnan(value) ? 0.0 : std::trunc(value));
}

// Medium date and short time of the user's locale.
QString formatModificationDate(const QDateTime& date)
{
    // The pattern is built from the locale once, at the first call, and reused after that.
    static const QString format = [] {
        const QLocale locale;
        return DateFormats::mediumDate(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    }();
    return QLocale().toString(date, format);
}

using Field = ImageMetadataReader::Field;

void appendPixelSize(const ImageProperties& properties, QList<Field>& rows)
{
    if (const std::optional<QSize> size = properties.pixelSize)
        rows.append({QStringLiteral("像素尺寸"), QString::number(size->width()) + QStringLiteral(" × ") + QString::number(size->height())});
}

void appendCamera(const ImageProperties& properties, QList<Field>& rows)
{
    if (!properties.model)
        return;
    const QString& model = *properties.model;
    // Most makers repeat their name in the model ("Canon" and "Canon EOS 30D"); it is said once.
    const QString maker = properties.make.value_or(QString());
    // A missing make gives an empty maker, which every model starts with, so the model stands
    // alone. A make that is not at the model's start is put before it with a space.
    const bool repeated = model.startsWith(maker.trimmed(), Qt::CaseInsensitive);
    rows.append({QStringLiteral("相机"), repeated ? model : maker + QLatin1Char(' ') + model});
}

void appendExposure(const ImageProperties& properties, QList<Field>& rows)
{
    using namespace ImageMetadataReader;
    if (properties.lensModel)
        rows.append({QStringLiteral("镜头"), *properties.lensModel});

    // The 35 mm equivalent is preferred and shown as a whole number. The lens's own focal length
    // is the fallback, with up to two decimals.
    if (properties.focalLengthIn35mmFilm)
        rows.append({QStringLiteral("焦距"), integerText(*properties.focalLengthIn35mmFilm) + QStringLiteral(" mm")});
    else if (properties.focalLength)
        rows.append({QStringLiteral("焦距"), trimNumber(*properties.focalLength) + QStringLiteral(" mm")});

    if (properties.fNumber)
        rows.append({QStringLiteral("光圈"), QStringLiteral("f/") + trimNumber(*properties.fNumber)});

    if (properties.exposureTime)
        rows.append({QStringLiteral("快门"), shutterString(*properties.exposureTime)});

    if (properties.isoSpeed)
        rows.append({QStringLiteral("ISO"), integerText(*properties.isoSpeed)});
}

} // namespace

namespace ImageMetadataReader {

QList<Field> read(const QString& url)
{
    QList<Field> rows;
    // Without a file status no size or date rows appear, but the properties are still asked for.
    if (const std::optional<FileStatus> status = FileStatus::of(url)) {
        rows.append({QStringLiteral("文件大小"), ByteCountFormatter::fileSize(status->size)});
        if (status->modified.isValid())
            rows.append({QStringLiteral("修改时间"), formatModificationDate(status->modified)});
    }
    const std::optional<ImageProperties> properties = DecodeWorkerPool::shared().properties(url);
    if (properties)
        rows.append(fields(*properties));
    else
        rows.append({QStringLiteral("文件信息"), QStringLiteral("无法读取该文件的元数据")});
    return rows;
}

QList<Field> fields(const ImageProperties& properties)
{
    QList<Field> rows;
    appendPixelSize(properties, rows);
    appendCamera(properties, rows);
    appendExposure(properties, rows);
    if (const std::optional<QString> date = properties.captureDateText())
        rows.append({QStringLiteral("拍摄时间"), *date});
    return rows;
}

QString trimNumber(double x)
{
    // Whole values skip the decimals: 50.0 gives "50".
    if (x == std::round(x))
        return wholeNumberText(x);
    // Example: 2.8 prints as "2.80" and loses its trailing zero to become "2.8". 4.999 rounds to
    // "5.00" and ends as "5".
    QString text = QString::asprintf("%.2f", x);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString shutterString(double seconds)
{
    // The test is written as a negation so that NaN, zero and negative times all give "0".
    if (!(seconds > 0))
        return QStringLiteral("0");
    if (seconds >= 1)
        return trimNumber(seconds) + QLatin1Char('s');
    // Times under a second become the nearest whole reciprocal: 0.004 gives "1/250" and 0.3 gives
    // "1/3".
    return QStringLiteral("1/") + wholeNumberText(std::round(1.0 / seconds));
}

} // namespace ImageMetadataReader
