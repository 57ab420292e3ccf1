/*
 * Checks FileStatus::of() and isDirectoryAt() against files made with raw system calls under a
 * folder whose name is not UTF-8. Each file gets its own size and modification time, so a lookup
 * that landed on a neighbouring name would show it. of() follows a link to its target, and absent
 * paths give no status.
 */
#include "platform/FileStatus.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FileStatusTest : public QObject {
    Q_OBJECT

private slots:
    // Names that QFile::encodeName cannot tell apart each report their own file.
    void reportsTheFileAtTheExactBytes()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const QByteArray folder = base + "/d\xe9";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        struct Case {
            QByteArray name;
            qint64 size;
            qint64 mtime;
        };
        // Two names with different invalid bytes and one with a real replacement character.
        const QList<Case> cases{{"caf\xe9", 3, 1'600'000'000}, {"caf\xe8", 7, 1'700'000'000}, {"caf\xef\xbf\xbd", 0, 1'500'000'000}};
        for (const Case& c : cases) {
            const QByteArray path = folder + '/' + c.name;
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            // Writes the first size bytes of the ten-digit text.
            QCOMPARE(::write(fd, "0123456789", size_t(c.size)), c.size);
            // Access and modification times are both set to the given second plus 250 ms, which is
            // why the check adds 250 to mtime * 1000.
            const struct timespec times[2] = {{c.mtime, 250'000'000}, {c.mtime, 250'000'000}};
            QCOMPARE(::futimens(fd, times), 0);
            ::close(fd);
        }
        // A relative link to the seven-byte file.
        QCOMPARE(::symlink("caf\xe8", (folder + "/link").constData()), 0);

        for (const Case& c : cases) {
            const std::optional<FileStatus> status = FileStatus::of(FilePath::fromNative(folder + '/' + c.name));
            QVERIFY(status);
            QVERIFY(!status->isDirectory);
            QCOMPARE(status->size, c.size);
            QCOMPARE(status->modified.toMSecsSinceEpoch(), c.mtime * 1000 + 250);
        }
        QCOMPARE(FileStatus::of(FilePath::fromNative(folder + "/link"))->size, 7); // the link's target
        QVERIFY(FileStatus::of(FilePath::fromNative(folder))->isDirectory);
        QVERIFY(FileStatus::isDirectoryAt(FilePath::fromNative(folder)));
        QVERIFY(!FileStatus::isDirectoryAt(FilePath::fromNative(folder + "/link")));
        QVERIFY(!FileStatus::isDirectoryAt(FilePath::fromNative(folder + "/none")));
        QVERIFY(!FileStatus::of(FilePath::fromNative(folder + "/none")));
        // Only d\xe9 was made, so the folder differing in its last byte has no status.
        QVERIFY(!FileStatus::of(FilePath::fromNative(base + "/d\xe8")));
        TestSupport::removeTree(dir.path());
    }
};

QTEST_GUILESS_MAIN(FileStatusTest)
#include "tst_filestatus.moc"
