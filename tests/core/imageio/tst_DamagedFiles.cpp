#include "ImageFixtures.h"
#include "TestSupport.h"

#include "imageio/CaptureDate.h"
#include "imageio/FullImageRegion.h"
#include "imageio/ImageSource.h"
#include "imageio/ThumbnailGenerator.h"
#include "metadata/ImageMetadataReader.h"

#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>

// Broken, cut and hostile files: every operation returns absent or a bounded
// result, and none crashes, hangs or allocates gigabytes.
class DamagedFilesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString file = m_dir.filePath(name);
        if (!TestSupport::writeFile(file, bytes))
            qFatal("cannot write fixture %s", qPrintable(file));
        return file;
    }

    static QByteArray encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image))
            qFatal("cannot encode %s", format);
        return bytes;
    }

    static QByteArray jpegBytes()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ImageFixtures::quadrants(640, 480).save(&buffer, "jpeg", 85);
        return bytes;
    }

    static QByteArray corpusBytes(const QString& name)
    {
        QFile file(TestSupport::corpusFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every entry point on one file; a thumbnail that comes back is bounded.
    static void exercise(const QString& file)
    {
        if (const std::optional<ImageSource> source = ImageSource::open(file)) {
            (void)source->properties();
            if (const std::optional<QImage> thumbnail = source->thumbnail(300))
                QVERIFY2(std::max(thumbnail->width(), thumbnail->height()) <= 300, qPrintable(file));
            (void)source->image();
        }
        if (const std::optional<QImage> generated = ThumbnailGenerator::generate(file, 128, 2.0))
            QVERIFY2(std::min(generated->width(), generated->height()) <= 256 * 4, qPrintable(file));
        (void)CaptureDate::read(file);
        QVERIFY(!ImageMetadataReader::read(file).isEmpty());
    }

    // Valid files of every format we can make or find; the corpus adds HEIF, AVIF, JPEG XL and RAW.
    QList<std::pair<QString, QByteArray>> validFiles()
    {
        const QImage picture = ImageFixtures::quadrants(320, 240);
        QList<std::pair<QString, QByteArray>> files = {
            {"jpg", jpegBytes()},
            {"png", encoded(picture, "png")},
            {"bmp", encoded(picture, "bmp")},
            {"tif", encoded(picture, "tiff")},
            {"webp", encoded(picture, "webp")},
        };
        const char* corpusNames[] = {"cogs_animated.gif", "nikon_d5300_stonehenge.heic", "fox_8bit_420.avif",
                                     "nikon_d1x_reagan.jxl", "bicycles_codestream.jxl", "canon_eos30d_IMG_5952.cr2",
                                     "nikon_d70_stub.nef", "fujifilm_s5pro_stub.raf", "canon_eosm50_stub.cr3"};
        for (const char* name : corpusNames) {
            const QByteArray bytes = corpusBytes(QString::fromLatin1(name));
            if (!bytes.isEmpty())
                files.append({QString::fromLatin1(name).section(QLatin1Char('.'), -1), bytes});
        }
        return files;
    }

private slots:
    void zeroByteFilesAreNotImages_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char* extension : {"jpg", "png", "gif", "bmp", "webp", "tif", "heic", "avif", "jxl", "cr2", "nef", "dng", "raw"})
            QTest::newRow(extension) << QString::fromLatin1(extension);
    }

    void zeroByteFilesAreNotImages()
    {
        QFETCH(QString, extension);
        const QString file = write("empty." + extension, {});
        QVERIFY(!ImageSource::open(file));
        QVERIFY(!ThumbnailGenerator::generate(file, 128, 2.0));
        QVERIFY(!CaptureDate::read(file));
        QCOMPARE(ImageMetadataReader::read(file).last().value, QStringLiteral("无法读取该文件的元数据"));
    }

    void truncatedFilesOfEveryFormat()
    {
        for (const auto& [extension, bytes] : validFiles()) {
            for (const qsizetype length : {qsizetype(1), qsizetype(8), qsizetype(40), qsizetype(200), bytes.size() / 3,
                                           bytes.size() / 2, bytes.size() - 1}) {
                const QString file = write(QStringLiteral("cut-%1-%2.%3").arg(extension).arg(length).arg(extension),
                                           bytes.left(length));
                exercise(file);
            }
        }
    }

    // A region stands in for the full image: from a cut or damaged JPEG there
    // is none, rather than pixels libjpeg made up where the data ran out.
    void damagedJpegsGiveNoRegion()
    {
        const QByteArray bytes = jpegBytes();
        const QRect bottom(0, 440, 640, 40);
        const std::optional<ImageSource> intact = ImageSource::open(write("region-intact.jpg", bytes));
        QVERIFY(intact && intact->region(bottom));

        QByteArray scrambled = bytes;
        QRandomGenerator random(7);
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            scrambled[i] = char(random.bounded(256));
        const QList<std::pair<QString, QByteArray>> damaged = {
            {"region-cut-1.jpg", bytes.left(1)},
            {"region-cut-200.jpg", bytes.left(200)},
            {"region-cut-half.jpg", bytes.left(bytes.size() / 2)},
            {"region-cut-three-quarters.jpg", bytes.left(bytes.size() * 3 / 4)},
            {"region-scrambled.jpg", scrambled},
        };
        for (const auto& [name, content] : damaged) {
            const QString file = write(name, content);
            if (const std::optional<ImageSource> source = ImageSource::open(file))
                QVERIFY2(!source->region(bottom), qPrintable(name));
            QVERIFY2(!FullImageRegion::decode(file, QPointF(0.5, 1), bottom.size()), qPrintable(name));
        }
    }

    void randomBytesBehindSignatures()
    {
        // Seeded, so a failure can be repeated.
        QRandomGenerator random(20240607);
        const QList<QByteArray> signatures = {
            {},
            QByteArray("\xFF\xD8\xFF\xE0", 4),
            QByteArray("\x89PNG\r\n\x1A\n", 8),
            QByteArray("II*\0", 4),
            QByteArray("MM\0*", 4),
            QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24),
            QByteArray("\0\0\0\x18" "ftypcrx \0\0\0\0crx isom", 24),
            QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12),
            QByteArray("\xFF\x0A", 2),
            QByteArray("FUJIFILMCCD-RAW 0201"),
            QByteArray("GIF89a"),
            QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16),
        };
        for (qsizetype i = 0; i < signatures.size(); ++i) {
            for (int round = 0; round < 4; ++round) {
                QByteArray bytes = signatures[i];
                QByteArray noise(4096 << round, Qt::Uninitialized);
                random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
                bytes += noise;
                exercise(write(QStringLiteral("random-%1-%2.jpg").arg(i).arg(round), bytes));
            }
        }
    }

    // LibRaw reports the pixel data of these camera files as corrupt and would
    // still develop a flat white or black frame; they have no usable preview either.
    void rawWithCorruptPixelDataDoesNotDevelop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("nef") << "nikon_d70_stub.nef";
        QTest::newRow("cr3") << "canon_eosm50_stub.cr3";
    }

    void rawWithCorruptPixelDataDoesNotDevelop()
    {
        LUMETTA_REQUIRE_CORPUS();
        QFETCH(QString, name);
        const QString file = TestSupport::corpusFile(name);
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        QCOMPARE(source->format(), ImageFormat::raw);
        QVERIFY(!source->thumbnail(256));
        QVERIFY(!source->image());
        QVERIFY(!ThumbnailGenerator::generate(file, 176, 2.0));
    }

    void absurdDimensionsAreRefusedBeforeDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");

        // JPEG: the frame header claims 65535 × 65535 (4.3 gigapixels).
        QByteArray jpeg = jpegBytes();
        const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(sof > 0);
        qToBigEndian<quint16>(0xFFFF, jpeg.data() + sof + 5);
        qToBigEndian<quint16>(0xFFFF, jpeg.data() + sof + 7);
        QTest::newRow("jpeg 65535x65535") << "bomb.jpg" << jpeg;

        // JPEG just under the pixel ceiling, data for a small image only: the
        // thumbnail decodes at 1/8 scale, the full decode stays below a gigabyte.
        QByteArray wide = jpegBytes();
        qToBigEndian<quint16>(10000, wide.data() + sof + 5);
        qToBigEndian<quint16>(19000, wide.data() + sof + 7);
        QTest::newRow("jpeg 19000x10000") << "wide.jpg" << wide;

        // PNG: IHDR claims 100000 × 100000, with its CRC recomputed so readers get past it.
        QByteArray png = encoded(ImageFixtures::quadrants(64, 64), "png");
        qToBigEndian<quint32>(100000, png.data() + 16);
        qToBigEndian<quint32>(100000, png.data() + 20);
        const quint32 crc = crc32(png.mid(12, 17));
        qToBigEndian<quint32>(crc, png.data() + 29);
        QTest::newRow("png 100000x100000") << "bomb.png" << png;

        // GIF: a 65535 × 65535 logical screen around a tiny frame.
        QByteArray gif("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00"
                       "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                       6 + 7 + 10 + 5 + 1);
        QTest::newRow("gif 65535x65535") << "bomb.gif" << gif;

        // BMP: 60000 × 60000 at 32 bits, header only.
        QByteArray bmp = encoded(ImageFixtures::quadrants(8, 8), "bmp");
        qToLittleEndian<qint32>(60000, bmp.data() + 18);
        qToLittleEndian<qint32>(60000, bmp.data() + 22);
        QTest::newRow("bmp 60000x60000") << "bomb.bmp" << bmp;
    }

    void absurdDimensionsAreRefusedBeforeDecoding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        exercise(write(name, bytes));
    }

    // Phase One headers whose directories run past the end of the file: LibRaw's
    // parser would read 0xFFFFFFFF entries from beyond the end, one at a time.
    void phaseOneHeadersPointingPastTheEndFailFast_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // "IIII" after a TIFF header, "Raw", then the offset of a directory of 20 entries.
        const QByteArray header("II*\0\x08\0\0\0" "IIII\0waR" "\x10\0\0\0\0\0\0\0" "\x14\0\0\0\0\0\0\0", 32);
        QTest::newRow("directory cut short") << header + QByteArray(100, '\0');
        // All 20 entries there, none naming a body: the meta directory's offset
        // comes from bytes that point far past the end.
        QTest::newRow("meta directory past the end") << header + QByteArray(20 * 16 + 600, '\0');
        const QByteArray leaf = corpusBytes(QStringLiteral("leaf_credo40_stub.iiq"));
        for (const int length : {1682, 2000, 2354})
            if (!leaf.isEmpty())
                QTest::addRow("leaf credo cut at %d", length) << leaf.left(length);
    }

    void phaseOneHeadersPointingPastTheEndFailFast()
    {
        QFETCH(QByteArray, bytes);
        const QString file = write(QStringLiteral("cut.iiq"), bytes);
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(!source || source->format() != ImageFormat::raw);
        exercise(file);
    }

    void completeLeafHeaderStillOpensAsRaw()
    {
        LUMETTA_REQUIRE_CORPUS();
        const std::optional<ImageSource> source = ImageSource::open(TestSupport::corpusFile("leaf_credo40_stub.iiq"));
        QVERIFY(source);
        QCOMPARE(source->format(), ImageFormat::raw);
    }

    // Files whose decode would allocate far more than their header or their
    // output suggests are refused before the allocation.
    void oversizedDecodesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");

        // GIF: a 13000 × 13000 logical screen (Qt's reader allocates it) around a 10 × 10 frame.
        // Written by hand: Qt has no GIF writer.
        QByteArray gif("GIF89a\xC8\x32\xC8\x32\x00\x00\x00"
                       "\x2C\x00\x00\x00\x00\x0A\x00\x0A\x00\x00\x02\x02\x44\x01\x00\x3B",
                       6 + 7 + 10 + 5 + 1);
        QTest::newRow("gif screen 13000x13000") << "screen.gif" << gif;

        // Progressive JPEG claiming 14000 × 14000: its coefficients are buffered whole
        // (about 600 MB) whatever scale the output is wanted at.
        QByteArray progressive;
        {
            QBuffer buffer(&progressive);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(ImageFixtures::quadrants(64, 64)));
        }
        const qsizetype sof = progressive.indexOf(QByteArray("\xFF\xC2", 2));
        QVERIFY(sof > 0);
        qToBigEndian<quint16>(14000, progressive.data() + sof + 5);
        qToBigEndian<quint16>(14000, progressive.data() + sof + 7);
        QTest::newRow("progressive jpeg 14000x14000") << "progressive.jpg" << progressive;

        // HEIF whose `ispe` box says 64 × 64 around a bitstream coding 20000 × 20000,
        // and around a grid of one small tile on a canvas of 30000 × 30000.
        for (const char* name : {"coded-20000-ispe-64.avif", "coded-20000-ispe-64.heic", "canvas-30000-ispe-64.heic"}) {
            QFile fixture(TestSupport::fixtureFile(QString::fromLatin1(name)));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            QTest::newRow(name) << QString::fromLatin1(name) << fixture.readAll();
        }
    }

    void oversizedDecodesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = write(name, bytes);
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        QVERIFY(!source->thumbnail(300));
        QVERIFY(!source->image());
        QVERIFY(!ThumbnailGenerator::generate(file, 128, 2.0));
    }

    void noCaseAllocatedGigabytes()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory and quarantine inflate the resident size");
#endif
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peakMb = usage.ru_maxrss / 1024.0;
        qInfo("peak resident memory over all damaged-file cases: %.0f MiB", peakMb);
        QVERIFY(peakMb < 1024);
    }

private:
    static quint32 crc32(const QByteArray& data)
    {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
};

QTEST_GUILESS_MAIN(DamagedFilesTest)
#include "tst_DamagedFiles.moc"
