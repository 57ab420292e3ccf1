#include "core/imageio/ImageFixtures.h"
#include "LegacyNames.h"
#include "TestSupport.h"

#include "imageio/ExifReader.h"
#include "imageio/ImageProperties.h"
#include "imageio/ImageSource.h"
#include "metadata/ImageMetadataReader.h"
#include "platform/ByteCountFormatter.h"

#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>

namespace Keys = ImageProperties;
using Field = ImageMetadataReader::Field;

namespace {

// "label=value" per row, joined by " | ": compact to write in tables.
QString describe(const QList<Field>& rows)
{
    QStringList parts;
    for (const Field& row : rows)
        parts.append(row.label + QLatin1Char('=') + row.value);
    return parts.join(QStringLiteral(" | "));
}

QStringList labels(const QList<Field>& rows)
{
    QStringList result;
    for (const Field& row : rows)
        result.append(row.label);
    return result;
}

QVariantMap withMaps(QVariantMap top, const QVariantMap& exif, const QVariantMap& tiff)
{
    if (!exif.isEmpty())
        top.insert(Keys::exifDictionary, exif);
    if (!tiff.isEmpty())
        top.insert(Keys::tiffDictionary, tiff);
    return top;
}

// The capture date as the full EXIF reader gives it, for files the quick
// JPEG walk leaves to it.
std::optional<Timestamp> fullReaderDate(const QString& path)
{
    if (!ImageSource::open(path))
        return std::nullopt;
    const ExifReader::Tags tags = ExifReader::read(path);
    for (const auto& [map, key] : {std::pair{&tags.exif, &Keys::exifDateTimeOriginal},
                                   std::pair{&tags.exif, &Keys::exifDateTimeDigitized},
                                   std::pair{&tags.tiff, &Keys::tiffDateTime}}) {
        const QVariant value = map->value(*key);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QDateTime date = QDateTime::fromString(value.toString(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        return date.isValid() ? std::optional(Timestamps::fromDateTime(date)) : std::nullopt;
    }
    return std::nullopt;
}

// The bytes of a JPEG with `segment` put right after its start-of-image marker.
QByteArray withSegmentFirst(const QByteArray& jpeg, const QByteArray& segment)
{
    return jpeg.first(2) + segment + jpeg.sliced(2);
}

QByteArray segment(char marker, const QByteArray& body)
{
    const qsizetype length = body.size() + 2;
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + body;
}

} // namespace

class ImageMetadataReaderTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString jpegWithExif(const QString& name, const std::function<void(Exiv2::ExifData&)>& edit)
    {
        const QString file = m_dir.filePath(name);
        if (!ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(60, 40)))
            qFatal("cannot write %s", qPrintable(file));
        ImageFixtures::addExif(file, edit);
        return file;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void trimNumber_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 50.0 << "50";
        QTest::newRow("whole small") << 8.0 << "8";
        QTest::newRow("negative whole") << -3.0 << "-3";
        QTest::newRow("one decimal") << 2.8 << "2.8";
        QTest::newRow("two decimals") << 1.75 << "1.75";
        QTest::newRow("rounds up to whole") << 3.999 << "4";
        QTest::newRow("rounds to two") << 2.63867 << "2.64";
        QTest::newRow("trailing zero dropped") << 4.10000001 << "4.1";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("beyond 64 bits") << 1e20 << "100000000000000000000";
    }

    void trimNumber()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(ImageMetadataReader::trimNumber(x), text);
    }

    void shutterString_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("1/250") << 0.004 << "1/250";
        QTest::newRow("1/3") << 0.3 << "1/3";
        QTest::newRow("0.6 rounds to 1/2") << 0.6 << "1/2";
        QTest::newRow("0.8 stays a fraction") << 0.8 << "1/1";
        QTest::newRow("1/811") << 1.0 / 811 << "1/811";
        QTest::newRow("one second") << 1.0 << "1s";
        QTest::newRow("2.5 s") << 2.5 << "2.5s";
        QTest::newRow("30 s") << 30.0 << "30s";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1.0 << "0";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
        QTest::newRow("reciprocal beyond 64 bits") << std::ldexp(1.0, -70) << "1/1180591620717411303424";
    }

    void shutterString()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ImageMetadataReader::shutterString(seconds), text);
    }

    void fields_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("rows");
        const QVariantMap size{{Keys::pixelWidth, 6000}, {Keys::pixelHeight, 4000.9}};

        QTest::newRow("nothing") << QVariantMap() << "";
        QTest::newRow("pixel size, fraction dropped") << size << "像素尺寸=6000 × 4000";
        QTest::newRow("width without height") << QVariantMap{{Keys::pixelWidth, 6000}} << "";
        QTest::newRow("size as text is missing")
            << QVariantMap{{Keys::pixelWidth, "6000"}, {Keys::pixelHeight, 4000}} << "";
        QTest::newRow("make and model") << withMaps({}, {}, {{Keys::tiffMake, "Beta"}, {Keys::tiffModel, "X1"}}) << "相机=Beta X1";
        QTest::newRow("model starting with the make")
            << withMaps({}, {}, {{Keys::tiffMake, "Alpha"}, {Keys::tiffModel, "Alpha X1"}}) << "相机=Alpha X1";
        QTest::newRow("make in other case, padded")
            << withMaps({}, {}, {{Keys::tiffMake, "CANON  "}, {Keys::tiffModel, "Canon EOS 30D"}}) << "相机=Canon EOS 30D";
        QTest::newRow("model alone") << withMaps({}, {}, {{Keys::tiffModel, "X1"}}) << "相机=X1";
        QTest::newRow("make alone") << withMaps({}, {}, {{Keys::tiffMake, "Alpha"}}) << "";
        QTest::newRow("lens as stored") << withMaps({}, {{Keys::exifLensModel, " EF 50mm "}}, {}) << "镜头= EF 50mm ";
        QTest::newRow("35 mm equivalent wins")
            << withMaps({}, {{Keys::exifFocalLenIn35mmFilm, 52}, {Keys::exifFocalLength, 35.0}}, {}) << "焦距=52 mm";
        QTest::newRow("focal length trimmed") << withMaps({}, {{Keys::exifFocalLength, 4.25}}, {}) << "焦距=4.25 mm";
        QTest::newRow("focal length whole") << withMaps({}, {{Keys::exifFocalLength, 50.0}}, {}) << "焦距=50 mm";
        QTest::newRow("35 mm equivalent as text falls back")
            << withMaps({}, {{Keys::exifFocalLenIn35mmFilm, "52"}, {Keys::exifFocalLength, 35.0}}, {}) << "焦距=35 mm";
        QTest::newRow("aperture") << withMaps({}, {{Keys::exifFNumber, 2.8}}, {}) << "光圈=f/2.8";
        QTest::newRow("aperture whole") << withMaps({}, {{Keys::exifFNumber, 8.0}}, {}) << "光圈=f/8";
        QTest::newRow("shutter") << withMaps({}, {{Keys::exifExposureTime, 0.004}}, {}) << "快门=1/250";
        QTest::newRow("iso list") << withMaps({}, {{Keys::exifISOSpeedRatings, QVariantList{100, 200}}}, {}) << "ISO=100";
        QTest::newRow("iso empty list") << withMaps({}, {{Keys::exifISOSpeedRatings, QVariantList{}}}, {}) << "";
        QTest::newRow("iso single number") << withMaps({}, {{Keys::exifISOSpeedRatings, 400}}, {}) << "ISO=400";
        QTest::newRow("date original first")
            << withMaps({}, {{Keys::exifDateTimeOriginal, "0000:00:00 00:00:00"}, {Keys::exifDateTimeDigitized, "2021:07:04 18:30:00"}},
                        {{Keys::tiffDateTime, "2020:01:01 00:00:00"}})
            << "拍摄时间=0000:00:00 00:00:00";
        QTest::newRow("original as a number is passed over")
            << withMaps({}, {{Keys::exifDateTimeOriginal, 5}, {Keys::exifDateTimeDigitized, "2021:07:04 18:30:00"}}, {})
            << "拍摄时间=2021:07:04 18:30:00";
        QTest::newRow("tiff date without exif map")
            << withMaps({}, {}, {{Keys::tiffDateTime, "2020:01:01 00:00:00"}}) << "拍摄时间=2020:01:01 00:00:00";
        QTest::newRow("exif map of the wrong kind")
            << QVariantMap{{Keys::exifDictionary, QVariantList{}}, {Keys::tiffDictionary, QVariantMap{{Keys::tiffModel, "X1"}}}}
            << "相机=X1";
        QTest::newRow("every row in order")
            << withMaps(size,
                        {{Keys::exifLensModel, "L"}, {Keys::exifFocalLength, 35.0}, {Keys::exifFNumber, 1.4},
                         {Keys::exifExposureTime, 2.0}, {Keys::exifISOSpeedRatings, QVariantList{64}},
                         {Keys::exifDateTimeDigitized, "D"}},
                        {{Keys::tiffMake, "M"}, {Keys::tiffModel, "X"}})
            << "像素尺寸=6000 × 4000 | 相机=M X | 镜头=L | 焦距=35 mm | 光圈=f/1.4 | 快门=2s | ISO=64 | 拍摄时间=D";
    }

    void fields()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, rows);
        QCOMPARE(describe(ImageMetadataReader::fields(properties)), rows);
    }

    void completeJpegGivesTenRows()
    {
        const QString file = jpegWithExif(QStringLiteral("complete.jpg"), ImageFixtures::setCompleteExif);
        const QList<Field> rows = ImageMetadataReader::read(file);
        QCOMPARE(labels(rows), (QStringList{"文件大小", "修改时间", "像素尺寸", "相机", "镜头", "焦距", "光圈", "快门", "ISO", "拍摄时间"}));
        QCOMPARE(describe(rows.mid(2)),
                 QStringLiteral("像素尺寸=60 × 40 | 相机=Alpha X1 | 镜头=Alpha 35mm F1.4 | 焦距=52 mm | 光圈=f/2.8 | "
                                "快门=1/250 | ISO=100 | 拍摄时间=2021:07:04 18:30:00"));
        QVERIFY(rows[0].value.endsWith(QStringLiteral(" KB")) || rows[0].value.endsWith(QStringLiteral(" bytes")));

        // Wall-clock time in the current zone.
        const std::optional<Timestamp> date = ImageMetadataReader::captureDate(file);
        QVERIFY(date);
        QCOMPARE(Timestamps::toDateTime(*date), QDateTime(QDate(2021, 7, 4), QTime(18, 30), Qt::LocalTime));
    }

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
        const std::optional<Timestamp> date = ImageMetadataReader::captureDate(file);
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
        shapes.append({QStringLiteral("comment first"), withSegmentFirst(jpeg, segment('\xFE', "hello"))});
        shapes.append({QStringLiteral("xmp first"),
                       withSegmentFirst(jpeg, segment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x/>"))});
        shapes.append({QStringLiteral("fill bytes"), withSegmentFirst(jpeg, QByteArray("\xFF\xFF", 2))});
        shapes.append({QStringLiteral("empty exif"), withSegmentFirst(jpeg, segment('\xE1', QByteArray("Exif\0\0", 6)))});
        shapes.append({QStringLiteral("exif cut inside"),
                       withSegmentFirst(jpeg, segment('\xE1', QByteArray("Exif\0\0II*\0\x08\0\0\0\x05\0", 16)))});
        const QString shaped = m_dir.filePath(QStringLiteral("shaped.jpg"));
        for (const auto& [name, bytes] : shapes) {
            QVERIFY(TestSupport::writeFile(shaped, bytes));
            const std::optional<Timestamp> expected = fullReaderDate(shaped);
            QVERIFY2(ImageMetadataReader::captureDate(shaped) == expected, qPrintable(name));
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
                const std::optional<Timestamp> date = ImageMetadataReader::captureDate(files[i]);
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
                QVERIFY2(ImageMetadataReader::captureDate(damaged) == fullReaderDate(damaged),
                         qPrintable(QStringLiteral("%1, round %2").arg(name).arg(round)));
            }
        }
    }

    void unreadableFilesGetTheFallbackRow()
    {
        const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
        QVERIFY(TestSupport::writeFile(text, "just some text, not an image\n"));
        QVERIFY(!ImageMetadataReader::captureDate(text));
        QCOMPARE(labels(ImageMetadataReader::read(text)), (QStringList{"文件大小", "修改时间", "文件信息"}));
        QCOMPARE(ImageMetadataReader::read(text).first().value, QStringLiteral("29 bytes"));

        const QList<Field> missing = ImageMetadataReader::read(m_dir.filePath(QStringLiteral("gone.jpg")));
        QCOMPARE(describe(missing), QStringLiteral("文件信息=无法读取该文件的元数据"));
    }

    void namesThatAreNotUtf8ReadTheirOwnFile()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QVERIFY(LegacyNames::writeTwins(folder));
        for (const LegacyNames::Twin& twin : LegacyNames::twins()) {
            struct stat info {};
            QCOMPARE(::stat(folder + '/' + twin.name, &info), 0);
            const QList<Field> rows = ImageMetadataReader::read(FilePath::fromNative(folder + '/' + twin.name));
            QCOMPARE(labels(rows), (QStringList{"文件大小", "修改时间", "像素尺寸"}));
            QCOMPARE(rows[0].value, ByteCountFormatter::fileSize(info.st_size));
            QCOMPARE(rows[2].value, QStringLiteral("%1 × %2").arg(twin.size.width()).arg(twin.size.height()));
        }
        TestSupport::removeTree(dir.path());
    }

    void textCutOffByTheFileEndIsMissing()
    {
        // A TIFF cut short: IFD0's Make points past the end of the file, the Model
        // "X1" is stored in the entry itself.
        QByteArray tiff("II*\0\x08\0\0\0", 8);
        tiff += QByteArray("\x02\0", 2);
        tiff += QByteArray("\x0F\x01\x02\0\x14\0\0\0\0\x10\0\0", 12);
        tiff += QByteArray("\x10\x01\x02\0\x03\0\0\0X1\0\0", 12);
        tiff += QByteArray("\0\0\0\0", 4);
        const QString file = m_dir.filePath(QStringLiteral("cut.tif"));
        QVERIFY(TestSupport::writeFile(file, tiff));
        QCOMPARE(describe(ImageMetadataReader::read(file).mid(2)), QStringLiteral("相机=X1"));
    }

    void concurrentReadsAgree()
    {
        const QString file = jpegWithExif(QStringLiteral("shared.jpg"), ImageFixtures::setCompleteExif);
        const QList<QString> files(64, file);
        const QList<qint64> dates = QtConcurrent::blockingMapped(files, [](const QString& path) -> qint64 {
            return ImageMetadataReader::captureDate(path)->time_since_epoch().count();
        });
        const QList<QString> rows = QtConcurrent::blockingMapped(files, [](const QString& path) {
            return describe(ImageMetadataReader::read(path));
        });
        QCOMPARE(dates, QList<qint64>(64, dates.first()));
        QCOMPARE(rows, QList<QString>(64, rows.first()));
    }

    // The makers' notes fill in lens and ISO only where the standard tags are absent.
    void makerNotesFillInForMissingStandardTags_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("lens");
        QTest::addColumn<QString>("iso");
        QTest::newRow("notes only") << false << "" << "400";
        QTest::newRow("standard tags win") << true << "Standard 50mm" << "100";
    }

    void makerNotesFillInForMissingStandardTags()
    {
        QFETCH(bool, standard);
        QFETCH(QString, lens);
        QFETCH(QString, iso);
        const QString file = jpegWithExif(QStringLiteral("notes-%1.jpg").arg(standard), [&](Exiv2::ExifData& data) {
            data["Exif.Image.Make"] = "NIKON CORPORATION";
            data["Exif.Image.Model"] = "NIKON D1";
            Exiv2::UShortValue nikonIso;
            nikonIso.read("0 400");
            data.add(Exiv2::ExifKey("Exif.Nikon3.ISOSpeed"), &nikonIso);
            if (standard) {
                data["Exif.Photo.LensModel"] = "Standard 50mm";
                data["Exif.Photo.ISOSpeedRatings"] = uint16_t(100);
            }
        });
        QMap<QString, QString> shown;
        for (const Field& field : ImageMetadataReader::read(file))
            shown.insert(field.label, field.value);
        QCOMPARE(shown.value("ISO"), iso);
        QCOMPARE(shown.value("镜头"), lens);
    }

    void corpusRowsMatchTheCameraValues()
    {
        LUMETTA_REQUIRE_CORPUS();
        // exiv2 cannot read these files' EXIF (damaged CR3 boxes, X3F, Contax RAW).
        const QStringList unreadable = {"canon_eosm50_stub.cr3", "canon_eos_r_truncated.cr3", "sigma_sd10_stub.x3f",
                                        "contax_n_digital_stub.raw"};
        const QList<QMap<QString, QString>> rows = ImageFixtures::expectedCorpusRows();
        QVERIFY(!rows.isEmpty());
        for (const QMap<QString, QString>& row : rows) {
            const QString name = row.value("file");
            if (unreadable.contains(name))
                continue;
            const QString file = TestSupport::corpusFile(name);
            QMap<QString, QString> shown;
            for (const Field& field : ImageMetadataReader::read(file))
                shown.insert(field.label, field.value);
            const auto expect = [&](const QString& label, const QString& value) {
                if (!value.isEmpty())
                    QVERIFY2(shown.value(label) == value, qPrintable(name + ": " + label + " " + shown.value(label) + " != " + value));
            };
            if (const QString make = row.value("Make"), model = row.value("Model"); !make.isEmpty()) {
                // Said once when the model begins with it ("Canon EOS 30D").
                expect("相机", model.startsWith(make.trimmed(), Qt::CaseInsensitive) ? model : make + ' ' + model);
            }
            // Lens names from the standard tag or, for older cameras, the makers' notes
            // (the T3i's notes are in the other byte order than the file); exiv2 does
            // not read Phase One's notes.
            const QStringList lensGroups = {"ExifIFD", "Canon", "Olympus"};
            if (lensGroups.contains(row.value("LensModelGroup")))
                expect("镜头", row.value("LensModel"));
            if (!row.value("FocalLengthIn35mmFilm").isEmpty())
                expect("焦距", row.value("FocalLengthIn35mmFilm") + " mm");
            else if (!row.value("FocalLength").isEmpty())
                expect("焦距", ImageMetadataReader::trimNumber(row.value("FocalLength").toDouble()) + " mm");
            if (!row.value("FNumber").isEmpty())
                expect("光圈", "f/" + ImageMetadataReader::trimNumber(row.value("FNumber").toDouble()));
            if (!row.value("ExposureTimeSeconds").isEmpty())
                expect("快门", ImageMetadataReader::shutterString(row.value("ExposureTimeSeconds").toDouble()));
            expect("ISO", row.value("ISO"));
            expect("拍摄时间", row.value("DateTimeOriginal"));
            if (!row.value("DateTimeOriginal").isEmpty()) {
                const std::optional<Timestamp> date = ImageMetadataReader::captureDate(file);
                QVERIFY2(date, qPrintable(name));
                QCOMPARE(Timestamps::toDateTime(*date), QDateTime::fromString(row.value("DateTimeOriginal"), "yyyy:MM:dd HH:mm:ss"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(ImageMetadataReaderTest)
#include "tst_ImageMetadataReader.moc"
