#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"

#include "LegacyNames.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

using TestSupport::writeFile;

namespace {

QStringList names(const DirectoryScanner::ScanResult& result)
{
    QStringList list;
    for (const ImageItem& item : result.items)
        list.append(item.name);
    list.sort();
    return list;
}

QStringList relative(const QString& root, const QList<QString>& paths)
{
    QStringList list;
    for (const QString& path : paths)
        list.append(QDir(root).relativeFilePath(path));
    return list;
}

// The walk as the scanner must see it, done the plain way: depth first, a
// folder before its contents, each folder in listing order, hidden entries and
// links to folders left out, unreadable folders listed but not walked.
void plainWalk(const QByteArray& folder, QList<QByteArray>& items, QList<QByteArray>& directories)
{
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            directories.append(path);
            plainWalk(path, items, directories);
        } else if (ImageItem::isSupportedImage(FilePath::fromNative(entry->d_name))
                   && ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            items.append(path);
        }
    }
    ::closedir(listing);
}

// A tree with something of everything a walk meets, made in a scrambled order
// so that files and subfolders alternate in the listings: names that sort
// apart by bytes and by collation, names that are not UTF-8, hidden files and
// folders, links to files, to folders and back up the tree, folders no one
// may read, wide levels and one branch deeper than the others.
class MixedTree {
public:
    // `image` is a file outside the tree for links to point to.
    MixedTree(const QByteArray& top, const QByteArray& image) : m_image(image) { grow(top, 0); }

private:
    static bool makeFile(const QByteArray& path)
    {
        const int fd = ::creat(path.constData(), 0644);
        return fd >= 0 && ::close(fd) == 0;
    }

    quint32 random(quint32 below)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return (m_seed >> 8) % below;
    }

    void grow(const QByteArray& folder, int depth)
    {
        static const char* const stems[] = {"a", "B", "b", "Z", "\xc3\xa9t\xc3\xa9", "\xff\xfe", "10", "9",
                                            "_x", "~", "IMG 1", "\xe4\xb8\xad", "caf\xe9"};
        static const char* const extensions[] = {".jpg", ".JPG", ".cr2", ".txt", "", ".jpeg", ".NEF", ".png"};
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QList<std::pair<char, QByteArray>> entries; // kind, name
        const int files = 3 + int(random(8));
        for (int i = 0; i < files; ++i)
            entries.append({'f', QByteArray(stems[random(std::size(stems))]) + QByteArray::number(i)
                                     + extensions[random(std::size(extensions))]});
        const int folders = depth < 2 ? 4 + int(random(3)) : depth < 4 ? int(random(4)) : 0;
        for (int i = 0; i < folders; ++i)
            entries.append({'d', QByteArray(stems[random(std::size(stems))]) + "_d" + QByteArray::number(i)});
        if (depth == 1)
            entries.append({'d', "deep"}); // a chain below the others
        if (folder.endsWith("deep") && depth < 14)
            entries.append({'d', "deep"});
        entries.append({'h', ".hidden.jpg"});
        if (random(3) == 0)
            entries.append({'H', ".hidden_d"});
        if (random(3) == 0)
            entries.append({'l', "link.jpg"});
        if (random(4) == 0)
            entries.append({'u', "locked_d"});
        for (qsizetype i = entries.size() - 1; i > 0; --i)
            std::swap(entries[i], entries[random(quint32(i + 1))]);
        for (const auto& [kind, name] : entries) {
            const QByteArray path = folder + '/' + name;
            switch (kind) {
            case 'f':
            case 'h':
                QVERIFY(makeFile(path));
                break;
            case 'd':
                grow(path, depth + 1);
                break;
            case 'H':
                QVERIFY(::mkdir(path.constData(), 0755) == 0);
                QVERIFY(makeFile(path + "/in.jpg"));
                break;
            case 'l': // to an image, to the folder above, to this folder and to nothing
                QVERIFY(::symlink(m_image.constData(), path.constData()) == 0);
                QVERIFY(::symlink("..", (folder + "/loop_d").constData()) == 0);
                QVERIFY(::symlink(".", (folder + "/self.jpg").constData()) == 0);
                QVERIFY(::symlink("missing.jpg", (folder + "/dangling.jpg").constData()) == 0);
                break;
            case 'u':
                QVERIFY(::mkdir(path.constData(), 0755) == 0);
                QVERIFY(makeFile(path + "/in.jpg"));
                QVERIFY(::chmod(path.constData(), 0) == 0);
                break;
            }
        }
    }

    QByteArray m_image;
    quint32 m_seed = 2024;
};

} // namespace

class DirectoryScannerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString root;

    QString path(const QString& relativePath) const { return root + QLatin1Char('/') + relativePath; }

    // A MixedTree at `top` inside `dir`, which other users may enter.
    static void growMixedTree(const QTemporaryDir& dir, const QByteArray& top)
    {
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QByteArray image = QFile::encodeName(dir.path()) + "/image.jpg";
        QVERIFY(writeFile(QFile::decodeName(image)));
        MixedTree{top, image};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        root = m_dir.path() + QStringLiteral("/photos");
        QDir().mkpath(path(QStringLiteral("2024/summer")));
        QDir().mkpath(path(QStringLiteral("2024/.hidden")));
        QDir().mkpath(path(QStringLiteral("holiday.jpg")));
        QDir().mkpath(m_dir.path() + QStringLiteral("/elsewhere"));
        for (const char* file : {"a.jpg", "IMG_1.CR2", "README", "notes.txt", ".secret.jpg", "b.Heic",
                                 "2024/c.png", "2024/summer/d.nef", "2024/.hidden/e.jpg", "holiday.jpg/f.jpg"})
            QVERIFY(writeFile(path(QString::fromLatin1(file))));
        QVERIFY(writeFile(m_dir.path() + QStringLiteral("/elsewhere/target.jpg")));
        // A link to a file is an item under its own name; links to folders and
        // dangling links are not, and a linked folder is never walked.
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/elsewhere/target.jpg"), path(QStringLiteral("x.jpg"))));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/elsewhere"), path(QStringLiteral("linkdir.jpg"))));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/elsewhere"), path(QStringLiteral("linkdir"))));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/missing.jpg"), path(QStringLiteral("dangling.jpg"))));
        QVERIFY(QFile::link(root, path(QStringLiteral("2024/loop"))));
    }

    void flatScan()
    {
        const auto result = DirectoryScanner::scan(root, false);
        QCOMPARE(names(result), QStringList({"IMG_1.CR2", "a.jpg", "b.Heic", "x.jpg"}));
        QCOMPARE(result.directories, QList<QString>{root});
        for (const ImageItem& item : result.items) {
            QCOMPARE(item.url, path(item.name));
            QVERIFY(!item.captureDateResolved);
        }
    }

    void recursiveScan()
    {
        const auto result = DirectoryScanner::scan(root, true);
        QCOMPARE(names(result), QStringList({"IMG_1.CR2", "a.jpg", "b.Heic", "c.png", "d.nef", "f.jpg", "x.jpg"}));
        QCOMPARE(result.directories.first(), root);
        QStringList folders = relative(root, result.directories.mid(1));
        QCOMPARE(folders.size(), 3);
        // Walk order: a folder comes before its subfolders.
        QVERIFY(folders.indexOf(QStringLiteral("2024")) < folders.indexOf(QStringLiteral("2024/summer")));
        folders.sort();
        QCOMPARE(folders, QStringList({"2024", "2024/summer", "holiday.jpg"}));
    }

    // The walk runs on several threads; its result is the one a plain walk
    // gets, in the same order, whoever reads it.
    void recursiveScanKeepsWalkOrder()
    {
        QTemporaryDir dir;
        const QByteArray top = QFile::encodeName(dir.path()) + "/tree";
        growMixedTree(dir, top);
        if (QTest::currentTestFailed())
            return;
        const auto sameAsPlainWalk = [top] {
            QList<QByteArray> items;
            QList<QByteArray> directories{top};
            plainWalk(top, items, directories);
            if (items.size() < 500 || directories.size() < 100)
                return false; // the tree is not what this test needs
            for (int run = 0; run < 5; ++run) {
                const auto result = DirectoryScanner::scan(QFile::decodeName(top), true);
                QList<QByteArray> scannedItems;
                for (const ImageItem& item : result.items)
                    scannedItems.append(FilePath::toNative(item.url));
                QList<QByteArray> scannedDirectories;
                for (const QString& directory : result.directories)
                    scannedDirectories.append(FilePath::toNative(directory));
                if (scannedItems != items || scannedDirectories != directories)
                    return false;
            }
            return true;
        };
        QVERIFY(sameAsPlainWalk());
        const std::optional<bool> unprivileged = TestSupport::asUnprivilegedUser(sameAsPlainWalk);
        TestSupport::removeTree(QFile::decodeName(top));
        if (!unprivileged)
            QSKIP("cannot drop root privileges here to check the unreadable folders");
        QVERIFY(*unprivileged);
    }

    // A system that gives no more threads still gets the whole walk, on the
    // thread that asked for it.
    void recursiveScanWithoutHelperThreads()
    {
        if (::geteuid() != 0)
            QSKIP("the thread limit is set in a child that drops root's privileges");
        QTemporaryDir dir;
        const QByteArray top = QFile::encodeName(dir.path()) + "/tree";
        growMixedTree(dir, top);
        if (QTest::currentTestFailed())
            return;
        const std::optional<bool> walked = TestSupport::asUnprivilegedUser([top] {
            // This user runs one process, this one: no thread can start.
            const rlimit single{1, 1};
            if (::setrlimit(RLIMIT_NPROC, &single) != 0)
                return false;
            QList<QByteArray> items;
            QList<QByteArray> directories{top};
            plainWalk(top, items, directories);
            try {
                const auto result = DirectoryScanner::scan(QFile::decodeName(top), true);
                QList<QByteArray> scanned;
                for (const ImageItem& item : result.items)
                    scanned.append(FilePath::toNative(item.url));
                return !items.isEmpty() && scanned == items;
            } catch (const std::exception&) {
                return false;
            }
        });
        TestSupport::removeTree(QFile::decodeName(top));
        if (!walked)
            QSKIP("cannot drop root privileges here");
        QVERIFY(*walked);
    }

    // A folder large enough to be scanned in several runs: every image, once,
    // in the order the folder lists them, and nothing else.
    void largeFolderKeepsListingOrder()
    {
        QTemporaryDir large;
        for (int i = 0; i < 10'000; ++i) {
            const QString name = QStringLiteral("IMG_%1.%2").arg(i).arg(i % 3 == 0 ? "txt" : "jpg");
            if (i % 1000 == 1)
                QVERIFY(QDir(large.path()).mkdir(name));
            else
                QVERIFY(writeFile(large.path() + QLatin1Char('/') + name));
        }
        QStringList listed;
        DIR* folder = ::opendir(QFile::encodeName(large.path()).constData());
        QVERIFY(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const QString name = QString::fromLatin1(entry->d_name);
            if (name.endsWith(QLatin1String(".jpg")) && QFileInfo(large.path() + QLatin1Char('/') + name).isFile())
                listed.append(name);
        }
        ::closedir(folder);
        QCOMPARE(listed.size(), 6659);

        QStringList scanned;
        for (const ImageItem& item : DirectoryScanner::scan(large.path(), false).items)
            scanned.append(item.name);
        QCOMPARE(scanned, listed);
    }

    void trailingSlashKeepsTheFolderAsPassed()
    {
        const QString withSlash = root + QLatin1Char('/');
        const auto result = DirectoryScanner::scan(withSlash, false);
        QCOMPARE(result.directories, QList<QString>{withSlash});
        QVERIFY(result.items.first().url.startsWith(root + QLatin1Char('/')));
        QVERIFY(!result.items.first().url.contains(QLatin1String("//")));
    }

    void emptyFolder()
    {
        QTemporaryDir empty;
        for (bool recursive : {false, true}) {
            const auto result = DirectoryScanner::scan(empty.path(), recursive);
            QVERIFY(result.items.isEmpty());
            QCOMPARE(result.directories, QList<QString>{empty.path()});
        }
    }

    void modificationTimeKeepsNanoseconds()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/n.jpg");
        QVERIFY(writeFile(file));
        const struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        const auto result = DirectoryScanner::scan(dir.path(), false);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.first().modificationDate, Timestamps::fromUnix(1700000000, 123456789));
    }

    // Names decodeName would show alike are three items, each with its own bytes,
    // and a folder whose own name is not UTF-8 opens.
    void namesThatAreNotUtf8KeepTheirBytes()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xe9";
        QVERIFY(LegacyNames::writeTwins(folder));
        QSet<QByteArray> expected;
        for (const LegacyNames::Twin& twin : LegacyNames::twins())
            expected.insert(folder + '/' + twin.name);
        for (const bool fromParent : {true, false}) {
            const QString target = fromParent ? dir.path() : FilePath::fromNative(folder);
            const auto result = DirectoryScanner::scan(target, fromParent);
            QSet<QByteArray> found;
            for (const ImageItem& item : result.items)
                found.insert(FilePath::toNative(item.url));
            QCOMPARE(found, expected);
            QCOMPARE(FilePath::toNative(result.directories.last()), folder);
        }
        TestSupport::removeTree(dir.path());
    }

    void datesBeyondTheRangeSortBeyondIt_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QStringList>("oldestFirst");
        QTest::newRow("2300") << qint64(10'413'792'000) << QStringList({"b.jpg", "a.jpg"});
        QTest::newRow("1600") << qint64(-11'676'096'000) << QStringList({"a.jpg", "b.jpg"});
    }
    void datesBeyondTheRangeSortBeyondIt()
    {
        QFETCH(qint64, seconds);
        QFETCH(QStringList, oldestFirst);
        // tmpfs keeps any date; ext4 keeps none before 1901.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QTemporaryDir dir(base + QStringLiteral("/lumetta-XXXXXX"));
        QVERIFY(dir.isValid());
        for (const auto& [name, time] : {std::pair{"a.jpg", seconds}, std::pair{"b.jpg", qint64(1'577'836'800)}}) {
            const QByteArray file = QFile::encodeName(dir.path()) + '/' + name;
            QVERIFY(writeFile(QFile::decodeName(file)));
            const struct timespec times[2] = {{time, 0}, {time, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
            struct stat info {};
            QCOMPARE(::stat(file.constData(), &info), 0);
            if (info.st_mtim.tv_sec != time)
                QSKIP("this file system cannot keep the date");
        }

        QList<ImageItem> items = DirectoryScanner::scan(dir.path(), false).items;
        ItemSorter::sort(items, SortKey::date, true);
        QCOMPARE(items.size(), 2);
        QCOMPARE(QStringList({items[0].name, items[1].name}), oldestFirst);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QStringLiteral("does-not-exist") << ENOENT;
        QTest::newRow("a file") << QStringLiteral("a.jpg") << ENOTDIR;
    }

    void failures()
    {
        QFETCH(QString, target);
        QFETCH(int, error);
        for (bool recursive : {false, true}) {
            try {
                DirectoryScanner::scan(path(target), recursive);
                QFAIL("scan did not throw");
            } catch (const std::system_error& thrown) {
                QCOMPARE(thrown.code().value(), error);
            }
        }
    }

    // A tree deeper than PATH_MAX allows and than the descriptors the process
    // may open: the walk reaches the image at the bottom and lists every level.
    // (The walk itself goes 20,000 levels deep in its own test; here every
    // level's full path is in the result, which grows with the square of the depth.)
    void deepTreeIsWalkedWithFewDescriptors()
    {
        constexpr int depth = 5'000;
        QTemporaryDir dir(TestSupport::scratchBase() + QStringLiteral("/lumetta-XXXXXX"));
        const QByteArray top = QFile::encodeName(dir.path()) + "/deep";
        QVERIFY(TestSupport::makeDeepTree(top, depth, "bottom.jpg"));
        {
            // One descriptor per level would run out after a few dozen levels.
            TestSupport::DescriptorLimit limit(64);
            QVERIFY(limit.isLowered());
            DirectoryScanner::ScanResult result;
            try {
                result = DirectoryScanner::scan(QFile::decodeName(top), true);
            } catch (const std::system_error& error) {
                QFAIL(error.what());
            }
            limit.restore();

            QCOMPARE(result.directories.size(), depth + 1);
            QCOMPARE(result.items.size(), 1);
            QString expected = QFile::decodeName(top);
            for (int level = 0; level < depth; ++level) {
                expected += QStringLiteral("/d");
                QCOMPARE(result.directories[level + 1], expected);
            }
            QVERIFY(expected.size() > PATH_MAX);
            QCOMPARE(result.items.first().url, expected + QStringLiteral("/bottom.jpg"));
            QCOMPARE(result.items.first().name, QStringLiteral("bottom.jpg"));
        }
        TestSupport::removeTree(QFile::decodeName(top));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(top)));
    }

    // The walk on several threads holds a few descriptors on each, however
    // many folders wait to be walked.
    void wideTreeIsWalkedWithFewDescriptors()
    {
        constexpr int branches = 300;
        constexpr int depth = 12;
        QTemporaryDir dir(TestSupport::scratchBase() + QStringLiteral("/lumetta-XXXXXX"));
        const QByteArray top = QFile::encodeName(dir.path());
        for (int branch = 0; branch < branches; ++branch)
            QVERIFY(TestSupport::makeDeepTree(top + "/b" + QByteArray::number(branch), depth, "bottom.jpg"));
        TestSupport::DescriptorLimit limit(branches * 2 / 3);
        QVERIFY(limit.isLowered());
        DirectoryScanner::ScanResult result;
        try {
            result = DirectoryScanner::scan(dir.path(), true);
        } catch (const std::system_error& error) {
            QFAIL(error.what());
        }
        limit.restore();
        QCOMPARE(result.items.size(), branches);
        QCOMPARE(result.directories.size(), 1 + branches * (depth + 1));
    }

    // Running out of descriptors is not an unreadable folder: the scan says so
    // instead of returning a tree with parts silently missing.
    void walkThatCannotGoDeeperThrows()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/a/b")));
        QVERIFY(TestSupport::writeFile(dir.path() + QStringLiteral("/a/b/c.jpg")));
        std::vector<int> held;
        TestSupport::DescriptorLimit limit(64);
        QVERIFY(limit.isLowered());
        // Leave room for the root folder only.
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            held.push_back(fd);
        ::close(held.back());
        held.pop_back();
        int error = 0;
        try {
            DirectoryScanner::scan(dir.path(), true);
        } catch (const std::system_error& thrown) {
            error = thrown.code().value();
        }
        for (const int fd : held)
            ::close(fd);
        limit.restore();
        QCOMPARE(error, EMFILE);
    }

    void unreadableFolders()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QDir().mkpath(dir.path() + QStringLiteral("/locked"));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/locked/in.jpg")));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/out.jpg")));
        QVERIFY(QFile::setPermissions(dir.path() + QStringLiteral("/locked"), QFileDevice::Permissions()));
        const QString root = dir.path();
        const auto check = [root] {
            const auto walk = DirectoryScanner::scan(root, true);
            if (names(walk) != QStringList{"out.jpg"} || walk.directories.size() != 2)
                return false; // the walk goes on past the locked folder and still lists it
            for (bool recursive : {false, true}) {
                try {
                    DirectoryScanner::scan(root + QStringLiteral("/locked"), recursive);
                    return false;
                } catch (const std::system_error& error) {
                    if (error.code().value() != EACCES)
                        return false;
                }
            }
            return true;
        };
        const std::optional<bool> checked = TestSupport::asUnprivilegedUser(check);
        if (!checked)
            QSKIP("cannot drop root privileges here");
        QVERIFY(*checked);
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(DirectoryScannerTest)
#include "tst_directoryscanner.moc"
