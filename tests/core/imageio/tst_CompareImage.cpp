/*
 * Checks the decodes the compare window uses, through DecodeWorkerPool::shared(): a fitted
 * thumbnail bounded to 1600 pixels on the long side, or the full image when the limit is 0. Corpus
 * rows check sizes, including that an orientation tag turns the result and that a small picture is
 * not enlarged. A generated quadrants fixture checks that the scaled corners keep their colours,
 * and unreadable, missing and directory paths must return nothing.
 */
#include "decoding/DecodeWorkerPool.h"

#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a compare side shows: bounded by the long side, or at full size (0).
constexpr int compareMaxPixelSize = 1600;

std::optional<QImage> compareImage(const QString& path, int maxPixelSize)
{
    DecodeWorkerPool& decoders = DecodeWorkerPool::shared();
    // Any positive limit goes to fittedThumbnail, and 0 or less goes to fullImage.
    return maxPixelSize > 0 ? decoders.fittedThumbnail(path, maxPixelSize) : decoders.fullImage(path);
}

} // namespace

// The compare window's decodes, on the shared camera files: upright, bounded
// by the long side, or at full size.
class CompareImageTest : public QObject {
    Q_OBJECT

private slots:
    void decodesUprightWithinTheLimit_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("maxPixelSize");
        QTest::addColumn<QSize>("size");
        // 3264 × 2448 scaled by 1600 / 3264 gives 1600 × 1200.
        QTest::newRow("phone JPEG, preview") << "apple_iphone6.jpg" << compareMaxPixelSize << QSize(1600, 1200);
        QTest::newRow("phone JPEG, full size") << "apple_iphone6.jpg" << 0 << QSize(3264, 2448);
        // Orientation 6 swaps the sides, so the long side of 1600 is the height: 1200 × 1600
        // upright, and 1536 × 2048 at full size.
        QTest::newRow("turned by its tag, preview") << "canon_sx60hs_orient6.jpg" << compareMaxPixelSize
                                                    << QSize(1200, 1600);
        QTest::newRow("turned by its tag, full size") << "canon_sx60hs_orient6.jpg" << 0 << QSize(1536, 2048);
        QTest::newRow("smaller than the limit is not enlarged") << "orientation_landscape_6.jpg"
                                                                << compareMaxPixelSize << QSize(600, 450);
    }

    void decodesUprightWithinTheLimit()
    {
        LUMETTA_REQUIRE_CORPUS();
        QFETCH(QString, file);
        QFETCH(int, maxPixelSize);
        QFETCH(QSize, size);
        const std::optional<QImage> image = compareImage(TestSupport::corpusFile(file), maxPixelSize);
        QVERIFY(image);
        QCOMPARE(image->size(), size);
    }

    void picturesFromOurOwnFixturesKeepTheirCorners()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("q.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(2400, 1200)));
        const std::optional<QImage> image = compareImage(file, compareMaxPixelSize);
        QVERIFY(image);
        // 2400 × 1200 scaled by 1600 / 2400 gives 1600 × 800; the two sampled pixels sit 10 pixels
        // in from the top-left and bottom-right corners.
        QCOMPARE(image->size(), QSize(1600, 800));
        QCOMPARE(ImageFixtures::colourName(image->pixel(10, 10)), QStringLiteral("red"));
        QCOMPARE(ImageFixtures::colourName(image->pixel(1590, 790)), QStringLiteral("yellow"));
    }

    void unreadableFilesGiveNothing()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("text.jpg"));
        QVERIFY(TestSupport::writeFile(text, "not a picture"));
        QVERIFY(!compareImage(text, compareMaxPixelSize));
        QVERIFY(!compareImage(dir.filePath(QStringLiteral("gone.jpg")), 0));
        // A directory path must also give nothing, even at full size.
        QVERIFY(!compareImage(dir.path(), 0));
    }
};

QTEST_GUILESS_MAIN(CompareImageTest)
#include "tst_CompareImage.moc"
