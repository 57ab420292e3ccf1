/*
 * Drives DirectoryWalk through real temporary trees. start() opens the root, next() yields the
 * entries of the current folder, enter() goes down into one by name, and leave() climbs back,
 * ending the walk when called at the root. depth() counts the root as 1. The tests check that
 * descriptors stay few as the walk goes deep and that leave() lands on the right folder, compared
 * by inode. They also check that a moved folder's parent is found again by name and that symbolic
 * links are not entered.
 */
#include "platform/DirectoryWalk.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Counts this process's open descriptors from the Linux /proc/self/fd listing; the tests compare
// counts taken the same way before and during a walk.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Inode of the file at path, following links; 0 when stat fails.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

ino_t inodeOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

} // namespace

class DirectoryWalkTest : public QObject {
    Q_OBJECT

private slots:
    // Down a chain of ten folders and back with two descriptors besides the
    // root's: every level lists its entries, every way back lands where it left.
    void goesDownAndBackWithFewDescriptors()
    {
        QTemporaryDir dir;
        QString path = dir.path();
        for (int level = 0; level < 10; ++level) {
            path += QStringLiteral("/f%1").arg(level);
            QVERIFY(QDir().mkdir(path));
        }
        const int before = openDescriptors();
        DirectoryWalk walk(2);
        QVERIFY(walk.start(QFile::encodeName(dir.path())));
        DirectoryWalk::Entry entry {};
        for (int level = 0; level < 10; ++level) {
            QVERIFY(walk.next(entry));
            QCOMPARE(QByteArray(entry.name), QStringLiteral("f%1").arg(level).toUtf8());
            QCOMPARE(int(entry.type), int(DT_DIR));
            QCOMPARE(walk.enter(entry.name), 0);
            // The bound of three covers the root's descriptor plus the two given to the walk.
            QVERIFY(openDescriptors() <= before + 3);
        }
        // The bottom folder f9 is empty, so there is nothing more to list.
        QVERIFY(!walk.next(entry));
        // From depth 11, each leave() climbs one level, and path loses one name each time so it
        // names the folder the walk should now be in.
        while (walk.depth() > 1) {
            QVERIFY(walk.leave());
            QCOMPARE(inodeOf(walk.fd()), inodeOf(path = QFileInfo(path).path()));
            QVERIFY(!walk.next(entry)); // its one entry was met on the way down
            QVERIFY(openDescriptors() <= before + 3);
        }
        QVERIFY(walk.leave());
        QVERIFY(walk.atEnd());
        QCOMPARE(openDescriptors(), before);
    }

    // 20,000 levels, far past PATH_MAX and the descriptor limit: down to the
    // bottom and back up with a few descriptors, and removed again.
    void deepTreeWithALowDescriptorLimit()
    {
        constexpr int depth = 20'000;
        QTemporaryDir dir(TestSupport::scratchBase() + QStringLiteral("/lumetta-XXXXXX"));
        const QByteArray top = QFile::encodeName(dir.path()) + "/deep";
        QVERIFY(TestSupport::makeDeepTree(top, depth, "bottom.jpg"));
        TestSupport::DescriptorLimit limit(64);
        QVERIFY(limit.isLowered());
        const int before = openDescriptors();
        int levels = 0, most = 0;
        bool bottomFound = false;
        {
            // The walk lives in this block, so its descriptors are closed before the final count
            // is compared with before.
            DirectoryWalk walk;
            QVERIFY(walk.start(top));
            DirectoryWalk::Entry entry {};
            // A folder with no entries left is climbed out of; the loop ends when leave() at the
            // root ends the walk.
            while (!walk.atEnd()) {
                if (!walk.next(entry)) {
                    QVERIFY(walk.leave());
                    continue;
                }
                if (entry.type == DT_DIR) {
                    QCOMPARE(walk.enter(entry.name), 0);
                    // depth() minus 1, since the root counts as level 1.
                    levels = std::max(levels, int(walk.depth()) - 1);
                    // Descriptors are sampled only at every thousandth level, twenty samples over
                    // the way down.
                    if (levels % 1000 == 0)
                        most = std::max(most, openDescriptors() - before);
                } else {
                    // bottom.jpg must sit in the deepest folder, at depth 20,001 counting the
                    // root.
                    bottomFound = QByteArray(entry.name) == "bottom.jpg" && walk.depth() == depth + 1;
                }
            }
        }
        limit.restore();
        QCOMPARE(levels, depth);
        QVERIFY(bottomFound);
        QVERIFY2(most <= 17, qPrintable(QString::number(most)));
        QCOMPARE(openDescriptors(), before);

        TestSupport::removeTree(QFile::decodeName(top));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(top)));
    }

    // The current folder moves away while its parent has no descriptor: ".." now
    // leads elsewhere, so the parent is found again by name, or the walk fails
    // when it is gone.
    void parentIsFoundAgainAfterAMove_data()
    {
        QTest::addColumn<bool>("parentRemoved");
        QTest::newRow("parent still there") << false;
        QTest::newRow("parent removed") << true;
    }
    void parentIsFoundAgainAfterAMove()
    {
        QFETCH(bool, parentRemoved);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/a/b/c/d")));
        DirectoryWalk walk(2);
        QVERIFY(walk.start(QFile::encodeName(dir.path())));
        DirectoryWalk::Entry entry {};
        for (int level = 0; level < 4; ++level) {
            QVERIFY(walk.next(entry));
            QCOMPARE(walk.enter(entry.name), 0);
        }
        QVERIFY(walk.leave()); // in c now; a and b have no descriptor
        // Moving c to the top makes its ".." lead to the temporary root rather than to b.
        QVERIFY(std::rename(QFile::encodeName(dir.path() + QStringLiteral("/a/b/c")).constData(),
                            QFile::encodeName(dir.path() + QStringLiteral("/c")).constData())
                == 0);
        // With c moved out, b is empty and can be removed.
        if (parentRemoved)
            QVERIFY(QDir().rmdir(dir.path() + QStringLiteral("/a/b")));

        // Cleared so the ENOENT check below reflects only this leave().
        errno = 0;
        const bool back = walk.leave();
        QCOMPARE(back, !parentRemoved);
        if (parentRemoved) {
            QCOMPARE(errno, ENOENT);
            QVERIFY(walk.atEnd());
            return;
        }
        QCOMPARE(inodeOf(walk.fd()), inodeOf(dir.path() + QStringLiteral("/a/b")));
        // The empty name stands for the temporary root itself.
        for (const char* folder : {"/a", ""}) {
            QVERIFY(walk.leave());
            QCOMPARE(inodeOf(walk.fd()), inodeOf(dir.path() + QLatin1String(folder)));
        }
        QVERIFY(walk.leave());
        QVERIFY(walk.atEnd());
    }

    void symbolicLinksAreNotEntered()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.path() + QStringLiteral("/real")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/real"), dir.path() + QStringLiteral("/link")));
        DirectoryWalk walk;
        QVERIFY(walk.start(QFile::encodeName(dir.path())));
        // Entering the link fails and leaves the depth at the root's 1.
        QVERIFY(walk.enter("link") != 0);
        QCOMPARE(walk.depth(), std::size_t(1));
        QCOMPARE(walk.enter("real"), 0);
        QCOMPARE(walk.depth(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(DirectoryWalkTest)
#include "tst_directorywalk.moc"
