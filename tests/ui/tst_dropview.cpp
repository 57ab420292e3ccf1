/*
 * Checks DropView::targetDirectory, which picks a folder to open from the URLs in dropped mime
 * data. The first existing folder wins over any image. Failing that, the folder of a dropped JPEG
 * is chosen. Text files, names without an extension, missing folders, web links and plain text
 * give no folder. Each row builds file URLs under a fresh temporary folder holding A, B and a
 * folder whose name is not UTF-8.
 */
#include "DropView.h"

#include "TestSupport.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class DropViewTest : public QObject {
    Q_OBJECT

private slots:
    void targetDirectory_data()
    {
        QTest::addColumn<QStringList>("paths"); // relative to the fixture; "http:" marks a web link
        QTest::addColumn<QString>("expected");  // relative; empty for none
        QTest::newRow("one folder") << QStringList{"A"} << "A";
        QTest::newRow("two folders: the first") << QStringList{"B", "A"} << "B";
        QTest::newRow("a JPEG: its folder") << QStringList{"A/x.jpg"} << "A";
        QTest::newRow("image then folder: the folder") << QStringList{"A/x.jpg", "B"} << "B";
        QTest::newRow("a text file") << QStringList{"A/notes.txt"} << "";
        QTest::newRow("no extension") << QStringList{"A/README"} << "";
        QTest::newRow("no extension with a folder") << QStringList{"A/README", "B"} << "B";
        QTest::newRow("a folder that is gone") << QStringList{"Gone"} << "";
        QTest::newRow("a web link") << QStringList{"http:"} << "";
        QTest::newRow("a web link and a folder: the folder") << QStringList{"http:", "A"} << "A";
        QTest::newRow("a web link and an image: its folder") << QStringList{"http:", "A/x.jpg"} << "A";
        // Names that are not UTF-8 come as percent-encoded bytes.
        QTest::newRow("a folder not UTF-8") << QStringList{FilePath::fromNative("D\xe9")} << FilePath::fromNative("D\xe9");
        QTest::newRow("an image not UTF-8") << QStringList{FilePath::fromNative("D\xe9/caf\xe8.jpg")}
                                           << FilePath::fromNative("D\xe9");
    }

    void targetDirectory()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/A"));
        QDir().mkpath(dir.path() + QStringLiteral("/B"));
        // A QString path cannot carry a lone byte that is not UTF-8, so this folder is made with
        // the native mkdir on encoded bytes; a result of 0 means it was created.
        QCOMPARE(::mkdir(QFile::encodeName(dir.path()) + "/D\xe9", 0755), 0);
        // None of the listed files is written and only the folders exist, so a file is judged by
        // its path alone, while a folder must be on disk ("Gone" gives nothing).
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(path == QLatin1String("http:") ? QUrl(QStringLiteral("https://example.org/a.jpg"))
                                                       : FilePath::toURL(dir.path() + QLatin1Char('/') + path));
        QMimeData data;
        data.setUrls(urls);
        // An empty optional means no URL in the drop leads to a folder.
        const auto target = DropView::targetDirectory(&data);
        if (expected.isEmpty())
            QVERIFY(!target);
        else
            QCOMPARE(target, std::optional<QString>(dir.path() + QLatin1Char('/') + expected));
        TestSupport::removeTree(dir.path());
    }

    void plainTextIsRefused()
    {
        QMimeData data;
        data.setText(QStringLiteral("/tmp"));
        // Only URLs count: a path given as text is not read as a folder.
        QVERIFY(!DropView::targetDirectory(&data));
    }
};

QTEST_MAIN(DropViewTest)
#include "tst_dropview.moc"
