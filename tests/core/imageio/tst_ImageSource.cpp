/*
 * Exercises ImageSource and ThumbnailGenerator on files written into a temporary folder. It covers
 * opening by content rather than name, EXIF orientation, thumbnails bounded on the longer side,
 * regions that must match a crop of the full decode, properties taken from tags, and the HEIF,
 * JPEG XL and Qt-read formats. It also checks ImageWriter's results on good and failing targets.
 * Helpers build the inputs the fixture library does not: a detailed picture, a hand-made TGA and a
 * lossless JPEG XL made with libjxl. Several data-driven tests write their file on the first row
 * and reuse it by name in later rows, and corners are compared clockwise as colour names.
 */
#include "ImageFixtures.h"
#include "LegacyNames.h"
#include "TestSupport.h"

#include "imageio/ImageSource.h"
#include "imageio/ImageWriter.h"
#include "imageio/ThumbnailGenerator.h"
#include "metadata/ImageMetadataReader.h"

#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <jxl/encode.h>

#include <limits>


class ImageSourceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Every file lands in the one temporary folder, which lives as long as the test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Odd sides, neither a multiple of the 8- nor the 16-pixel blocks.
    static constexpr QSize detailedSize{333, 250};

    // Fine detail in every colour, so that a pixel from the wrong place or a
    // colour upsampled from the wrong neighbours shows.
    static QImage detailedPicture()
    {
        QImage image(detailedSize, QImage::Format_RGB32);
        // A fixed seed gives every run, and every orientation's file, the same pixels.
        QRandomGenerator random(19);
        // Red is random per pixel, green is a diagonal ramp and blue an XOR pattern, so
        // neighbouring pixels differ in every channel.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(int(random.bounded(256)), (x * 7 + y * 3) % 256, (x ^ y) % 256);
        }
        return image;
    }

    // Colours at the four corners of an image, clockwise from top left.
    static QStringList corners(const QImage& image)
    {
        // Samples one pixel in from each border, not on it. Example: for a 400 × 200 image the
        // points are (1,1), (398,1), (398,198) and (1,198).
        const int right = image.width() - 2, bottom = image.height() - 2;
        return {ImageFixtures::colourName(image.pixel(1, 1)), ImageFixtures::colourName(image.pixel(right, 1)),
                ImageFixtures::colourName(image.pixel(right, bottom)), ImageFixtures::colourName(image.pixel(1, bottom))};
    }

    // Truecolour TGA 2.0 (Qt's reader wants the footer), 24 bits, rows from the bottom.
    static QByteArray uncompressedTga(const QImage& image)
    {
        // An 18-byte header, zero except for the fields set below. Byte 17, the image descriptor,
        // stays zero, which makes the first stored row the bottom one.
        QByteArray bytes(18, '\0');
        // Image type 2: uncompressed true colour.
        bytes[2] = 2;
        // Width and height are little-endian 16-bit values at offsets 12 and 14.
        qToLittleEndian<quint16>(quint16(image.width()), bytes.data() + 12);
        qToLittleEndian<quint16>(quint16(image.height()), bytes.data() + 14);
        bytes[16] = 24;
        for (int y = image.height() - 1; y >= 0; --y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Each pixel goes out in the order blue, green, red.
                bytes += char(qBlue(pixel));
                bytes += char(qGreen(pixel));
                bytes += char(qRed(pixel));
            }
        }
        // The footer: two zero 4-byte offsets, meaning no extension or developer area, then the
        // 18-byte signature including its terminating zero.
        bytes += QByteArray(8, '\0');
        bytes += QByteArray("TRUEVISION-XFILE.", 18);
        return bytes;
    }

    // Lossless JPEG XL of `image` (RGB, 8 bits); noise makes it large.
    static QByteArray losslessJxl(const QImage& image)
    {
        // Converted so that each pixel is 3 bytes, matching the 3-channel uint8 format handed to
        // the encoder.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        JxlEncoder* encoder = JxlEncoderCreate(nullptr);
        JxlBasicInfo info;
        JxlEncoderInitBasicInfo(&info);
        info.xsize = uint32_t(rgb.width());
        info.ysize = uint32_t(rgb.height());
        info.bits_per_sample = 8;
        // libjxl requires the original profile to be kept for a lossless frame.
        info.uses_original_profile = JXL_TRUE;
        JxlColorEncoding colour;
        // The second argument false selects colour rather than grey.
        JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
        JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
        // The row alignment is Qt's bytesPerLine, so any padding at the end of a scan line is
        // skipped.
        const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, size_t(rgb.bytesPerLine())};
        QByteArray out;
        // Each setup step must succeed before the frame is added. Effort 1 is libjxl's fastest
        // setting, which keeps encoding the noisy test image quick.
        if (JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS
            && JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS
            && JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS
            && JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1) == JXL_ENC_SUCCESS
            && JxlEncoderAddImageFrame(settings, &format, rgb.constBits(), size_t(rgb.sizeInBytes())) == JXL_ENC_SUCCESS) {
            // No more frames follow, so ProcessOutput can finish the stream.
            JxlEncoderCloseInput(encoder);
            JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
            // Output grows in 1 MiB steps. Each pass adds room after the bytes already written,
            // the encoder advances next and lowers available, and the unused tail is cut off
            // again. Example: a 2.5 MiB stream takes three passes, and the last one trims 0.5 MiB.
            while (status == JXL_ENC_NEED_MORE_OUTPUT) {
                const qsizetype used = out.size();
                out.resize(used + 1024 * 1024);
                uint8_t* next = reinterpret_cast<uint8_t*>(out.data()) + used;
                size_t available = size_t(out.size() - used);
                status = JxlEncoderProcessOutput(encoder, &next, &available);
                out.resize(out.size() - qsizetype(available));
            }
            // Any error leaves an empty array, which the caller's size check rejects.
            if (status != JXL_ENC_SUCCESS)
                out.clear();
        }
        // Reached on every path, including a failed setup, so the encoder is always released.
        JxlEncoderDestroy(encoder);
        return out;
    }

private slots:
    // Three names decodeName shows alike: each opens its own picture, by every decoding path.
    void namesThatAreNotUtf8OpenTheirOwnFile()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // Writes files whose names are byte strings that are not valid UTF-8.
        QVERIFY(LegacyNames::writeTwins(folder));
        for (const LegacyNames::Twin& twin : LegacyNames::twins()) {
            // The path is built from the native bytes rather than from a decoded QString, so each
            // twin keeps a name of its own.
            const QString file = FilePath::fromNative(folder + '/' + twin.name);
            const std::optional<ImageSource> source = ImageSource::open(file);
            QVERIFY2(source, twin.name.constData());
            const std::optional<ImageProperties> properties = source->properties();
            QVERIFY(properties);
            QCOMPARE(properties->pixelSize, twin.size);
            // Both ImageSource's thumbnail and the grid's generator must open the right file; the
            // centre pixel's colour tells the twins apart.
            for (const std::optional<QImage>& image : {source->thumbnail(32), ThumbnailGenerator::generate(file, 16, 1.0)}) {
                QVERIFY(image);
                QVERIFY(LegacyNames::looksLike(image->pixel(image->width() / 2, image->height() / 2), twin.colour));
            }
        }
        TestSupport::removeTree(dir.path());
    }

    void orientationTurnsTheImageUpright_data()
    {
        // The stored picture is 400 × 200: red top left, green top right,
        // yellow bottom right, blue bottom left. Each value says where its
        // first row and first column belong.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<QStringList>("cornersClockwise");
        const QSize wide(400, 200), tall(200, 400);
        QTest::newRow("1 as stored") << 1 << wide << QStringList{"red", "green", "yellow", "blue"};
        QTest::newRow("2 mirrored") << 2 << wide << QStringList{"green", "red", "blue", "yellow"};
        QTest::newRow("3 half turn") << 3 << wide << QStringList{"yellow", "blue", "red", "green"};
        QTest::newRow("4 flipped") << 4 << wide << QStringList{"blue", "yellow", "green", "red"};
        QTest::newRow("5 transposed") << 5 << tall << QStringList{"red", "blue", "yellow", "green"};
        // Example for 6: a quarter turn clockwise brings the blue bottom-left corner to the top
        // left and red to the top right, and the sides swap to 200 × 400.
        QTest::newRow("6 turned right") << 6 << tall << QStringList{"blue", "red", "green", "yellow"};
        QTest::newRow("7 transversed") << 7 << tall << QStringList{"yellow", "green", "red", "blue"};
        QTest::newRow("8 turned left") << 8 << tall << QStringList{"green", "yellow", "blue", "red"};
    }

    void orientationTurnsTheImageUpright()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(QStringList, cornersClockwise);
        const QString file = path(QStringLiteral("orientation-%1.jpg").arg(orientation));
        QVERIFY(ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(400, 200)));
        // The orientation goes in as an Exif tag after encoding, so the pixel data is the same in
        // every row.
        ImageFixtures::addExif(file, [&](Exiv2::ExifData& data) { data["Exif.Image.Orientation"] = uint16_t(orientation); });

        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        QCOMPARE(source->properties()->orientation, orientation);
        // Properties keep the stored 400 × 200 even when the picture is shown tall.
        QCOMPARE(source->properties()->pixelSize, QSize(400, 200)); // stored size

        // A limit equal to the longer side keeps full size, so only the turn changes the result.
        const std::optional<QImage> thumbnail = source->thumbnail(400);
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->size(), upright);
        QCOMPARE(corners(*thumbnail), cornersClockwise);

        // The grid's generator turns the same way.
        const std::optional<QImage> generated = ThumbnailGenerator::generate(file, 50, 2.0);
        QVERIFY(generated);
        QCOMPARE(corners(*generated), cornersClockwise);
    }

    // A region of the full image is that crop of the full decode, pixel for
    // pixel, whichever way the file is turned and wherever the region lies:
    // odd sizes and edges that cut through the 16-pixel blocks of subsampled colour.
    void regionIsTheSameCropOfTheFullImage_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QRect>("region");
        const QSize stored = detailedSize;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            // For orientations 5 to 8 the upright sides swap, so edge regions are measured on the
            // turned size. Example for 6: upright is 250 × 333, and "bottom right" becomes (177,
            // 282, 73, 51).
            const QSize upright = orientation >= 5 ? stored.transposed() : stored;
            const QList<std::pair<const char*, QRect>> regions = {
                {"inside", QRect(37, 45, 121, 93)},
                {"top left", QRect(0, 0, 70, 50)},
                {"bottom right", QRect(upright.width() - 73, upright.height() - 51, 73, 51)},
                {"left edge, full height", QRect(0, 0, 17, upright.height())},
                {"one pixel at the far corner", QRect(upright.width() - 1, upright.height() - 1, 1, 1)},
                {"whole", QRect(QPoint(), upright)},
            };
            // Eight orientations times six regions give 48 rows, named like "6 whole".
            for (const auto& [name, rect] : regions)
                QTest::addRow("%d %s", orientation, name) << orientation << rect;
        }
    }

    void regionIsTheSameCropOfTheFullImage()
    {
        QFETCH(int, orientation);
        QFETCH(QRect, region);
        const QString file = path(QStringLiteral("detailed-%1.jpg").arg(orientation));
        // Rows come grouped by orientation, so the first row of each group writes the file and the
        // other five reuse it.
        if (!QFile::exists(file)) {
            QVERIFY(ImageFixtures::writeJpeg(file, detailedPicture()));
            ImageFixtures::addExif(file, [&](Exiv2::ExifData& data) { data["Exif.Image.Orientation"] = uint16_t(orientation); });
        }
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        // The largest possible limit yields the full upright decode, because thumbnails are never
        // enlarged.
        const std::optional<QImage> full = source->thumbnail(std::numeric_limits<int>::max());
        const std::optional<QImage> part = source->region(region);
        QVERIFY(full && part);
        QCOMPARE(part->size(), region.size());
        // Both sides are converted to RGB32, so only pixel values are compared, not storage
        // formats.
        QCOMPARE(part->convertToFormat(QImage::Format_RGB32), full->copy(region).convertToFormat(QImage::Format_RGB32));
    }

    void regionOutsideTheImageOrOfAnotherFormatIsNone()
    {
        const QString jpeg = path(QStringLiteral("region-bounds.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(jpeg, detailedPicture()));
        const std::optional<ImageSource> source = ImageSource::open(jpeg);
        QVERIFY(source);
        // Each rectangle breaks one bound: x below 0, a width one past 333, a bottom edge at 255
        // past the height of 250, and an empty 0 × 0 rectangle.
        for (const QRect& outside : {QRect(-1, 0, 10, 10), QRect(0, 0, detailedSize.width() + 1, 10),
                                     QRect(10, detailedSize.height() - 5, 10, 10), QRect(5, 5, 0, 0)})
            QVERIFY2(!source->region(outside), qPrintable(QStringLiteral("%1,%2 %3×%4").arg(outside.x()).arg(outside.y()).arg(outside.width()).arg(outside.height())));

        const QString png = path(QStringLiteral("region.png"));
        QVERIFY(detailedPicture().save(png));
        const std::optional<ImageSource> other = ImageSource::open(png);
        // The PNG decodes, so the missing region below comes from its format and not from a broken
        // file.
        QVERIFY(other && other->thumbnail(1000));
        QVERIFY(!other->region(QRect(0, 0, 10, 10)));
    }

    void thumbnailLimitsTheLongerSideAndNeverEnlarges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxPixelSize");
        QTest::addColumn<QSize>("expected");
        // 4000 / 500 = 8, one of the scales at which a JPEG can be decoded directly.
        QTest::newRow("jpeg at a DCT scale") << "big.jpg" << 500 << QSize(500, 375);
        // Between scales the size is computed exactly: 3000 × 1337 / 4000 = 1002.75, rounded to
        // 1003.
        QTest::newRow("jpeg between scales") << "big.jpg" << 1337 << QSize(1337, 1003);
        QTest::newRow("jpeg larger limit") << "big.jpg" << 8000 << QSize(4000, 3000);
        QTest::newRow("png") << "big.png" << 640 << QSize(640, 480);
        QTest::newRow("png larger limit") << "big.png" << 5000 << QSize(4000, 3000);
    }

    void thumbnailLimitsTheLongerSideAndNeverEnlarges()
    {
        QFETCH(QString, name);
        QFETCH(int, maxPixelSize);
        QFETCH(QSize, expected);
        const QString file = path(name);
        // The first row for each name writes the 4000 × 3000 file; later rows with that name reuse
        // it.
        if (!QFile::exists(file)) {
            const QImage image = ImageFixtures::quadrants(4000, 3000);
            QVERIFY(name.endsWith(".png") ? ImageWriter::writePNG(image, file) : ImageFixtures::writeJpeg(file, image));
        }
        const std::optional<QImage> thumbnail = ImageSource::open(file)->thumbnail(maxPixelSize);
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->size(), expected);
        // The corners also show that scaling kept the picture in place and upright.
        QCOMPARE(corners(*thumbnail), (QStringList{"red", "green", "yellow", "blue"}));
    }

    void generatorCoversTheSquareCellWithTheShorterSide()
    {
        const QString file = path(QStringLiteral("panorama.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(3000, 1000)));
        // Bucket 176 at scale 2: the short side covers 352 pixels.
        const std::optional<QImage> image = ThumbnailGenerator::generate(file, 176, 2.0);
        QVERIFY(image);
        // The longer side follows the 3:1 shape: 352 × 3 = 1056.
        QCOMPARE(image->size(), QSize(1056, 352));
        // A zero bucket yields no image.
        QVERIFY(!ThumbnailGenerator::generate(file, 0, 2.0));
    }

    void propertiesCarryTheTags()
    {
        const QString file = path(QStringLiteral("exif.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(64, 48)));
        // setCompleteExif writes the tags whose values are listed below.
        ImageFixtures::addExif(file, ImageFixtures::setCompleteExif);

        const std::optional<ImageProperties> properties = ImageSource::open(file)->properties();
        QVERIFY(properties);
        ImageProperties expected;
        expected.pixelSize = QSize(64, 48);
        expected.make = QStringLiteral("Alpha");
        expected.model = QStringLiteral("Alpha X1");
        expected.lensModel = QStringLiteral("Alpha 35mm F1.4");
        expected.focalLength = 35.0;
        expected.focalLengthIn35mmFilm = 52.0;
        expected.fNumber = 2.8;
        expected.exposureTime = 0.004;
        expected.isoSpeed = 100.0; // the first of two ratings
        expected.dateTimeOriginal = QStringLiteral("2021:07:04 18:30:00");
        expected.dateTimeDigitized = QStringLiteral("2021:07:04 18:30:01");
        expected.dateTime = QStringLiteral("2021:07:05 09:00:00");
        // Compared as a whole, so an extra or a missing field fails as well.
        QVERIFY(*properties == expected);
    }

    void formatComesFromTheContentNotTheName()
    {
        const QString file = path(QStringLiteral("really-a-png.jpg"));
        // One transparent pixel gives the alpha channel content, so hasAlpha can be true only if
        // the decoder kept it.
        QImage image = ImageFixtures::quadrants(40, 30).convertToFormat(QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
        QVERIFY(ImageWriter::writePNG(image, file));
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        // The .jpg name does not decide the format; the file's bytes do.
        QCOMPARE(source->format(), ImageFormat::png);
        const std::optional<QImage> decoded = source->image();
        QVERIFY(decoded);
        QVERIFY(ImageWriter::hasAlpha(*decoded));
        QCOMPARE(qAlpha(decoded->pixel(0, 0)), 0);
    }

    // HEIF files decode through the size checks in front of libheif's decoders and
    // its grids; an image sequence with no still image stands for its first frame.
    void heifFamilyDecodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("avif") << "quadrants-96x64.avif";
        QTest::newRow("heic") << "quadrants-96x64.heic";
        QTest::newRow("avif sequence") << "quadrants-96x64-sequence.avif";
        QTest::newRow("heic sequence") << "quadrants-96x64-sequence.heic";
        QTest::newRow("heic grid") << "quadrants-96x64-grid.heic";
    }

    void heifFamilyDecodes()
    {
        QFETCH(QString, name);
        // Read from the stored fixture files rather than generated.
        const QString file = TestSupport::fixtureFile(name);
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        const std::optional<QImage> image = source->image();
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(96, 64));
        QCOMPARE(corners(*image), QStringList({"red", "green", "yellow", "blue"}));
        // The metadata reader must list the size field with the text "96 × 64".
        QVERIFY(ImageMetadataReader::read(file).contains(ImageMetadataReader::Field{QStringLiteral("像素尺寸"), QStringLiteral("96 × 64")}));
    }

    // A sequence cut anywhere gives its first frame whole or nothing.
    void cutSequencesGiveTheFirstFrameOrNothing()
    {
        QFile fixture(TestSupport::fixtureFile(QStringLiteral("quadrants-96x64-sequence.avif")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll();
        // The media data ends the file: two frames of the same length.
        const qsizetype frameLength = (bytes.size() - (bytes.lastIndexOf("mdat") + 4)) / 2;
        // Cuts go in steps of 5 bytes, from an empty file up to just short of the whole, each
        // overwriting the same path.
        for (qsizetype length = 0; length < bytes.size(); length += 5) {
            const QString file = path(QStringLiteral("cut.avif"));
            QVERIFY(TestSupport::writeFile(file, bytes.left(length)));
            const std::optional<ImageSource> source = ImageSource::open(file);
            // A file that does not even open counts as giving no image.
            const std::optional<QImage> image = source ? source->image() : std::nullopt;
            // An image is expected exactly when all of the first frame's bytes are present.
            QCOMPARE(image.has_value(), length >= bytes.size() - frameLength);
            if (image)
                QCOMPARE(image->size(), QSize(96, 64));
        }
    }

    // JPEG XL is read as the decoder asks for it: a file of several chunks decodes
    // exactly, and one cut short fails.
    void jpegXlIsReadInChunks()
    {
        // Random pixels barely compress, so the lossless file ends up over 1 MiB, as the check
        // below asserts.
        QImage noise(900, 700, QImage::Format_RGB888);
        QRandomGenerator random(7);
        // Each 900-pixel row is 2 700 bytes, exactly 675 words of 32 bits, so fillRange covers
        // every byte.
        for (int y = 0; y < noise.height(); ++y)
            random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.bytesPerLine() / 4);
        const QByteArray bytes = losslessJxl(noise);
        QVERIFY(bytes.size() > 1024 * 1024);

        const QString file = path(QStringLiteral("noise.jxl"));
        QVERIFY(TestSupport::writeFile(file, bytes));
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        const std::optional<ImageProperties> properties = source->properties();
        QVERIFY(properties);
        QCOMPARE(properties->pixelSize, QSize(900, 700));
        const std::optional<QImage> decoded = source->image();
        QVERIFY(decoded);
        // Every pixel as written; the decoded image is also tagged sRGB.
        QImage rgb = decoded->convertToFormat(QImage::Format_RGB888);
        // Copies the original's colour space onto the decode, so the comparison looks at pixels
        // only.
        rgb.setColorSpace(noise.colorSpace());
        QCOMPARE(rgb, noise);

        // Dropping the last 1000 bytes leaves a file that still opens but must fail to decode.
        QVERIFY(TestSupport::writeFile(file, bytes.left(bytes.size() - 1000)));
        QVERIFY(!ImageSource::open(file)->image());
    }

    // Types none of our own codecs read open through Qt's installed readers, with
    // their pixel size in the properties and in the information rows.
    void otherReadableTypesOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("writer");
        QTest::newRow("ico") << "icon.ico" << QByteArray("ico");
        QTest::newRow("tga") << "picture.tga" << QByteArray(); // Qt reads TGA but cannot write it
        QTest::newRow("ppm") << "picture.ppm" << QByteArray("ppm");
        QTest::newRow("pgm") << "picture.pgm" << QByteArray("pgm");
        QTest::newRow("pbm") << "picture.pbm" << QByteArray("pbm");
        QTest::newRow("xpm") << "picture.xpm" << QByteArray("xpm");
        QTest::newRow("bmp") << "picture.bmp" << QByteArray("bmp");
    }

    void otherReadableTypesOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, writer);
        const QString file = path(name);
        const QSize size(48, 32);
        const QImage picture = ImageFixtures::quadrants(size.width(), size.height());
        // An empty writer name stands for TGA, which is built by hand.
        if (writer.isEmpty()) {
            QVERIFY(TestSupport::writeFile(file, uncompressedTga(picture)));
        } else {
            QImageWriter imageWriter(file, writer);
            // Qt's error text appears in the failure message.
            QVERIFY2(imageWriter.write(picture), qPrintable(imageWriter.errorString()));
        }
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        const std::optional<ImageProperties> properties = source->properties();
        QVERIFY(properties);
        QCOMPARE(properties->pixelSize, size);
        const std::optional<QImage> image = source->image();
        QVERIFY(image);
        QCOMPARE(image->size(), size);
        // The grid's generator must read these formats too.
        QVERIFY(ThumbnailGenerator::generate(file, 16, 1.0));
        QVERIFY(ImageMetadataReader::read(file).contains(ImageMetadataReader::Field{QStringLiteral("像素尺寸"), QStringLiteral("48 × 32")}));
    }

    // Only names the system calls images are handed to Qt's readers.
    void otherTypesNeedAnImageName()
    {
        const QString file = path(QStringLiteral("picture.txt"));
        // The writer is told ppm explicitly, so the content is a valid image despite the suffix.
        QVERIFY(QImageWriter(file, "ppm").write(ImageFixtures::quadrants(8, 8)));
        // Refused on the .txt name alone.
        QVERIFY(!ImageSource::open(file));
    }

    void writersKeepTheirPromises()
    {
        const QImage image = ImageFixtures::quadrants(300, 200);
        const QString jpeg = path(QStringLiteral("out.jpg"));
        QVERIFY(ImageWriter::writeJPEG(image, jpeg, ImageWriter::thumbnailQuality));
        const std::optional<QImage> decoded = ImageSource::open(jpeg)->image();
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), image.size());
        // A decoded JPEG must carry no alpha channel.
        QVERIFY(!ImageWriter::hasAlpha(*decoded));

        // A JPEG has no alpha: transparent parts come out white, not black.
        QImage transparent(20, 20, QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        QVERIFY(ImageWriter::writeJPEG(transparent, jpeg, ImageWriter::exportQuality));
        // Gray above 240 out of 255 allows for compression while still meaning white.
        QVERIFY(qGray(ImageSource::open(jpeg)->image()->pixel(10, 10)) > 240);

        // Writing into a folder that does not exist must return false.
        QVERIFY(!ImageWriter::writeJPEG(image, path(QStringLiteral("missing/folder/out.jpg")), 0.85));
        // A null QImage is refused.
        QVERIFY(!ImageWriter::writePNG(QImage(), path(QStringLiteral("empty.png"))));
        // A full disk shows only when the last buffered bytes go out.
        if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
            QVERIFY(!ImageWriter::writeJPEG(image, QStringLiteral("/dev/full"), 0.85));
            QVERIFY(!ImageWriter::writePNG(image, QStringLiteral("/dev/full")));
        }
    }

    void corpusFilesOpenReportAndTurnUpright()
    {
        // Skips the test when no corpus is configured.
        LUMETTA_REQUIRE_CORPUS();
        const QList<QMap<QString, QString>> rows = ImageFixtures::expectedCorpusRows();
        QVERIFY(!rows.isEmpty());
        int checked = 0;
        for (const QMap<QString, QString>& row : rows) {
            const QString name = row.value("file");
            const QString file = TestSupport::corpusFile(name);
            // Stubs and cut files have no pixels to show; they only must not crash.
            const bool damaged = name.contains("stub") || name.contains("_truncated") || name.contains("header_only");
            const std::optional<ImageSource> source = ImageSource::open(file);
            const std::optional<ImageProperties> properties = source ? source->properties() : std::nullopt;
            const std::optional<QImage> thumbnail = source ? source->thumbnail(256) : std::nullopt;
            if (damaged) {
                // A file known by its name as a stub or a cut file may give no thumbnail, but one
                // it does give must still keep to the 256 limit.
                QVERIFY2(!thumbnail || std::max(thumbnail->width(), thumbnail->height()) <= 256, qPrintable(name));
                continue;
            }
            QVERIFY2(properties, qPrintable(name));
            const QSize stored(row.value("width").toInt(), row.value("height").toInt());
            // A missing size becomes an invalid QSize, which cannot equal the size in the table.
            QCOMPARE(properties->pixelSize.value_or(QSize()), stored);
            QVERIFY2(thumbnail, qPrintable(name));
            QVERIFY(std::max(thumbnail->width(), thumbnail->height()) <= 256);
            // Upright shape: orientations 5–8 swap the sides of the stored image
            // (RAW sizes are already those of the upright developed image).
            const int orientation = source->format() == ImageFormat::raw ? 1 : row.value("orientation").toInt();
            // Example: a stored 6000 × 4000 file with orientation 6 must give a tall thumbnail.
            const QSize upright = orientation >= 5 ? stored.transposed() : stored;
            // Both sides use ≥, so a square image passes whichever way it is reported.
            QVERIFY2((thumbnail->width() >= thumbnail->height()) == (upright.width() >= upright.height()), qPrintable(name));
            ++checked;
        }
        // At least 35 undamaged files must be checked, so a table that is mostly skipped or
        // misread fails.
        QVERIFY(checked >= 35);
    }
};

QTEST_GUILESS_MAIN(ImageSourceTest)
#include "tst_ImageSource.moc"
