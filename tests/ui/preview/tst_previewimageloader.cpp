#include "preview/PreviewImageLoader.h"

#include <QMutex>
#include <QSet>
#include <QWaitCondition>
#include <QtTest>

#include <memory>

namespace {

// A decoder the test controls: every decode is counted, and decodes of held
// URLs wait until they are let go.
struct FakeDecoder {
    QMutex mutex;
    QWaitCondition released;
    QSet<QString> held;
    QSet<QString> waiting;
    QStringList decoded;
    QStringList fullStarted;
    QStringList regionsStarted;
    QSize imageSize{64, 48};

    PreviewImageLoader::Decoder screen()
    {
        return [this](const QString& url, QSize) -> std::optional<QImage> {
            QMutexLocker locker(&mutex);
            waitWhileHeld(url);
            decoded.append(url);
            QImage image(imageSize, QImage::Format_RGB32); // the pixels do not matter, the size does
            image.setText(QStringLiteral("url"), url);
            return image;
        };
    }

    PreviewImageLoader::FullDecoder full()
    {
        return [this](const QString& url) -> std::optional<QImage> {
            QMutexLocker locker(&mutex);
            fullStarted.append(url);
            waitWhileHeld(fullKey(url));
            QImage image(400, 300, QImage::Format_RGB32);
            image.setText(QStringLiteral("url"), url);
            return image;
        };
    }

    // A region of 40 × 30 pixels of the 400 × 300 full image.
    PreviewImageLoader::RegionDecoder region()
    {
        return [this](const QString& url, QPointF, QSize) -> std::optional<FullImageRegion> {
            QMutexLocker locker(&mutex);
            regionsStarted.append(url);
            waitWhileHeld(regionKey(url));
            QImage pixels(40, 30, QImage::Format_RGB32);
            pixels.setText(QStringLiteral("url"), url);
            return FullImageRegion{pixels, QPoint(10, 20), QSize(400, 300)};
        };
    }

    // What hold() and release() take to stop the full-size decode of `url`, or of its region.
    static QString fullKey(const QString& url) { return url + QStringLiteral(" at full size"); }
    static QString regionKey(const QString& url) { return url + QStringLiteral(" in part"); }

    QStringList fullDecodesStarted()
    {
        QMutexLocker locker(&mutex);
        return fullStarted;
    }

    void hold(const QString& url)
    {
        QMutexLocker locker(&mutex);
        held.insert(url);
    }

    bool isWaiting(const QString& url)
    {
        QMutexLocker locker(&mutex);
        return waiting.contains(url);
    }

    void waitWhileHeld(const QString& key)
    {
        while (held.contains(key)) {
            waiting.insert(key);
            released.wait(&mutex);
        }
    }

    void release(const QString& url)
    {
        QMutexLocker locker(&mutex);
        held.remove(url);
        released.wakeAll();
    }
};

QList<QString> names(int count)
{
    QList<QString> urls;
    for (int i = 0; i < count; ++i)
        urls.append(QStringLiteral("/photos/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
    return urls;
}

} // namespace

class PreviewImageLoaderTest : public QObject {
    Q_OBJECT

    FakeDecoder m_decoder;
    std::unique_ptr<PreviewImageLoader> m_loader;
    QStringList m_delivered;
    QStringList m_fullDelivered;
    QStringList m_regionsDelivered;

    PreviewImageLoader& makeLoader(const QList<QString>& urls)
    {
        m_loader = std::make_unique<PreviewImageLoader>(m_decoder.screen(), m_decoder.full(), m_decoder.region());
        m_loader->onFullImage = [this](const QString& url, const QImage& image) {
            QCOMPARE(image.text(QStringLiteral("url")), url);
            m_fullDelivered.append(url);
        };
        m_loader->onRegion = [this](const QString& url, const FullImageRegion& region) {
            QCOMPARE(region.pixels.text(QStringLiteral("url")), url);
            m_regionsDelivered.append(url);
            // The region stands in for a full image still to come.
            QVERIFY(!m_fullDelivered.contains(url));
        };
        m_loader->onScreenImage = [this](const QString& url, const QImage& image) {
            QCOMPARE(image.text(QStringLiteral("url")), url);
            m_delivered.append(url);
        };
        m_loader->setTarget(QSize(800, 600));
        m_loader->setItems(urls);
        return *m_loader;
    }

    static constexpr QPointF middle{0.5, 0.5};
    static constexpr QSize viewSize{100, 80};

    static void waitPastTheDwell() { QTest::qWait(int(2 * FullImageLoader::dwellTime.count())); }

    // Lets every decode run and its answer arrive.
    void settle()
    {
        m_loader->waitForDecodes();
        QTRY_COMPARE(m_loader->pendingCount(), 0);
    }

private slots:
    void init()
    {
        m_decoder.decoded.clear();
        m_decoder.fullStarted.clear();
        m_decoder.regionsStarted.clear();
        m_decoder.waiting.clear();
        m_decoder.imageSize = QSize(64, 48);
        m_delivered.clear();
        m_fullDelivered.clear();
        m_regionsDelivered.clear();
    }

    void cleanup() { m_loader.reset(); }

    void theImageOnShowArrivesAndItsNeighboursAreReadyForPaging()
    {
        const QList<QString> urls = names(10);
        PreviewImageLoader& loader = makeLoader(urls);
        QVERIFY(!loader.show(5)); // nothing decoded yet: the answer comes later
        settle();
        QCOMPARE(m_delivered, QStringList{urls[5]});
        for (int i = 0; i < 10; ++i)
            QCOMPARE(loader.isCached(urls[i]), i >= 3 && i <= 7);

        // A step is answered at once from the cache, and only the new far neighbour is decoded.
        m_decoder.decoded.clear();
        const std::optional<QImage> next = loader.show(6);
        QVERIFY(next);
        QCOMPARE(next->text(QStringLiteral("url")), urls[6]);
        settle();
        QCOMPARE(m_decoder.decoded, QStringList{urls[8]});
        QCOMPARE(m_delivered, QStringList{urls[5]});
    }

    void aLateDecodeForAnEarlierImageIsDropped()
    {
        const QList<QString> urls = names(20);
        PreviewImageLoader& loader = makeLoader(urls);
        m_decoder.hold(urls[0]);
        loader.show(0);
        // The user pages far away before the first image has decoded.
        QTRY_VERIFY(m_decoder.isWaiting(urls[0]));
        loader.show(10);
        QTRY_COMPARE(m_delivered, QStringList{urls[10]});
        m_decoder.release(urls[0]);
        settle();
        QCOMPARE(m_delivered, QStringList{urls[10]});
        QVERIFY(!loader.isCached(urls[0]));

        // Results made for a list the preview no longer shows are dropped too.
        m_decoder.hold(urls[15]);
        loader.show(15);
        loader.setItems(names(3));
        loader.show(1);
        m_decoder.release(urls[15]);
        settle();
        QVERIFY(!loader.isCached(urls[15]));
        QVERIFY(!m_delivered.contains(urls[15]));
    }

    void theCacheStaysBoundedByCountAndBytes_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::newRow("small images: the count bounds") << QSize(64, 48);
        // 3000 × 3000 × 4 bytes = 36 MB each: the bytes bound before the count does.
        QTest::newRow("large images: the bytes bound") << QSize(3000, 3000);
    }

    void theCacheStaysBoundedByCountAndBytes()
    {
        QFETCH(QSize, imageSize);
        m_decoder.imageSize = imageSize;
        const QList<QString> urls = names(40);
        PreviewImageLoader& loader = makeLoader(urls);
        for (int i = 0; i < urls.size(); i += 3) {
            loader.show(i);
            settle();
            QVERIFY(loader.cachedCount() <= PreviewImageLoader::cacheCountLimit);
            QVERIFY(loader.cachedBytes() <= PreviewImageLoader::cacheCostLimit);
            QVERIFY(loader.isCached(urls[i]));
            if (imageSize.width() > 1000 && i > 0)
                QVERIFY(loader.cachedCount() < PreviewImageLoader::cacheCountLimit);
        }
        loader.clear();
        QCOMPARE(loader.cachedCount(), 0);
    }

    void aNewTargetSizeDecodesAgain()
    {
        const QList<QString> urls = names(3);
        PreviewImageLoader& loader = makeLoader(urls);
        loader.show(1);
        settle();
        QVERIFY(loader.show(1));
        loader.setTarget(QSize(1600, 1200));
        QVERIFY(!loader.show(1));
        settle();
        QCOMPARE(m_delivered, (QStringList{urls[1], urls[1]}));
    }

    // Looked at for a moment, the image on show is decoded at full size, so
    // 100 % needs no decode; paging on within the dwell starts none.
    void aDwellDecodesTheFullImageBeforeItIsAskedFor()
    {
        const QList<QString> urls = names(10);
        PreviewImageLoader& loader = makeLoader(urls);
        loader.show(1);
        settle();
        loader.show(2);
        loader.show(3);
        loader.show(4);
        QTRY_VERIFY(loader.fullImages().isKept(urls[4]));
        settle();
        const QStringList started = m_decoder.fullDecodesStarted();
        QCOMPARE(started.last(), urls[4]);
        QCOMPARE(started.count(urls[4]), 1);
        QVERIFY(!started.contains(urls[2]) && !started.contains(urls[3]));
        QVERIFY(m_fullDelivered.isEmpty()); // kept, not shown: nobody asked yet

        loader.requestFullSize(middle, viewSize);
        QCOMPARE(m_fullDelivered, QStringList{urls[4]}); // at once
        settle();
        QCOMPARE(m_decoder.fullDecodesStarted(), started);

        // Asked for before the dwell, it is decoded at once, and the dwell adds no second decode.
        loader.show(5);
        loader.requestFullSize(middle, viewSize);
        QTRY_COMPARE(m_fullDelivered, (QStringList{urls[4], urls[5]}));
        waitPastTheDwell();
        settle();
        QCOMPARE(m_decoder.fullDecodesStarted(), started + QStringList{urls[5]});
    }

    // Asked for before the dwell, the region around the spot comes first and
    // only then does the full decode begin, so the two do not share the cores.
    // A region answer that comes after the user has paged on is dropped, and
    // the full decode it would have led to never starts.
    void theRegionComesFirstAndALateOneIsDropped()
    {
        const QList<QString> urls = names(10);
        PreviewImageLoader& loader = makeLoader(urls);
        loader.show(1);
        m_decoder.hold(FakeDecoder::regionKey(urls[1]));
        loader.requestFullSize(middle, viewSize);
        QTRY_VERIFY(m_decoder.isWaiting(FakeDecoder::regionKey(urls[1])));
        QVERIFY(!m_decoder.fullDecodesStarted().contains(urls[1]));
        m_decoder.release(FakeDecoder::regionKey(urls[1]));
        QTRY_COMPARE(m_fullDelivered, QStringList{urls[1]});
        QCOMPARE(m_regionsDelivered, QStringList{urls[1]});

        m_decoder.hold(FakeDecoder::regionKey(urls[2]));
        loader.show(2);
        loader.requestFullSize(middle, viewSize);
        QTRY_VERIFY(m_decoder.isWaiting(FakeDecoder::regionKey(urls[2])));
        loader.show(3);
        m_decoder.release(FakeDecoder::regionKey(urls[2]));
        settle();
        QCOMPARE(m_regionsDelivered, QStringList{urls[1]});
        QVERIFY(!m_decoder.fullDecodesStarted().contains(urls[2]));
        QCOMPARE(m_fullDelivered, QStringList{urls[1]});
    }

    // A full decode runs on in its decoder after the user has moved on: the
    // dwell on the next image waits for it, and its answer is dropped.
    void aFullDecodeLeftBehindIsDroppedAndNoSecondRunsBesideIt()
    {
        const QList<QString> urls = names(10);
        PreviewImageLoader& loader = makeLoader(urls);
        m_decoder.hold(FakeDecoder::fullKey(urls[1]));
        loader.show(1);
        QTRY_VERIFY(m_decoder.isWaiting(FakeDecoder::fullKey(urls[1])));
        loader.show(2);
        waitPastTheDwell();
        QCOMPARE(m_decoder.fullDecodesStarted(), QStringList{urls[1]});

        m_decoder.release(FakeDecoder::fullKey(urls[1]));
        QTRY_VERIFY(loader.fullImages().isKept(urls[2]));
        QVERIFY(!loader.fullImages().isKept(urls[1]));
        QCOMPARE(m_decoder.fullDecodesStarted(), (QStringList{urls[1], urls[2]}));
        QVERIFY(m_fullDelivered.isEmpty());
    }

    // Full images are big: the one on show and the one before are kept, no more.
    void atMostTwoFullImagesAreKept()
    {
        const QList<QString> urls = names(6);
        PreviewImageLoader& loader = makeLoader(urls);
        for (int i = 0; i < urls.size(); ++i) {
            loader.show(i);
            QTRY_VERIFY(loader.fullImages().isKept(urls[i]));
            QVERIFY(loader.fullImages().keptCount() <= FullImageLoader::keptCountLimit);
        }
        QCOMPARE(loader.fullImages().keptCount(), 2);
        QVERIFY(loader.fullImages().isKept(urls[4]));

        // A step back finds its full image ready.
        loader.show(4);
        loader.requestFullSize(middle, viewSize);
        QCOMPARE(m_fullDelivered, QStringList{urls[4]});

        loader.clear();
        QCOMPARE(loader.fullImages().keptCount(), 0);
    }
};

QTEST_GUILESS_MAIN(PreviewImageLoaderTest)
#include "tst_previewimageloader.moc"
