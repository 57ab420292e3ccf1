#include "core/imageio/ImageFixtures.h"
#include "TestSupport.h"

#include "imageio/CaptureDate.h"
#include "imageio/ExifReader.h"
#include "imageio/ImageSource.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// The capture date as the full EXIF reader gives it, for files the quick
// JPEG walk leaves to it.
std::optional<Timestamp> fullReaderDate(const QString& path)
{
    if (!ImageSource::open(path))
        return std::nullopt;
    const std::optional<QString> text = ExifReader::read(path).properties.captureDateText();
    const QDateTime date = text ? QDateTime::fromString(*text, QStringLiteral("yyyy:MM:dd HH:mm:ss")) : QDateTime();
    return date.isValid() ? std::optional(Timestamps::fromDateTime(date)) : std::nullopt;
}

// The bytes of a JPEG with `segment` put right after its start-of-image marker.
QByteArray withSegmentFirst(const QByteArray& jpeg, const QByteArray& segment)
{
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
        QTest::newRow("zero original ends the search") << "0000:00:00 00:00:00" << "2021:07:04 18:30:01" << "" << QDateTime();
        QTest::newRow("original as number") << "#" << "2021:07:04 18:30:01" << "" << digitized;
        QTest::newRow("digitized") << "" << "2021:07:04 18:30:01" << "" << digitized;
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
        const std::optional<Timestamp> date = CaptureDate::read(file);
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(Timestamps::toDateTime(*date), expected);
    }

    // The quick walk over a JPEG's EXIF and the full reader agree on every
    // shape of file: cut anywhere in its header, or with segments before the
    // EXIF that the full reader handles its own way.
    void captureDateAgreesWithTheFullReader()
    {
        const QString source = jpegWithExif(QStringLiteral("reference.jpg"), ImageFixtures::setCompleteExif);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray jpeg = file.readAll();
        const qsizetype scan = jpeg.indexOf("\xFF\xDA");
        QVERIFY(scan > 0);

        QList<std::pair<QString, QByteArray>> shapes;
        for (qsizetype length = 0; length < scan + 64; length += 37)
            shapes.append({QStringLiteral("cut at %1").arg(length), jpeg.first(length)});
        shapes.append({QStringLiteral("whole"), jpeg});
        shapes.append({QStringLiteral("comment first"), withSegmentFirst(jpeg, TestSupport::jpegSegment('\xFE', "hello"))});
        shapes.append({QStringLiteral("xmp first"),
                       withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x/>"))});
        shapes.append({QStringLiteral("fill bytes"), withSegmentFirst(jpeg, QByteArray("\xFF\xFF", 2))});
        shapes.append({QStringLiteral("empty exif"), withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("Exif\0\0", 6)))});
        shapes.append({QStringLiteral("exif cut inside"),
                       withSegmentFirst(jpeg, TestSupport::jpegSegment('\xE1', QByteArray("Exif\0\0II*\0\x08\0\0\0\x05\0", 16)))});
        const QString shaped = m_dir.filePath(QStringLiteral("shaped.jpg"));
        for (const auto& [name, bytes] : shapes) {
            QVERIFY(TestSupport::writeFile(shaped, bytes));
            const std::optional<Timestamp> expected = fullReaderDate(shaped);
            QVERIFY2(CaptureDate::read(shaped) == expected, qPrintable(name));
            if (name == QLatin1String("whole"))
                QVERIFY(expected.has_value());
        }
    }

    // Wall times read in the current zone exactly as QDateTime reads them, on
    // and around daylight-saving changes and outside the years mktime() serves.
    void captureDateFollowsTheTimeZone()
    {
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
        const QByteArray savedZone = qgetenv("TZ");
        for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
            qputenv("TZ", zone);
            ::tzset();
            for (qsizetype i = 0; i < texts.size(); ++i) {
                const QDateTime expected = QDateTime::fromString(texts[i], QStringLiteral("yyyy:MM:dd HH:mm:ss"));
                const std::optional<Timestamp> date = CaptureDate::read(files[i]);
                const QString where = QString::fromLatin1(zone) + QLatin1Char(' ') + texts[i];
                QVERIFY2(date.has_value() == expected.isValid(), qPrintable(where));
                if (date)
                    QVERIFY2(*date == Timestamps::fromDateTime(expected), qPrintable(where));
            }
        }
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
        quint32 seed = 977;
        const auto random = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (const QString& name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray jpeg = file.readAll();
            const quint32 header = quint32(std::min<qsizetype>(jpeg.size(), 70'000));
            for (int round = 0; round < 60; ++round) {
                QByteArray bytes = jpeg;
                switch (round % 3) {
                case 0: bytes[random() % header] = char(random()); break;
                case 1: bytes.truncate(random() % header); break;
                default:
                    for (int k = 0; k < 4; ++k)
                        bytes[random() % std::min<quint32>(header, 4096)] = char(random());
                }
                QVERIFY(TestSupport::writeFile(damaged, bytes));
                QVERIFY2(CaptureDate::read(damaged) == fullReaderDate(damaged),
                         qPrintable(QStringLiteral("%1, round %2").arg(name).arg(round)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(CaptureDateTest)
#include "tst_CaptureDate.moc"
