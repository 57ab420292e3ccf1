/*
 * Checks FilePath's conversions between native byte paths and QString. fromNative() must keep
 * bytes that are not valid UTF-8 so that toNative() returns them unchanged, and file URLs must
 * carry them too. Such names stay apart from each other and from real replacement characters.
 * absolute(), canonical(), folderOf() and fileNameOf() are checked to work on those bytes,
 * including a working folder with such a name.
 */
#include "platform/FilePath.h"

#include "TestSupport.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FilePathTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a kind of invalid UTF-8, next to plain ASCII and valid multibyte rows; every
    // one must come back byte for byte.
    void nativeBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("/photos/IMG_0001.JPG");
        QTest::newRow("utf-8") << QByteArray("/照片/café.jpg");
        QTest::newRow("latin-1 byte") << QByteArray("/photos/caf\xe9.jpg");
        QTest::newRow("two invalid bytes") << QByteArray("caf\xe8\xe9");
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xb3\xa9z");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xafz");
        QTest::newRow("cut sequence") << QByteArray("\xe6\x97");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("valid four bytes") << QByteArray("\xf0\x9f\x93\xb7.heic");
    }
    void nativeBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QString path = FilePath::fromNative(bytes);
        QCOMPARE(FilePath::toNative(path), bytes);
        QCOMPARE(FilePath::toURL(path).isValid(), true);
        // fromURL is given an absolute path, so rows without a leading slash get one both before
        // toURL and in the expected value.
        QCOMPARE(FilePath::fromURL(FilePath::toURL(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path)),
                 path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    }

    void namesThatDifferOnlyInInvalidBytesStayDistinct()
    {
        const QString e9 = FilePath::fromNative("caf\xe9.jpg");
        const QString e8 = FilePath::fromNative("caf\xe8.jpg");
        // A name that really holds U+FFFD, as UTF-8 bytes.
        const QString replacement = QString::fromUtf8("caf\xef\xbf\xbd.jpg");
        QVERIFY(e9 != e8);
        QVERIFY(e9 != replacement && e8 != replacement);
        // Each invalid byte shows as \x and two uppercase hex digits.
        QCOMPARE(FilePath::displayName(e9), QStringLiteral("caf\\xE9.jpg"));
        QCOMPARE(FilePath::displayName(e8), QStringLiteral("caf\\xE8.jpg"));
        QVERIFY(FilePath::hasInvalidBytes(e9));
        QVERIFY(!FilePath::hasInvalidBytes(replacement));
        QCOMPARE(FilePath::displayName(replacement), replacement);
    }

    void canonicalResolvesLinksByBytes()
    {
        QTemporaryDir dir;
        const QByteArray base = dir.path().toUtf8();
        const QByteArray target = base + "/caf\xe9";
        QCOMPARE(::mkdir(target.constData(), 0755), 0);
        QCOMPARE(::symlink(target.constData(), (base + "/link").constData()), 0);
        // Reached through the link and a "." part; canonical() must return the real folder's
        // bytes.
        const QString viaLink = FilePath::fromNative(base + "/link/./x.jpg");
        const int fd = ::open((target + "/x.jpg").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QCOMPARE(FilePath::toNative(FilePath::canonical(viaLink)), target + "/x.jpg");
        // A file that does not exist keeps its cleaned absolute path.
        QCOMPARE(FilePath::toNative(FilePath::canonical(FilePath::fromNative(target + "/../caf\xe9/none.jpg"))),
                 target + "/none.jpg");
        TestSupport::removeTree(dir.path());
    }

    // Relative to a working folder whose own name is not UTF-8.
    void absoluteKeepsTheWorkingFolderBytes()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QString previous = QDir::currentPath();
        QCOMPARE(::chdir(folder.constData()), 0);
        // "a/.." cancels out, leaving b with its invalid byte under the working folder.
        const QByteArray relative = FilePath::toNative(FilePath::absolute(FilePath::fromNative("a/../b\xe8.jpg")));
        const QByteArray dot = FilePath::toNative(FilePath::absolute(QStringLiteral(".")));
        // Restored before the checks, since a failing check returns and would leave the process in
        // the temporary folder.
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(relative, folder + "/b\xe8.jpg");
        QCOMPARE(dot, folder);
        // ".", the doubled slash and the trailing slash go, and the invalid byte stays.
        QCOMPARE(FilePath::toNative(FilePath::absolute(FilePath::fromNative("/x/./caf\xe9//y/"))), QByteArray("/x/caf\xe9/y"));
        TestSupport::removeTree(dir.path());
    }

    void foldersAndNames()
    {
        const QString path = FilePath::fromNative("/a/caf\xe9/b.jpg");
        QCOMPARE(FilePath::toNative(FilePath::folderOf(path)), QByteArray("/a/caf\xe9"));
        QCOMPARE(FilePath::fileNameOf(path), QStringLiteral("b.jpg"));
        // A file at the root has "/" as its folder, not an empty string.
        QCOMPARE(FilePath::folderOf(QStringLiteral("/x.jpg")), QStringLiteral("/"));
    }
};

QTEST_GUILESS_MAIN(FilePathTest)
#include "tst_filepath.moc"
