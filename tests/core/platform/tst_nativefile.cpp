/*
 * Checks NativeFile's openers, which open a QFile at the exact bytes of a FilePath string. Writing
 * truncates, and files whose names differ only in bytes each keep their own contents. Reading
 * refuses folders, FIFOs, devices and missing files, leaving the QFile closed.
 */
#include "platform/NativeFile.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a file by raw bytes, apart from NativeFile: the QFile takes over the descriptor and closes
// it, and the result is an empty array when opening fails.
QByteArray contentsAt(const QByteArray& path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? file.readAll() : QByteArray();
}

} // namespace

class NativeFileTest : public QObject {
    Q_OBJECT

private slots:
    // Names that QFile::encodeName cannot tell apart are each their own file.
    void readsAndWritesTheExactBytes()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const QList<QByteArray> names{"caf\xe9", "caf\xe8", "caf\xef\xbf\xbd", "caf?"};
        for (const QByteArray& name : names) {
            QFile file;
            QVERIFY(NativeFile::openForWriting(file, FilePath::fromNative(base + '/' + name)));
            QCOMPARE(file.write("old contents"), 12);
            file.close();
            QVERIFY(NativeFile::openForWriting(file, FilePath::fromNative(base + '/' + name))); // truncates
            // Each file's content is its own name, so a read from the wrong file shows.
            QCOMPARE(file.write(name), name.size());
        }
        for (const QByteArray& name : names) {
            QCOMPARE(contentsAt(base + '/' + name), name);
            QFile file;
            QVERIFY(NativeFile::openForReading(file, FilePath::fromNative(base + '/' + name)));
            QCOMPARE(file.size(), name.size());
            QCOMPARE(file.readAll(), name);
        }
        TestSupport::removeTree(dir.path());
    }

    void readingRefusesFoldersAndMissingFiles()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xe9";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QFile file;
        QVERIFY(!NativeFile::openForReading(file, FilePath::fromNative(folder)));
        // A FIFO named like an image: refused at once, never waited on.
        QCOMPARE(::mkfifo((folder + "/pipe.jpg").constData(), 0644), 0);
        QVERIFY(!NativeFile::openForReading(file, FilePath::fromNative(folder + "/pipe.jpg")));
        // A character device is refused too.
        QVERIFY(!NativeFile::openForReading(file, QStringLiteral("/dev/zero")));
        QVERIFY(!NativeFile::openForReading(file, FilePath::fromNative(folder + "/none")));
        // Writing into a folder that does not exist fails.
        QVERIFY(!NativeFile::openForWriting(file, FilePath::fromNative(folder + "/none/x")));
        // No refusal above left the QFile open.
        QVERIFY(!file.isOpen());
        TestSupport::removeTree(dir.path());
    }
};

QTEST_GUILESS_MAIN(NativeFileTest)
#include "tst_nativefile.moc"
