/*
 * Checks that pictures tagged Display P3 or Adobe RGB, or marked as Adobe RGB only in Exif, reach
 * the screen converted to sRGB, and that untagged or sRGB pictures keep their stored colours. Each
 * case paints three colour bands, tags and saves them, optionally splitting the ICC profile over
 * APP2 markers by hand. It then decodes through ImageSource's thumbnail and full image and through
 * ThumbnailGenerator. verifyBands compares each band's centre with precomputed sRGB values.
 * Further cases cover a converted export, the colour spaces decoders report for corpus camera
 * files, and a pixel-by-pixel comparison of an iPhone HEIC with Qt's own P3 to sRGB conversion.
 */
#include "fileops/ExportManager.h"
#include "imageio/HeifCodec.h"
#include "imageio/ImageSource.h"
#include "imageio/JxlCodec.h"
#include "imageio/RawCodec.h"
#include "imageio/ThumbnailGenerator.h"

#include "ImageFixtures.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>

namespace {

// Three colours as stored in the test files, side by side in bands.
const QList<QRgb> stored{qRgb(180, 90, 60), qRgb(70, 90, 200), qRgb(60, 160, 90)};
// Each band is 64 pixels wide, so a fixture is 192 x 64 and band i spans x from 64i to 64i + 63.
constexpr int bandWidth = 64;

// The same colours in sRGB, computed with Little CMS 2.14 (transicc, relative
// colorimetric, output /usr/share/color/icc/ghostscript/srgb.icc, rounded and
// clipped): Display P3 from the profile QColorSpace writes for it, Adobe RGB
// from ghostscript's a98.icc. The third colour lies outside sRGB in both.
const QList<QRgb> fromDisplayP3{qRgb(193, 83, 51), qRgb(64, 91, 207), qRgb(0, 163, 82)};
const QList<QRgb> fromAdobeRgb{qRgb(205, 90, 56), qRgb(57, 90, 204), qRgb(0, 161, 85)};

QImage bands(const QColorSpace& space)
{
    // The painter writes the stored values as they are; setColorSpace afterwards only tags them
    // and leaves the pixels unchanged.
    QImage image(bandWidth * 3, bandWidth, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 3; ++i)
        painter.fillRect(i * bandWidth, 0, bandWidth, bandWidth, QColor(stored[i]));
    painter.end();
    image.setColorSpace(space);
    return image;
}

// The ICC profile split over APP2 markers of at most `chunk` bytes each, put
// right after the start of a JPEG written without one.
QByteArray withIccChunks(const QByteArray& jpeg, const QByteArray& profile, qsizetype chunk)
{
    // Rounds up: a 132038-byte profile in 65519-byte chunks needs 3 markers, and the last holds
    // 1000 bytes.
    const int count = int((profile.size() + chunk - 1) / chunk);
    QByteArray markers;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = profile.mid(i * chunk, chunk);
        // The 12-byte tag includes the string's terminating zero. It is followed by the 1-based
        // marker number and the marker count.
        const QByteArray body = QByteArray("ICC_PROFILE", 12) + char(i + 1) + char(count) + part;
        char length[2];
        // The length counts the body and its own two bytes: 12 + 2 + 65519 + 2 = 65535, the
        // largest value a 16-bit field holds.
        qToBigEndian<quint16>(quint16(body.size() + 2), length);
        markers += QByteArray("\xFF\xE2", 2) + QByteArray(length, 2) + body;
    }
    // The markers go after the first two bytes, the start-of-image marker, ahead of everything Qt
    // wrote.
    return jpeg.left(2) + markers + jpeg.mid(2);
}

// A profile grown past one marker's capacity: its own bytes, padded at the end.
QByteArray paddedProfile(const QColorSpace& space, qsizetype size)
{
    QByteArray profile = space.iccProfile();
    // Expects size to be at least the profile's own length; the zeros go at the end.
    profile.append(QByteArray(size - profile.size(), '\0'));
    // The first four bytes of an ICC profile give its total length, so they are rewritten to the
    // padded size.
    qToBigEndian<quint32>(quint32(profile.size()), profile.data());
    return profile;
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    // Each channel must lie within tolerance on its own; alpha is not compared.
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// The centre of each band of a decoded fixture matches `expected`.
void verifyBands(const QImage& image, const QList<QRgb>& expected, int tolerance)
{
    QVERIFY(!image.isNull());
    // Every decoded image must come out tagged sRGB, the untagged fixtures included.
    QCOMPARE(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    for (int i = 0; i < 3; ++i) {
        // Samples band i at x = (2i + 1) × width / 6, which for a 192-wide image gives 32, 96 and
        // 160. The formula works for any width, so scaled thumbnails are checked the same way.
        const QRgb pixel = image.pixel((2 * i + 1) * image.width() / 6, image.height() / 2);
        QVERIFY2(near(pixel, expected[i], tolerance),
                 qPrintable(QStringLiteral("band %1 is %2, expected %3").arg(i).arg(describe(pixel), describe(expected[i]))));
    }
}

} // namespace

class ColorManagementTest : public QObject {
    Q_OBJECT

private:
    // One directory serves all rows, so each row writes a file of its own name.
    QTemporaryDir m_dir;

private slots:
    void wideGamutImagesAreShownInSRGB_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColorSpace>("space");
        QTest::addColumn<int>("chunks"); // 0: as Qt's writer embeds the profile
        QTest::addColumn<QList<QRgb>>("expected");
        QTest::addColumn<int>("tolerance");

        const QColorSpace p3(QColorSpace::DisplayP3), adobe(QColorSpace::AdobeRgb);
        // JPEG rows allow 4 levels per channel and PNG rows 2, since JPEG is lossy even at quality
        // 100.
        QTest::newRow("Display P3 JPEG") << "p3.jpg" << p3 << 0 << (fromDisplayP3) << 4;
        QTest::newRow("Adobe RGB JPEG") << "adobe.jpg" << adobe << 0 << (fromAdobeRgb) << 4;
        QTest::newRow("Display P3 JPEG, profile in three APP2 markers")
            << "p3-chunks.jpg" << p3 << 3 << (fromDisplayP3) << 4;
        QTest::newRow("Display P3 PNG") << "p3.png" << p3 << 0 << (fromDisplayP3) << 2;
        QTest::newRow("Adobe RGB PNG") << "adobe.png" << adobe << 0 << (fromAdobeRgb) << 2;
        QTest::newRow("untagged JPEG stays as stored") << "plain.jpg" << QColorSpace() << 0
                                                        << (stored) << 4;
        QTest::newRow("sRGB PNG stays as stored") << "srgb.png" << QColorSpace(QColorSpace::SRgb) << 0
                                                   << (stored) << 2;
    }

    // Every way an image is decoded for the screen: the grid's thumbnail, the
    // full decode's downscaled image (preview, compare), and the full-size image.
    void wideGamutImagesAreShownInSRGB()
    {
        QFETCH(QString, name);
        QFETCH(QColorSpace, space);
        QFETCH(int, chunks);
        QFETCH(QList<QRgb>, expected);
        QFETCH(int, tolerance);
        const QString path = m_dir.filePath(name);
        // With chunks, an untagged JPEG gets the profile spliced in, padded to fill chunks - 1
        // full markers plus 1000 bytes in the last: for 3, that is 65519 × 2 + 1000 bytes.
        if (chunks > 0) {
            QBuffer plain;
            plain.open(QIODevice::WriteOnly);
            QVERIFY(bands(QColorSpace()).save(&plain, "jpeg", 100));
            const QByteArray profile = paddedProfile(space, 65519 * (chunks - 1) + 1000);
            QVERIFY(TestSupport::writeFile(path, withIccChunks(plain.data(), profile, 65519)));
        } else {
            // A null format lets the writer pick JPEG or PNG from the file name, and the writer
            // embeds the tagged space's profile itself.
            QVERIFY(bands(space).save(path, nullptr, 100));
        }

        const std::optional<ImageSource> source = ImageSource::open(path);
        QVERIFY(source);
        // The thumbnail and the full image come from one source; the cell comes from
        // ThumbnailGenerator at 16 pixels and scale 1.0, a separate path.
        const std::optional<QImage> thumbnail = source->thumbnail(96);
        QVERIFY(thumbnail);
        verifyBands(*thumbnail, expected, tolerance);
        const std::optional<QImage> full = source->image();
        QVERIFY(full);
        verifyBands(*full, expected, tolerance);
        const std::optional<QImage> cell = ThumbnailGenerator::generate(path, 16, 1.0);
        QVERIFY(cell);
        verifyBands(*cell, expected, tolerance);
    }

    // Cameras set to Adobe RGB write no profile but say so in Exif; without
    // those marks (or when they name sRGB) a JPEG is taken as sRGB.
    void adobeRgbCameraJpegsWithoutProfile_data()
    {
        QTest::addColumn<int>("colorSpace");
        QTest::addColumn<QString>("interoperability");
        QTest::addColumn<QList<QRgb>>("expected");
        // Only 0xFFFF with R03 and the value 2 expect Adobe RGB colours; R98 keeps the stored
        // colours whether the space reads uncalibrated or sRGB.
        QTest::newRow("uncalibrated, R03") << 0xFFFF << "R03" << fromAdobeRgb;
        QTest::newRow("Adobe RGB value 2") << 2 << "" << fromAdobeRgb;
        QTest::newRow("uncalibrated, R98") << 0xFFFF << "R98" << stored;
        QTest::newRow("sRGB, R98") << 1 << "R98" << stored;
    }

    void adobeRgbCameraJpegsWithoutProfile()
    {
        QFETCH(int, colorSpace);
        QFETCH(QString, interoperability);
        QFETCH(QList<QRgb>, expected);
        // The data tag names the file, so each row writes its own.
        const QString path = m_dir.filePath(QStringLiteral("camera-%1.jpg").arg(QTest::currentDataTag()));
        // Saved untagged, so only the Exif written next can mark it as Adobe RGB.
        QVERIFY(bands(QColorSpace()).save(path, "jpeg", 100));
        ImageFixtures::addExif(path, [&](Exiv2::ExifData& data) {
            data["Exif.Photo.ColorSpace"] = uint16_t(colorSpace);
            if (!interoperability.isEmpty())
                data["Exif.Iop.InteroperabilityIndex"] = interoperability.toStdString();
        });
        const std::optional<QImage> thumbnail = ImageSource::open(path)->thumbnail(96);
        QVERIFY(thumbnail);
        verifyBands(*thumbnail, expected, 4);
        const std::optional<QImage> cell = ThumbnailGenerator::generate(path, 16, 1.0);
        QVERIFY(cell);
        verifyBands(*cell, expected, 4);
    }

    // A converted export is sRGB and says so: its profile travels with it.
    void convertedExportIsSRGBWithItsProfile()
    {
        QTemporaryDir sourceDir, destination;
        const QString source = sourceDir.filePath(QStringLiteral("wide.png"));
        QVERIFY(bands(QColorSpace(QColorSpace::DisplayP3)).save(source));
        const ExportResult result = ExportManager::copyFiles(
            {source}, destination.path(), true, false, [] { return false; }, [](int, int) {});
        QCOMPARE(result.copiedCount, 1);

        const QImage written(destination.filePath(QStringLiteral("wide.jpg")));
        // verifyBands needs an sRGB tag and the P3-converted values, so the written file must
        // carry both the converted pixels and its profile.
        verifyBands(written, fromDisplayP3, 4);
    }

    void camerasDeclareTheirColourSpace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColorSpace::Primaries>("primaries");
        QTest::newRow("iPhone HEIC: ICC profile") << "apple_iphone13promax.HEIC" << QColorSpace::Primaries::DciP3D65;
        QTest::newRow("iPhone AVIF: ICC profile") << "apple_iphonexs_irot.avif" << QColorSpace::Primaries::DciP3D65;
        QTest::newRow("JPEG XL with an Adobe RGB profile") << "nikon_d1x_reagan.jxl" << QColorSpace::Primaries::AdobeRgb;
        QTest::newRow("JPEG XL in sRGB, encoded without ICC") << "bicycles_codestream.jxl" << QColorSpace::Primaries::SRgb;
        QTest::newRow("Canon RAW preview, Exif sRGB") << "canon_eos30d_IMG_5952.cr2" << QColorSpace::Primaries::SRgb;
    }

    // What each decoder finds in real camera files, before any conversion.
    void camerasDeclareTheirColourSpace()
    {
        QFETCH(QString, name);
        QFETCH(QColorSpace::Primaries, primaries);
        const QString path = TestSupport::corpusFile(name);
        // Rows are skipped, not failed, when corpusFile gives an empty path.
        if (path.isEmpty())
            QSKIP("needs the corpus (LUMETTA_CORPUS)");
        std::optional<QImage> decoded;
        // The decoder is chosen by suffix: .jxl goes to JxlCodec, .cr2 to RawCodec's embedded
        // preview, and the rest (HEIC, AVIF) to HeifCodec.
        if (name.endsWith(QLatin1String(".jxl"))) {
            decoded = JxlCodec::decode(path);
        } else if (name.endsWith(QLatin1String(".cr2"))) {
            const std::optional<RawCodec::Info> raw = RawCodec::open(path);
            QVERIFY(raw);
            decoded = RawCodec::embeddedPreview(path, *raw, 100);
        } else {
            decoded = HeifCodec::decode(path);
        }
        QVERIFY(decoded);
        // The space must be valid as well as have the right primaries.
        QVERIFY(decoded->colorSpace().isValid());
        QCOMPARE(decoded->colorSpace().primaries(), primaries);
    }

    // The iPhone's HEIC is in Display P3: its saturated colours change on the
    // way to the grid, exactly as the P3 to sRGB conversion moves them.
    void iphoneHeicIsConvertedFromDisplayP3()
    {
        const QString path = TestSupport::corpusFile(QStringLiteral("apple_iphone13promax.HEIC"));
        if (path.isEmpty())
            QSKIP("needs the corpus (LUMETTA_CORPUS)");
        std::optional<QImage> decoded = HeifCodec::decode(path);
        QVERIFY(decoded);
        QCOMPARE(decoded->colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);

        const std::optional<QImage> shown = ImageSource::open(path)->thumbnail(128);
        QVERIFY(shown);
        QCOMPARE(shown->colorSpace(), QColorSpace(QColorSpace::SRgb));
        // Untagged, asStored holds the decoded P3 values as plain numbers, scaled to the
        // thumbnail's size with a smooth filter.
        decoded->setColorSpace(QColorSpace());
        const QImage asStored = decoded->scaled(shown->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QImage expected = asStored;
        // Tagging a copy as P3 and converting it to sRGB gives the reference that the shown
        // thumbnail must match.
        expected.setColorSpace(QColorSpace::DisplayP3);
        expected.convertToColorSpace(QColorSpace::SRgb);
        int moved = 0, mismatched = 0;
        for (int y = 0; y < shown->height(); ++y) {
            for (int x = 0; x < shown->width(); ++x) {
                // moved counts pixels that the conversion shifts by more than 2 in some channel;
                // mismatched counts pixels where the thumbnail lies more than 6 away from the
                // reference.
                moved += !near(asStored.pixel(x, y), expected.pixel(x, y), 2);
                mismatched += !near(shown->pixel(x, y), expected.pixel(x, y), 6);
            }
        }
        const int pixels = shown->width() * shown->height();
        // More than 1% moved shows the picture has colours the conversion really changes, so
        // matching is not trivial; fewer than 1% may then differ by more than 6.
        QVERIFY2(moved > pixels / 100, qPrintable(QStringLiteral("%1 of %2 pixels moved").arg(moved).arg(pixels)));
        QVERIFY2(mismatched < pixels / 100, qPrintable(QStringLiteral("%1 of %2 differ").arg(mismatched).arg(pixels)));
    }
};

QTEST_GUILESS_MAIN(ColorManagementTest)
#include "tst_ColorManagement.moc"
