/*
 * Tests ThumbnailDiskCache in a fresh folder under a temporary directory. It covers key hashing,
 * the choice of format on store, the lookup order between .jpg and .png, cleanup by age, count and
 * byte limits, the recency refresh on hits, and replacement of a file while another thread reads
 * it. Each test builds its cache with cache(), which points at m_dir; init() deletes that folder
 * before each test, so every test starts with it missing. pathFor reproduces the file name the
 * cache uses, a key hash plus extension. writeSized and setModified plant files with chosen sizes
 * and modification times, so the tests set ages exactly.
 */
#include "thumbnails/ThumbnailDiskCache.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Fixed reference instant: cleanup takes it as an argument and the hit tests inject a clock that
// returns it, so every age below is exact to the second.
const Timestamp now = Timestamps::fromUnix(1'700'000'000, 0);
// Fields in order: url, bucket, scaleBand and stamp, the same order the later tests use when they
// build keys in braces.
const ThumbnailKey key{QStringLiteral("/photos/a.jpg"), 176, 200, 42};

// The default RGB32 format has no alpha channel, so store saves such an image as JPEG; an ARGB32
// image with a translucent colour goes to PNG instead.
QImage filled(QColor color, QImage::Format format = QImage::Format_RGB32, QSize size = {40, 30})
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// The file must be open before setFileTime can change its modification time, hence the ReadWrite
// open.
void setModified(const QString& path, Timestamp time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(Timestamps::toDateTime(time), QFileDevice::FileModificationTime));
}

// Reads the modification time back as a Timestamp, so it can be compared directly with now or a
// backdated value.
Timestamp modified(const QString& path)
{
    return Timestamps::fromDateTime(QFileInfo(path).lastModified());
}

} // namespace

class ThumbnailDiskCacheTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_dir;

    // The helper takes the count before the bytes, but the constructor wants the bytes first, so
    // the arguments are swapped here.
    ThumbnailDiskCache cache(qsizetype maxCount = 20'000, qint64 maxBytes = ThumbnailDiskCache::defaultMaxBytes,
                             ThumbnailDiskCache::Clock clock = &ThumbnailDiskCache::systemNow) const
    {
        return ThumbnailDiskCache(m_dir, maxBytes, maxCount, ThumbnailDiskCache::defaultMaxAge, std::move(clock));
    }

    QString pathFor(const ThumbnailKey& k, const char* extension) const
    {
        // Files sit directly in the cache folder, named by the key's hash with .jpg or .png
        // appended.
        return m_dir + QLatin1Char('/') + ThumbnailDiskCache::keyHash(k) + QLatin1String(extension);
    }

    // Writes size bytes of 'x' and backdates the file; the content need not be an image, because
    // cleanup judges files by size and time alone.
    QString writeSized(const QString& name, qint64 size, Timestamp time) const
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        TestSupport::writeFile(path, QByteArray(size, 'x'));
        setModified(path, time);
        return path;
    }

private slots:
    // m_root lives as long as the test object, but this runs before every test, so each one starts
    // with the cache folder absent.
    void init()
    {
        m_dir = m_root.path() + QStringLiteral("/cache/thumbnails");
        QDir(m_dir).removeRecursively();
    }

    // Each row pins the exact hash for one key, so any change to the text that keyHash digests
    // changes every file name and fails here.
    void keyHashIsTheDigestOfTheKeyText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<int>("band");
        QTest::addColumn<qint64>("stamp");
        QTest::addColumn<QString>("hash");
        QTest::newRow("documented example") << "/Volumes/Photos/a.jpg" << 176 << 200 << qint64(42)
                                            << "89c6f9a6f1bfe8a9191ca789a7170700b6d9915ac4b0060e48dcc6781627cb55";
        QTest::newRow("negative stamp") << "/p/a.jpg" << 96 << 100 << qint64(-5)
                                        << "928a6a68e8d98cee4192a45b495fdaeca3a4cc1a3b50bc21544c6106453941eb";
        // Of the path's bytes: names that differ only in bytes that are not UTF-8 never share a file.
        QTest::newRow("byte E9") << FilePath::fromNative("/p/caf\xe9.jpg") << 96 << 100 << qint64(1)
                                 << "cb646b137e62f8e44fb4e82133ef9a23085d4ff7d435887b2d955eb5d3b5d445";
        // Differs from the E9 row by a single byte of the path, and its expected hash differs, so
        // the two files stay apart.
        QTest::newRow("byte E8") << FilePath::fromNative("/p/caf\xe8.jpg") << 96 << 100 << qint64(1)
                                 << "92160bdfd15aee22416c39ddfb86c0757abdb4ba6433e118a84848191eb87219";
    }

    void keyHashIsTheDigestOfTheKeyText()
    {
        QFETCH(QString, url);
        QFETCH(int, bucket);
        QFETCH(int, band);
        QFETCH(qint64, stamp);
        QFETCH(QString, hash);
        // The braces build a ThumbnailKey in field order: url, bucket, band, stamp.
        QCOMPARE(ThumbnailDiskCache::keyHash({url, bucket, band, stamp}), hash);
    }

    // Lookup, cleanup and stats on a missing folder all report empty and must not create it; only
    // the first store does.
    void missingFolderIsEmptyUntilTheFirstStore()
    {
        const ThumbnailDiskCache disk = cache();
        QVERIFY(disk.image(key).isNull());
        const auto result = disk.cleanup(now);
        QCOMPARE(result.deletedCount, 0);
        QCOMPARE(result.freedBytes, 0);
        QCOMPARE(disk.stats().fileCount, 0);
        QCOMPARE(disk.stats().totalBytes, 0);
        QVERIFY(!QFileInfo::exists(m_dir));

        // An opaque RGB32 image, so it lands as .jpg.
        QVERIFY(disk.store(filled(Qt::red), key));
        QVERIFY(QFileInfo::exists(pathFor(key, ".jpg")));
    }

    void storesOpaqueAsJpegAndAlphaAsPng()
    {
        const ThumbnailDiskCache disk = cache();
        // Differs from key only in stamp, so it hashes to a different file.
        const ThumbnailKey other{key.url, key.bucket, key.scaleBand, key.stamp + 1};
        QVERIFY(disk.store(filled(Qt::red), key));
        QVERIFY(disk.store(filled(QColor(0, 0, 255, 128), QImage::Format_ARGB32), other));

        QCOMPARE(QFileInfo(pathFor(key, ".jpg")).exists(), true);
        QCOMPARE(QFileInfo(pathFor(other, ".png")).exists(), true);
        QCOMPARE(QDir(m_dir).entryList(QDir::Files).size(), 2); // no temporary file left behind

        const QImage opaque = disk.image(key);
        QCOMPARE(opaque.size(), QSize(40, 30));
        QVERIFY(qAbs(qRed(opaque.pixel(10, 10)) - 255) < 8); // JPEG is lossy
        const QImage translucent = disk.image(other);
        QVERIFY(translucent.hasAlphaChannel());
        QCOMPARE(qAlpha(translucent.pixel(10, 10)), 128);
    }

    // When both files exist, the .jpg is read first; an undecodable .jpg falls back to the .png,
    // and when both fail the lookup is null.
    void jpgIsPreferredAndDamagedFilesAreSkipped()
    {
        const ThumbnailDiskCache disk = cache();
        QDir().mkpath(m_dir);
        QVERIFY(filled(Qt::red, QImage::Format_ARGB32).save(pathFor(key, ".png"), "png"));
        QVERIFY(filled(Qt::blue).save(pathFor(key, ".jpg"), "jpeg"));
        // Blue can only come from the .jpg, so it won over the red .png.
        QVERIFY(qBlue(disk.image(key).pixel(5, 5)) > 240);

        QVERIFY(TestSupport::writeFile(pathFor(key, ".jpg"), "not a jpeg at all"));
        // Red now means the lookup moved on to the .png after the .jpg failed to decode.
        QVERIFY(qRed(disk.image(key).pixel(5, 5)) > 240);
        QVERIFY(QFileInfo::exists(pathFor(key, ".jpg"))); // left for a cleanup to age out

        // Only eight header bytes with no image data, so the PNG decode fails as well.
        QVERIFY(TestSupport::writeFile(pathFor(key, ".png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
        QVERIFY(disk.image(key).isNull());
    }

    void cleanupKeepsWithinStrictLimits_data()
    {
        QTest::addColumn<qsizetype>("maxCount");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QList<qint64>>("sizes"); // oldest first
        QTest::addColumn<int>("deleted");
        QTest::addColumn<qint64>("freed");
        // Limits are inclusive: holding exactly maxCount files or exactly maxBytes deletes
        // nothing.
        QTest::newRow("exactly the count") << qsizetype(3) << qint64(1000) << QList<qint64>{10, 10, 10} << 0 << qint64(0);
        // Four files exceed a count of 3, so the oldest, 11 bytes, goes; 41 bytes is well within
        // 1000.
        QTest::newRow("one file more") << qsizetype(3) << qint64(1000) << QList<qint64>{11, 10, 10, 10} << 1 << qint64(11);
        QTest::newRow("exactly the bytes") << qsizetype(10) << qint64(30) << QList<qint64>{10, 10, 10} << 0 << qint64(0);
        // 10 + 10 + 11 = 31 exceeds 30, so the oldest 10-byte file goes, leaving 21.
        QTest::newRow("one byte more") << qsizetype(10) << qint64(30) << QList<qint64>{10, 10, 11} << 1 << qint64(10);
        // Six files of 45 bytes: dropping the three 5s leaves 3 files of 30 bytes, which meets the
        // count but not 25, so one 10 also goes. That makes 4 deleted and 25 freed.
        QTest::newRow("oldest go until both hold")
            << qsizetype(3) << qint64(25) << QList<qint64>{5, 5, 5, 10, 10, 10} << 4 << qint64(25);
    }

    void cleanupKeepsWithinStrictLimits()
    {
        QFETCH(qsizetype, maxCount);
        QFETCH(qint64, maxBytes);
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, deleted);
        QFETCH(qint64, freed);

        QDir().mkpath(m_dir);
        // Oldest first: with four sizes, index 0 is f4 at now − 4h and index 3 is f1 at now − 1h.
        QStringList paths;
        // Names run against age, so only the dates can give the eviction order.
        for (int i = 0; i < sizes.size(); ++i)
            paths << writeSized(QStringLiteral("f%1").arg(sizes.size() - i), sizes[i], now - std::chrono::hours(sizes.size() - i));

        const ThumbnailDiskCache disk = cache(maxCount, maxBytes);
        const auto result = disk.cleanup(now);
        QCOMPARE(result.deletedCount, deleted);
        QCOMPARE(result.freedBytes, freed);
        // The first `deleted` entries, the oldest, must be gone and all later ones kept.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(QFileInfo::exists(paths[i]), i >= deleted);
    }

    // Expired files go whatever their name, including dotfiles; names starting tmp- and subfolders
    // are neither counted nor removed.
    void cleanupDeletesExpiredFilesAndIgnoresTemporariesAndFolders()
    {
        QDir().mkpath(m_dir + QStringLiteral("/sub"));
        // One second past the maximum age, so expired.
        const Timestamp expired = now - ThumbnailDiskCache::defaultMaxAge - 1s;
        const QString old = writeSized(QStringLiteral("old.jpg"), 7, expired);
        const QString hidden = writeSized(QStringLiteral(".hidden"), 3, expired);
        // Exactly at the maximum age, which is not yet expired.
        const QString edge = writeSized(QStringLiteral("edge.jpg"), 5, now - ThumbnailDiskCache::defaultMaxAge);
        const QString tmp = writeSized(QStringLiteral("tmp-8F2C3C0E-9B1A-4C55-A0B3-2D7E5F1A9C44"), 100, expired);

        const ThumbnailDiskCache disk = cache(1, 1); // tmp- files must not push it over either
        // 7 + 3 + 5 = 15: the 100-byte tmp- file and the sub folder are left out of the stats.
        QCOMPARE(disk.stats().fileCount, 3);
        QCOMPARE(disk.stats().totalBytes, 15);

        const auto result = disk.cleanup(now);
        // old and .hidden go by age; edge goes only because its 5 bytes exceed the 1-byte limit.
        QCOMPARE(result.deletedCount, 3);
        QCOMPARE(result.freedBytes, 15);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!QFileInfo::exists(hidden));
        QVERIFY(!QFileInfo::exists(edge)); // over the size limit, not by age
        QVERIFY(QFileInfo::exists(tmp));
        QVERIFY(QFileInfo(m_dir + QStringLiteral("/sub")).isDir());
        QCOMPARE(disk.stats().fileCount, 0);
    }

    // A hit rewrites the modification time only when the file is strictly older than 3,600 s.
    void hitsRefreshRecencyAfterAnHour_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("touched");
        QTest::newRow("3,600 s") << 3600 << false;
        QTest::newRow("3,601 s") << 3601 << true;
        QTest::newRow("fresh") << 0 << false;
    }

    void hitsRefreshRecencyAfterAnHour()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, touched);
        const Timestamp written = now - std::chrono::seconds(ageSeconds);
        // The clock always returns now, so a refreshed file carries exactly now.
        const ThumbnailDiskCache disk = cache(20'000, ThumbnailDiskCache::defaultMaxBytes, [] { return now; });
        QVERIFY(disk.store(filled(Qt::green), key));
        // store stamped the file with the real time, so it is backdated afterwards to the row's
        // age.
        setModified(pathFor(key, ".jpg"), written);

        QVERIFY(!disk.image(key).isNull());
        // The 3,601 s row must read now; the 3,600 s and fresh rows keep the backdated time.
        QCOMPARE(modified(pathFor(key, ".jpg")), touched ? now : written);
    }

    void hitWhoseFileIsRemovedMeanwhileLeavesNothingBehind()
    {
        // A cleanup on another thread deletes the file between the decode and
        // the recency refresh; the clock is read in that gap.
        const QString path = pathFor(key, ".jpg");
        // Reading this clock deletes the file as a side effect. The hit must still return the
        // decoded image and must not bring the file back.
        const ThumbnailDiskCache disk = cache(20'000, ThumbnailDiskCache::defaultMaxBytes, [path] {
            QFile::remove(path);
            return now;
        });
        QVERIFY(disk.store(filled(Qt::green), key));
        // Two hours old, so the hit goes on to refresh and reads the clock.
        setModified(path, now - 2h);

        QVERIFY(!disk.image(key).isNull());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(disk.stats().fileCount, 0);
    }

    // Repeated stores of the same key replace the file whole: a concurrent lookup finds either the
    // old or the new image, never a partial or missing one.
    void lookupNeverSeesAPartialOrMissingFileWhileStoring()
    {
        const ThumbnailDiskCache disk = cache();
        const QImage image = filled(Qt::darkCyan, QImage::Format_RGB32, {300, 200});
        QVERIFY(disk.store(image, key));

        // Written on the writer thread and polled on this one, hence atomic.
        std::atomic<bool> done = false;
        std::thread writer([&] {
            for (int i = 0; i < 150; ++i)
                disk.store(image, key);
            done = true;
        });
        int lookups = 0;
        int misses = 0;
        while (!done) {
            const QImage found = disk.image(key);
            // A null result or a wrong size counts as a miss, meaning a partial read or an absent
            // file.
            misses += found.isNull() || found.size() != image.size();
            ++lookups;
        }
        writer.join();
        QCOMPARE(misses, 0);
        // Guards against the writer finishing before a single lookup ran.
        QVERIFY(lookups > 0);
        // One file only: every store reused the same name and left no temporary behind.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files).size(), 1);
    }
};

QTEST_GUILESS_MAIN(ThumbnailDiskCacheTest)
#include "tst_thumbnaildiskcache.moc"
