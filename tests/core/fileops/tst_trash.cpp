#include "fileops/Trash.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include "FullDisk.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file;
    return NativeFile::openForReading(file, path) ? file.readAll() : QByteArray();
}

bool writeAt(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool existsAt(const QString& path)
{
    struct stat info {};
    return ::lstat(FilePath::toNative(path).constData(), &info) == 0;
}

dev_t deviceOf(const QString& path)
{
    struct stat info {};
    ::stat(FilePath::toNative(path).constData(), &info);
    return info.st_dev;
}

// The record's lines, the deletion date checked to be about now.
QByteArray pathInRecord(const QString& record)
{
    const QList<QByteArray> lines = contentsOf(record).split('\n');
    if (lines.size() != 4 || lines[0] != "[Trash Info]" || !lines[1].startsWith("Path=") || !lines[3].isEmpty())
        return "malformed";
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2]), QStringLiteral("'DeletionDate='yyyy-MM-dd'T'HH:mm:ss"));
    if (!deleted.isValid() || std::abs(deleted.secsTo(QDateTime::currentDateTime())) > 60)
        return "bad date: " + lines[2];
    return lines[1].mid(5);
}

} // namespace

class TrashTest : public QObject {
    Q_OBJECT

private slots:
    void movesToTheHomeTrash_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::newRow("plain") << QByteArray("IMG_1.JPG") << QByteArray("IMG_1.JPG")
                               << QByteArrayList{"IMG_1.JPG", "IMG_1.JPG.2"};
        QTest::newRow("space and percent") << QByteArray("a b%.jpg") << QByteArray("a%20b%25.jpg")
                                           << QByteArrayList{"a b%.jpg", "a b%.jpg.2"};
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.jpg") << QByteArray("caf%E9.jpg")
                                   << QByteArrayList{"caf\xe9.jpg", "caf\xe9.jpg.2"};
        // 253 bytes: the record's name would pass 255, so both entries are cut
        // short, between characters; the records keep the whole name.
        const QByteArray character = QString(QChar(0x7167)).toUtf8();
        const QByteArray longName = character.repeated(83) + ".JPG";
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
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/trashtest-XXXXXX"));
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        TestSupport::removeTree(trash);
        const QList<QByteArray> folders{FilePath::toNative(dir.path()) + "/one", FilePath::toNative(dir.path()) + "/two"};
        for (int i = 0; i < folders.size(); ++i) {
            QVERIFY(::mkdir(folders[i].constData(), 0755) == 0);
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
        const QString real = FilePath::canonical(dir.path()) + QStringLiteral("/real");
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        TestSupport::removeTree(trash);
        QVERIFY(QDir().mkpath(real));
        QVERIFY(TestSupport::writeFile(real + QStringLiteral("/IMG_1.JPG"), "picture"));
        QVERIFY(QFile::link(QStringLiteral("real"), dir.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(QStringLiteral("real/IMG_1.JPG"), dir.filePath(QStringLiteral("pointer.JPG"))));

        QVERIFY(Trash::moveToTrash(dir.filePath(QStringLiteral("pointer.JPG"))));
        QVERIFY(!existsAt(dir.filePath(QStringLiteral("pointer.JPG"))));
        QCOMPARE(contentsOf(real + QStringLiteral("/IMG_1.JPG")), QByteArray("picture"));

        // Through a linked folder, the record names the real place.
        QVERIFY(Trash::moveToTrash(dir.filePath(QStringLiteral("folder/IMG_1.JPG"))));
        QVERIFY(!existsAt(real + QStringLiteral("/IMG_1.JPG")));
        QCOMPARE(contentsOf(trash + QStringLiteral("/files/IMG_1.JPG")), QByteArray("picture"));
        QCOMPARE(pathInRecord(trash + QStringLiteral("/info/IMG_1.JPG.trashinfo")),
                 FilePath::toNative(real + QStringLiteral("/IMG_1.JPG")).toPercentEncoding("/"));
    }

    // A memory card: its own trash at its top, records relative to that.
    void movesToTheTrashOfAnotherMount()
    {
        TestSupport::FullDisk card(1 << 20);
        QVERIFY(card.isValid());
        if (deviceOf(card.path()) == deviceOf(QDir::homePath()))
            QSKIP("no other mount here (mounting a tmpfs needs root)");
        const QString file = card.path() + QStringLiteral("/IMG_1.JPG");
        QVERIFY(TestSupport::writeFile(file, "picture"));

        QVERIFY(Trash::moveToTrash(file));

        const QString trash = FilePath::folderOf(card.path()) + QStringLiteral("/.Trash-%1").arg(::getuid());
        QVERIFY(!existsAt(file));
        QCOMPARE(contentsOf(trash + QStringLiteral("/files/IMG_1.JPG")), QByteArray("picture"));
        QCOMPARE(pathInRecord(trash + QStringLiteral("/info/IMG_1.JPG.trashinfo")), QByteArray("files/IMG_1.JPG"));
        struct stat info {};
        QVERIFY(::lstat(FilePath::toNative(trash).constData(), &info) == 0);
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
        QVERIFY(card.fill(0));

        QVERIFY(!Trash::moveToTrash(file));
        QVERIFY(!Trash::moveToTrash(card.path() + QStringLiteral("/missing.JPG")));

        QCOMPARE(contentsOf(file), QByteArray("picture"));
        const QString trash = FilePath::folderOf(card.path()) + QStringLiteral("/.Trash-%1").arg(::getuid());
        QVERIFY(QDir(trash + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QDir(trash + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TrashTest)
#include "tst_trash.moc"
