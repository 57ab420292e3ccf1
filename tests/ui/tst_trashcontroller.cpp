/*
 * Tests TrashController running on a concurrent WorkQueue inside a temporary home. trash() reports
 * the moved entries through onMoved and then the trashed paths and failure count through onFinish.
 * putBack() restores entries one file at a time and reports through onPutBackFinish what came back
 * and what stayed. The Strings::Trash helpers turn the entries that stayed into a title and one
 * line per file.
 */
#include "Strings.h"
#include "TrashController.h"
#include "platform/FilePath.h"
#include "platform/WorkQueue.h"

#include "HomeOnTmpfs.h"
#include "TestSupport.h"

#include <QWidget>
#include <QtTest>

#include <cerrno>

namespace {

// An unreadable or missing file yields an empty array, which compares unequal to any expected
// content.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TrashControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The move hands over what putBack() needs; the put-back goes file by
    // file, leaving in the Trash the one whose name was taken meanwhile.
    void putsBackWhatItMoved()
    {
        TestSupport::HomeOnTmpfs home;
        QVERIFY(home.isValid());
        // The middle path is never written, so it is the one file that cannot be moved.
        const QStringList urls{home.photos() + QStringLiteral("/IMG_1.JPG"), home.photos() + QStringLiteral("/missing.JPG"),
                               home.photos() + QStringLiteral("/IMG_2.JPG")};
        QVERIFY(TestSupport::writeFile(urls[0], "one"));
        QVERIFY(TestSupport::writeFile(urls[2], "two"));
        WorkQueue queue(QStringLiteral("test"), WorkQueue::Kind::Concurrent);
        QWidget window;
        TrashController controller(queue);
        QList<Trash::TrashedFile> moved;
        QStringList trashed;
        // The -1 start makes an onFinish that never ran distinguishable from a real failure count.
        qsizetype failed = -1;
        bool movedFirst = false;
        controller.onMoved = [&](const QList<Trash::TrashedFile>& files) { moved = files; };
        controller.onFinish = [&](const QStringList& files, qsizetype failedCount, qsizetype) {
            // This records whether onMoved had already filled moved when onFinish ran, which
            // checks the order of the two callbacks.
            movedFirst = !moved.isEmpty();
            trashed = files;
            failed = failedCount;
        };

        controller.trash(urls, &window);
        // QTRY_VERIFY keeps running the event loop until the work is done, with Qt's default
        // 5-second timeout.
        QTRY_VERIFY(!controller.isRunning());
        QVERIFY(movedFirst);
        // The trashed list and the moved entries keep the input order and skip the missing file.
        QCOMPARE(trashed, (QStringList{urls[0], urls[2]}));
        QCOMPARE(failed, 1);
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved[0].originalPath, urls[0]);
        QCOMPARE(moved[1].originalPath, urls[2]);

        // Writing a new file at IMG_2's original path takes its name, so restoring that entry must
        // fail with nameTaken and leave "newer" untouched.
        QVERIFY(TestSupport::writeFile(urls[2], "newer"));
        QList<Trash::TrashedFile> restored;
        QList<Trash::NotPutBack> notRestored;
        bool finished = false;
        controller.onPutBackFinish = [&](const QList<Trash::TrashedFile>& back, const QList<Trash::NotPutBack>& left) {
            restored = back;
            notRestored = left;
            finished = true;
        };
        controller.putBack(moved, &window);
        // isRunning() is already true when putBack() returns, so the restore runs asynchronously
        // and only the callback signals its end.
        QVERIFY(controller.isRunning());
        QTRY_VERIFY(finished);
        QVERIFY(!controller.isRunning());

        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored[0].originalPath, urls[0]);
        QCOMPARE(contentsOf(urls[0]), QByteArray("one"));
        QCOMPARE(notRestored.size(), 1);
        // The entry that stayed is identified by its entry path in the Trash, not by its original
        // path.
        QCOMPARE(notRestored[0].file.entryPath, moved[1].entryPath);
        QCOMPARE(notRestored[0].result.status, Trash::PutBackResult::nameTaken);
        QCOMPARE(contentsOf(urls[2]), QByteArray("newer"));
        QCOMPARE(Strings::Trash::putBackFailedTitle(notRestored.size()), QStringLiteral("无法放回 1 个文件"));
        QCOMPARE(Strings::Trash::putBackFailedInfo(notRestored), QStringLiteral("IMG_2.JPG：原位置已有同名文件"));
    }

    // One line a file, with its name as it is on disk, up to ten.
    void reportsWhyEachFileStayed()
    {
        // Builds an entry whose original path is /photos/ plus raw file-name bytes passed through
        // FilePath::fromNative; its other two fields are left empty, and it carries a status plus
        // an errno for failed.
        const auto left = [](const QByteArray& name, Trash::PutBackResult::Status status, int error = 0) {
            return Trash::NotPutBack{{QStringLiteral("/photos/") + FilePath::fromNative(name), {}, {}}, {status, error}};
        };
        // The first name holds a byte that is not valid UTF-8 on its own; the message shows it as
        // the escape \xE9, so the name reads as it is on disk.
        QList<Trash::NotPutBack> files{left("caf\xe9.jpg", Trash::PutBackResult::notInTrash),
                                       left("IMG_2.JPG", Trash::PutBackResult::folderGone),
                                       left("IMG_3.JPG", Trash::PutBackResult::failed, EACCES)};
        // Each status has its own reason text, and failed with EACCES is reported as a permissions
        // problem.
        QCOMPARE(Strings::Trash::putBackFailedInfo(files), QStringLiteral("caf\\xE9.jpg：已不在废纸篓中\n"
                                                                          "IMG_2.JPG：原来所在的文件夹已不存在\n"
                                                                          "IMG_3.JPG：权限不够"));
        // 3 + 9 = 12 entries. The message lists the first ten, one line each, then a summary line,
        // giving 11 lines.
        for (int i = 0; i < 9; ++i)
            files.append(left("IMG_9.JPG", Trash::PutBackResult::nameTaken));
        const QStringList lines = Strings::Trash::putBackFailedInfo(files).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 11);
        // lines[9] is the tenth file, and lines[10] counts the 12 − 10 = 2 files that were not
        // listed.
        QCOMPARE(lines[9], QStringLiteral("IMG_9.JPG：原位置已有同名文件"));
        QCOMPARE(lines[10], QStringLiteral("另有 2 个文件未能放回。"));
    }
};

QTEST_MAIN(TrashControllerTest)
#include "tst_trashcontroller.moc"
