/*
 * Checks ScreenImage::decode and the shared DecodeWorkerPool's fullImage. A decoded picture must
 * fit inside the requested box, keep its aspect ratio, be turned upright by its EXIF orientation,
 * and never be scaled above its stored size. The fixtures are 1200 × 800 quadrant JPEGs, one per
 * orientation, in a temporary directory. Broken bytes and a missing file must yield no image. A
 * corpus RAW file must fit its target with the same landscape or portrait shape as its develop.
 */
#include "ImageFixtures.h"
#include "TestSupport.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/RawCodec.h"
#include "imageio/ScreenImage.h"

#include <QTemporaryDir>
#include <QtTest>

class ScreenImageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A 1200 × 800 picture stored with the given orientation.
    QString photo(int orientation)
    {
        const QString file = m_dir.filePath(QStringLiteral("photo-%1.jpg").arg(orientation));
        // Each orientation's file is written once and then reused by later rows and tests.
        if (!QFile::exists(file)) {
            if (!ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(1200, 800)))
                qFatal("could not write the fixture");
            ImageFixtures::addExif(file, [&](Exiv2::ExifData& data) { data["Exif.Image.Orientation"] = uint16_t(orientation); });
        }
        return file;
    }

private slots:
    void fitsTheTargetUprightAndNeverEnlarges_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("topLeft");
        // 1200 × 800 into 600 × 600: the width limits, the scale is 0.5, and the result is 600 ×
        // 400.
        QTest::newRow("wide into a screen") << 1 << QSize(600, 600) << QSize(600, 400) << "red";
        // 300 × 900: the width limits again, the scale is 0.25, and the result is 300 × 200.
        QTest::newRow("wide into a tall box") << 1 << QSize(300, 900) << QSize(300, 200) << "red";
        // Turned right, the picture is 800 × 1200; in 900 × 600 the height limits at scale 0.5,
        // giving 400 × 600, and the top-left quadrant is blue.
        QTest::newRow("turned right into a screen") << 6 << QSize(900, 600) << QSize(400, 600) << "blue";
        QTest::newRow("turned left into a screen") << 8 << QSize(900, 600) << QSize(400, 600) << "green";
        // The box is larger than the photo, so the result stays at the stored 1200 × 800 rather
        // than growing.
        QTest::newRow("screen larger than the photo") << 1 << QSize(2560, 1440) << QSize(1200, 800) << "red";
        QTest::newRow("turned, screen larger") << 6 << QSize(2560, 1440) << QSize(800, 1200) << "blue";
    }

    void fitsTheTargetUprightAndNeverEnlarges()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, target);
        QFETCH(QSize, expected);
        QFETCH(QString, topLeft);
        const std::optional<QImage> image = ScreenImage::decode(photo(orientation), target);
        QVERIFY(image);
        QCOMPARE(image->size(), expected);
        QCOMPARE(ImageFixtures::colourName(image->pixel(2, 2)), topLeft);
    }

    void fullSizeIsUpright()
    {
        // The full image with orientation 6 must come back upright at 800 × 1200, not at the
        // stored 1200 × 800.
        const std::optional<QImage> image = DecodeWorkerPool::shared().fullImage(photo(6));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(800, 1200));
        QCOMPARE(ImageFixtures::colourName(image->pixel(2, 2)), QStringLiteral("blue"));
    }

    void filesThatDoNotDecodeGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QTest::newRow("JPEG header only") << QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
    }

    void filesThatDoNotDecodeGiveNothing()
    {
        QFETCH(QByteArray, bytes);
        // Every row writes its bytes to the same broken.jpg path before decoding.
        const QString file = m_dir.filePath(QStringLiteral("broken.jpg"));
        QVERIFY(TestSupport::writeFile(file, bytes));
        QVERIFY(!ScreenImage::decode(file, QSize(800, 600)));
        // Both the screen-size path and the full-size path must refuse the same broken file.
        QVERIFY(!DecodeWorkerPool::shared().fullImage(file));
        // A path that does not exist must also give nothing.
        QVERIFY(!ScreenImage::decode(m_dir.filePath(QStringLiteral("missing.jpg")), QSize(800, 600)));
    }

    // A RAW file fills the screen from the camera's preview when that is large enough.
    void rawFitsTheTarget()
    {
        LUMETTA_REQUIRE_CORPUS();
        const QString file = TestSupport::corpusFile(QStringLiteral("canon_eos30d_IMG_5952.cr2"));
        const std::optional<RawCodec::Info> raw = RawCodec::open(file);
        QVERIFY(raw);
        const QSize developed = raw->developedSize;
        // Both targets are smaller than the develop, so each result has to shrink to fit.
        for (const QSize target : {QSize(640, 480), QSize(1280, 800)}) {
            const std::optional<QImage> image = ScreenImage::decode(file, target);
            QVERIFY(image);
            // Neither side may exceed the target.
            QVERIFY(image->width() <= target.width() && image->height() <= target.height());
            // Fitted: one side reaches the target (the photo is larger than both targets).
            QVERIFY(image->width() >= target.width() - 1 || image->height() >= target.height() - 1);
            // Upright the same way as the develop.
            QCOMPARE(image->width() > image->height(), developed.width() > developed.height());
        }
    }
};

QTEST_GUILESS_MAIN(ScreenImageTest)
#include "tst_ScreenImage.moc"
