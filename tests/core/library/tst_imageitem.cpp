/*
 * Checks which file paths ImageItem treats as images, how it splits a path into name and stem, and
 * how a capture date changes an item. Items made by fromFile start with no capture date and with
 * its lookup marked as not yet done. withCaptureDate records that the lookup was done, even when
 * it found no date. Equality compares every field, including this resolved flag and the sub-second
 * part of the time.
 */
#include "library/ImageItem.h"

#include <QtTest>

class ImageItemTest : public QObject {
    Q_OBJECT

private slots:
    void imageTest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isImage");
        // Extensions are matched whatever their case.
        QTest::newRow("upper-case JPG") << "/p/photo.JPG" << true;
        QTest::newRow("mixed-case Jpg") << "/p/IMG.Jpg" << true;
        QTest::newRow("camera raw CR3") << "/p/IMG_0042.CR3" << true;
        QTest::newRow("3fr through the set") << "/p/shot.3FR" << true;
        QTest::newRow("x3f through the set") << "/p/shot.x3f" << true;
        QTest::newRow("every raw in the set") << "/p/a.ptx" << true;
        // Counts as an image although it is not a camera raw format.
        QTest::newRow("registry-only image type") << "/p/icon.svg" << true;
        QTest::newRow("archive") << "/p/archive.tar.gz" << false;
        QTest::newRow("no extension") << "/p/README" << false;
        // A trailing dot leaves an empty extension, which is not an image.
        QTest::newRow("trailing dot") << "/p/photo." << false;
        QTest::newRow("sidecar") << "/p/IMG_1.xmp" << false;
        // Only the last path component is checked, so a dot in a folder name does not count.
        QTest::newRow("dot in folder only") << "/p/holiday.jpg/notes" << false;
    }

    void imageTest()
    {
        QFETCH(QString, path);
        QFETCH(bool, isImage);
        QCOMPARE(ImageItem::isSupportedImage(path), isImage);
    }

    void extensionSet()
    {
        const QSet<QString>& set = ImageItem::supportedExtensions();
        // The count is fixed here, so adding or removing an extension means changing this number
        // too; every entry is stored lower-case and without its dot.
        QCOMPARE(set.size(), 37);
        for (const QString& extension : set) {
            QCOMPARE(extension, extension.toLower());
            QVERIFY(!extension.startsWith(QLatin1Char('.')));
        }
    }

    void nameAndStem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("upper-case extension") << "/p/photo.JPG" << "photo.JPG" << "photo";
        // The stem drops only the last extension: "a.b.jpg" gives "a.b".
        QTest::newRow("two dots") << "/p/a.b.jpg" << "a.b.jpg" << "a.b";
        QTest::newRow("raw") << "/p/IMG_0042.CR3" << "IMG_0042.CR3" << "IMG_0042";
        QTest::newRow("no extension") << "/p/README" << "README" << "README";
        QTest::newRow("non-ASCII") << "/照片/海边 1.heic" << "海边 1.heic" << "海边 1";
    }

    void nameAndStem()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, stem);
        // fromFile sets the url, name and stem from the path alone and takes the modification time
        // as given.
        const ImageItem item = ImageItem::fromFile(path, Timestamps::fromUnix(1, 0));
        QCOMPARE(item.url, path);
        QCOMPARE(item.name, name);
        QCOMPARE(item.stem, stem);
        QVERIFY(!item.captureDate);
        QVERIFY(!item.captureDateResolved);
    }

    void equalityComparesAllFields()
    {
        const ImageItem scanned = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(100, 5));
        QCOMPARE(scanned, ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(100, 5)));
        // Resolved without a date differs from not yet looked up.
        QVERIFY(scanned != scanned.withCaptureDate(std::nullopt));
        QVERIFY(scanned.withCaptureDate(std::nullopt) != scanned.withCaptureDate(Timestamps::fromUnix(50, 0)));
        // Sub-second precision is kept.
        QVERIFY(scanned != ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(100, 6)));
    }

    void effectiveDate()
    {
        // The effective date falls back to the modification time whenever no capture date is
        // known, whether the lookup has been done or not.
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(100, 0));
        QCOMPARE(item.effectiveDate(), Timestamps::fromUnix(100, 0));
        QCOMPARE(item.withCaptureDate(std::nullopt).effectiveDate(), Timestamps::fromUnix(100, 0));
        QCOMPARE(item.withCaptureDate(Timestamps::fromUnix(7, 0)).effectiveDate(), Timestamps::fromUnix(7, 0));
    }
};

QTEST_GUILESS_MAIN(ImageItemTest)
#include "tst_imageitem.moc"
