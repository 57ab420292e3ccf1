#include "fileops/StagedFile.h"
#include "platform/FilePath.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class StagedFileTest : public QObject {
    Q_OBJECT

private slots:
    void takesAFreeName()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("IMG_1.JPG"));
        {
            StagedFile staged(dir.path());
            QVERIFY(staged.isValid());
            QCOMPARE(::write(staged.descriptor(), "ours", 4), 4);
            QVERIFY(staged.place(target));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_1.JPG"});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("ours"));
    }

    // A file that another program put at the name after it was chosen.
    void neverReplacesAFileThatAppeared()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("IMG_1.JPG"));
        {
            StagedFile staged(dir.path());
            QCOMPARE(::write(staged.descriptor(), "ours", 4), 4);
            QVERIFY(TestSupport::writeFile(target, "theirs"));
            QVERIFY(!staged.place(target));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_1.JPG"});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("theirs"));
    }

    void unplacedLeavesNothing()
    {
        QTemporaryDir dir;
        {
            StagedFile staged(dir.path());
            QVERIFY(staged.isValid());
            QVERIFY(QFile::exists(staged.path()));
        }
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(StagedFileTest)
#include "tst_stagedfile.moc"
