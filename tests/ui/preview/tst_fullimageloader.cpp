#include "preview/FullImageLoader.h"

#include "platform/PriorityWorkQueue.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

class FullImageLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // A full decode still queued when its image left the screen is skipped;
    // back on show and asked for again, the image is decoded after all, even
    // when its region came back before the skipped decode did.
    void aSkippedDecodeIsRedoneWhenItsImageIsAskedForAgain()
    {
        // One thread, which the first region holds once it has run, so that
        // the full decode it leads to waits in the queue.
        PriorityWorkQueue queue(QStringLiteral("test.full"), QThread::InheritPriority, 1);
        QSemaphore gate;
        std::atomic<bool> holdAfterRegion = true;
        QStringList decoded;
        QStringList delivered;
        int regions = 0;
        FullImageLoader loader(
            [&decoded](const QString& path) {
                QMetaObject::invokeMethod(qApp, [&decoded, path] { decoded.append(path); });
                return std::optional(QImage(4, 3, QImage::Format_RGB32));
            },
            [&](const QString&, QPointF, QSize) {
                if (holdAfterRegion.exchange(false))
                    queue.async([&gate] { gate.acquire(); }, 100);
                return std::optional(FullImageRegion{QImage(2, 2, QImage::Format_RGB32), QPoint(), QSize(4, 3)});
            },
            queue, 0);
        loader.onRegion = [&regions](const QString&, const FullImageRegion&) { ++regions; };
        loader.onFullImage = [&delivered](const QString& url, const QImage&) { delivered.append(url); };
        const QString a = QStringLiteral("a.jpg");
        const QString b = QStringLiteral("b.jpg");

        loader.setShownImages({a, b});
        loader.request(a, QPointF(0.5, 0.5), QSize(2, 2));
        QTRY_COMPARE(regions, 1);
        QCOMPARE(loader.pendingCount(), 1);

        loader.setShownImages({QStringLiteral("c.jpg"), QStringLiteral("d.jpg")});
        loader.setShownImages({a, b});
        loader.request(a, QPointF(0.5, 0.5), QSize(2, 2));
        gate.release();
        QTRY_COMPARE(delivered, QStringList{a});
        QCOMPARE(regions, 2);
        QCOMPARE(decoded, QStringList{a});
        queue.waitForDone();
    }
};

QTEST_GUILESS_MAIN(FullImageLoaderTest)
#include "tst_fullimageloader.moc"
