/*
 * Tests CaptureDate, which reads when a photo was taken and which camera body took it from a
 * file's EXIF. Its quick reading, readWithMarks, is checked against a reference built from
 * ImageSource and ExifReader in fullReaderReading, on JPEGs written through ImageFixtures and then
 * given extra leading segments, cut short, or damaged at random. Other tests fix which date tag
 * wins, how SubSecTimeOriginal becomes nanoseconds, and that wall times convert as QDateTime
 * converts them in several time zones. Every file goes under m_dir, which lasts as long as the
 * test object.
 */
#include "core/imageio/ImageFixtures.h"
#include "TestSupport.h"

#include "imageio/CaptureDate.h"
#include "imageio/ExifReader.h"
#include "imageio/ImageSource.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// The capture date and body as the full EXIF reader gives them, for files the
// quick JPEG walk leaves to it.
struct FullReading {
    std::optional<Timestamp> date;
    QString body;
    // Defaulted comparison: date and body must both match for the two readers to agree.
    bool operator==(const FullReading&) const = default;
};

FullReading fullReaderReading(const QString& path)
{
    // A file the image source cannot open gives no date and an empty body, which the quick reading
    // must also give.
    if (!ImageSource::open(path))
        return {};
    const ImageProperties properties = ExifReader::read(path).properties;
    const std::optional<QString> text = properties.captureDateText();
    // An absent or unparsable date text gives an invalid QDateTime, so both leave the date empty
    // but keep the body.
    const QDateTime date = text ? QDateTime::fromString(*text, QStringLiteral("yyyy:MM:dd HH:mm:ss")) : QDateTime();
    if (!date.isValid())
        return {std::nullopt, properties.cameraBody()};
    // The fraction's digits as nanoseconds: "37" is 370000000.
    const QString digits = properties.captureSubSecondsText().value_or(QString()).trimmed();
    bool ok = false;
    // Keeps at most nine digits and pads to nine: " 42 " trims to "42" and becomes 420000000,
    // while "1234567891" is cut to 123456789.
    const qint64 fraction = digits.left(9).leftJustified(9, QLatin1Char('0')).toLongLong(&ok);
    // Every character must be a digit and the text non-empty, so "3a" or "" adds no fraction.
    const bool plain = ok && !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return {Timestamps::fromDateTime(date) + std::chrono::nanoseconds(plain ? fraction : 0), properties.cameraBody()};
}

FullReading quickReading(const QString& path)
{
    // Keeps only the two fields the reference also yields, so the readings compare field for
    // field.
    const CaptureDate::Reading reading = CaptureDate::readWithMarks(path);
    return {reading.date, reading.cameraBody};
}

// The bytes of a JPEG with `segment` put right after its start-of-image marker.
QByteArray withSegmentFirst(const QByteArray& jpeg, const QByteArray& segment)
{
    // The first two bytes are the start-of-image marker; the new segment goes right after them, so
    // it is the first segment a reader meets.
    return jpeg.first(2) + segment + jpeg.sliced(2);
}

} // namespace

// When a photo was taken, from its tags: the quick walk over a JPEG's EXIF
// agrees with the full reader, and wall times read in the current zone.
class CaptureDateTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString jpegWithExif(const QString& name, const std::function<void(Exiv2::ExifData&)>& edit)
    {
        return ImageFixtures::jpegWithExif(m_dir.filePath(name), edit);
    }

private slots:
    void captureDateFollowsTheFirstText_data()
    {
        QTest::addColumn<QString>("original");      // empty: absent; "#": stored as a number
        QTest::addColumn<QString>("digitized");
        QTest::addColumn<QString>("tiff");
        QTest::addColumn<QDateTime>("expected");    // invalid: no date
        const QDateTime digitized(QDate(2021, 7, 4), QTime(18, 30, 1));
        QTest::newRow("original") << "2021:07:04 18:30:00" << "2021:07:04 18:30:01" << "" << QDateTime(QDate(2021, 7, 4), QTime(18, 30));
        // An all-zero original is still the first text found, so the digitized date after it is
        // not used and there is no date.
        QTest::newRow("zero original ends the search") << "0000:00:00 00:00:00" << "2021:07:04 18:30:01" << "" << QDateTime();
        // A number in DateTimeOriginal is not text, so the search moves on to DateTimeDigitized.
        QTest::newRow("original as number") << "#" << "2021:07:04 18:30:01" << "" << digitized;
        QTest::newRow("digitized") << "" << "2021:07:04 18:30:01" << "" << digitized;
        // With only Exif.Image.DateTime set, that date is used.
        QTest::newRow("tiff date") << "" << "" << "2019:12:31 23:59:59" << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59));
        QTest::newRow("unparsable") << "yesterday" << "" << "" << QDateTime();
        QTest::newRow("none") << "" << "" << "" << QDateTime();
    }

    void captureDateFollowsTheFirstText()
    {
        QFETCH(QString, original);
        QFETCH(QString, digitized);
        QFETCH(QString, tiff);
        QFETCH(QDateTime, expected);
        const QString file = jpegWithExif(QStringLiteral("date-%1.jpg").arg(QTest::currentDataTag()), [&](Exiv2::ExifData& data) {
            data["Exif.Image.Make"] = "Alpha"; // some EXIF even when no date is stored
            if (original == QLatin1String("#"))
                data["Exif.Photo.DateTimeOriginal"] = uint16_t(2021);
            else if (!original.isEmpty())
                data["Exif.Photo.DateTimeOriginal"] = original.toStdString();
            if (!digitized.isEmpty())
                data["Exif.Photo.DateTimeDigitized"] = digitized.toStdString();
            if (!tiff.isEmpty())
                data["Exif.Image.DateTime"] = tiff.toStdString();
        });
        // The expected QDateTime is a local wall time, so the timestamp is converted back before
        // comparing.
        const std::optional<Timestamp> date = CaptureDate::read(file);
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(Timestamps::toDateTime(*date), expected);
    }

    // The fraction of a second stored with the original date, and the body
    // that took the photo, read alike by the quick walk and the full reader.
    void subSecondsAndBody_data()
    {
        QTest::addColumn<QString>("subSeconds"); // "-": absent
        QTest::addColumn<bool>("digitizedOnly"); // the date is DateTimeDigitized, not the original
        QTest::addColumn<QString>("serial");     // "-": absent
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<QString>("body");
        const QString body = QStringLiteral("Alpha Alpha X1");
        QTest::newRow("hundredths") << "37" << false << "-" << 370'000'000LL << body;
        QTest::newRow("leading zero") << "037" << false << "-" << 37'000'000LL << body;
        QTest::newRow("tenths") << "5" << false << "-" << 500'000'000LL << body;
        QTest::newRow("padded with spaces") << " 42  " << false << "-" << 420'000'000LL << body;
        QTest::newRow("beyond nanoseconds") << "1234567891" << false << "-" << 123'456'789LL << body;
        QTest::newRow("junk") << "3a" << false << "-" << 0LL << body;
        QTest::newRow("empty") << "" << false << "-" << 0LL << body;
        QTest::newRow("absent") << "-" << false << "-" << 0LL << body;
        // The original's fraction is not applied to a digitized date, so this row expects no
        // nanoseconds.
        QTest::newRow("not the digitized date's") << "37" << true << "-" << 0LL << body;
        // The serial follows make and model with its trailing space trimmed.
        QTest::newRow("body serial number") << "37" << false << "0042 " << 370'000'000LL << body + QStringLiteral(" 0042");
    }

    void subSecondsAndBody()
    {
        QFETCH(QString, subSeconds);
        QFETCH(bool, digitizedOnly);
        QFETCH(QString, serial);
        QFETCH(qint64, nanoseconds);
        QFETCH(QString, body);
        const QString quick = jpegWithExif(QStringLiteral("subsec-%1.jpg").arg(QTest::currentDataTag()), [&](Exiv2::ExifData& data) {
            data["Exif.Image.Make"] = "Alpha";
            data["Exif.Image.Model"] = "Alpha X1";
            data[digitizedOnly ? "Exif.Photo.DateTimeDigitized" : "Exif.Photo.DateTimeOriginal"] = "2021:07:04 18:30:00";
            if (subSeconds != QLatin1String("-"))
                data["Exif.Photo.SubSecTimeOriginal"] = subSeconds.toStdString();
            if (serial != QLatin1String("-"))
                data["Exif.Photo.BodySerialNumber"] = serial.toStdString();
        });
        // An XMP segment before the EXIF one leaves the file to the full reader.
        QFile file(quick);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString full = m_dir.filePath(QStringLiteral("subsec-full.jpg"));
        // Both files hold the same EXIF, so each row's expectations must hold whichever reading
        // path a file takes.
        QVERIFY(TestSupport::writeFile(
            full, withSegmentFirst(file.readAll(), TestSupport::jpegSegment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x/>"))));

        // The whole second every row writes; subtracting it leaves just the fraction in
        // nanoseconds.
        const Timestamp second = Timestamps::fromDateTime(QDateTime(QDate(2021, 7, 4), QTime(18, 30)));
        for (const QString& path : {quick, full}) {
            const CaptureDate::Reading reading = CaptureDate::readWithMarks(path);
            QVERIFY(reading.date);
            QCOMPARE((*reading.date - second).count(), nanoseconds);
            QCOMPARE(reading.cameraBody, body);
        }
    }

    // The quick walk over a JPEG's EXIF and the full reader agree on every
    // shape of file: cut anywhere in its header, or with segments before the
    // EXIF that the full reader handles its own way.
    void captureDateAgreesWithTheFullReader()
    {
        const QString source = jpegWithExif(QStringLiteral("reference.jpg"), [](Exiv2::ExifData& data) {
            ImageFixtures::setCompleteExif(data);
            data["Exif.Photo.SubSecTimeOriginal"] = "25";
            data["Exif.Photo.BodySerialNumber"] = "0042";
        });
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray jpeg = file.readAll();
        // The start-of-scan marker ends the header, so the cuts below range over it and a little
        // past.
        const qsizetype scan = jpeg.indexOf("\xFF\xDA");
        QVERIFY(scan > 0);

        QList<std::pair<QString, QByteArray>> shapes;
        // Cuts at 0, 37, 74 and so on up to 64 bytes past the scan marker, ending the file at many
        // points inside the header.
        for (qsizetype length = 0; length < scan + 64; length += 37)
            shapes.append({QStringLiteral("cut at %1").arg(length), jpeg.first(length)});
        shapes.append({QStringLiteral("whole"), jpeg});
        shapes.append({QStringLiteral("comment first"), withSegmentFirst(jpeg, TestSupport::jpegSegment('\xFE', "hello"))});
        shapes.append({QStringLiteral("xmp first"),
                       withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x/>"))});
        // Two fill bytes before the first marker, which JPEG allows.
        shapes.append({QStringLiteral("fill bytes"), withSegmentFirst(jpeg, QByteArray("\xFF\xFF", 2))});
        shapes.append({QStringLiteral("empty exif"), withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("Exif\0\0", 6)))});
        shapes.append({QStringLiteral("exif cut inside"),
                       withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("Exif\0\0II*\0\x08\0\0\0\x05\0", 16)))});
        const QString shaped = m_dir.filePath(QStringLiteral("shaped.jpg"));
        for (const auto& [name, bytes] : shapes) {
            QVERIFY(TestSupport::writeFile(shaped, bytes));
            const FullReading expected = fullReaderReading(shaped);
            QVERIFY2(quickReading(shaped) == expected, qPrintable(name));
            // The complete file must carry a date and a body, so agreement does not rest merely on
            // both sides finding nothing.
            if (name == QLatin1String("whole"))
                QVERIFY(expected.date.has_value() && !expected.body.isEmpty());
        }
    }

    // Wall times read in the current zone exactly as QDateTime reads them, on
    // and around daylight-saving changes and outside the years mktime() serves.
    void captureDateFollowsTheTimeZone()
    {
        // Instants near daylight-saving changes, a leap day, and years before 1970 and after 2038;
        // each file is read under every zone below.
        const QStringList texts = {"2021:03:28 01:59:59", "2021:03:28 02:30:00", "2021:03:28 03:00:00",
                                   "2021:10:31 02:30:00", "2021:10:31 03:00:00", "2021:11:07 01:30:00",
                                   "2021:03:14 02:30:00", "2021:04:04 01:45:00", "2021:10:03 02:15:00",
                                   "2024:02:29 12:00:00", "1965:06:01 12:00:00", "2040:06:01 12:00:00",
                                   "2021:07:04 18:30:00"};
        QStringList files;
        for (const QString& text : texts) {
            files.append(jpegWithExif(QStringLiteral("zone-%1.jpg").arg(files.size()), [&](Exiv2::ExifData& data) {
                data["Exif.Photo.DateTimeOriginal"] = text.toStdString();
            }));
        }
        // Saved to restore afterwards; isNull tells an unset TZ from an empty one.
        const QByteArray savedZone = qgetenv("TZ");
        for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
            // tzset follows so the C library rereads TZ before the next conversion.
            qputenv("TZ", zone);
            ::tzset();
            for (qsizetype i = 0; i < texts.size(); ++i) {
                const QDateTime expected = QDateTime::fromString(texts[i], QStringLiteral("yyyy:MM:dd HH:mm:ss"));
                const std::optional<Timestamp> date = CaptureDate::read(files[i]);
                const QString where = QString::fromLatin1(zone) + QLatin1Char(' ') + texts[i];
                // Validity must match as well, so a time QDateTime rejects must give no date here.
                QVERIFY2(date.has_value() == expected.isValid(), qPrintable(where));
                if (date)
                    QVERIFY2(*date == Timestamps::fromDateTime(expected), qPrintable(where));
            }
        }
        // Puts TZ back as it was, unsetting it if it had been unset.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        ::tzset();
    }

    // The same on real camera JPEGs damaged at random: a byte changed anywhere
    // in the header, a few in the EXIF, or the file cut short.
    void captureDateAgreesWithTheFullReaderOnDamagedCameraFiles()
    {
        LUMETTA_REQUIRE_CORPUS();
        const QDir corpus(TestSupport::corpusDir());
        const QStringList names = corpus.entryList({"*.jpg", "*.jpeg", "*.jpe"}, QDir::Files);
        QVERIFY(!names.isEmpty());
        const QString damaged = m_dir.filePath(QStringLiteral("damaged.jpg"));
        // Fixed seed for this linear congruential generator, so every run damages the files the
        // same way; the shift drops the low 8 bits.
        quint32 seed = 977;
        const auto random = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (const QString& name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray jpeg = file.readAll();
            // Damage stays within the first 70000 bytes, or the whole file if it is smaller.
            const quint32 header = quint32(std::min<qsizetype>(jpeg.size(), 70'000));
            for (int round = 0; round < 60; ++round) {
                QByteArray bytes = jpeg;
                // Rounds rotate: one byte changed anywhere in that range, a cut at a random
                // length, or four bytes changed within the first 4096.
                switch (round % 3) {
                case 0: bytes[random() % header] = char(random()); break;
                case 1: bytes.truncate(random() % header); break;
                default:
                    for (int k = 0; k < 4; ++k)
                        bytes[random() % std::min<quint32>(header, 4096)] = char(random());
                }
                QVERIFY(TestSupport::writeFile(damaged, bytes));
                // Only agreement is required, whether or not the damaged file still yields a date.
                QVERIFY2(quickReading(damaged) == fullReaderReading(damaged),
                         qPrintable(QStringLiteral("%1, round %2").arg(name).arg(round)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(CaptureDateTest)
#include "tst_CaptureDate.moc"
