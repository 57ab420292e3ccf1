/*
 * Checks that ratings and colour labels stored in image metadata reach the rating store and the
 * grid cells after a folder loads. Each test builds its own folder of two JPEGs: one carries an
 * Exif rating of 4, the other an XMP rating of -1 and a green label. It then launches a delegate
 * on that folder under a given sort. verifyMarks is the shared check on the store. init resets
 * settings before each test, and only loadSortedByCaptureDate picks its sort before launch.
 */
#include "AppDelegate.h"
#include "GridController.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "core/imageio/ImageFixtures.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Ratings and labels the camera or another tool wrote into the files reach the
// grid after every load, whatever the sort.
class EmbeddedMarksAppTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;

    // A camera JPEG rated 4 in its Exif, and one another tool rejected and
    // labelled green in its XMP packet.
    QString makeFolder(const QString& name)
    {
        // Each test passes its own folder name, since m_root and its folders outlive the
        // individual tests.
        const QString folder = m_root.filePath(name);
        QDir().mkpath(folder);
        ImageFixtures::jpegWithExif(folder + QStringLiteral("/camera.jpg"), [](Exiv2::ExifData& data) {
            data["Exif.Photo.DateTimeOriginal"] = "2021:07:04 18:30:00";
            data["Exif.Image.Rating"] = uint16_t(4);
        });
        const QString tool = ImageFixtures::jpegWithExif(folder + QStringLiteral("/tool.jpg"), [](Exiv2::ExifData& data) {
            data["Exif.Photo.DateTimeOriginal"] = "2021:07:05 18:30:00";
        });
        // The file is reopened and its metadata read first, so writing the XMP packet keeps the
        // Exif date already in it.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(tool).toStdString());
        image->readMetadata();
        Exiv2::XmpData xmp;
        // An XMP rating of -1 marks the file rejected; the store is expected to report it as -1.
        xmp["Xmp.xmp.Rating"] = "-1";
        xmp["Xmp.xmp.Label"] = "Green";
        image->setXmpData(xmp);
        image->writeMetadata();
        return folder;
    }

    // The folder handed over at start-up, loaded.
    static std::unique_ptr<AppDelegate> open(const QString& folder)
    {
        auto delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching({folder});
        // QVERIFY cannot be used in a function that returns a value, so a timed-out wait ends the
        // run with qFatal instead.
        if (!QTest::qWaitFor([&] {
                // All three conditions are needed: the right folder, both files listed, and the
                // scan finished.
                return delegate->library().currentDirectory() == folder && delegate->library().items().size() == 2
                       && !delegate->library().isLoading();
            }))
            qFatal("the test folder did not load");
        return delegate;
    }

    static void verifyMarks(AppDelegate& delegate, const QString& folder)
    {
        RatingStore& store = delegate.ratingStore();
        // QTRY because the marks may arrive after the load itself completes.
        QTRY_COMPARE(store.rating(folder + QStringLiteral("/camera.jpg")), 4);
        QTRY_COMPARE(store.rating(folder + QStringLiteral("/tool.jpg")), -1);
        QCOMPARE(store.label(folder + QStringLiteral("/tool.jpg")), ColourLabel::green);
        // The camera file carries no label, so none is expected.
        QCOMPARE(store.label(folder + QStringLiteral("/camera.jpg")), ColourLabel::none);
    }

private slots:
    void initTestCase() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }
    void init() { TestSupport::freshSettings(); }

    void loadSortedByCaptureDate()
    {
        Settings().setSortKey(SortKey::captureDate);
        const QString folder = makeFolder(QStringLiteral("Loaded"));
        verifyMarks(*open(folder), folder);
    }

    // Sorted by name, the cells show them once the files are read in the background.
    void shownUnderANameSort()
    {
        const QString folder = makeFolder(QStringLiteral("ByName"));
        const std::unique_ptr<AppDelegate> delegate = open(folder);
        GridCollectionView* grid = delegate->grid().view();
        // Cells are keyed by section and item; value() yields null for a cell not on screen, hence
        // the checks before use.
        const auto cell = [grid](int item) { return grid->visibleCells().value({0, item}); };
        // Under the name sort, camera.jpg comes first and tool.jpg second.
        QTRY_VERIFY(cell(0) && cell(0)->view().rating() == 4);
        QTRY_VERIFY(cell(1) && cell(1)->view().rating() == -1);
        QCOMPARE(cell(1)->view().label(), ColourLabel::green);
        verifyMarks(*delegate, folder);
    }

    // The dates read at the load serve the capture-date sort.
    void switchingToCaptureDate()
    {
        const QString folder = makeFolder(QStringLiteral("Switched"));
        const std::unique_ptr<AppDelegate> delegate = open(folder);
        WindowSupport::chooseCommand(delegate->window(), QStringLiteral("按拍摄日期"));
        // Waits until the capture date of the first item has been filled in after the sort change.
        QTRY_VERIFY(delegate->library().items().first().captureDate.has_value());
        verifyMarks(*delegate, folder);
    }
};

QTEST_MAIN(EmbeddedMarksAppTest)
#include "tst_embeddedmarks.moc"
