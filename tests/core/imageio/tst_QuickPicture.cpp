/*
 * Checks that QuickPicture::read returns the picture embedded in a JPEG's metadata rather than
 * decoding the main image, and returns nothing when there is no usable embedded picture. Each case
 * writes a plain grey 300 × 200 JPEG into the temporary directory and attaches a thumbnail and an
 * orientation through ImageFixtures before reading. Any quadrant colours in the result can
 * therefore only come from the thumbnail.
 */
#include "imageio/QuickPicture.h"

#include "ImageFixtures.h"
#include "TestSupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A 3:2 photograph whose main image is plain grey: whatever shows quadrants
// came from the embedded thumbnail, not from a decode of the main image.
QString greyPhoto(const QString& path)
{
    QImage grey(300, 200, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    if (!ImageFixtures::writeJpeg(path, grey))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Quadrants of 160 × 106 centred in 160 × 120 black: a camera's 4:3 thumbnail of a 3:2 frame.
QImage paddedQuadrants()
{
    QImage padded(160, 120, QImage::Format_RGB32);
    padded.fill(Qt::black);
    // An offset of 7 leaves 7 black rows above and 120 − 7 − 106 = 7 below, so the two bands are
    // equal.
    QPainter(&padded).drawImage(0, 7, ImageFixtures::quadrants(160, 106));
    return padded;
}

} // namespace

class QuickPictureTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The picture is the embedded one, upright, framed as the main image.
    void embeddedThumbnailIsRead_data()
    {
        QTest::addColumn<QImage>("thumbnail");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("topLeft");
        QTest::addColumn<QString>("bottomRight");
        const QImage stored = ImageFixtures::quadrants(150, 100);
        QTest::newRow("as stored") << stored << 1 << QSize(150, 100) << "red" << "yellow";
        // Orientation 6 turns the stored 150 × 100 into 100 × 150, and the top-left sample becomes
        // blue instead of red.
        QTest::newRow("turned right") << stored << 6 << QSize(100, 150) << "blue" << "green";
        QTest::newRow("mirrored") << stored << 2 << QSize(150, 100) << "green" << "blue";
        // With the black bands removed, the expected size keeps the main image's 3:2 ratio: 160 /
        // 1.5 ≈ 106.7, written as 107 because the size check allows one pixel either way.
        QTest::newRow("padded 4:3, bands cut away") << paddedQuadrants() << 1 << QSize(160, 107) << "red" << "yellow";
    }

    void embeddedThumbnailIsRead()
    {
        QFETCH(QImage, thumbnail);
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QString, topLeft);
        QFETCH(QString, bottomRight);
        const QString path = greyPhoto(m_dir.filePath(QStringLiteral("photo.jpg")));
        ImageFixtures::addThumbnail(path, thumbnail);
        ImageFixtures::addExif(path, [&](Exiv2::ExifData& data) { data["Exif.Image.Orientation"] = uint16_t(orientation); });

        const std::optional<QImage> picture = QuickPicture::read(path, 0);
        QVERIFY(picture);
        // One pixel of tolerance on each side absorbs rounding when the picture is cropped or
        // scaled.
        QVERIFY(qAbs(picture->width() - size.width()) <= 1 && qAbs(picture->height() - size.height()) <= 1);
        // Samples are taken two pixels inside opposite corners, away from the border rows and
        // columns.
        QCOMPARE(ImageFixtures::colourName(picture->pixel(2, 2)), topLeft);
        QCOMPARE(ImageFixtures::colourName(picture->pixel(picture->width() - 3, picture->height() - 3)), bottomRight);
    }

    // No picture rather than a wrong one: the cell waits for its thumbnail.
    void filesWithoutAUsableThumbnailGiveNone_data()
    {
        QTest::addColumn<QByteArray>("thumbnail");
        QTest::newRow("none") << QByteArray();
        // An explicit length keeps the bytes exactly as written, with no terminating byte added.
        QTest::newRow("damaged") << QByteArray("\xFF\xD8\xFF\xE0 not a JPEG at all, only its first bytes", 44);
        QTest::newRow("empty JPEG") << QByteArray("\xFF\xD8\xFF\xD9", 4);
    }

    void filesWithoutAUsableThumbnailGiveNone()
    {
        QFETCH(QByteArray, thumbnail);
        const QString path = greyPhoto(m_dir.filePath(QStringLiteral("plain.jpg")));
        // The "none" row adds nothing, so the file carries no embedded picture at all.
        if (!thumbnail.isEmpty())
            ImageFixtures::addThumbnailBytes(path, thumbnail);
        QVERIFY(!QuickPicture::read(path, 0));
    }

    void unreadableFilesGiveNone()
    {
        // A path that was never written must give no picture, just as damaged content does.
        QVERIFY(!QuickPicture::read(m_dir.filePath(QStringLiteral("missing.jpg")), 0));
        const QString junk = m_dir.filePath(QStringLiteral("junk.jpg"));
        // The length argument is needed because the bytes contain zero bytes, which would end a
        // plain C string early.
        QVERIFY(TestSupport::writeFile(junk, QByteArray("\xFF\xD8\xFF\xE1\x00\x10Exif\x00\x00II*\x00\xFF\xFF", 20)));
        QVERIFY(!QuickPicture::read(junk, 0));
    }
};

QTEST_GUILESS_MAIN(QuickPictureTest)
#include "tst_QuickPicture.moc"
