/*
 * Tests ExportManager's three entry points against real files in temporary folders. collectURLs
 * gathers a selection and, optionally, its same-stem partners. isSourceFolder refuses a
 * destination that resolves to an item's own folder. copyFiles copies or converts to JPEG,
 * numbering names that are taken and bringing sidecars along. The helpers in the anonymous
 * namespace build fixtures: images, noise, FIFOs, tiny files and prefixed entries. Each test then
 * compares an ExportResult and the sorted destination listing with what the data row predicts.
 */
#include "fileops/ExportManager.h"
#include "imageio/ImageSource.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include "ExfatCard.h"
#include "FullDisk.h"
#include "HeldFile.h"
#include "LegacyNames.h"
#include "TestSupport.h"

#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

#include <sys/stat.h>

namespace {

// Wraps each path in an ImageItem with the distantPast timestamp, in the given order; the paths
// need not exist, as the "gone" row shows.
QList<ImageItem> itemsFor(const QStringList& paths)
{
    QList<ImageItem> items;
    for (const QString& path : paths)
        items.append(ImageItem::fromFile(path, Timestamps::distantPast()));
    return items;
}

// Every name in a folder, hidden ones (a leftover temporary) included.
QStringList entriesOf(const QString& folder)
{
    // Sorted by name so the result can be compared directly with an expected list after that
    // list's sort(); "." and ".." are left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contentsOf(const QString& path)
{
    QFile file;
    return NativeFile::openForReading(file, path) ? file.readAll() : QByteArray();
}

bool writeImage(const QString& path, QSize size)
{
    // One flat colour, so the encoded file stays small; QImage::save picks the encoder from the
    // file's suffix.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path);
}

// Random pixels: the encoded file is about as large as the pixels.
bool writeNoise(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), size.width());
    return image.save(path);
}

// Writes "0.png" up to "count-1.png" and returns them in that order, which becomes the export
// order. Without images each holds the single byte "x", which no decoder takes.
QStringList tinyFiles(const QString& folder, int count, bool images = false)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files.append(folder + QStringLiteral("/%1.png").arg(i));
        images ? writeImage(files.last(), {8, 8}) : TestSupport::writeFile(files.last(), "x");
    }
    return files;
}

// Makes a source folder's entries: those of TestSupport::makeEntries, and
// "i:name" an image, "p:name" a FIFO.
bool makeSources(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // mid(2) strips the two-character kind prefix such as "i:"; entries of other kinds go to
        // makeEntries whole, prefix included.
        const QString path = root + QLatin1Char('/') + entry.mid(2);
        const bool made = entry.startsWith(QLatin1String("i:")) ? writeImage(path, {8, 8})
            : entry.startsWith(QLatin1String("p:"))              ? ::mkfifo(FilePath::toNative(path).constData(), 0644) == 0
                                                                 : TestSupport::makeEntries(root, {entry});
        // Stops at the first entry that cannot be made, so a failed fixture fails the QVERIFY
        // around it.
        if (!made)
            return false;
    }
    return true;
}

// A folder's names; a sidecar's with what it holds ("IMG_1 (2).xmp<IMG_1.xmp").
QStringList namesWithSidecars(const QString& folder)
{
    // Only names ending in ".xmp" get their contents appended; taken sidecars holding "theirs"
    // therefore show as "name.xmp<theirs".
    QStringList names = entriesOf(folder);
    for (QString& name : names)
        if (name.endsWith(QLatin1String(".xmp")))
            name += QLatin1Char('<') + QString::fromUtf8(contentsOf(folder + QLatin1Char('/') + name));
    return names;
}

// Cancellation callback that never cancels the export.
const auto never = [] { return false; };
// Progress callback that drops each (done, total) report.
const auto ignore = [](int, int) {};

} // namespace

class ExportManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Entries are made under the root by TestSupport::makeEntries: "f:" a file, "d:" a folder,
    // "l:name>target" a link. Selected and expected are relative paths, and expected is in output
    // order.
    void collectsFilesAndPartners_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("includePair");
        QTest::addColumn<QStringList>("expected");

        // Beside IMG_1.JPG, only IMG_1.CR2 qualifies as a partner. The rest is a hidden file, a
        // sidecar, a folder with an image suffix, a different stem "IMG_1-edit", IMG_2, and an
        // extensionless IMG_1, which the partner row does not list either.
        const QStringList folder{"f:a/IMG_1.JPG", "f:a/IMG_1.CR2", "f:a/IMG_1.xmp", "f:a/.IMG_1.heic",
                                 "d:a/IMG_1.tif", "f:a/IMG_1-edit.jpg", "f:a/IMG_2.JPG", "f:a/IMG_1"};
        // b/same.JPG resolves to a/IMG_1.JPG, so the two selected paths yield one entry, the first
        // one selected.
        QTest::newRow("a link to a selected file counts once")
            << QStringList{"f:a/IMG_1.JPG", "l:b/same.JPG>../a/IMG_1.JPG"} << QStringList{"a/IMG_1.JPG", "b/same.JPG"}
            << false << QStringList{"a/IMG_1.JPG"};
        QTest::newRow("without pairing only the selection")
            << folder << QStringList{"a/IMG_1.JPG"} << false << QStringList{"a/IMG_1.JPG"};
        QTest::newRow("partners: no hidden file, sidecar, folder or other stem")
            << folder << QStringList{"a/IMG_1.JPG"} << true << QStringList{"a/IMG_1.JPG", "a/IMG_1.CR2"};
        QTest::newRow("stems compare without case")
            << QStringList{"f:a/IMG_1.JPG", "f:a/img_1.dng"} << QStringList{"a/IMG_1.JPG"} << true
            << QStringList{"a/IMG_1.JPG", "a/img_1.dng"};
        // Both IMG_1 files are selected, so IMG_1.JPG's partner CR2 is not added a second time,
        // and the output keeps the selection's order.
        QTest::newRow("selected partners once, in selection order")
            << folder << QStringList{"a/IMG_1.CR2", "a/IMG_2.JPG", "a/IMG_1.JPG"} << true
            << QStringList{"a/IMG_1.CR2", "a/IMG_2.JPG", "a/IMG_1.JPG"};
        // The selected path stays as given under "link", while its partner is reported under the
        // real folder "a".
        QTest::newRow("partners of an item reached through a linked folder are listed in the real one")
            << QStringList{"f:a/IMG_1.JPG", "f:a/IMG_1.CR2", "l:link>a"} << QStringList{"link/IMG_1.JPG"} << true
            << QStringList{"link/IMG_1.JPG", "a/IMG_1.CR2"};
        // No entries are made, so the selected path is returned alone, with no partners.
        QTest::newRow("a folder that is gone adds nothing")
            << QStringList{} << QStringList{"gone/IMG_1.JPG"} << true << QStringList{"gone/IMG_1.JPG"};
    }

    void collectsFilesAndPartners()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, selected);
        QFETCH(bool, includePair);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // Canonical, so that partners (listed in their real folder) compare as paths.
        const QString root = FilePath::canonical(dir.path());
        QVERIFY(TestSupport::makeEntries(root, entries));
        // Both lists are mapped under the same root, so only the relative layout decides the
        // comparison.
        QCOMPARE(ExportManager::collectURLs(itemsFor(TestSupport::under(root, selected)), includePair),
                 TestSupport::under(root, expected));
    }

    // A shot goes out whole, whatever the pair option says; converted, its JPEG alone.
    void aShotGoesOutWholeUnlessConverted()
    {
        QTemporaryDir dir;
        // Neither file exists; the companions list set by hand is what collectURLs returns
        // alongside the url.
        ImageItem shot = ImageItem::fromFile(dir.filePath(QStringLiteral("IMG_1.JPG")), Timestamps::distantPast());
        shot.companions = {dir.filePath(QStringLiteral("IMG_1.CR2"))};
        // Pairing off still yields url followed by the companion, in that order.
        QCOMPARE(ExportManager::collectURLs({shot}, false), QStringList({shot.url, shot.companions.first()}));
        // With the third argument true (converting), only the shot's own url is returned.
        QCOMPARE(ExportManager::collectURLs({shot}, false, true), QStringList{shot.url});
    }

    void refusesASourceFolder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("refused");
        // Destinations are joined onto the temporary root with '/', so "a/sub/../" resolves to "a"
        // and "" names the root, the parent of "a".
        QTest::newRow("the item's folder") << "a/IMG_1.JPG" << "a" << true;
        QTest::newRow("a link to the item's folder") << "a/IMG_1.JPG" << "link" << true;
        QTest::newRow("item reached through the link") << "link/IMG_1.JPG" << "a" << true;
        QTest::newRow("a trailing slash and dots") << "a/IMG_1.JPG" << "a/sub/../" << true;
        QTest::newRow("a subfolder") << "a/IMG_1.JPG" << "a/sub" << false;
        QTest::newRow("the parent") << "a/IMG_1.JPG" << "" << false;
    }

    void refusesASourceFolder()
    {
        QFETCH(QString, item);
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        // Folder "a" holds the item and a subfolder "sub"; "link" points to "a".
        QVERIFY(TestSupport::makeEntries(dir.path(), {"f:a/IMG_1.JPG", "d:a/sub", "l:link>a"}));
        const QList<ImageItem> items = itemsFor({dir.filePath(item)});
        QCOMPARE(ExportManager::isSourceFolder(dir.path() + QLatin1Char('/') + destination, items), refused);
    }

    // Sources "i:name" are images, "f:name" bytes no decoder takes.
    void namesCopies_data()
    {
        // taken names are pre-written in the destination holding "theirs", or as dangling links
        // for "l:". renamed is the expected count of copies that did not get their own name.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<int>("renamed");

        QTest::newRow("own name when free") << QStringList{} << QStringList{"f:IMG_1.JPG"} << false
                                            << QStringList{"IMG_1.JPG"} << 0;
        // IMG_1.JPG and IMG_1 (2).JPG are taken, so the copy goes to the first free number, (3),
        // and counts as one rename.
        QTest::newRow("first free number") << QStringList{"IMG_1.JPG", "IMG_1 (2).JPG"} << QStringList{"f:IMG_1.JPG"}
                                           << false << QStringList{"IMG_1 (3).JPG"} << 1;
        QTest::newRow("no extension") << QStringList{"notes"} << QStringList{"f:notes"} << false
                                      << QStringList{"notes (2)"} << 1;
        // A link pointing at "/nowhere" still occupies the name, so the copy is numbered (2).
        QTest::newRow("a dangling link holds its name") << QStringList{"l:IMG_1.JPG"} << QStringList{"f:IMG_1.JPG"}
                                                        << false << QStringList{"IMG_1 (2).JPG"} << 1;
        // Both sources convert to the name IMG_1.jpg; the second finds it taken by the first and
        // becomes IMG_1 (2).jpg, giving one rename.
        QTest::newRow("converted names end in lower-case .jpg")
            << QStringList{} << QStringList{"i:IMG_1.png", "i:IMG_1.JPG"} << true
            << QStringList{"IMG_1.jpg", "IMG_1 (2).jpg"} << 1;
        // IMG_1.jpg is taken, so the conversion's name would have been numbered. Decoding fails,
        // and the raw file lands as IMG_1.CR2, yet renamed still counts 1.
        QTest::newRow("undecodable: copied under its own name, the numbered .jpg still counted")
            << QStringList{"IMG_1.jpg"} << QStringList{"f:IMG_1.CR2"} << true << QStringList{"IMG_1.CR2"} << 1;
        // 253 bytes: the number needs room, taken from the base between characters.
        const QString longName = QString(83, QChar(0x7167)) + QStringLiteral(".JPG");
        QTest::newRow("a long name's number fits 255 bytes")
            << QStringList{longName} << QStringList{"f:" + longName} << false
            << QStringList{QString(82, QChar(0x7167)) + QStringLiteral(" (2).JPG")} << 1;
    }

    void namesCopies()
    {
        QFETCH(QStringList, taken);
        QFETCH(QStringList, sources);
        QFETCH(bool, convert);
        QFETCH(QStringList, written);
        QFETCH(int, renamed);
        QTemporaryDir sourceDir, destination;
        // Taken names hold "theirs" so the test can later prove that nothing was overwritten.
        for (const QString& name : taken) {
            if (name.startsWith(QLatin1String("l:")))
                QVERIFY(QFile::link(QStringLiteral("/nowhere"), destination.filePath(name.mid(2))));
            else
                QVERIFY(TestSupport::writeFile(destination.filePath(name), "theirs"));
        }
        QStringList urls;
        for (const QString& source : sources) {
            urls.append(sourceDir.filePath(source.mid(2)));
            // Image sources are 40×30 so conversion has something to decode; "f:" sources hold
            // "raw bytes", which no decoder takes.
            QVERIFY(source.startsWith(QLatin1Char('i')) ? writeImage(urls.last(), {40, 30})
                                                        : TestSupport::writeFile(urls.last(), "raw bytes"));
        }

        // Arguments, in order: sources, destination, convert, withSidecars, cancellation check and
        // progress callback.
        const ExportResult result = ExportManager::copyFiles(urls, destination.path(), convert, false, never, ignore);

        // ExportResult fields run: copied, renamed, failed, destination path.
        QCOMPARE(result, (ExportResult{int(sources.size()), renamed, 0, destination.path()}));
        // Link names lose their "l:" because the link itself is what the listing shows.
        QStringList expected = QStringList(taken.begin(), taken.end()).replaceInStrings(QStringLiteral("l:"), QString())
            + written;
        expected.sort();
        QCOMPARE(entriesOf(destination.path()), expected);
        // Each pre-existing file must still hold "theirs" after the export.
        for (const QString& name : taken)
            if (!name.startsWith(QLatin1String("l:")))
                QCOMPARE(contentsOf(destination.filePath(name)), QByteArray("theirs"));
        // written[i] belongs to sources[i]. Converted images are checked by their detected format,
        // and every other copy must match its source byte for byte.
        for (int i = 0; i < written.size(); ++i) {
            const QString copy = destination.filePath(written[i]);
            if (convert && sources[i].startsWith(QLatin1Char('i')))
                QCOMPARE(QImageReader(copy).format(), QByteArray("jpeg"));
            else
                QCOMPARE(contentsOf(copy), contentsOf(urls[i]));
        }
    }

    // Another program takes the chosen name while the file is being copied.
    void takesTheNextNameWhenOneIsTakenMeanwhile()
    {
        QTemporaryDir sourceDir, destination;
        const QString source = sourceDir.filePath(QStringLiteral("IMG_1.JPG"));
        QVERIFY(TestSupport::writeFile(source, "ours"));
        // HeldFile stops the source's opening until release, which gives the test a window after
        // copyFiles has picked its name.
        TestSupport::HeldFile held(source);
        if (!held.isValid())
            QSKIP("holding a file's opening needs fanotify (root)");

        // The export runs on another thread because it blocks on the held source while this thread
        // takes the name.
        std::future<ExportResult> exported = std::async(std::launch::async, [&] {
            return ExportManager::copyFiles({source}, destination.path(), false, false, never, ignore);
        });
        QTRY_VERIFY(held.isHolding()); // named, and reading the source
        // The name the export picked is taken while it waits on the source.
        QVERIFY(TestSupport::writeFile(destination.filePath(QStringLiteral("IMG_1.JPG")), "theirs"));
        held.release();

        // The copy must not replace "theirs"; it moves to the next number and counts one rename.
        QCOMPARE(exported.get(), (ExportResult{1, 1, 0, destination.path()}));
        QCOMPARE(entriesOf(destination.path()), QStringList({"IMG_1 (2).JPG", "IMG_1.JPG"}));
        QCOMPARE(contentsOf(destination.filePath(QStringLiteral("IMG_1.JPG"))), QByteArray("theirs"));
        QCOMPARE(contentsOf(destination.filePath(QStringLiteral("IMG_1 (2).JPG"))), QByteArray("ours"));
    }

    // exFAT through FUSE has neither a rename that refuses to replace nor
    // hard links; copies and conversions reach it all the same.
    void exportsToAnExFATCard_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QStringList>("written");
        // IMG_1's output name is taken beforehand, so IMG_1 is numbered (2) while IMG_2 keeps its
        // name.
        QTest::newRow("copy") << false << QStringList{"IMG_1 (2).png", "IMG_2.png"};
        QTest::newRow("convert") << true << QStringList{"IMG_1 (2).jpg", "IMG_2.jpg"};
    }

    void exportsToAnExFATCard()
    {
        QFETCH(bool, convert);
        QFETCH(QStringList, written);
        TestSupport::ExfatCard card;
        if (!card.isValid())
            QSKIP("no exFAT card can be mounted here (needs exfat-fuse, exfatprogs and root)");
        QTemporaryDir sourceDir;
        const QStringList urls{sourceDir.filePath(QStringLiteral("IMG_1.png")), sourceDir.filePath(QStringLiteral("IMG_2.png"))};
        for (const QString& url : urls)
            QVERIFY(writeImage(url, {8, 8}));
        // The taken name uses the extension the export will write, .jpg when converting and .png
        // otherwise, so it forces IMG_1 to be numbered in both rows.
        const QString taken = card.path() + QLatin1Char('/') + (convert ? "IMG_1.jpg" : "IMG_1.png");
        QVERIFY(TestSupport::writeFile(taken, "theirs"));

        QCOMPARE(ExportManager::copyFiles(urls, card.path(), convert, false, never, ignore), (ExportResult{2, 1, 0, card.path()}));

        QStringList expected = written + QStringList{FilePath::fileNameOf(taken)};
        expected.sort();
        QCOMPARE(entriesOf(card.path()), expected);
        QCOMPARE(contentsOf(taken), QByteArray("theirs"));
        // Only plain copies can be compared byte for byte; converted output differs from its PNG
        // source.
        if (!convert)
            QCOMPARE(contentsOf(card.path() + QStringLiteral("/IMG_2.png")), contentsOf(urls[1]));
    }

    void convertsUprightAndLimitedTo2048()
    {
        QTemporaryDir sourceDir, destination;
        const QString wide = sourceDir.filePath(QStringLiteral("wide.png"));
        // 3000×1000 is scaled so its longer side is 2048; the other side becomes 1000·2048/3000 ≈
        // 682.67, rounded to 683. The output keeps the stem: wide.jpg.
        QVERIFY(writeImage(wide, {3000, 1000}));
        QCOMPARE(ExportManager::copyFiles({wide}, destination.path(), true, false, never, ignore).copiedCount, 1);
        QCOMPARE(QImageReader(destination.filePath(QStringLiteral("wide.jpg"))).size(), QSize(2048, 683));
    }

    void keepsModificationTimeAndPermissions()
    {
        QTemporaryDir sourceDir, destination;
        const QString source = sourceDir.filePath(QStringLiteral("IMG_1.JPG"));
        QVERIFY(TestSupport::writeFile(source, QByteArray(300'000, 'p')));
        // Mode 0604 differs from the usual default, so the comparison shows the mode was carried
        // over.
        QVERIFY(::chmod(FilePath::toNative(source).constData(), 0604) == 0);
        // atime is 1e9 s and mtime 1234567890.123456789 s; the copy must keep mtime to the
        // nanosecond.
        const struct timespec times[2] = {{1'000'000'000, 0}, {1'234'567'890, 123'456'789}};
        QVERIFY(::utimensat(AT_FDCWD, FilePath::toNative(source).constData(), times, 0) == 0);

        QCOMPARE(ExportManager::copyFiles({source}, destination.path(), false, false, never, ignore).copiedCount, 1);

        struct stat copy {};
        QVERIFY(::stat(FilePath::toNative(destination.filePath(QStringLiteral("IMG_1.JPG"))).constData(), &copy) == 0);
        // & 07777 keeps the permission bits along with the setuid, setgid and sticky bits, and
        // drops the file-type bits.
        QCOMPARE(copy.st_mode & 07777, 0604u);
        QCOMPARE(copy.st_mtim.tv_sec, 1'234'567'890);
        QCOMPARE(copy.st_mtim.tv_nsec, 123'456'789);
        QCOMPARE(copy.st_size, 300'000);
    }

    void reportsProgressAboutAHundredTimes_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("step");
        // 250 files reported every second file give 125 reports: (2,250), (4,250) … (250,250).
        QTest::newRow("250 files: every second") << 250 << 2;
        QTest::newRow("99 files: every file") << 99 << 1;
        QTest::newRow("1 file: once") << 1 << 1;
    }

    void reportsProgressAboutAHundredTimes()
    {
        QFETCH(int, files);
        QFETCH(int, step);
        QTemporaryDir sourceDir, destination;
        QList<std::pair<int, int>> reports, expected;
        // Expected reports are (step, files), (2·step, files) … up to files; with 1 file that is
        // just (1,1).
        for (int done = step; done <= files; done += step)
            expected.append({done, files});

        const ExportResult result = ExportManager::copyFiles(tinyFiles(sourceDir.path(), files), destination.path(), false,
                                                             false, never, [&](int done, int total) { reports.append({done, total}); });

        QCOMPARE(reports, expected);
        QCOMPARE(result.copiedCount, files);
    }

    void cancelFinishesTheFileUnderWay_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::newRow("copy") << false;
        QTest::newRow("convert, with later files converted ahead") << true;
    }

    void cancelFinishesTheFileUnderWay()
    {
        QFETCH(bool, convert);
        QTemporaryDir sourceDir, destination;
        // Counts the calls to isCancelled; the final QCOMPARE checks it was asked exactly 8 times.
        int asked = 0;
        bool requested = false;
        // The request arrives just after the seventh file has been started.
        const auto isCancelled = [&] {
            // The answer lags one call behind: call 7 sets requested, and call 8 is the first to
            // return true.
            const bool cancelled = requested;
            requested = ++asked == 7;
            return cancelled;
        };
        QList<std::pair<int, int>> reports;

        const ExportResult result = ExportManager::copyFiles(tinyFiles(sourceDir.path(), 20, convert), destination.path(),
                                                             convert, false, isCancelled,
                                                             [&](int done, int total) { reports.append({done, total}); });

        // The seventh file, started before the request was seen, is finished; files 7 to 19 are
        // not written.
        QCOMPARE(result.copiedCount, 7);
        QCOMPARE(reports.last(), std::make_pair(7, 20));
        QStringList expected;
        for (int i = 0; i < 7; ++i)
            expected.append(QStringLiteral("%1.%2").arg(i).arg(convert ? "jpg" : "png"));
        expected.sort();
        QCOMPARE(entriesOf(destination.path()), expected);
        // Eight asks: one before each of the seven files and the one that returned true.
        QCOMPARE(asked, 8);
    }

    // A full memory card, a source gone since it was selected, one that became
    // a FIFO no one writes to: those files fail (the FIFO without holding the
    // export), nothing partial stays, the others are exported.
    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::newRow("copy") << false;
        QTest::newRow("convert") << true;
    }

    void failuresLeaveNothingBehind()
    {
        QFETCH(bool, convert);
        QTemporaryDir sourceDir;
        const QString big = sourceDir.filePath(QStringLiteral("big.png"));
        const QString small = sourceDir.filePath(QStringLiteral("small.png"));
        // 512×512 RGB32 pixels take 512·512·4 = 1,048,576 bytes of random data, about the size of
        // the whole 1 << 20 disk, so this image cannot fit.
        QVERIFY(writeNoise(big, {512, 512}));
        QVERIFY(writeImage(small, {8, 8}));
        const QString fifo = sourceDir.filePath(QStringLiteral("fifo.png"));
        QVERIFY(::mkfifo(FilePath::toNative(fifo).constData(), 0644) == 0);
        // Per the comment above this test, the small disk stands for a full memory card.
        TestSupport::FullDisk disk(1 << 20);
        QVERIFY(disk.isValid());
        QVERIFY(disk.fill(16 * 1024));

        // In order: too big for the disk, missing, a FIFO without a writer, and a small image that
        // fits.
        const QStringList urls{big, sourceDir.filePath(QStringLiteral("gone.png")), fifo, small};
        const ExportResult result = ExportManager::copyFiles(urls, disk.path(), convert, false, never, ignore);

        // One copied, none renamed, three failed; the FIFO must not stall the export before
        // "small" is reached.
        QCOMPARE(result, (ExportResult{1, 0, 3, disk.path()}));
        // Only the small file remains, so no partial copy of a failed file is left behind.
        QCOMPARE(entriesOf(disk.path()), QStringList{convert ? "small.jpg" : "small.png"});
    }

    // Each copy brings the sidecars of its source, named after the copy, under
    // the first number at which the image's and the sidecars' names are all
    // free. Sources are "f:" files holding their names, "l:" links, "p:" FIFOs,
    // "i:" images; the destination starts with `taken`, holding "theirs".
    void bringsSidecarsAlong_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("exported");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<bool>("withSidecars");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<int>("renamed");
        QTest::addColumn<int>("sidecars");

        // Two sidecar styles: stem.xmp and the full name plus ".xmp".
        const QStringList raw{"f:IMG_0042.CR2", "f:IMG_0042.xmp", "f:IMG_0042.CR2.xmp"};
        // The CR2 and IMG_0042.xmp are taken, so the number (2) is the first at which the image
        // and both sidecars are free. The two sidecars are counted.
        QTest::newRow("both kinds, beside a numbered copy")
            << raw << QStringList{"IMG_0042.CR2"} << QStringList{"IMG_0042.CR2", "IMG_0042.xmp"} << false << true
            << QStringList{"IMG_0042 (2).CR2", "IMG_0042 (2).CR2.xmp<IMG_0042.CR2.xmp", "IMG_0042 (2).xmp<IMG_0042.xmp"}
            << 1 << 2;
        // Only the full-name sidecar is in the way, yet the image moves to (2) as well, so all
        // three names stay together.
        QTest::newRow("a stranger's sidecar in the destination moves the number")
            << raw << QStringList{"IMG_0042.CR2"} << QStringList{"IMG_0042.CR2.xmp"} << false << true
            << QStringList{"IMG_0042 (2).CR2", "IMG_0042 (2).CR2.xmp<IMG_0042.CR2.xmp", "IMG_0042 (2).xmp<IMG_0042.xmp"}
            << 1 << 2;
        const QStringList pair{"f:IMG_1.CR2", "f:IMG_1.JPG", "f:IMG_1.xmp"};
        // Both images share IMG_1.xmp, which is written once and counted once.
        QTest::newRow("a pair's shared sidecar, once")
            << pair << QStringList{"IMG_1.JPG", "IMG_1.CR2"} << QStringList{} << false << true
            << QStringList{"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp<IMG_1.xmp"} << 0 << 1;
        // The CR2 is numbered (2) and gets its own IMG_1 (2).xmp. The JPG keeps its name with
        // IMG_1.xmp, so the shared sidecar is written twice and counted twice.
        QTest::newRow("a pair numbered apart: a sidecar beside each")
            << pair << QStringList{"IMG_1.JPG", "IMG_1.CR2"} << QStringList{"IMG_1.CR2"} << false << true
            << QStringList{"IMG_1 (2).CR2", "IMG_1 (2).xmp<IMG_1.xmp", "IMG_1.JPG", "IMG_1.xmp<IMG_1.xmp"} << 1 << 2;
        // IMG_1.xmp is a link and IMG_1.CR2.xmp a FIFO; neither is copied. elsewhere.txt is not
        // exported and only serves as the link's target.
        QTest::newRow("a link or a FIFO is skipped")
            << QStringList{"f:IMG_1.CR2", "f:elsewhere.txt", "l:IMG_1.xmp>elsewhere.txt", "p:IMG_1.CR2.xmp"}
            << QStringList{"IMG_1.CR2"} << QStringList{} << false << true << QStringList{"IMG_1.CR2"} << 0 << 0;
        // The PNG is converted, so neither IMG_1.xmp nor IMG_1.png.xmp goes with it.
        QTest::newRow("a converted copy gets none")
            << QStringList{"i:IMG_1.png", "f:IMG_1.xmp", "f:IMG_1.png.xmp"} << QStringList{"IMG_1.png"} << QStringList{}
            << true << true << QStringList{"IMG_1.jpg"} << 0 << 0;
        // Decoding the CR2 fails, so it falls back to a plain copy, which brings IMG_1.xmp along.
        QTest::newRow("one that cannot be converted is copied with its sidecar")
            << QStringList{"f:IMG_1.CR2", "f:IMG_1.xmp"} << QStringList{"IMG_1.CR2"} << QStringList{} << true << true
            << QStringList{"IMG_1.CR2", "IMG_1.xmp<IMG_1.xmp"} << 0 << 1;
        // A taken IMG_0042.xmp does not push the CR2 to a number when sidecars are off.
        QTest::newRow("the option off: none, and sidecars in the way do not count")
            << raw << QStringList{"IMG_0042.CR2"} << QStringList{"IMG_0042.xmp"} << false << false
            << QStringList{"IMG_0042.CR2"} << 0 << 0;
    }

    void bringsSidecarsAlong()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, exported);
        QFETCH(QStringList, taken);
        QFETCH(bool, convert);
        QFETCH(bool, withSidecars);
        QFETCH(QStringList, written);
        QFETCH(int, renamed);
        QFETCH(int, sidecars);
        QTemporaryDir sourceDir;
        QVERIFY(makeSources(sourceDir.path(), sources));
        // A 4 MiB FullDisk is used here only as an empty destination.
        TestSupport::FullDisk destination(4 << 20);
        QVERIFY(destination.isValid());
        for (const QString& name : taken)
            QVERIFY(TestSupport::writeFile(destination.path() + QLatin1Char('/') + name, "theirs"));

        const ExportResult result = ExportManager::copyFiles(TestSupport::under(sourceDir.path(), exported),
                                                             destination.path(), convert, withSidecars, never, ignore);

        // sidecarCount is not one of the brace-initialised fields, so it is set afterwards.
        ExportResult expected{int(exported.size()), renamed, 0, destination.path()};
        expected.sidecarCount = sidecars;
        QCOMPARE(result, expected);
        QStringList names = written;
        for (const QString& name : taken)
            names.append(name + (name.endsWith(QLatin1String(".xmp")) ? "<theirs" : ""));
        names.sort();
        QCOMPARE(namesWithSidecars(destination.path()), names);
    }

    // A sidecar that does not fit a full card is counted as failed, and
    // nothing of it stays; the image copied before it does.
    void countsASidecarThatFails()
    {
        QTemporaryDir sourceDir;
        QVERIFY(makeSources(sourceDir.path(), {"f:IMG_1.CR2"}));
        // A 256 KiB sidecar does not fit the filled disk.
        QVERIFY(TestSupport::writeFile(sourceDir.filePath(QStringLiteral("IMG_1.xmp")), QByteArray(256 * 1024, 'x')));
        TestSupport::FullDisk disk(1 << 20);
        QVERIFY(disk.isValid());
        QVERIFY(disk.fill(16 * 1024));

        const ExportResult result
            = ExportManager::copyFiles({sourceDir.filePath(QStringLiteral("IMG_1.CR2"))}, disk.path(), false, true, never, ignore);

        // The image counts as copied, not failed, because the sidecar's failure is kept in its own
        // count, failedSidecarCount.
        ExportResult expected{1, 0, 0, disk.path()};
        expected.failedSidecarCount = 1;
        QCOMPARE(result, expected);
        QCOMPARE(entriesOf(disk.path()), QStringList{"IMG_1.CR2"});
    }

    void copiesNamesThatAreNotUTF8()
    {
        QTemporaryDir sourceDir, destination;
        const QByteArray folder = FilePath::toNative(sourceDir.path()) + "/legacy";
        // Writes files whose names are not valid UTF-8; urls are rebuilt from the native bytes of
        // each twin's name.
        QVERIFY(LegacyNames::writeTwins(folder));
        QStringList urls;
        for (const LegacyNames::Twin& twin : LegacyNames::twins())
            urls.append(FilePath::fromNative(folder + '/' + twin.name));

        // First, plain copies under their own names, checked by count only.
        QCOMPARE(ExportManager::copyFiles(urls, destination.path(), false, false, never, ignore).copiedCount, 3);
        // Second, converted copies into the same destination; all three are numbered, giving
        // renamed = 3.
        QCOMPARE(ExportManager::copyFiles(urls, destination.path(), true, false, never, ignore), (ExportResult{3, 3, 0, destination.path()}));

        for (int i = 0; i < urls.size(); ++i) {
            const QString name = FilePath::fileNameOf(urls[i]);
            // chopped(4) drops the four-character extension, so the converted copy is looked up as
            // stem + " (2).jpg".
            const QString stem = name.chopped(4);
            QCOMPARE(contentsOf(destination.path() + QLatin1Char('/') + name), contentsOf(urls[i]));
            const std::optional<ImageSource> source = ImageSource::open(destination.path() + QLatin1Char('/') + stem + QStringLiteral(" (2).jpg"));
            QVERIFY(source);
            const std::optional<QImage> converted = source->image();
            QVERIFY(converted);
            // Each converted image's first pixel must look like its twin's colour, which shows
            // every name reached the right file.
            QVERIFY(LegacyNames::looksLike(converted->pixel(0, 0), LegacyNames::twins()[i].colour));
        }
        TestSupport::removeTree(sourceDir.path());
        TestSupport::removeTree(destination.path());
    }
};

// Runs without a GUI application; QImage and QImageReader work under the plain core application.
QTEST_GUILESS_MAIN(ExportManagerTest)
#include "tst_exportmanager.moc"
