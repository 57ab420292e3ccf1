#include "analysis/MeasuresNote.h"
#include "decoding/DecodeWorkerPool.h"

#include "DecoderFixtures.h"
#include "HeldFile.h"
#include "LegacyNames.h"
#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"
#include "imageio/CaptureDate.h"
#include "imageio/ExifReader.h"
#include "imageio/ImageSource.h"
#include "imageio/QuickPicture.h"
#include "imageio/ScreenImage.h"
#include "imageio/ThumbnailGenerator.h"
#include "library/BurstGrouper.h"
#include "platform/FilePath.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The peak resident memory of this process, in MiB.
qint64 peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return -1;
}

} // namespace

// Decoding in decoder processes: the same results as in process, and a file
// that hangs or bombs its decoder costs that file only.
class DecodeWorkerPoolTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_dir;
    QString m_photo;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        return TestSupport::writeFile(path, bytes) ? path : QString();
    }

    // Good photographs under `names`, whose opening by a decoder never comes
    // back until the fixture goes: a share that stopped answering.
    QStringList writeStuck(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names) {
            paths.append(m_dir + QLatin1Char('/') + name);
            if (!QFile::copy(m_photo, paths.last()))
                return {};
        }
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_dir = m_root.path();
        m_photo = m_dir + QStringLiteral("/photo.jpg");
        QVERIFY(ImageFixtures::writeJpeg(m_photo, ImageFixtures::quadrants(640, 480)));
        ImageFixtures::addExif(m_photo, [](Exiv2::ExifData& data) {
            data["Exif.Photo.DateTimeOriginal"] = "2021:07:04 09:30:00";
            data["Exif.Image.Orientation"] = uint16_t(6);
        });
        ImageFixtures::addThumbnail(m_photo, ImageFixtures::quadrants(160, 120));
    }

    void cleanupTestCase() { TestSupport::removeTree(m_dir); }

    // Each call gives what the function it runs gives in this process,
    // pixels, colours and all, also under a name that is not UTF-8.
    void callsAnswerAsTheFunctionsTheyRun_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("UTF-8 name") << m_photo;
        const QByteArray legacy = FilePath::toNative(m_dir) + "/caf\xe9 photo.jpg";
        QVERIFY(QFile::copy(m_photo, m_dir + QStringLiteral("/legacy-source.jpg")));
        QVERIFY(::rename(FilePath::toNative(m_dir + QStringLiteral("/legacy-source.jpg")).constData(), legacy.constData()) == 0);
        QTest::newRow("name not UTF-8") << FilePath::fromNative(legacy);
    }

    void callsAnswerAsTheFunctionsTheyRun()
    {
        QFETCH(QString, path);
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 2);
        const std::optional<ImageSource> source = ImageSource::open(path);
        QVERIFY(source);

        const std::optional<QImage> thumbnail = decoders.thumbnail(path, 100, 2);
        QVERIFY(thumbnail);
        QCOMPARE(*thumbnail, *ThumbnailGenerator::generate(path, 100, 2));
        QCOMPARE(thumbnail->size(), QSize(200, 267)); // turned upright by the orientation tag

        // Measured, it is the same picture carrying the measures of what it was made from.
        const std::optional<QImage> measured = decoders.measuredThumbnail(path, 100, 2);
        QVERIFY(measured);
        QCOMPARE(measured->size(), thumbnail->size());
        const std::optional<ImageMeasures> measures = MeasuresNote::read(*measured);
        QVERIFY(measures);
        QVERIFY(*measures == *MeasuresNote::read(*ThumbnailGenerator::generate(path, 100, 2, true)));
        QVERIFY(!MeasuresNote::read(*thumbnail));

        const std::optional<QImage> quick = decoders.quickPicture(path, 0);
        QVERIFY(quick);
        QCOMPARE(*quick, *QuickPicture::read(path, 0));
        QCOMPARE(quick->size(), QSize(120, 160)); // the embedded thumbnail, upright

        const std::optional<QImage> fitted = decoders.fittedThumbnail(path, 320);
        QVERIFY(fitted);
        QCOMPARE(*fitted, *source->thumbnail(320));

        const std::optional<QImage> screen = decoders.screenImage(path, QSize(300, 300));
        QVERIFY(screen);
        QCOMPARE(*screen, *ScreenImage::decode(path, QSize(300, 300)));
        QCOMPARE(screen->size(), QSize(225, 300));

        const std::optional<QImage> full = decoders.fullImage(path);
        QVERIFY(full);
        QCOMPARE(full->size(), QSize(480, 640));

        const std::optional<QImage> image = decoders.image(path);
        QVERIFY(image);
        QCOMPARE(*image, *source->image());
        QCOMPARE(image->colorSpace(), source->image()->colorSpace());

        const std::optional<ImageProperties> properties = decoders.properties(path);
        QVERIFY(properties);
        QVERIFY(*properties == *source->properties());
        QCOMPARE(properties->pixelSize, QSize(640, 480));
        QCOMPARE(properties->orientation, 6);

        const QList<CaptureDate::Reading> dates = decoders.captureDates({path, m_dir + QStringLiteral("/missing.jpg"), path});
        QCOMPARE(dates.size(), 3);
        QVERIFY(dates[0].date);
        QVERIFY(dates[0] == CaptureDate::readWithMarks(path));
        QVERIFY(dates[1] == CaptureDate::Reading());
        QVERIFY(dates[2] == dates[0]);
    }

    // Frames tagged as a camera tags a burst, read in the decoder processes and
    // grouped: the fractions of a second order the frames within a second and
    // measure the gaps; a scene change inside a second, another body, and alike
    // frames minutes apart or 1.3 s apart are no burst. Hashes are set by hand.
    void burstsFromCaptureTimes()
    {
        constexpr quint64 street = 0x0F0F'0F0F'0F0F'0F0F, tree = ~street;
        const struct {
            const char* name;
            const char* second;
            const char* fraction;
            const char* serial;
            quint64 hash;
        } shots[] = {
            {"s1.jpg", "09:30:00", "80", "7", street},
            {"s3.jpg", "09:30:01", "20", "7", street}, // across the whole second: 0.4 s on
            {"s2.jpg", "09:30:01", "65", "7", street},
            {"r0.jpg", "09:30:01", "95", "7", tree}, // the scene changes within the second
            {"r1.jpg", "09:30:02", "3", "7", tree},
            {"o1.jpg", "09:30:02", "4", "8", tree}, // another body, 0.1 s on
            {"m1.jpg", "09:35:00", "0", "7", tree}, // alike, minutes later
            {"g1.jpg", "09:40:00", "00", "7", street},
            {"g2.jpg", "09:40:01", "30", "7", street}, // 1.3 s on, one whole second by the second alone
        };
        QStringList paths;
        for (const auto& shot : shots) {
            paths.append(ImageFixtures::jpegWithExif(m_dir + QStringLiteral("/burst-") + QLatin1String(shot.name), [&](Exiv2::ExifData& data) {
                data["Exif.Image.Make"] = "Alpha";
                data["Exif.Image.Model"] = "X1";
                data["Exif.Photo.BodySerialNumber"] = shot.serial;
                data["Exif.Photo.DateTimeOriginal"] = std::string("2021:07:04 ") + shot.second;
                data["Exif.Photo.SubSecTimeOriginal"] = shot.fraction;
            }));
        }
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 2);
        const QList<CaptureDate::Reading> readings = decoders.captureDates(paths);
        QCOMPARE(readings.size(), paths.size());
        QList<BurstGrouper::Frame> frames;
        for (qsizetype i = 0; i < readings.size(); ++i) {
            QCOMPARE(readings[i].cameraBody, QStringLiteral("Alpha X1 ") + QLatin1String(shots[i].serial));
            frames.append({QLatin1String(shots[i].name), readings[i].date, readings[i].cameraBody,
                           BurstGrouper::Measures{shots[i].hash, float(i), false}});
        }
        QStringList bursts;
        for (const BurstGrouper::Burst& burst : BurstGrouper::group(frames, [](quint64 a, quint64 b) { return a == b; })) {
            QStringList names;
            for (const qsizetype index : burst.frames)
                names.append(frames[index].name);
            bursts.append(names.join(QLatin1Char(',')));
        }
        QCOMPARE(bursts, QStringList({"s1.jpg,s3.jpg,s2.jpg", "r0.jpg,r1.jpg"}));
    }

    // The corpus's camera files read in the decoder processes: the second their
    // expected metadata names, the fraction those that store one carry (as
    // exiv2 itself reads it), and a body that starts with make and model.
    void corpusCaptureTimes()
    {
        LUMETTA_REQUIRE_CORPUS();
        QList<QMap<QString, QString>> rows = ImageFixtures::expectedCorpusRows();
        rows.removeIf([](const QMap<QString, QString>& row) { return row.value("DateTimeOriginal").isEmpty(); });
        QVERIFY(!rows.isEmpty());
        ExifReader::initialize(); // exiv2 as the app sets it up, BMFF formats included
        QStringList paths;
        for (const QMap<QString, QString>& row : rows)
            paths.append(TestSupport::corpusFile(row.value("file")));
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 2);
        const QList<CaptureDate::Reading> readings = decoders.captureDates(paths);
        QCOMPARE(readings.size(), paths.size());
        int withFraction = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString& name = rows[i].value("file");
            std::string digits;
            try {
                const auto image = Exiv2::ImageFactory::open(FilePath::toNative(paths[i]).toStdString());
                image->readMetadata();
                const auto found = image->exifData().findKey(Exiv2::ExifKey("Exif.Photo.SubSecTimeOriginal"));
                if (found != image->exifData().end())
                    digits = found->toString();
            } catch (const std::exception&) {
                continue; // the stubs whose tags exiv2 cannot read
            }
            QVERIFY2(readings[i].date, qPrintable(name));
            const Timestamp second = Timestamps::fromDateTime(QDateTime::fromString(rows[i].value("DateTimeOriginal"), "yyyy:MM:dd HH:mm:ss"));
            const qint64 expected = QString::fromStdString(digits).trimmed().left(9).leftJustified(9, '0').toLongLong();
            withFraction += expected > 0;
            QVERIFY2((*readings[i].date - second).count() == expected, qPrintable(name));
            const QString makeAndModel = QStringList{rows[i].value("Make"), rows[i].value("Model")}.join(' ').trimmed();
            QVERIFY2(readings[i].cameraBody.startsWith(makeAndModel), qPrintable(name + ": " + readings[i].cameraBody));
        }
        QVERIFY(withFraction > 0);
    }

    // A hung decode is killed at its time limit and counts as a failed file;
    // the next call gets a fresh decoder and succeeds.
    void hungDecoderIsReplaced()
    {
        const QString hanging = writeStuck({QStringLiteral("stuck.jpg")}).value(0);
        TestSupport::HeldFile held(hanging, TestSupport::HeldFile::Opener::decoder);
        if (!held.isValid())
            QSKIP("needs fanotify (root)");
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        QCOMPARE(decoders.thumbnail(hanging, 100, 1), std::nullopt);
        QVERIFY(held.isHolding());
        QCOMPARE(decoders.properties(hanging), std::nullopt);
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
        // Killed ones are collected: one decoder left, none spinning.
        QCOMPARE(DecoderFixtures::childrenOf(::getpid()).size(), 1);
    }

    // A decoder killed from outside is collected as it dies, not left a
    // zombie until the next call; that call gets a fresh decoder.
    void killedDecoderIsCollectedAtOnce()
    {
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        decoders.startAll();
        const QList<pid_t> children = DecoderFixtures::childrenOf(::getpid());
        QCOMPARE(children.size(), 1);
        QCOMPARE(::kill(children.first(), SIGKILL), 0);
        // Reaped, its /proc entry goes; a zombie keeps it.
        QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(children.first())));
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
        QCOMPARE(DecoderFixtures::childrenOf(::getpid()).size(), 1);
    }

    // Dates of a batch go on past a file that hangs its decoder.
    void captureDatesGoOnPastAHungFile()
    {
        const QString hanging = writeStuck({QStringLiteral("stuck-dates.jpg")}).value(0);
        TestSupport::HeldFile held(hanging, TestSupport::HeldFile::Opener::decoder);
        if (!held.isValid())
            QSKIP("needs fanotify (root)");
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        const QList<CaptureDate::Reading> dates = decoders.captureDates({m_photo, hanging, m_photo});
        QCOMPARE(dates.size(), 3);
        QVERIFY(dates[0].date);
        QVERIFY(dates[1] == CaptureDate::Reading());
        QVERIFY(dates[2] == dates[0]);
    }

    // A GIF that asks for a 13000² screen is decoded, or not, in the decoder's
    // memory: this process never holds its 676 MB.
    void memoryBombStaysInTheDecoder()
    {
        const QString bomb = write(QStringLiteral("bomb.gif"), DecoderFixtures::screenBombGif());
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 2);
        const std::optional<QImage> thumbnail = decoders.thumbnail(bomb, 100, 2);
        QVERIFY(!thumbnail || thumbnail->width() * qint64(thumbnail->height()) <= 400 * 400);
        QVERIFY2(peakResidentMiB() < 500, qPrintable(QString::number(peakResidentMiB())));
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
    }

    // Eight files that hang their decoders hold up the good files only until
    // their time limits, and the grid gets every good thumbnail.
    void hungFilesDoNotStopThumbnails()
    {
        QTemporaryDir cache;
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 4);
        ThumbnailProvider provider(
            ThumbnailDiskCache(cache.path(), ThumbnailDiskCache::defaultMaxBytes, ThumbnailDiskCache::defaultMaxCount,
                               ThumbnailDiskCache::defaultMaxAge),
            [&decoders](const QString& path, int bucket, double scale) { return decoders.thumbnail(path, bucket, scale); },
            [](const QString&, int, double) { return std::optional<QImage>(); });
        QStringList good;
        for (int i = 0; i < 4; ++i) {
            good.append(m_dir + QStringLiteral("/good-%1.jpg").arg(i));
            QVERIFY(QFile::copy(m_photo, good.last()));
        }
        QStringList names;
        for (int i = 0; i < 8; ++i)
            names.append(QStringLiteral("stuck-%1.jpg").arg(i));
        const QStringList hanging = writeStuck(names);
        QCOMPARE(hanging.size(), 8);
        TestSupport::HeldFile held(hanging, TestSupport::HeldFile::Opener::decoder);
        if (!held.isValid())
            QSKIP("needs fanotify (root)");

        QHash<QString, QImage> answers;
        const auto ask = [&](const QString& path) {
            provider.requestThumbnail(path, 64, 1, [&answers, path](const QImage& image) { answers.insert(path, image); });
        };
        // Newest first: the hanging files, asked for last, take the decoders first.
        for (const QString& path : good)
            ask(path);
        for (const QString& path : hanging)
            ask(path);
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() == 12, 60000);
        QVERIFY(held.isHolding());
        for (const QString& path : good)
            QVERIFY(!answers.value(path).isNull());
        for (const QString& path : hanging)
            QVERIFY(answers.value(path).isNull());
    }

    // Shutting down ends calls that wait on a hung decode at once, and every
    // later call fails without starting a decoder.
    void shutdownDoesNotWaitForAHungDecode()
    {
        const QString hanging = writeStuck({QStringLiteral("stuck-shutdown.jpg")}).value(0);
        TestSupport::HeldFile held(hanging, TestSupport::HeldFile::Opener::decoder);
        if (!held.isValid())
            QSKIP("needs fanotify (root)");
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        QFuture<std::optional<QImage>> call = QtConcurrent::run([&] { return decoders.image(hanging); });
        QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), 10000); // the decoder is in the file
        decoders.shutdown();
        // Well inside the 20 s a full decode may take.
        QTRY_VERIFY_WITH_TIMEOUT(call.isFinished(), 10000);
        QCOMPARE(call.result(), std::nullopt);
        QCOMPARE(decoders.thumbnail(m_photo, 100, 1), std::nullopt);
    }

    // Decoders inherit no descriptor of ours but their socket, run one OpenMP
    // thread, and cannot grow past their address-space ceiling.
    void decodersStartClean()
    {
        const QString inherited = write(QStringLiteral("open-in-app.txt"), "x");
        const int fd = ::open(FilePath::toNative(inherited).constData(), O_RDONLY); // no close-on-exec
        QVERIFY(fd >= 0);
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
        ::close(fd);
        const QList<pid_t> children = DecoderFixtures::childrenOf(::getpid());
        QCOMPARE(children.size(), 1);
        const QString proc = QStringLiteral("/proc/%1").arg(children.first());
        const QDir descriptors(proc + QStringLiteral("/fd"));
        QVERIFY(descriptors.exists());
        for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QVERIFY(!QFile::symLinkTarget(descriptors.filePath(entry)).endsWith(QLatin1String("open-in-app.txt")));

        QFile environment(proc + QStringLiteral("/environ"));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QVERIFY(environment.readAll().split('\0').contains("OMP_NUM_THREADS=1"));
#if !defined(__SANITIZE_ADDRESS__)
        QFile limits(proc + QStringLiteral("/limits"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QByteArray table = limits.readAll();
        const QByteArray addressSpace = table.mid(table.indexOf("Max address space"), 80);
        QVERIFY2(addressSpace.contains("3221225472"), addressSpace.constData());
#endif
    }

    // A full-size RAW develop, which someone at 100 % waits for, runs on several
    // threads; the thumbnails after it keep the one OpenMP thread per decoder.
    void fullRawDevelopRunsOnSeveralThreads()
    {
        LUMETTA_REQUIRE_CORPUS();
        if (QThread::idealThreadCount() < 2)
            QSKIP("one processor: a develop has no second thread to run on");
        DecodeWorkerPool decoders(DecodeWorkerPool::decoderExecutable(), 1);
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
        const QList<pid_t> children = DecoderFixtures::childrenOf(::getpid());
        QCOMPARE(children.size(), 1);
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(children.first()));
        const auto threadCount = [&] { return tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        const qsizetype before = threadCount();

        QVERIFY(decoders.fullImage(TestSupport::corpusFile(QStringLiteral("canon_eos30d_IMG_5952.cr2"))));
        QCOMPARE(DecoderFixtures::childrenOf(::getpid()), children);
        QCOMPARE_GT(threadCount(), before);
        QVERIFY(decoders.thumbnail(m_photo, 100, 1));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(children.first()));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QVERIFY(environment.readAll().split('\0').contains("OMP_NUM_THREADS=1"));
    }
};

QTEST_GUILESS_MAIN(DecodeWorkerPoolTest)
#include "tst_decodeworkerpool.moc"
