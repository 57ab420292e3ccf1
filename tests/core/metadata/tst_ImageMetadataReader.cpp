/*
 * Tests ImageMetadataReader, which turns a file's EXIF into labelled rows, and CaptureDate, which
 * reads its capture time. The pure formatters trimNumber, shutterString and fields are checked
 * against tables. The remaining tests write small JPEGs through ImageFixtures into a temporary
 * folder and read them back. Where file size and modification time depend on the file system, they
 * skip those first two rows. Further cases cover unreadable and missing files, names that are not
 * UTF-8, a truncated TIFF, concurrent reads, makers' notes and a corpus of camera files.
 */
#include "core/imageio/ImageFixtures.h"
#include "LegacyNames.h"
#include "TestSupport.h"

#include "imageio/CaptureDate.h"
#include "metadata/ImageMetadataReader.h"
#include "platform/ByteCountFormatter.h"

#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <limits>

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

// Only the labels, to check which rows appear and in what order when their values vary from
// machine to machine.
QStringList labels(const QList<Field>& rows)
{
    QStringList result;
    for (const Field& row : rows)
        result.append(row.label);
    return result;
}

} // namespace

class ImageMetadataReaderTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole test case; each fixture is written into it under a
    // distinct name.
    QTemporaryDir m_dir;

    // Writes a small JPEG named name into m_dir, lets edit fill in its EXIF, and returns the path.
    QString jpegWithExif(const QString& name, const std::function<void(Exiv2::ExifData&)>& edit)
    {
        return ImageFixtures::jpegWithExif(m_dir.filePath(name), edit);
    }

private slots:
    // C locale for every test, so locale-dependent number formatting gives the same text on any
    // machine.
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
        // Values are rounded to two decimals and trailing zeros dropped: 3.999 becomes 4.00 and
        // then "4"; 2.63867 becomes "2.64".
        QTest::newRow("rounds up to whole") << 3.999 << "4";
        QTest::newRow("rounds to two") << 2.63867 << "2.64";
        QTest::newRow("trailing zero dropped") << 4.10000001 << "4.1";
        // NaN and infinity print as plain "nan" and "inf".
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
        // 1e20 does not fit in 64 bits, yet it is printed in full with no exponent.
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
        // Below one second the time shows as 1/n, with n the rounded reciprocal: 0.004 s gives
        // 250; 0.3 gives 3.33, so 3; 0.6 gives 1.67, so 2.
        QTest::newRow("1/250") << 0.004 << "1/250";
        QTest::newRow("1/3") << 0.3 << "1/3";
        QTest::newRow("0.6 rounds to 1/2") << 0.6 << "1/2";
        // 0.8 s has reciprocal 1.25, which rounds to 1, so it stays "1/1"; only a second or more
        // switches to the "s" form.
        QTest::newRow("0.8 stays a fraction") << 0.8 << "1/1";
        QTest::newRow("1/811") << 1.0 / 811 << "1/811";
        QTest::newRow("one second") << 1.0 << "1s";
        QTest::newRow("2.5 s") << 2.5 << "2.5s";
        QTest::newRow("30 s") << 30.0 << "30s";
        // Zero, negative and NaN times all print "0".
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1.0 << "0";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
        // 2^-70 s has reciprocal 2^70 = 1180591620717411303424, beyond int64, and it is still
        // printed exactly.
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
        QTest::addColumn<ImageProperties>("properties");
        QTest::addColumn<QString>("rows");

        // No properties give no rows, hence the empty string.
        QTest::newRow("nothing") << ImageProperties() << "";
        QTest::newRow("pixel size") << ImageProperties{.pixelSize = QSize(6000, 4000)} << "像素尺寸=6000 × 4000";
        QTest::newRow("make and model") << ImageProperties{.make = "Beta", .model = "X1"} << "相机=Beta X1";
        // When the model already begins with the make, compared ignoring case and trailing spaces,
        // only the model is shown. Otherwise make and model are joined by a space.
        QTest::newRow("model starting with the make") << ImageProperties{.make = "Alpha", .model = "Alpha X1"} << "相机=Alpha X1";
        QTest::newRow("make in other case, padded")
            << ImageProperties{.make = "CANON  ", .model = "Canon EOS 30D"} << "相机=Canon EOS 30D";
        QTest::newRow("empty make") << ImageProperties{.make = "", .model = "X1"} << "相机=X1";
        QTest::newRow("model alone") << ImageProperties{.model = "X1"} << "相机=X1";
        // A make with no model gives no camera row at all.
        QTest::newRow("make alone") << ImageProperties{.make = "Alpha"} << "";
        // The lens text is shown exactly as stored, spaces included.
        QTest::newRow("lens as stored") << ImageProperties{.lensModel = " EF 50mm "} << "镜头= EF 50mm ";
        // The 35 mm equivalent replaces the focal length when both exist, and its fraction is cut,
        // not rounded: 52.9 gives 52. ISO is cut the same way below.
        QTest::newRow("35 mm equivalent wins")
            << ImageProperties{.focalLength = 35.0, .focalLengthIn35mmFilm = 52} << "焦距=52 mm";
        QTest::newRow("35 mm equivalent, fraction dropped") << ImageProperties{.focalLengthIn35mmFilm = 52.9} << "焦距=52 mm";
        QTest::newRow("focal length trimmed") << ImageProperties{.focalLength = 4.25} << "焦距=4.25 mm";
        QTest::newRow("focal length whole") << ImageProperties{.focalLength = 50.0} << "焦距=50 mm";
        QTest::newRow("aperture") << ImageProperties{.fNumber = 2.8} << "光圈=f/2.8";
        QTest::newRow("aperture whole") << ImageProperties{.fNumber = 8.0} << "光圈=f/8";
        QTest::newRow("shutter") << ImageProperties{.exposureTime = 0.004} << "快门=1/250";
        QTest::newRow("iso") << ImageProperties{.isoSpeed = 400} << "ISO=400";
        QTest::newRow("iso, fraction dropped") << ImageProperties{.isoSpeed = 99.9} << "ISO=99";
        // Dates are taken as text in the order original, digitized, IFD0. The first one present is
        // shown, even a zero date, over later ones.
        QTest::newRow("date original first")
            << ImageProperties{.dateTimeOriginal = "0000:00:00 00:00:00", .dateTimeDigitized = "2021:07:04 18:30:00",
                               .dateTime = "2020:01:01 00:00:00"}
            << "拍摄时间=0000:00:00 00:00:00";
        QTest::newRow("digitized before the IFD0 date")
            << ImageProperties{.dateTimeDigitized = "2021:07:04 18:30:00", .dateTime = "2020:01:01 00:00:00"}
            << "拍摄时间=2021:07:04 18:30:00";
        QTest::newRow("IFD0 date alone") << ImageProperties{.dateTime = "2020:01:01 00:00:00"} << "拍摄时间=2020:01:01 00:00:00";
        // Rows always come in this order: size, camera, lens, focal length, aperture, shutter,
        // ISO, date. The orientation adds no row.
        QTest::newRow("every row in order")
            << ImageProperties{.pixelSize = QSize(6000, 4000), .orientation = 6, .make = "M", .model = "X", .lensModel = "L",
                               .focalLength = 35.0, .fNumber = 1.4, .exposureTime = 2.0, .isoSpeed = 64,
                               .dateTimeDigitized = "D"}
            << "像素尺寸=6000 × 4000 | 相机=M X | 镜头=L | 焦距=35 mm | 光圈=f/1.4 | 快门=2s | ISO=64 | 拍摄时间=D";
    }

    void fields()
    {
        QFETCH(ImageProperties, properties);
        QFETCH(QString, rows);
        QCOMPARE(describe(ImageMetadataReader::fields(properties)), rows);
    }

    // A tag stored as the wrong kind, text for a number or a number for text,
    // counts as missing; of several ISO ratings the first is shown.
    void tagsOfTheWrongKindHaveNoRow_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("rows");
        // A 35 mm equivalent stored as text is ignored, so the plain 35 mm focal length written
        // below is shown.
        QTest::newRow("35 mm equivalent as text falls back") << "Exif.Photo.FocalLengthIn35mmFilm" << " | 焦距=35 mm";
        QTest::newRow("aperture as text") << "Exif.Photo.FNumber" << "";
        QTest::newRow("make as a number") << "Exif.Image.Make" << " | 相机=X1";
        QTest::newRow("lens as a number") << "Exif.Photo.LensModel" << "";
        // The unusable original date gives way to the digitized date, one second later.
        QTest::newRow("original date as a number is passed over") << "Exif.Photo.DateTimeOriginal" << " | 拍摄时间=2021:07:04 18:30:01";
        QTest::newRow("several iso ratings") << "Exif.Photo.ISOSpeedRatings" << " | ISO=100";
    }

    void tagsOfTheWrongKindHaveNoRow()
    {
        QFETCH(QString, tag);
        QFETCH(QString, rows);
        // Each row writes its tag into a fresh JPEG named after the data tag, so the rows do not
        // overwrite each other's files.
        const QString file = jpegWithExif(QStringLiteral("kind-%1.jpg").arg(QTest::currentDataTag()), [&](Exiv2::ExifData& data) {
            const Exiv2::ExifKey key(tag.toStdString());
            // ISOSpeedRatings is written with its proper type but with two values, to check that
            // only the first is shown.
            if (tag.endsWith(QLatin1String("ISOSpeedRatings"))) {
                Exiv2::UShortValue ratings;
                ratings.read("100 200");
                data.add(key, &ratings);
                return;
            }
            // Text tags are given a number and numeric tags the text "52", so each is stored as
            // the wrong kind.
            if (key.defaultTypeId() == Exiv2::asciiString) {
                data[key.key()] = uint16_t(5);
            } else {
                const Exiv2::AsciiValue text("52");
                data.add(key, &text);
            }
            // What the rows fall back on.
            if (tag.endsWith(QLatin1String("FocalLengthIn35mmFilm")))
                data["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
            if (tag.endsWith(QLatin1String("Make")))
                data["Exif.Image.Model"] = "X1";
            if (tag.endsWith(QLatin1String("DateTimeOriginal")))
                data["Exif.Photo.DateTimeDigitized"] = "2021:07:04 18:30:01";
        });
        // The first two rows are size and modification time, which vary by file. The comparison
        // starts at the fixture's 60 × 40 size row and appends the row each case expects.
        QCOMPARE(describe(ImageMetadataReader::read(file).mid(2)), QStringLiteral("像素尺寸=60 × 40") + rows);
    }

    void completeJpegGivesTenRows()
    {
        // A fixture with every tag the reader shows yields ten rows: file size and modification
        // time, then the eight EXIF rows.
        const QString file = jpegWithExif(QStringLiteral("complete.jpg"), ImageFixtures::setCompleteExif);
        const QList<Field> rows = ImageMetadataReader::read(file);
        QCOMPARE(labels(rows), (QStringList{"文件大小", "修改时间", "像素尺寸", "相机", "镜头", "焦距", "光圈", "快门", "ISO", "拍摄时间"}));
        QCOMPARE(describe(rows.mid(2)),
                 QStringLiteral("像素尺寸=60 × 40 | 相机=Alpha X1 | 镜头=Alpha 35mm F1.4 | 焦距=52 mm | 光圈=f/2.8 | "
                                "快门=1/250 | ISO=100 | 拍摄时间=2021:07:04 18:30:00"));
        // The size text depends on the fixture's encoded bytes, so only the unit is checked.
        QVERIFY(rows[0].value.endsWith(QStringLiteral(" KB")) || rows[0].value.endsWith(QStringLiteral(" bytes")));

        // Wall-clock time in the current zone.
        const std::optional<Timestamp> date = CaptureDate::read(file);
        QVERIFY(date);
        QCOMPARE(Timestamps::toDateTime(*date), QDateTime(QDate(2021, 7, 4), QTime(18, 30), Qt::LocalTime));
    }

    void unreadableFilesGetTheFallbackRow()
    {
        const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
        // The text is 29 bytes long, which is why the size row reads "29 bytes" below the
        // 1000-byte threshold.
        QVERIFY(TestSupport::writeFile(text, "just some text, not an image\n"));
        QVERIFY(!CaptureDate::read(text));
        // A file that exists but is not an image still gets size and time, plus one fallback row
        // in place of the EXIF rows.
        QCOMPARE(labels(ImageMetadataReader::read(text)), (QStringList{"文件大小", "修改时间", "文件信息"}));
        QCOMPARE(ImageMetadataReader::read(text).first().value, QStringLiteral("29 bytes"));

        // A missing file has no size or time either, so the fallback row is the only one.
        const QList<Field> missing = ImageMetadataReader::read(m_dir.filePath(QStringLiteral("gone.jpg")));
        QCOMPARE(describe(missing), QStringLiteral("文件信息=无法读取该文件的元数据"));
    }

    void namesThatAreNotUtf8ReadTheirOwnFile()
    {
        QTemporaryDir dir;
        // Paths are built as raw bytes: encodeName gives the folder's native bytes and each twin
        // name is appended without decoding.
        const QByteArray folder = QFile::encodeName(dir.path());
        QVERIFY(LegacyNames::writeTwins(folder));
        // Each twin's rows must describe its own file: the size from stat on its bytes, and the
        // pixel size from the list.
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
        // The Make's text lies past the end of the file and counts as missing, so the camera row
        // shows the model alone. No pixel-size row appears for this file.
        QCOMPARE(describe(ImageMetadataReader::read(file).mid(2)), QStringLiteral("相机=X1"));
    }

    void concurrentReadsAgree()
    {
        const QString file = jpegWithExif(QStringLiteral("shared.jpg"), ImageFixtures::setCompleteExif);
        // 64 reads of the same file run on the thread pool, and every date and every row list must
        // equal the first.
        const QList<QString> files(64, file);
        const QList<qint64> dates = QtConcurrent::blockingMapped(files, [](const QString& path) -> qint64 {
            // The fixture has a capture date, so the optional is dereferenced without a check.
            return CaptureDate::read(path)->time_since_epoch().count();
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
        // Without the standard tags the ISO comes from the maker-note tag, whose values are 0 and
        // 400, and there is no lens row. With the standard tags, their values are shown instead.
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
        // Rows are gathered by label, so a missing row reads as an empty string; that is how "no
        // lens" is checked.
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
        // Each expected row maps column names to values, and an empty value is not checked.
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
            // Only non-empty expectations are compared, so a value a camera never recorded does
            // not fail the file.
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
            // The lens is checked only when the expected value came from a group the reader
            // handles.
            if (lensGroups.contains(row.value("LensModelGroup")))
                expect("镜头", row.value("LensModel"));
            // The expected focal length follows fields(): the 35 mm value when recorded, otherwise
            // the focal length formatted by trimNumber.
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
            // Files with an original date must also give CaptureDate a value that matches it.
            if (!row.value("DateTimeOriginal").isEmpty()) {
                const std::optional<Timestamp> date = CaptureDate::read(file);
                QVERIFY2(date, qPrintable(name));
                // To the second: some files add its fraction.
                QCOMPARE(Timestamps::toDateTime(std::chrono::floor<std::chrono::seconds>(*date)),
                         QDateTime::fromString(row.value("DateTimeOriginal"), "yyyy:MM:dd HH:mm:ss"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(ImageMetadataReaderTest)
#include "tst_ImageMetadataReader.moc"
