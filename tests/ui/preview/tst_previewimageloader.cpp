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
    QSize imageSize{64, 48};

    PreviewImageLoader::Decoder screen()
    {
        return [this](const QString& url, QSize) -> std::optional<QImage> {
            QMutexLocker locker(&mutex);
            while (held.contains(url)) {
                waiting.insert(url);
                released.wait(&mutex);
            }
            decoded.append(url);
            QImage image(imageSize, QImage::Format_RGB32); // the pixels do not matter, the size does
            image.setText(QStringLiteral("url"), url);
            return image;
        };
    }

    static PreviewImageLoader::FullDecoder full()
    {
        return [](const QString&) -> std::optional<QImage> { return QImage(400, 300, QImage::Format_RGB32); };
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

    PreviewImageLoader& makeLoader(const QList<QString>& urls)
    {
        m_loader = std::make_unique<PreviewImageLoader>(m_decoder.screen(), FakeDecoder::full());
        m_loader->onScreenImage = [this](const QString& url, const QImage& image) {
            QCOMPARE(image.text(QStringLiteral("url")), url);
            m_delivered.append(url);
        };
        m_loader->setTarget(QSize(800, 600));
        m_loader->setItems(urls);
        return *m_loader;
    }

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
        m_decoder.waiting.clear();
        m_decoder.imageSize = QSize(64, 48);
        m_delivered.clear();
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
};

QTEST_GUILESS_MAIN(PreviewImageLoaderTest)
#include "tst_previewimageloader.moc"
