#include "ThumbnailDiskCache.h"

#include "imageio/ImageSource.h"
#include "imageio/ImageWriter.h"
#include "platform/FilePath.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

const QLatin1String tmpPrefix("tmp-");
constexpr std::chrono::seconds touchInterval{3600};

QImage decodeFile(const QString& path)
{
    const std::optional<ImageSource> source = ImageSource::open(path);
    QImage image = source ? source->image().value_or(QImage()) : QImage();
    // What was stored with it (its source's measures), from the header alone.
    if (!image.isNull()) {
        QImageReader header(path);
        for (const QString& key : header.textKeys())
            image.setText(key, header.text(key));
    }
    return image;
}

// Thumbnails are sRGB, which a file without a profile is taken to be: the
// profile would only add half a kilobyte to each.
bool encodeFile(QImage image, const QString& path, bool png)
{
    image.setColorSpace(QColorSpace());
    return png ? ImageWriter::writePNG(image, path) : ImageWriter::writeJPEG(image, path, ImageWriter::thumbnailQuality);
}

} // namespace

ThumbnailDiskCache::ThumbnailDiskCache(const QString& directory, qint64 maxBytes, qsizetype maxCount,
                                       std::chrono::seconds maxAge, Clock clock)
    : m_directory(directory)
    , m_maxBytes(maxBytes)
    , m_maxCount(maxCount)
    , m_maxAge(maxAge)
    , m_clock(std::move(clock))
{
}

const QString& ThumbnailDiskCache::defaultDirectory()
{
    static const QString directory = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        return base + QLatin1String("/Lumetta/thumbnails");
    }();
    return directory;
}

Timestamp ThumbnailDiskCache::systemNow() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

QString ThumbnailDiskCache::keyHash(const ThumbnailKey& key)
{
    // The path's own bytes: names that differ only in bytes that are not UTF-8
    // never share a file. For UTF-8 names these are the bytes of the text.
    const QByteArray text = FilePath::toNative(key.url) + '|' + QByteArray::number(key.bucket) + '|'
                            + QByteArray::number(key.scaleBand) + '|' + QByteArray::number(key.stamp);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QImage ThumbnailDiskCache::image(const ThumbnailKey& key) const
{
    const QString stem = m_directory + QLatin1Char('/') + keyHash(key);
    for (const char* extension : {".jpg", ".png"}) {
        const QString path = stem + QLatin1String(extension);
        // A missing, vanished or damaged file is a miss; a damaged one stays
        // until a cleanup ages it out.
        QImage image = decodeFile(path);
        if (!image.isNull()) {
            touchIfStale(path);
            return image;
        }
    }
    return {};
}

bool ThumbnailDiskCache::store(const QImage& image, const ThumbnailKey& key) const
{
    if (image.isNull())
        return false;
    QDir().mkpath(m_directory);
    const bool png = ImageWriter::hasAlpha(image);
    const QString finalPath =
        m_directory + QLatin1Char('/') + keyHash(key) + (png ? QLatin1String(".png") : QLatin1String(".jpg"));
    const QString tmpPath =
        m_directory + QLatin1Char('/') + tmpPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    // rename() replaces an existing file atomically, so a concurrent lookup
    // sees either the old or the new thumbnail, never a gap or a partial file.
    const bool stored = encodeFile(image, tmpPath, png)
                        && std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(finalPath).constData()) == 0;
    if (!stored)
        QFile::remove(tmpPath);
    return stored;
}

void ThumbnailDiskCache::touchIfStale(const QString& path) const
{
    QFile file(path);
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return;
    const Timestamp now = m_clock();
    // Subtracting a saturated date from now would overflow.
    if (Timestamps::fromDateTime(modified) >= now - touchInterval)
        return;
    // ExistingOnly: a file a concurrent cleanup removed meanwhile must not come back empty.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(Timestamps::toDateTime(now), QFileDevice::FileModificationTime);
}

std::vector<ThumbnailDiskCache::Entry> ThumbnailDiskCache::enumerate() const
{
    std::vector<Entry> entries;
    // Regular files only, hidden ones included; a missing folder lists nothing.
    QDirIterator it(m_directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName().startsWith(tmpPrefix))
            continue;
        const QDateTime modified = info.lastModified();
        entries.push_back({info.filePath(), info.size(),
                           modified.isValid() ? Timestamps::fromDateTime(modified) : Timestamps::distantPast()});
    }
    return entries;
}

ThumbnailDiskCache::CleanupResult ThumbnailDiskCache::cleanup(Timestamp now) const
{
    CleanupResult result;
    const auto remove = [&result](const Entry& entry) {
        if (!QFile::remove(entry.path))
            return false;
        ++result.deletedCount;
        result.freedBytes += entry.size;
        return true;
    };

    const Timestamp cutoff = now - m_maxAge;
    std::vector<Entry> survivors;
    for (Entry& entry : enumerate()) {
        // An expired file that cannot be removed is left out of the limit pass too.
        if (entry.modified < cutoff)
            remove(entry);
        else
            survivors.push_back(std::move(entry));
    }

    std::stable_sort(survivors.begin(), survivors.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    qsizetype remainingCount = static_cast<qsizetype>(survivors.size());
    qint64 remainingBytes = 0;
    for (const Entry& entry : survivors)
        remainingBytes += entry.size;

    for (const Entry& entry : survivors) {
        if (remainingCount <= m_maxCount && remainingBytes <= m_maxBytes)
            break;
        if (remove(entry)) {
            --remainingCount;
            remainingBytes -= entry.size;
        }
    }
    return result;
}

ThumbnailDiskCache::Stats ThumbnailDiskCache::stats() const
{
    Stats stats;
    for (const Entry& entry : enumerate()) {
        ++stats.fileCount;
        stats.totalBytes += entry.size;
    }
    return stats;
}
