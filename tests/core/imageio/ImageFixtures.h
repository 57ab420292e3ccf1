#pragma once

#include "imageio/ImageWriter.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QMap>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <functional>

#include "TestSupport.h"

// Image files made by the tests: pictures with recognisable quadrants, written
// with our own writers, and EXIF added with exiv2.
namespace ImageFixtures {

// Top-left red, top-right green, bottom-left blue, bottom-right yellow: a
// picture whose turns and mirrors are visible even after JPEG compression.
inline QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// Which of the four fixture colours a pixel is closest to.
inline QString colourName(QRgb pixel)
{
    const struct {
        const char* name;
        QColor colour;
    } colours[] = {{"red", Qt::red}, {"green", Qt::green}, {"blue", Qt::blue}, {"yellow", Qt::yellow}};
    QString best;
    int bestDistance = INT_MAX;
    for (const auto& candidate : colours) {
        const int distance = std::abs(qRed(pixel) - candidate.colour.red()) + std::abs(qGreen(pixel) - candidate.colour.green())
                           + std::abs(qBlue(pixel) - candidate.colour.blue());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = QString::fromLatin1(candidate.name);
        }
    }
    return best;
}

// Sets EXIF on an existing file (`edit` fills the data) and writes it back.
inline void addExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& edit)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    edit(data);
    image->setExifData(data);
    image->writeMetadata();
}

// Embeds `bytes` as the file's Exif thumbnail (IFD1), as cameras do.
inline void addThumbnailBytes(const QString& path, const QByteArray& bytes)
{
    addExif(path, [&](Exiv2::ExifData& data) {
        Exiv2::ExifThumb(data).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), bytes.size());
    });
}

inline void addThumbnail(const QString& path, const QImage& thumbnail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "JPEG", 90))
        qFatal("cannot encode a thumbnail");
    addThumbnailBytes(path, bytes);
}

// A camera JPEG's complete set of tags, as the information rows read them.
inline void setCompleteExif(Exiv2::ExifData& data)
{
    data["Exif.Image.Make"] = "Alpha";
    data["Exif.Image.Model"] = "Alpha X1";
    data["Exif.Image.DateTime"] = "2021:07:05 09:00:00";
    data["Exif.Photo.LensModel"] = "Alpha 35mm F1.4";
    data["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
    data["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(52);
    data["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    data["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    Exiv2::UShortValue iso;
    iso.read("100 200");
    data.add(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"), &iso);
    data["Exif.Photo.DateTimeOriginal"] = "2021:07:04 18:30:00";
    data["Exif.Photo.DateTimeDigitized"] = "2021:07:04 18:30:01";
}

inline bool writeJpeg(const QString& path, const QImage& image)
{
    return ImageWriter::writeJPEG(image, path, ImageWriter::exportQuality);
}

// A small quadrants JPEG at `path` with the EXIF that `edit` sets.
inline QString jpegWithExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& edit)
{
    if (!writeJpeg(path, quadrants(60, 40)))
        qFatal("cannot write %s", qPrintable(path));
    addExif(path, edit);
    return path;
}

// The rows of the corpus's expected.tsv, keyed by column; "-" cells are empty.
inline QList<QMap<QString, QString>> expectedCorpusRows()
{
    QList<QMap<QString, QString>> rows;
    QFile table(TestSupport::corpusFile(QStringLiteral("expected.tsv")));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList header = QString::fromUtf8(table.readLine()).trimmed().split(QLatin1Char('\t'));
    while (!table.atEnd()) {
        const QStringList cells = QString::fromUtf8(table.readLine()).trimmed().split(QLatin1Char('\t'));
        QMap<QString, QString> row;
        for (qsizetype i = 0; i < header.size() && i < cells.size(); ++i)
            row.insert(header[i], cells[i] == QLatin1String("-") ? QString() : cells[i]);
        rows.append(row);
    }
    return rows;
}

} // namespace ImageFixtures
