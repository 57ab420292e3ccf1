/*
 * Checks Trash::moveToTrash and Trash::putBack on real file systems: the home trash under
 * XDG_DATA_HOME, the trash at the top of another mount (".Trash-uid" or ".Trash/uid"), and an
 * exFAT card through FUSE. The helpers read, write and test paths as native bytes, so names that
 * are not UTF-8 reach the file system unchanged. A test makes its files, trashes them, then checks
 * the entry under files/, the record under info/, and where the file ended up by way of placeOf.
 * The put-back tests run under several NoReplaceRename::Way values, so a taken name stays
 * untouched whichever way is tried first. Tests that need another mount or FUSE skip when none can
 * be had.
 */
#include "fileops/Trash.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include "ExfatCard.h"
#include "FullDisk.h"
#include "HomeOnTmpfs.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; the tests only ever expect contents that are not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file;
    return NativeFile::openForReading(file, path) ? file.readAll() : QByteArray();
}

// O_EXCL makes this fail on a name that already exists, and the byte path lets tests create names
// that are not UTF-8. If open fails, fd is -1, close(-1) fails too, and the result is false.
bool writeAt(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

// lstat does not follow links, so a link counts as itself; that is how the test sees that
// pointer.JPG itself is gone and its target is not.
bool existsAt(const QString& path)
{
    struct stat info {};
    return ::lstat(FilePath::toNative(path).constData(), &info) == 0;
}

// Compared with the home's device to tell whether the card sits on a mount of its own.
dev_t deviceOf(const QString& path)
{
    struct stat info {};
    ::stat(FilePath::toNative(path).constData(), &info);
    return info.st_dev;
}

// The record's lines, the deletion date checked to be about now.
QByteArray pathInRecord(const QString& record)
{
    // A record that ends in a newline splits into four parts, the last one empty: header, Path,
    // DeletionDate and "". Any other shape counts as malformed.
    const QList<QByteArray> lines = contentsOf(record).split('\n');
    if (lines.size() != 4 || lines[0] != "[Trash Info]" || !lines[1].startsWith("Path=") || !lines[3].isEmpty())
        return "malformed";
    // The quoted literal swallows the "DeletionDate=" prefix, so only the timestamp itself is
    // parsed.
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2]), QStringLiteral("'DeletionDate='yyyy-MM-dd'T'HH:mm:ss"));
    // Accepts a date up to 60 seconds either side of now, which leaves room for a slow test run.
    if (!deleted.isValid() || std::abs(deleted.secsTo(QDateTime::currentDateTime())) > 60)
        return "bad date: " + lines[2];
    // Drops the five bytes of "Path=" and keeps the path exactly as encoded in the record.
    return lines[1].mid(5);
}

// Where a file is now: back at its old name, or still in the Trash with its record.
const char* placeOf(const Trash::TrashedFile& file)
{
    // Counts as being in the Trash only while both the entry and its record are there.
    const bool inTrash = existsAt(file.entryPath) && existsAt(file.infoPath);
    const bool back = existsAt(file.originalPath);
    // A file found in both places, or in neither, gives a third answer that matches no expected
    // place.
    return inTrash == back ? "both or neither" : inTrash ? "trash" : "original";
}

} // namespace

class TrashTest : public QObject {
    Q_OBJECT

private slots:
    void movesToTheHomeTrash_data()
    {
        // The name as raw bytes, as it is written to disk.
        QTest::addColumn<QByteArray>("name");
        // The percent-encoded form the record's Path must end with.
        QTest::addColumn<QByteArray>("encoded");
        // The names expected under files/ for the first and the second file trashed.
        QTest::addColumn<QByteArrayList>("entries");
        QTest::newRow("plain") << QByteArray("IMG_1.JPG") << QByteArray("IMG_1.JPG")
                               << QByteArrayList{"IMG_1.JPG", "IMG_1.JPG.2"};
        QTest::newRow("space and percent") << QByteArray("a b%.jpg") << QByteArray("a%20b%25.jpg")
                                           << QByteArrayList{"a b%.jpg", "a b%.jpg.2"};
        // The lone byte 0xE9 is not valid UTF-8; the record carries it as %E9.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.jpg") << QByteArray("caf%E9.jpg")
                                   << QByteArrayList{"caf\xe9.jpg", "caf\xe9.jpg.2"};
        // 253 bytes: the record's name would pass 255, so both entries are cut
        // short, between characters; the records keep the whole name.
        const QByteArray character = QString(QChar(0x7167)).toUtf8();
        // Each character is 3 bytes in UTF-8, so 83 of them plus ".JPG" make 253 bytes. Cut to 81
        // characters (243 bytes), "…" + ".2" is 245 bytes and its record name with ".trashinfo"
        // comes to 255. The cut also drops ".JPG".
        const QByteArray longName = character.repeated(83) + ".JPG";
        // Percent encoding that leaves "/" as it is, the same form the records use.
        QTest::newRow("longer than 245 bytes") << longName << longName.toPercentEncoding("/")
                                               << QByteArrayList{character.repeated(81), character.repeated(81) + ".2"};
    }

    // Two files of the same name from two folders: both kept, each record
    // pointing back to its own folder.
    void movesToTheHomeTrash()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArrayList, entries);
        // On the home's file system, where the home trash takes its files.
        QVERIFY(QDir().mkpath(QDir::homePath()));
        // A folder under home keeps the files on the same file system as the home trash.
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/trashtest-XXXXXX"));
        // The expected trash location assumes XDG_DATA_HOME is set for the test run.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        // A fresh trash makes sure that numbering starts over, so the second entry really is ".2".
        TestSupport::removeTree(trash);
        const QList<QByteArray> folders{FilePath::toNative(dir.path()) + "/one", FilePath::toNative(dir.path()) + "/two"};
        for (int i = 0; i < folders.size(); ++i) {
            QVERIFY(::mkdir(folders[i].constData(), 0755) == 0);
            // Each file holds its own folder's path as its contents, so every entry can be traced
            // back to where it came from.
            QVERIFY(writeAt(folders[i] + '/' + name, folders[i]));
            QVERIFY(Trash::moveToTrash(FilePath::fromNative(folders[i] + '/' + name)));
            QVERIFY(!existsAt(FilePath::fromNative(folders[i] + '/' + name)));
        }
        for (int i = 0; i < folders.size(); ++i) {
            const QString entry = FilePath::fromNative(entries[i]);
            QCOMPARE(contentsOf(trash + QStringLiteral("/files/") + entry), folders[i]);
            QCOMPARE(pathInRecord(trash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo")),
                     QByteArray(folders[i] + '/' + encoded));
        }
        TestSupport::removeTree(dir.path());
    }

    void movesALinkNotItsTarget()
    {
        QVERIFY(QDir().mkpath(QDir::homePath()));
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/trashtest-XXXXXX"));
        // The canonical form is what the record is expected to hold, even when home itself is
        // reached through a link.
        const QString real = FilePath::canonical(dir.path()) + QStringLiteral("/real");
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        TestSupport::removeTree(trash);
        QVERIFY(QDir().mkpath(real));
        QVERIFY(TestSupport::writeFile(real + QStringLiteral("/IMG_1.JPG"), "picture"));
        // Both links are relative, so they resolve inside dir.
        QVERIFY(QFile::link(QStringLiteral("real"), dir.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(QStringLiteral("real/IMG_1.JPG"), dir.filePath(QStringLiteral("pointer.JPG"))));

        // Trashing pointer.JPG moves the link itself; the picture it points at must keep its
        // contents.
        QVERIFY(Trash::moveToTrash(dir.filePath(QStringLiteral("pointer.JPG"))));
        QVERIFY(!existsAt(dir.filePath(QStringLiteral("pointer.JPG"))));
        QCOMPARE(contentsOf(real + QStringLiteral("/IMG_1.JPG")), QByteArray("picture"));

        // Through a linked folder, the record names the real place.
        QVERIFY(Trash::moveToTrash(dir.filePath(QStringLiteral("folder/IMG_1.JPG"))));
        QVERIFY(!existsAt(real + QStringLiteral("/IMG_1.JPG")));
        QCOMPARE(contentsOf(trash + QStringLiteral("/files/IMG_1.JPG")), QByteArray("picture"));
        // The record names the resolved folder "real", not the link "folder" the file was reached
        // through.
        QCOMPARE(pathInRecord(trash + QStringLiteral("/info/IMG_1.JPG.trashinfo")),
                 FilePath::toNative(real + QStringLiteral("/IMG_1.JPG")).toPercentEncoding("/"));
    }

    // A memory card: its own trash at its top, records relative to that.
    void movesToTheTrashOfAnotherMount()
    {
        // A 1 MiB card, which the fill test below can easily fill up.
        TestSupport::FullDisk card(1 << 20);
        QVERIFY(card.isValid());
        // When the card shares the home's device there is no second mount, and the test cannot
        // tell the two trashes apart.
        if (deviceOf(card.path()) == deviceOf(QDir::homePath()))
            QSKIP("no other mount here (mounting a tmpfs needs root)");
        const QString file = card.path() + QStringLiteral("/IMG_1.JPG");
        QVERIFY(TestSupport::writeFile(file, "picture"));

        QVERIFY(Trash::moveToTrash(file));

        // The trash lives at the card's top, one level above card.path(), and is named by the
        // user's id.
        const QString trash = FilePath::folderOf(card.path()) + QStringLiteral("/.Trash-%1").arg(::getuid());
        QVERIFY(!existsAt(file));
        QCOMPARE(contentsOf(trash + QStringLiteral("/files/IMG_1.JPG")), QByteArray("picture"));
        // On another mount the record holds a path relative to that top, not an absolute one.
        QCOMPARE(pathInRecord(trash + QStringLiteral("/info/IMG_1.JPG.trashinfo")), QByteArray("files/IMG_1.JPG"));
        struct stat info {};
        QVERIFY(::lstat(FilePath::toNative(trash).constData(), &info) == 0);
        // Only the owner may enter the trash folder; masking with 07777 also catches setuid,
        // setgid and sticky bits.
        QCOMPARE(info.st_mode & 07777, 0700u);
    }

    // A full card has no room for the record: the file stays, never deleted.
    void keepsAFileThatCannotBeTrashed()
    {
        TestSupport::FullDisk card(1 << 20);
        QVERIFY(card.isValid());
        if (deviceOf(card.path()) == deviceOf(QDir::homePath()))
            QSKIP("no other mount here (mounting a tmpfs needs root)");
        const QString file = card.path() + QStringLiteral("/IMG_1.JPG");
        QVERIFY(TestSupport::writeFile(file, "picture"));
        // With no room left on the card, the record cannot be written.
        QVERIFY(card.fill(0));

        QVERIFY(!Trash::moveToTrash(file));
        // A name that does not exist fails too, rather than reporting that it was trashed.
        QVERIFY(!Trash::moveToTrash(card.path() + QStringLiteral("/missing.JPG")));

        QCOMPARE(contentsOf(file), QByteArray("picture"));
        const QString trash = FilePath::folderOf(card.path()) + QStringLiteral("/.Trash-%1").arg(::getuid());
        // Neither a record nor an entry is left behind from the failed attempts.
        QVERIFY(QDir(trash + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QDir(trash + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    void putsBackWhereItWas_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<NoReplaceRename::Way>("firstWay");
        QTest::addColumn<bool>("folder");
        // firstWay is the way of putting back that putBack tries first; folder marks rows that
        // trash a whole folder.
        QTest::newRow("file") << QByteArray("IMG_1.JPG") << NoReplaceRename::Way::renameNoReplace << false;
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.jpg") << NoReplaceRename::Way::renameNoReplace << false;
        QTest::newRow("folder") << QByteArray("2024") << NoReplaceRename::Way::renameNoReplace << true;
        QTest::newRow("no such rename: file") << QByteArray("caf\xe9.jpg") << NoReplaceRename::Way::hardLink << false;
        QTest::newRow("no such rename: folder") << QByteArray("2024") << NoReplaceRename::Way::hardLink << true;
        QTest::newRow("reserved name: folder") << QByteArray("2024") << NoReplaceRename::Way::reservedName << true;
    }

    // Back with its contents, its entry and its record gone from the Trash.
    void putsBackWhereItWas()
    {
        QFETCH(QByteArray, name);
        QFETCH(NoReplaceRename::Way, firstWay);
        QFETCH(bool, folder);
        TestSupport::HomeOnTmpfs home;
        QVERIFY(home.isValid());
        const QString path = home.photos() + QLatin1Char('/') + FilePath::fromNative(name);
        const QString file = folder ? path + QStringLiteral("/IMG_1.JPG") : path;
        // Only folder rows create the folder; the file to check then sits inside it.
        QVERIFY(!folder || ::mkdir(FilePath::toNative(path).constData(), 0755) == 0);
        QVERIFY(writeAt(FilePath::toNative(file), "picture"));

        const std::optional<Trash::TrashedFile> trashed = Trash::moveToTrash(path);
        QVERIFY(trashed);
        QCOMPARE(trashed->originalPath, path);
        // The entry and its record take their names from the original name, byte for byte.
        QCOMPARE(trashed->entryPath, home.trash() + QStringLiteral("/files/") + FilePath::fromNative(name));
        QCOMPARE(trashed->infoPath, home.trash() + QStringLiteral("/info/") + FilePath::fromNative(name)
                     + QStringLiteral(".trashinfo"));
        QCOMPARE(placeOf(*trashed), "trash");

        // Put back with the row's way forced first; it must end up restored whichever way is used.
        QCOMPARE(Trash::putBack(*trashed, firstWay).status, Trash::PutBackResult::restored);
        QCOMPARE(placeOf(*trashed), "original");
        // A successful put-back also removes the record.
        QVERIFY(!existsAt(trashed->infoPath));
        QCOMPARE(contentsOf(file), QByteArray("picture"));
    }

    void keepsItInTheTrashWhenTheNameIsTaken_data()
    {
        QTest::addColumn<NoReplaceRename::Way>("firstWay");
        QTest::addColumn<bool>("folder");
        QTest::newRow("rename without replacing") << NoReplaceRename::Way::renameNoReplace << false;
        QTest::newRow("no such rename: hard link") << NoReplaceRename::Way::hardLink << false;
        QTest::newRow("neither: reserved name") << NoReplaceRename::Way::reservedName << false;
        // rename() would put a folder over an empty one.
        QTest::newRow("folder, rename without replacing") << NoReplaceRename::Way::renameNoReplace << true;
        QTest::newRow("folder, neither: reserved name") << NoReplaceRename::Way::reservedName << true;
    }

    // Another file took the old name meanwhile: it stays as it is, and the
    // trashed one waits in the Trash; once the name is free it goes back.
    void keepsItInTheTrashWhenTheNameIsTaken()
    {
        QFETCH(NoReplaceRename::Way, firstWay);
        QFETCH(bool, folder);
        TestSupport::HomeOnTmpfs home;
        QVERIFY(home.isValid());
        const QString path = home.photos() + QStringLiteral("/IMG_1");
        // For a folder, builds it with one file named after the contents; for a file, writes the
        // contents into it.
        const auto make = [&](const QByteArray& contents) {
            return folder ? QDir().mkpath(path) && TestSupport::writeFile(path + QStringLiteral("/") + contents)
                          : TestSupport::writeFile(path, contents);
        };
        // The check that matches make: for a folder it compares the single file name inside, for a
        // file the bytes.
        const auto holds = [&](const QString& at, const QByteArray& contents) {
            return folder ? QDir(at).entryList(QDir::Files) == QStringList{QString::fromLatin1(contents)}
                          : contentsOf(at) == contents;
        };
        QVERIFY(make("trashed"));
        const std::optional<Trash::TrashedFile> trashed = Trash::moveToTrash(path);
        QVERIFY(trashed);
        // For folder rows the newcomer is an empty folder, exactly the case a plain rename would
        // overwrite.
        QVERIFY(folder ? QDir().mkpath(path) : make("newer"));

        // With the name taken, nothing moves: the newcomer keeps the name and the entry and record
        // stay in the Trash.
        QCOMPARE(Trash::putBack(*trashed, firstWay).status, Trash::PutBackResult::nameTaken);
        QVERIFY(folder ? QDir(path).isEmpty() : holds(path, "newer"));
        QVERIFY(holds(trashed->entryPath, "trashed"));
        QVERIFY(existsAt(trashed->infoPath));
        // Nothing else may appear beside IMG_1, not even a staged or temporary name.
        QCOMPARE(QDir(home.photos()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("IMG_1")});

        // Once the name is free again, the same TrashedFile can still be put back.
        QVERIFY(folder ? QDir().rmdir(path) : QFile::remove(path));
        QCOMPARE(Trash::putBack(*trashed, firstWay).status, Trash::PutBackResult::restored);
        QVERIFY(holds(path, "trashed"));
    }

    void reportsWhatIsNoLongerThere_data()
    {
        QTest::addColumn<QString>("change");
        // Stored as int so that an enum value can go in a test column; compared as int further
        // down.
        QTest::addColumn<int>("status");
        QTest::newRow("entry gone") << QStringLiteral("entry") << int(Trash::PutBackResult::notInTrash);
        QTest::newRow("record gone") << QStringLiteral("record") << int(Trash::PutBackResult::notInTrash);
        // A record still exists at the right name, but it now points somewhere else, so the entry
        // no longer counts as this file.
        QTest::newRow("record of another file") << QStringLiteral("other") << int(Trash::PutBackResult::notInTrash);
        QTest::newRow("folder gone") << QStringLiteral("folder") << int(Trash::PutBackResult::folderGone);
        QTest::newRow("folder now a file") << QStringLiteral("file") << int(Trash::PutBackResult::folderGone);
    }

    // Emptied or restored by another program, or nowhere to go: reported,
    // and nothing made in its place, not even the folder.
    void reportsWhatIsNoLongerThere()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        TestSupport::HomeOnTmpfs home;
        QVERIFY(home.isValid());
        const QString folder = home.photos() + QStringLiteral("/2024");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/IMG_1.JPG"), "picture"));
        const std::optional<Trash::TrashedFile> trashed = Trash::moveToTrash(folder + QStringLiteral("/IMG_1.JPG"));
        QVERIFY(trashed);
        if (change == QLatin1String("entry"))
            QVERIFY(QFile::remove(trashed->entryPath));
        else if (change == QLatin1String("record"))
            QVERIFY(QFile::remove(trashed->infoPath));
        else if (change == QLatin1String("other"))
            QVERIFY(QFile::remove(trashed->infoPath)
                    && TestSupport::writeFile(trashed->infoPath, "[Trash Info]\nPath=/elsewhere/IMG_1.JPG\n"
                                                                 "DeletionDate=2024-01-01T00:00:00\n"));
        else
            QVERIFY(QDir(folder).removeRecursively());
        if (change == QLatin1String("file"))
            QVERIFY(TestSupport::writeFile(folder, "not a folder"));

        QCOMPARE(int(Trash::putBack(*trashed).status), status);
        QVERIFY(!existsAt(trashed->originalPath));
        // putBack recreates no missing folder, and it leaves a file standing in the folder's place
        // alone.
        QCOMPARE(existsAt(folder), change != QLatin1String("folder"));
        // When there is nowhere to go, the entry and its record both stay in the Trash.
        if (status == Trash::PutBackResult::folderGone)
            QCOMPARE(placeOf(*trashed), "trash");
    }

    void putsBackFromTheTrashOfAnotherMount_data()
    {
        QTest::addColumn<QString>("trashName");
        // Two layouts at a mount's top: a trash folder of the user's own, or a per-user folder
        // inside a shared .Trash.
        QTest::newRow("its own") << QStringLiteral(".Trash-%1").arg(::getuid());
        QTest::newRow("one for everyone") << QStringLiteral(".Trash/%1").arg(::getuid());
    }

    // A memory card's trash: its records hold paths relative to the card.
    void putsBackFromTheTrashOfAnotherMount()
    {
        QFETCH(QString, trashName);
        TestSupport::FullDisk card(1 << 20);
        QVERIFY(card.isValid());
        if (deviceOf(card.path()) == deviceOf(QDir::homePath()))
            QSKIP("no other mount here (mounting a tmpfs needs root)");
        const QString top = FilePath::folderOf(card.path());
        if (trashName.startsWith(QLatin1String(".Trash/")))
            QVERIFY(::mkdir(FilePath::toNative(top + QStringLiteral("/.Trash")).constData(), 01777) == 0);
        const QString file = card.path() + FilePath::fromNative("/caf\xe9.jpg");
        QVERIFY(writeAt(FilePath::toNative(file), "picture"));
        const std::optional<Trash::TrashedFile> trashed = Trash::moveToTrash(file);
        QVERIFY(trashed);
        // Two levels above the entry (the entry, then files/) lies the trash folder itself.
        QCOMPARE(FilePath::folderOf(FilePath::folderOf(trashed->entryPath)), top + QLatin1Char('/') + trashName);
        // The relative record percent-encodes the byte that is not UTF-8.
        QCOMPARE(pathInRecord(trashed->infoPath), QByteArray("files/caf%E9.jpg"));

        QCOMPARE(Trash::putBack(*trashed).status, Trash::PutBackResult::restored);
        QCOMPARE(placeOf(*trashed), "original");
        QVERIFY(!existsAt(trashed->infoPath));
        QCOMPARE(contentsOf(file), QByteArray("picture"));
    }

    // exFAT through FUSE can neither refuse to replace nor link.
    void putsBackOnAnExFATCard()
    {
        TestSupport::ExfatCard card;
        if (!card.isValid())
            QSKIP("no exFAT card here (needs mkfs.exfat, exfat-fuse and FUSE)");
        const QString file = card.path() + QStringLiteral("/IMG_1.JPG");
        const QString folder = card.path() + QStringLiteral("/2024");
        QVERIFY(TestSupport::writeFile(file, "trashed"));
        QVERIFY(QDir().mkpath(folder));
        const std::optional<Trash::TrashedFile> trashedFile = Trash::moveToTrash(file);
        const std::optional<Trash::TrashedFile> trashedFolder = Trash::moveToTrash(folder);
        QVERIFY(trashedFile && trashedFolder);
        // The entry lands in the card's own trash, at the card's top.
        QVERIFY(trashedFile->entryPath.startsWith(card.path() + QStringLiteral("/.Trash-")));
        // Something new takes the file's old name while the original sits in the Trash.
        QVERIFY(TestSupport::writeFile(file, "newer"));

        // Even on a file system that can neither refuse to replace nor link, the newer file is
        // kept.
        QCOMPARE(Trash::putBack(*trashedFile).status, Trash::PutBackResult::nameTaken);
        QCOMPARE(contentsOf(file), QByteArray("newer"));
        QCOMPARE(placeOf(*trashedFolder), "trash");
        QCOMPARE(Trash::putBack(*trashedFolder).status, Trash::PutBackResult::restored);
        QCOMPARE(placeOf(*trashedFolder), "original");
        QVERIFY(QFile::remove(file));
        // After the name is freed, the file goes back with its old contents.
        QCOMPARE(Trash::putBack(*trashedFile).status, Trash::PutBackResult::restored);
        QCOMPARE(contentsOf(file), QByteArray("trashed"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TrashTest)
#include "tst_trash.moc"
