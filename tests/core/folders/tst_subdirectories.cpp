/*
 * Tests Subdirectories::of, which lists a folder's visible subfolders as full paths in a natural,
 * case-blind order. Each case is built by TestSupport::makeEntries from specs such as "d:" for a
 * folder, "f:" for a file and "l:name>target" for a link, and TestSupport::under prefixes the
 * expected names with the folder. Folders that cannot be listed must give an empty list, and names
 * whose bytes are not valid UTF-8 must lead back to the same folder on disk.
 */
#include "folders/Subdirectories.h"
#include "platform/FilePath.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class SubdirectoriesTest : public QObject {
    Q_OBJECT

private slots:
    void listsVisibleSubfolders_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Digit runs compare by value and case is ignored: a2, A3, a10, then B.
        QTest::newRow("numbers by value, case ignored")
            << QStringList{"d:B", "d:a10", "d:a2", "d:A3"} << QStringList{"a2", "A3", "a10", "B"};
        QTest::newRow("hidden folders and packages left out")
            << QStringList{"d:.cache", "d:Photos.app", "d:Tool.APP", "d:app", "d:keep"} << QStringList{"app", "keep"};
        QTest::newRow("files left out")
            << QStringList{"d:x", "f:x.jpg", "f:notes", "f:.hidden"} << QStringList{"x"};
        QTest::newRow("links left out, even to folders")
            << QStringList{"d:real", "f:file", "l:toReal>real", "l:toFile>file", "l:dangling>missing", "l:up>.."}
            << QStringList{"real"};
        QTest::newRow("no subfolders") << QStringList{"f:a.jpg"} << QStringList{};
    }

    void listsVisibleSubfolders()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(TestSupport::makeEntries(dir.path(), entries));
        QCOMPARE(Subdirectories::of(dir.path()), TestSupport::under(dir.path(), expected));
        // A trailing slash on the argument must give the very same paths.
        QCOMPARE(Subdirectories::of(dir.path() + QLatin1Char('/')), TestSupport::under(dir.path(), expected));
    }

    void folderThatCannotBeListedHasNone()
    {
        QTemporaryDir dir;
        QVERIFY(TestSupport::makeEntries(dir.path(), {"d:gone/sub", "f:file", "d:locked/sub"}));
        QVERIFY(QDir(dir.path() + QStringLiteral("/gone")).removeRecursively());
        QVERIFY(Subdirectories::of(dir.path() + QStringLiteral("/gone")).isEmpty());
        QVERIFY(Subdirectories::of(dir.path() + QStringLiteral("/file")).isEmpty());

        const QString locked = dir.path() + QStringLiteral("/locked");
        // The parent stays open so only locked itself blocks listing.
        QVERIFY(::chmod(dir.path().toUtf8().constData(), 0755) == 0);
        QVERIFY(::chmod(locked.toUtf8().constData(), 0) == 0);
        // Root could still list a folder with mode 0, so the check runs with privileges dropped;
        // an empty optional means that was not possible.
        const std::optional<bool> checked =
            TestSupport::asUnprivilegedUser([&locked] { return Subdirectories::of(locked).isEmpty(); });
        if (!checked)
            QSKIP("cannot drop root privileges here");
        QVERIFY(*checked);
        ::chmod(locked.toUtf8().constData(), 0755);
    }

    void nameThatIsNotUtf8KeepsItsBytes()
    {
        QTemporaryDir dir;
        const QByteArray root = FilePath::toNative(dir.path());
        // The two names differ only in one byte that is not valid UTF-8 on its own, so a lossy
        // conversion could merge them.
        QVERIFY(::mkdir(root + "/caf\xe9", 0755) == 0);
        QVERIFY(::mkdir(root + "/caf\xe8", 0755) == 0);
        QVERIFY(::mkdir(root + "/caf\xe9/inner", 0755) == 0);

        QList<QByteArray> found;
        for (const QString& path : Subdirectories::of(dir.path()))
            found.append(FilePath::toNative(path));
        // Sorted by bytes because listing order is not what this test checks.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, (QList<QByteArray>{root + "/caf\xe8", root + "/caf\xe9"}));
        // The path reaches that very folder, not its twin.
        const QString e9 = FilePath::fromNative(found.last());
        QCOMPARE(Subdirectories::of(e9), QStringList{e9 + QStringLiteral("/inner")});
        TestSupport::removeTree(dir.path());
    }
};

QTEST_GUILESS_MAIN(SubdirectoriesTest)
#include "tst_subdirectories.moc"
