#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"

#include "LegacyNames.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

} // namespace

class DirectoryScannerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString root;

    QString path(const QString& relativePath) const { return root + QLatin1Char('/') + relativePath; }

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
