#include "fileops/StagedFile.h"
#include "platform/FilePath.h"

#include "ExfatCard.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <unistd.h>

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stages "ours" in `folder`, then places it at IMG_1.JPG, which holds
// "theirs" by then (as if another program had just taken it), and at
// "IMG_1 (2).JPG" after that.
bool placeBesideTheirs(const QString& folder, StagedFile::Way firstWay)
{
    StagedFile staged(folder);
    staged.setFirstWay(firstWay);
    if (!staged.isValid() || ::write(staged.descriptor(), "ours", 4) != 4
        || !TestSupport::writeFile(folder + QStringLiteral("/IMG_1.JPG"), "theirs"))
        return false;
    if (staged.place(folder + QStringLiteral("/IMG_1.JPG")) || errno != EEXIST)
        return false;
    return staged.place(folder + QStringLiteral("/IMG_1 (2).JPG"));
}

} // namespace

class StagedFileTest : public QObject {
    Q_OBJECT

private slots:
    // Each way a file system may leave us: a name taken meanwhile is never
    // replaced, and the same file then takes another name.
    void placesWithoutReplacing_data()
    {
        QTest::addColumn<StagedFile::Way>("firstWay");
        QTest::newRow("rename without replacing") << StagedFile::Way::renameNoReplace;
        QTest::newRow("no such rename: hard link") << StagedFile::Way::hardLink;
        QTest::newRow("neither: reserved name") << StagedFile::Way::reservedName;
    }

    void placesWithoutReplacing()
    {
        QFETCH(StagedFile::Way, firstWay);
        QTemporaryDir dir;
        QVERIFY(placeBesideTheirs(dir.path(), firstWay));
        QCOMPARE(entriesOf(dir.path()), QStringList({"IMG_1 (2).JPG", "IMG_1.JPG"}));
        QCOMPARE(contentsOf(dir.filePath(QStringLiteral("IMG_1.JPG"))), QByteArray("theirs"));
        QCOMPARE(contentsOf(dir.filePath(QStringLiteral("IMG_1 (2).JPG"))), QByteArray("ours"));
    }

    // A real card of that kind: exFAT through FUSE refuses both the
    // rename and the link.
    void placesOnAnExFATCard()
    {
        TestSupport::ExfatCard card;
        if (!card.isValid())
            QSKIP("no exFAT card can be mounted here (needs exfat-fuse, exfatprogs and root)");
        QVERIFY(placeBesideTheirs(card.path(), StagedFile::Way::renameNoReplace));
        QCOMPARE(entriesOf(card.path()), QStringList({"IMG_1 (2).JPG", "IMG_1.JPG"}));
        QCOMPARE(contentsOf(card.path() + QStringLiteral("/IMG_1.JPG")), QByteArray("theirs"));
        QCOMPARE(contentsOf(card.path() + QStringLiteral("/IMG_1 (2).JPG")), QByteArray("ours"));
    }

    void unplacedLeavesNothing()
    {
        QTemporaryDir dir;
        {
            StagedFile staged(dir.path());
            QVERIFY(staged.isValid());
            QVERIFY(QFile::exists(staged.path()));
        }
        QVERIFY(entriesOf(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(StagedFileTest)
#include "tst_stagedfile.moc"
