/*
 * Builds small JPEG, TIFF and PNG files that carry a rating and a colour label in Exif, XMP or
 * both, written with exiv2, and checks what CaptureDate::readWithMarks reports for each. Each row
 * of marksInsideTheFile adds its file to m_made. decodersBringTheSameMarks then asks the decoder
 * processes to read those same files and demands identical readings, so it must run after that
 * test; QtTest runs slots in declaration order. A last test compares the reader with exiv2's own
 * rating on corpus files when a corpus folder is set.
 */
#include "core/imageio/ImageFixtures.h"
#include "TestSupport.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/CaptureDate.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sentinel outside the 0–5 range. As an Exif input it means no Exif is written; as an expected
// value it means no rating.
constexpr int none = 99; // no rating, in the table

// An XMP packet as exiv2 writes it; darktable's labels go in a list.
std::string xmpPacket(const QList<std::pair<const char*, QString>>& properties)
{
    // Keys under this prefix cannot be parsed or encoded until exiv2 knows the namespace, so it is
    // registered first and dropped again after encoding.
    Exiv2::XmpProperties::registerNs("http://darktable.sf.net/", "darktable");
    Exiv2::XmpData data;
    for (const auto& [key, text] : properties) {
        // Keys ending in colorlabels hold a sequence, so "4" becomes one list item; every other
        // key is a plain text value.
        const bool list = QByteArrayView(key).endsWith("colorlabels");
        auto value = Exiv2::Value::create(list ? Exiv2::xmpSeq : Exiv2::xmpText);
        value->read(text.toStdString());
        data.add(Exiv2::XmpKey(key), value.get());
    }
    std::string packet;
    // A non-zero return means encoding failed, and the test stops at once rather than write a file
    // without the intended marks.
    if (Exiv2::XmpParser::encode(packet, data) != 0)
        qFatal("cannot encode XMP");
    Exiv2::XmpProperties::unregisterNs();
    return packet;
}

// Writes `packet` and the Exif Rating (none: not written) into the file with exiv2.
void addMetadata(const QString& path, int exifRating, const std::string& packet)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    // With none, no Exif is written at all, not even the date, which is why marksInsideTheFile
    // checks the date only when a rating was given.
    if (exifRating != none) {
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Rating"] = uint16_t(exifRating);
        exif["Exif.Photo.DateTimeOriginal"] = "2021:07:04 18:30:00";
        image->setExifData(exif);
    }
    // An empty packet leaves the file's XMP as the image writer left it.
    if (!packet.empty())
        image->setXmpPacket(packet);
    // Rewrites the file in place, so the reader sees exactly what exiv2 stored.
    image->writeMetadata();
}

} // namespace

// Ratings and labels that cameras and other tools wrote into the image file,
// read in the same pass as the capture date, in this process and in the decoders.
class EmbeddedMarksTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Filled by marksInsideTheFile in row order and read back by decodersBringTheSameMarks.
    QStringList m_made; // every fixture, for the decoder round trip

private slots:
    void initTestCase()
    {
        // Silences exiv2's log output while the small fixtures are handled.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        QVERIFY(m_dir.isValid());
    }

    void marksInsideTheFile_data()
    {
        QTest::addColumn<QString>("format");     // jpg, tif, png; "jpg first": the XMP segment before the EXIF one
        QTest::addColumn<int>("exifRating");     // none: no tag
        QTest::addColumn<QString>("rating");     // xmp:Rating, empty: none
        QTest::addColumn<QString>("label");      // xmp:Label
        QTest::addColumn<QString>("darktable");  // darktable:colorlabels item
        QTest::addColumn<QString>("digiKam");    // digiKam:ColorLabel
        QTest::addColumn<int>("expectedRating");
        QTest::addColumn<ColourLabel>("expectedLabel");
        // The expected columns trace the rules. An Exif 0 counts as unrated, and values above 5
        // come back as 5. A non-zero XMP rating wins over Exif, so XMP -1 over Exif 4 gives -1,
        // while an XMP 0 falls back to the Exif 4. The texts "10" and "05" are read as numbers,
        // not by a leading digit, so both give 5.
        QTest::newRow("camera JPEG rated 3") << "jpg" << 3 << "" << "" << "" << "" << 3 << ColourLabel::none;
        QTest::newRow("camera JPEG, 0 is unrated") << "jpg" << 0 << "" << "" << "" << "" << none << ColourLabel::none;
        QTest::newRow("camera JPEG rated above 5") << "jpg" << 7 << "" << "" << "" << "" << 5 << ColourLabel::none;
        QTest::newRow("XMP over Exif: rejected, green")
            << "jpg" << 4 << "-1" << "Green" << "" << "" << -1 << ColourLabel::green;
        QTest::newRow("XMP 0 is unrated") << "jpg" << 4 << "0" << "" << "" << "" << 4 << ColourLabel::none;
        QTest::newRow("XMP 10 is not 0") << "jpg" << none << "10" << "" << "" << "" << 5 << ColourLabel::none;
        QTest::newRow("XMP 05 is not 0") << "jpg" << none << "05" << "" << "" << "" << 5 << ColourLabel::none;
        QTest::newRow("XMP 0 in an element, label")
            << "jpg" << none << "0" << "Purple" << "" << "" << none << ColourLabel::purple;
        // The same digit names different colours in the two list schemes: 4 is purple as a
        // colorlabels item here, but green as a ColorLabel value in the TIFF row.
        QTest::newRow("darktable's label in a JPEG") << "jpg" << none << "2" << "" << "4" << "" << 2 << ColourLabel::purple;
        QTest::newRow("XMP before EXIF: the full reader")
            << "jpg first" << 1 << "5" << "Red" << "" << "" << 5 << ColourLabel::red;
        QTest::newRow("TIFF tag 700, digiKam's label") << "tif" << 2 << "" << "" << "" << "4" << 2 << ColourLabel::green;
        QTest::newRow("TIFF Exif rating only") << "tif" << 5 << "" << "" << "" << "" << 5 << ColourLabel::none;
        QTest::newRow("PNG, XMP only") << "png" << none << "-1" << "Blue" << "" << "" << -1 << ColourLabel::blue;
        QTest::newRow("nothing") << "jpg" << none << "" << "" << "" << "" << none << ColourLabel::none;
    }

    void marksInsideTheFile()
    {
        QFETCH(QString, format);
        QFETCH(int, exifRating);
        QFETCH(QString, rating);
        QFETCH(QString, label);
        QFETCH(QString, darktable);
        QFETCH(QString, digiKam);
        QFETCH(int, expectedRating);
        QFETCH(ColourLabel, expectedLabel);

        QList<std::pair<const char*, QString>> properties;
        if (!rating.isEmpty())
            properties.append({"Xmp.xmp.Rating", rating});
        if (!label.isEmpty())
            properties.append({"Xmp.xmp.Label", label});
        if (!darktable.isEmpty())
            properties.append({"Xmp.darktable.colorlabels", darktable});
        if (!digiKam.isEmpty())
            properties.append({"Xmp.digiKam.ColorLabel", digiKam});
        const std::string packet = properties.isEmpty() ? std::string() : xmpPacket(properties);

        // For "jpg first" exiv2 writes only the Exif, and the XMP segment is spliced in by hand
        // afterwards so that it comes before the Exif segment.
        const bool xmpFirst = format == QLatin1String("jpg first");
        // The name comes from m_made.size(), so every row gets a new file, and left(3) turns "jpg
        // first" into the jpg suffix. Example: the fifth row writes 4.jpg.
        const QString path = m_dir.filePath(QStringLiteral("%1.%2").arg(m_made.size()).arg(format.left(3)));
        const QImage picture = ImageFixtures::quadrants(60, 40);
        // TIFF and PNG go through QImage::save, which picks the format from the suffix.
        QVERIFY(format.startsWith(QLatin1String("jpg")) ? ImageFixtures::writeJpeg(path, picture) : picture.save(path));
        addMetadata(path, exifRating, xmpFirst ? std::string() : packet);
        if (xmpFirst) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            // An APP1 segment holding the XMP identifier with its terminating zero, 29 bytes in
            // all, followed by the packet.
            const QByteArray xmp = TestSupport::jpegSegment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray::fromStdString(packet));
            // The first two bytes are the JPEG start-of-image marker; inserting right after them
            // makes the XMP segment the file's first.
            QVERIFY(TestSupport::writeFile(path, bytes.first(2) + xmp + bytes.sliced(2)));
        }
        // Added before the checks below, so a row whose marks come out wrong still takes part in
        // the decoder round trip.
        m_made.append(path);

        const CaptureDate::Reading reading = CaptureDate::readWithMarks(path);
        // The table's none becomes std::nullopt; any other value becomes an engaged optional.
        QCOMPARE(reading.marks.rating, expectedRating == none ? std::nullopt : std::optional<int>(expectedRating));
        QCOMPARE(reading.marks.label, expectedLabel);
        if (exifRating != none)
            QVERIFY(reading.date); // the date comes along as before
    }

    // The app reads them in the decoder processes, where the file is parsed.
    void decodersBringTheSameMarks()
    {
        // Empty only when marksInsideTheFile has not run first.
        QVERIFY(!m_made.isEmpty());
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        // All paths go in one call, and the loop expects one reading per path, in the same order.
        const QList<CaptureDate::Reading> readings = decoders.captureDates(m_made);
        QCOMPARE(readings.size(), m_made.size());
        qsizetype marked = 0;
        for (qsizetype i = 0; i < m_made.size(); ++i) {
            // The reading from the process must equal the in-process reading as a whole, date and
            // marks together; the path names the failing fixture.
            QVERIFY2(readings[i] == CaptureDate::readWithMarks(m_made[i]), qPrintable(m_made[i]));
            // The bool adds one for each fixture whose marks differ from the default. By the
            // expected values, 12 of the 14 rows carry a rating or a label, so more than 5 shows
            // that the marks survive the trip and are not all empty.
            marked += readings[i].marks != EmbeddedMarks::Marks();
        }
        QVERIFY(marked > 5);
    }

    // The corpus's camera files: whatever rating exiv2 finds in their Exif or
    // XMP is what the pass brings back.
    void corpusCameraFiles()
    {
        const QString corpus = qEnvironmentVariable("LUMETTA_CORPUS");
        if (corpus.isEmpty() || !QDir(corpus).exists())
            QSKIP("no corpus");
        qsizetype checked = 0;
        for (const QFileInfo& file : QDir(corpus).entryInfoList(QDir::Files)) {
            std::optional<int> expected;
            try {
                auto image = Exiv2::ImageFactory::open(QFile::encodeName(file.filePath()).toStdString());
                image->readMetadata();
                const auto xmp = image->xmpData().findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
                const auto exif = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Rating"));
                // Follows the same precedence as the fixtures: a non-zero XMP rating wins, then a
                // non-zero Exif one, and a zero in either leaves std::nullopt.
                if (xmp != image->xmpData().end() && xmp->toLong() != 0)
                    expected = int(xmp->toLong());
                else if (exif != image->exifData().end() && exif->toLong() != 0)
                    expected = int(exif->toLong());
            } catch (const std::exception&) {
                // Files that make exiv2 throw are left out of the comparison rather than failing
                // it.
                continue; // not a file exiv2 reads
            }
            QCOMPARE(CaptureDate::readWithMarks(file.filePath()).marks.rating, expected);
            ++checked;
        }
        // Without this, a corpus holding no file exiv2 can read would pass without checking
        // anything.
        QVERIFY(checked > 0);
    }
};

QTEST_GUILESS_MAIN(EmbeddedMarksTest)
#include "tst_EmbeddedMarks.moc"
