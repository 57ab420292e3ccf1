/*
 * Tests ThumbnailProvider built from a disk cache in a fresh folder, a main source, a fallback and
 * an optional quick-picture source, all injected as lambdas. Answers arrive through callbacks on
 * the main thread, and answerOf spins the event loop with QTRY_VERIFY until one comes. The tests
 * cover memory and disk hits, one generation shared by concurrent requests, failures remembered
 * per stamp, quick pictures, measures, names that are not UTF-8 and periodic disk cleanup. Tests
 * call waitForIdle before reading the disk cache, and build a second provider on the same folder
 * to prove what was stored.
 */
#include "thumbnails/ThumbnailProvider.h"

#include "LegacyNames.h"
#include "TestSupport.h"
#include "analysis/MeasuresNote.h"
#include "imageio/ThumbnailGenerator.h"
#include "platform/DisplayScale.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A stand-in generator: counts its calls, can be held at a gate, and makes
// nothing for files whose name says "broken".
struct TestSource {
    // Atomic because the source runs off the main thread; a gated call blocks there while the main
    // thread keeps polling.
    std::atomic<int> calls = 0;
    // When set, each call blocks on acquire until the test releases, so a test can hold a
    // generation under way.
    QSemaphore* gate = nullptr;

    ThumbnailProvider::Source source()
    {
        return [this](const QString& path, int bucket, double) -> std::optional<QImage> {
            ++calls;
            if (gate)
                gate->acquire();
            if (path.contains(QLatin1String("broken")))
                return std::nullopt;
            // Size is bucket × bucket/2 regardless of scale, so bucket 96 gives 96 × 48.
            QImage image(bucket, bucket / 2, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            return image;
        };
    }
};

// A quick picture: small and green, counted.
struct QuickSource {
    std::atomic<int> calls = 0;
    QSize size{16, 8}; // smaller than any cell

    ThumbnailProvider::Source source()
    {
        return [this](const QString&, int, double) -> std::optional<QImage> {
            ++calls;
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::green);
            return image;
        };
    }
};

// A source that never yields an image, used where a source should play no part.
ThumbnailProvider::Source nothing()
{
    return [](const QString&, int, double) -> std::optional<QImage> { return std::nullopt; };
}

// The band the provider uses for the current display scale, needed to build the keys it stores on
// disk.
int currentBand() { return DisplayScale::band(DisplayScale::current()); }

} // namespace

class ThumbnailProviderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_dir;

    // Each call makes a new cache object on the same folder, so tests can inspect what a provider
    // stored or start a later provider on it.
    ThumbnailDiskCache diskCache(qsizetype maxCount = ThumbnailDiskCache::defaultMaxCount) const
    {
        return ThumbnailDiskCache(m_dir, ThumbnailDiskCache::defaultMaxBytes, maxCount,
                                  ThumbnailDiskCache::defaultMaxAge);
    }

    // Asks through `request` (a provider's requestThumbnail or requestQuickPicture)
    // and waits for the answer on the main thread.
    template <typename Request>
    static QImage answerOf(Request request, const QString& url, int bucket, qint64 stamp)
    {
        bool answered = false;
        QImage result;
        request(url, bucket, stamp, [&](const QImage& image) {
            answered = true;
            result = image;
        });
        // QTRY_VERIFY returns on failure and so needs a void function; the lambda gives it one
        // inside this QImage-returning helper.
        [&] { QTRY_VERIFY(answered); }();
        return result;
    }

    static QImage fetch(ThumbnailProvider& provider, const QString& url, int bucket, qint64 stamp)
    {
        return answerOf([&](auto&&... args) { provider.requestThumbnail(args...); }, url, bucket, stamp);
    }

    static QImage fetchQuick(ThumbnailProvider& provider, const QString& url, int bucket, qint64 stamp)
    {
        return answerOf([&](auto&&... args) { provider.requestQuickPicture(args...); }, url, bucket, stamp);
    }

private slots:
    void init()
    {
        m_dir = m_root.path() + QStringLiteral("/thumbnails");
        QDir(m_dir).removeRecursively();
    }

    void memoryHitIsAnsweredLaterOnTheMainThread()
    {
        TestSource generator;
        ThumbnailProvider provider(diskCache(), generator.source(), nothing());
        const QImage first = fetch(provider, QStringLiteral("/p/a.jpg"), 96, 1);
        QCOMPARE(first.size(), QSize(96, 48));
        // Same cacheKey: memory holds the very image that was answered.
        QCOMPARE(provider.cachedThumbnail(QStringLiteral("/p/a.jpg"), 96, 1).cacheKey(), first.cacheKey());

        bool answered = false;
        QThread* thread = nullptr;
        provider.requestThumbnail(QStringLiteral("/p/a.jpg"), 96, 1, [&](const QImage& image) {
            answered = true;
            thread = QThread::currentThread();
            QCOMPARE(image.cacheKey(), first.cacheKey());
        });
        // Even a memory hit is not answered synchronously, only once the event loop runs.
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
        QCOMPARE(thread, QCoreApplication::instance()->thread());
        // The second request was served from memory, with no new generation.
        QCOMPARE(generator.calls.load(), 1);
    }

    void concurrentRequestsShareOneGeneration()
    {
        QSemaphore gate;
        TestSource generator;
        generator.gate = &gate;
        ThumbnailProvider provider(diskCache(), generator.source(), nothing());

        QList<int> order;
        QList<qint64> images;
        for (int i = 0; i < 3; ++i) {
            // The middle request is visible and the others prefetch, so one request is promoted
            // past the queued work.
            provider.requestThumbnail(QStringLiteral("/p/a.jpg"), 176, 5, [&, i](const QImage& image) {
                order << i;
                images << image.cacheKey();
            }, i == 1 ? ThumbnailProvider::Priority::visible : ThumbnailProvider::Priority::prefetch);
        }
        // While the gate holds the first call, no second generation starts.
        QTRY_COMPARE(generator.calls.load(), 1);
        // Three permits, so any further generation would also pass the gate and show up in calls.
        gate.release(3);
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QList<int>{0, 1, 2}));
        QVERIFY(images[0] != 0 && images[1] == images[0] && images[2] == images[0]);
        provider.waitForIdle();
        QCOMPARE(generator.calls.load(), 1); // the promoted copy of the work found it claimed
    }

    void failuresAreRememberedPerFileVersion()
    {
        const QString broken = m_root.path() + QStringLiteral("/broken.jpg");
        QVERIFY(TestSupport::writeFile(broken, "\xff\xd8\xff\xe0 truncated"));
        TestSource generator;
        std::atomic<int> decodes = 0;
        // The generator fails because the name contains "broken", and the fallback's decode of the
        // truncated bytes fails too; decodes counts fallback tries.
        ThumbnailProvider provider(diskCache(), generator.source(), [&](const QString& path, int bucket, double scale) {
            ++decodes;
            return ThumbnailGenerator::imageIOThumbnail(path, bucket, scale);
        });

        QVERIFY(fetch(provider, broken, 96, 7).isNull());
        QCOMPARE(generator.calls.load(), 1);
        QCOMPARE(decodes.load(), 1);

        // Bucket 352 shares the failure key of bucket 96 at stamp 7, so neither source is asked
        // again.
        QVERIFY(fetch(provider, broken, 352, 7).isNull());
        QCOMPARE(generator.calls.load(), 1);
        QCOMPARE(decodes.load(), 1);

        QVERIFY(fetch(provider, broken, 352, 8).isNull()); // modified: tried again
        QCOMPARE(generator.calls.load(), 2);
        QCOMPARE(decodes.load(), 2);
        provider.waitForIdle();
        // A failure leaves no file in the disk cache.
        QCOMPARE(diskCache().stats().fileCount, 0);
    }

    void fallbackImageIsCachedLikeAGeneratedOne()
    {
        const QString file = m_root.path() + QStringLiteral("/wide.png");
        QImage source(1000, 500, QImage::Format_RGB32);
        source.fill(Qt::darkGreen);
        QVERIFY(source.save(file));

        ThumbnailProvider provider(diskCache(), nothing(), &ThumbnailGenerator::imageIOThumbnail);
        const QImage image = fetch(provider, file, 128, 3);
        // At scale 2 this is 256, so the 1000 × 500 source becomes 256 × 128.
        const int maxPixels = static_cast<int>(DisplayScale::current() * 128);
        QCOMPARE(image.size(), QSize(maxPixels, maxPixels / 2));
        QVERIFY(!provider.cachedThumbnail(file, 128, 3).isNull());
        provider.waitForIdle();
        // The disk entry is keyed with the current band and matches the answered size.
        QCOMPARE(diskCache().image({file, 128, currentBand(), 3}).size(), image.size());
    }

    // The quick picture comes while the thumbnail is still being made, and is
    // never taken for it: not in memory, not on disk, not for the measures.
    void quickPictureComesFirstAndIsNeverTheThumbnail()
    {
        QSemaphore gate;
        TestSource generator;
        generator.gate = &gate;
        QuickSource quick;
        const QString url = QStringLiteral("/p/a.jpg");
        {
            ThumbnailProvider provider(diskCache(), generator.source(), nothing(), quick.source());
            QImage thumbnail;
            provider.requestThumbnail(url, 96, 1, [&](const QImage& image) { thumbnail = image; });
            QTRY_COMPARE(generator.calls.load(), 1);
            QCOMPARE(fetchQuick(provider, url, 96, 1).pixel(0, 0), QColor(Qt::green).rgb());
            // While the thumbnail is still being made, the quick picture is not put into its
            // memory slot.
            QVERIFY(provider.cachedThumbnail(url, 96, 1).isNull());
            QCOMPARE(provider.cachedQuickPicture(url, 96, 1).size(), QSize(16, 8));
            // Asked again, it comes from memory.
            QCOMPARE(fetchQuick(provider, url, 96, 1).size(), QSize(16, 8));
            QCOMPARE(quick.calls.load(), 1);

            gate.release();
            QTRY_VERIFY(!thumbnail.isNull());
            QCOMPARE(thumbnail.pixel(0, 0), QColor(Qt::magenta).rgb());
            QCOMPARE(provider.cachedThumbnail(url, 96, 1).cacheKey(), thumbnail.cacheKey());
            provider.waitForIdle();
            // Once the thumbnail is there, no quick picture is wanted.
            QVERIFY(fetchQuick(provider, url, 96, 1).isNull());
        }
        // Nor when it is on disk only: the first look reads it there.
        ThumbnailProvider restarted(diskCache(), generator.source(), nothing(), quick.source());
        QImage stored;
        restarted.requestThumbnail(url, 96, 1, [&](const QImage& image) { stored = image; });
        // The first look reads the thumbnail from disk, so no quick picture is made.
        QVERIFY(fetchQuick(restarted, url, 96, 1).isNull());
        QTRY_COMPARE(stored.size(), QSize(96, 48));
        QCOMPARE(quick.calls.load(), 1);
        // Both counts are unchanged: the restarted provider read the disk without generating or
        // asking the quick source.
        QCOMPARE(generator.calls.load(), 1);
    }

    // A cell that comes on screen while its thumbnail is being made in the
    // background still gets its quick picture meanwhile, then the thumbnail.
    void aCellJoiningBackgroundWorkGetsItsQuickPicture()
    {
        QSemaphore gate;
        TestSource generator;
        generator.gate = &gate;
        QuickSource quick;
        const QString url = QStringLiteral("/p/prefetched.jpg");
        ThumbnailProvider provider(diskCache(), generator.source(), nothing(), quick.source());
        QImage background;
        provider.requestThumbnail(url, 96, 1, [&](const QImage& image) { background = image; },
                                  ThumbnailProvider::Priority::prefetch);
        QTRY_COMPARE(generator.calls.load(), 1); // under way, held at the gate
        QImage shown;
        // A second request for the same key joins the gated work rather than starting another.
        provider.requestThumbnail(url, 96, 1, [&](const QImage& image) { shown = image; });
        QCOMPARE(fetchQuick(provider, url, 96, 1).pixel(0, 0), QColor(Qt::green).rgb());
        gate.release();
        QTRY_VERIFY(!shown.isNull() && !background.isNull());
        QCOMPARE(shown.pixel(0, 0), QColor(Qt::magenta).rgb());
        provider.waitForIdle();
        // One generation answered both the background and the shown request.
        QCOMPARE(generator.calls.load(), 1);
    }

    // A picture the file carries that covers the cell is the thumbnail, in
    // memory and on disk, and nothing is generated for the cell. Without a
    // visible request there is no first look.
    void aCoveringPictureIsTheThumbnail()
    {
        TestSource generator;
        QuickSource quick;
        // Larger than the 96 cell, unlike the default 16 × 8.
        quick.size = QSize(160, 120);
        const QString url = QStringLiteral("/p/covered.jpg");
        {
            ThumbnailProvider provider(diskCache(), generator.source(), nothing(), quick.source());
            QImage thumbnail;
            provider.requestThumbnail(url, 96, 1, [&](const QImage& image) { thumbnail = image; });
            QVERIFY(fetchQuick(provider, url, 96, 1).isNull());
            QTRY_COMPARE(thumbnail.size(), QSize(160, 120));
            provider.waitForIdle();
            // The quick picture served as the thumbnail, so the generator never ran.
            QCOMPARE(generator.calls.load(), 0);
            QCOMPARE(diskCache().image({url, 96, currentBand(), 1}).size(), QSize(160, 120));

            // No visible request for this url, so the quick source is not called and its count
            // stays 1.
            QVERIFY(fetchQuick(provider, QStringLiteral("/p/unasked.jpg"), 96, 1).isNull());
            QCOMPARE(quick.calls.load(), 1);
        }
    }

    // Without the fourth constructor argument a quick request answers null and starts no
    // generation.
    void withoutAQuickSourceThereIsNoQuickPicture()
    {
        TestSource generator;
        ThumbnailProvider provider(diskCache(), generator.source(), nothing());
        QVERIFY(fetchQuick(provider, QStringLiteral("/p/a.jpg"), 96, 1).isNull());
        QCOMPARE(generator.calls.load(), 0);
    }

    void diskHitNeedsNoGeneration()
    {
        TestSource first;
        {
            ThumbnailProvider provider(diskCache(), first.source(), nothing());
            fetch(provider, QStringLiteral("/p/a.jpg"), 256, 9);
        }
        TestSource second;
        ThumbnailProvider provider(diskCache(), second.source(), nothing());
        // A new provider with a fresh source reads the first one's file from disk, at TestSource's
        // 256 × 128.
        QCOMPARE(fetch(provider, QStringLiteral("/p/a.jpg"), 256, 9).size(), QSize(256, 128));
        QCOMPARE(second.calls.load(), 0);
    }

    // The measures come with the thumbnail: from the generator, then from the
    // cached file once memory has forgotten it; a thumbnail cached without
    // them (an earlier version's) is shown as it is, and made again with them
    // when they are asked for.
    void measuresTravelWithTheThumbnail()
    {
        // A grey picture with a white column every 8 pixels.
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        for (int x = 0; x < 600; x += 8)
            for (int y = 0; y < 400; ++y)
                picture.setPixel(x, y, qRgb(255, 255, 255));
        QVERIFY(picture.save(photo));
        // Passes true as generate's fourth argument; its output carries the measures that
        // MeasuresNote reads back.
        const auto measured = [](const QString& path, int bucket, double scale) {
            return ThumbnailGenerator::generate(path, bucket, scale, true);
        };
        const auto measuresOf = [](ThumbnailProvider& provider, const QString& url) {
            bool answered = false;
            std::optional<ImageMeasures> result;
            provider.requestMeasures(url, 96, 1, [&](std::optional<ImageMeasures> measures) {
                answered = true;
                result = measures;
            });
            [&] { QTRY_VERIFY(answered); }();
            return result;
        };
        // The measures expected from this generator at the current scale.
        const std::optional<ImageMeasures> expected = MeasuresNote::read(*measured(photo, 96, DisplayScale::current()));
        QVERIFY(expected);

        // An earlier version cached the thumbnail without measures.
        {
            ThumbnailProvider old(diskCache(), [](const QString& path, int bucket, double scale) {
                return ThumbnailGenerator::generate(path, bucket, scale);
            }, nothing());
            // This provider's source stores a thumbnail that carries no measures.
            QVERIFY(!fetch(old, photo, 96, 1).isNull());
            old.waitForIdle();
        }
        TestSource unused;
        {
            ThumbnailProvider provider(diskCache(), measured, nothing());
            // The cached file without measures is returned as it is.
            QVERIFY(!MeasuresNote::read(fetch(provider, photo, 96, 1))); // still read as it is
            // Asking for measures makes the thumbnail again with the measured source.
            QVERIFY(measuresOf(provider, photo) == expected);
            provider.waitForIdle();
        }
        ThumbnailProvider fromDisk(diskCache(), unused.source(), nothing());
        // With unused as source, the measures must come from the file on disk; the check on calls
        // below confirms no generation.
        QVERIFY(measuresOf(fromDisk, photo) == expected);
        QVERIFY(MeasuresNote::read(fetch(fromDisk, photo, 96, 1)) == expected);
        QCOMPARE(unused.calls.load(), 0);
        // A path with no file gives no measures.
        QVERIFY(!measuresOf(fromDisk, dir.filePath(QStringLiteral("missing.jpg"))));
    }

    // Three names decodeName shows alike: each thumbnail comes from its own file,
    // in memory and on disk.
    void namesThatAreNotUtf8HaveTheirOwnThumbnails()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // Writes files whose names differ only in bytes that are not UTF-8.
        QVERIFY(LegacyNames::writeTwins(folder));
        const auto check = [&](ThumbnailProvider& provider) {
            for (const LegacyNames::Twin& twin : LegacyNames::twins()) {
                // fromNative keeps the raw name bytes, so each twin reaches its own file.
                const QImage image = fetch(provider, FilePath::fromNative(folder + '/' + twin.name), 16, 1);
                QVERIFY2(!image.isNull(), twin.name.constData());
                QVERIFY(LegacyNames::looksLike(image.pixel(image.width() / 2, image.height() / 2), twin.colour));
            }
        };
        {
            ThumbnailProvider provider(
                diskCache(), [](const QString& path, int bucket, double scale) { return ThumbnailGenerator::generate(path, bucket, scale); },
                nothing());
            check(provider);
            provider.waitForIdle();
        }
        // One disk file per twin, so the hashed names did not collide.
        QCOMPARE(diskCache().stats().fileCount, LegacyNames::twins().size());
        // Both sources yield nothing, so check passes only by reading the disk.
        ThumbnailProvider fromDisk(diskCache(), nothing(), nothing());
        check(fromDisk);
        TestSupport::removeTree(dir.path());
    }

    void everyFiveHundredthStoreTrimsTheDiskCache()
    {
        TestSource generator;
        // maxCount is 10 and every store adds a file, so a trim shows as a drop to 10.
        ThumbnailProvider provider(diskCache(10), generator.source(), nothing());
        provider.waitForIdle(); // the start-up cleanup
        const auto requestRange = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                provider.requestThumbnail(QStringLiteral("/p/%1.jpg").arg(i), 96, 1, [](const QImage&) {});
            provider.waitForIdle();
        };
        // 499 stores stay under the trigger and nothing is trimmed.
        requestRange(0, 499);
        QCOMPARE(diskCache().stats().fileCount, 499);
        requestRange(499, 500);
        // The 500th store triggers a cleanup down to the 10-file limit.
        QCOMPARE(diskCache().stats().fileCount, 10);
        requestRange(500, 999); // the count started again at 0
        // The next 499 stores don't reach the trigger again: 10 + 499 = 509.
        QCOMPARE(diskCache().stats().fileCount, 509);
    }

    void cleanDiskCacheReportsOnTheMainThread()
    {
        TestSource generator;
        // A limit of 2 with 5 stored files, so the cleanup must delete 3.
        ThumbnailProvider provider(diskCache(2), generator.source(), nothing());
        for (int i = 0; i < 5; ++i)
            fetch(provider, QStringLiteral("/p/%1.jpg").arg(i), 96, 1);
        provider.waitForIdle();
        const qint64 bytes = diskCache().stats().totalBytes;

        bool answered = false;
        provider.cleanDiskCache([&](ThumbnailDiskCache::CleanupResult result, ThumbnailDiskCache::Stats stats) {
            answered = true;
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            QCOMPARE(result.deletedCount, 3);
            QCOMPARE(stats.fileCount, 2);
            // Freed bytes plus what remains equals the total measured before the cleanup.
            QCOMPARE(result.freedBytes + stats.totalBytes, bytes);
        });
        QTRY_VERIFY(answered);
    }
};

QTEST_MAIN(ThumbnailProviderTest)
#include "tst_thumbnailprovider.moc"
