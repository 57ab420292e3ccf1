/*
 * Runs the whole application on a temporary folder holding three JPEGs and three files named as
 * RAWs, to check that a RAW and a JPEG sharing a stem are shown, marked and listed as one shot.
 * open() resets settings, launches an AppDelegate on the folder and blocks until the library has
 * loaded and the window is active; cleanup() drops the delegate so each test launches its own. The
 * tests click grid cells, press keys or choose menu items on the window, then read ratings,
 * labels, the sidecar, cell views, inspector text and the footer back. Pairing ignores case in
 * this data: IMG_3.jpg goes with img_3.cr2.
 */
#include "AppDelegate.h"
#include "inspector/InspectorController.h"

#include "MainMenuBar.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"

#include "imageio/ImageWriter.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"
#include "ratings/XMPSidecar.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

// RAW+JPEG as one shot in the grid: one cell, one key press for both files.
class ShotsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Owns the running application; reset after every test, so no window or store outlives the
    // test that made it.
    std::unique_ptr<AppDelegate> m_delegate;

    QString file(const QString& name) const { return m_folder.filePath(name); }

    AppDelegate& open()
    {
        // Settings start fresh, so no test sees a setting another one left behind.
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder.path()});
        AppDelegate& delegate = *m_delegate;
        // Waits until items are present and loading has ended; qFatal stops the whole run, since
        // no test can go on without the folder.
        if (!QTest::qWaitFor([&] { return !delegate.library().items().isEmpty() && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    // Names of the shown items in display order; a merged shot appears once, under its JPEG's
    // name.
    static QStringList shown(AppDelegate& delegate)
    {
        QStringList names;
        for (const ImageItem& item : delegate.context().visibleItems())
            names.append(item.name);
        return names;
    }

private slots:
    void initTestCase()
    {
        // The three JPEGs get real image data; the RAW names only get a few placeholder bytes.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        for (const char* name : {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.jpg"})
            QVERIFY(ImageWriter::writeJPEG(image, file(QString::fromLatin1(name)), 80));
        for (const char* name : {"IMG_1.CR2", "img_3.cr2", "IMG_4.CR2"})
            QVERIFY(TestSupport::writeFile(file(QString::fromLatin1(name)), "not a real raw"));
    }

    void cleanup() { m_delegate.reset(); }

    void aShotIsOneCellAndOneKeyMarksBothFiles()
    {
        AppDelegate& delegate = open();
        // Four cells from six files: IMG_1 and IMG_3 each merge a JPEG and a RAW, IMG_2 has only a
        // JPEG and IMG_4 only a RAW; the footer gives both counts.
        QCOMPARE(shown(delegate), QStringList({"IMG_1.JPG", "IMG_2.JPG", "IMG_3.jpg", "IMG_4.CR2"}));
        QVERIFY(delegate.windowController().footerText().startsWith(QStringLiteral("共 4 张图片（6 个文件）")));

        GridCollectionView* grid = delegate.grid().view();
        // Clicking the first cell selects the IMG_1 shot, so the keys that follow act on it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect({0, 0}).center());
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_4);
        RatingStore& store = delegate.ratingStore();
        QCOMPARE(store.rating(file(QStringLiteral("IMG_1.JPG"))), 4);
        QCOMPARE(store.rating(file(QStringLiteral("IMG_1.CR2"))), 4);
        // Key 7 sets a colour label, read back from the RAW half as yellow.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_7);
        QCOMPARE(store.label(file(QStringLiteral("IMG_1.CR2"))), ColourLabel::yellow);
        // Waits for the writes so the sidecar below is read from disk complete.
        store.waitForWrites();
        // One sidecar for the two, as other tools expect.
        QFile sidecar(file(QStringLiteral("IMG_1.xmp")));
        QVERIFY(sidecar.open(QIODevice::ReadOnly));
        // An empty optional here would mean the sidecar held no values that could be read.
        const std::optional<XMPSidecar::Values> values = XMPSidecar::values(QString::fromUtf8(sidecar.readAll()));
        QVERIFY(values);
        QCOMPARE(values->rating, 4);
        QCOMPARE(values->label, ColourLabel::yellow);

        // Undo takes both back, as one step.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        // Two undos: the first takes off the label, the second the rating, each for both files at
        // once, so both end at 0.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.rating(file(QStringLiteral("IMG_1.JPG"))), 0);
        QCOMPARE(store.rating(file(QStringLiteral("IMG_1.CR2"))), 0);
        store.waitForWrites();
    }

    // Set elsewhere, the files of a shot disagree: the cell shows the highest
    // rating and says so; the next key sets both.
    void filesThatDisagreeShowTheHighestUntilTheNextMark()
    {
        AppDelegate& delegate = open();
        RatingStore& store = delegate.ratingStore();
        // Only the RAW of the IMG_3 shot is rated, behind the grid's back, so its JPEG stays at 0.
        store.setRating(5, {file(QStringLiteral("img_3.cr2"))});
        // The refresh command reloads the folder, so the grid picks up what the store now holds.
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("刷新"));
        QTRY_VERIFY(!delegate.library().isLoading());
        GridCollectionView* grid = delegate.grid().view();
        // Reads the cell anew on each call rather than keeping one pointer across the refresh and
        // the key press.
        const auto cell = [grid] { return grid->visibleCells().value({0, 2}); };
        QVERIFY(cell());
        // The cell shows 5, the higher of 5 and 0, and its mark adds the sign of disagreement.
        QCOMPARE(cell()->view().rating(), 5);
        QCOMPARE(cell()->view().shotMark(), QStringLiteral("RAW+JPEG ≠"));
        QCOMPARE(grid->visibleCells().value({0, 0})->view().shotMark(), QStringLiteral("RAW+JPEG"));
        // IMG_2 is a lone JPEG, so its cell carries no shot mark.
        QCOMPARE(grid->visibleCells().value({0, 1})->view().shotMark(), QString());

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect({0, 2}).center());
        // One key on the selected shot rates both its files, which makes them agree and drops the
        // sign.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_2);
        QCOMPARE(store.rating(file(QStringLiteral("img_3.cr2"))), 2);
        QCOMPARE(store.rating(file(QStringLiteral("IMG_3.jpg"))), 2);
        QCOMPARE(cell()->view().rating(), 2);
        QCOMPARE(cell()->view().shotMark(), QStringLiteral("RAW+JPEG"));
        store.waitForWrites();
    }

    void theInspectorListsEveryFileOfTheShot()
    {
        AppDelegate& delegate = open();
        GridCollectionView* grid = delegate.grid().view();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect({0, 0}).center());
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_I, Qt::ControlModifier);
        QPlainTextEdit* text = delegate.inspector().controller().textView();
        // Polled, since the inspector's text may fill in after the shortcut returns; the RAW and
        // the JPEG each get their own file line.
        QTRY_VERIFY(text && text->toPlainText().contains(QStringLiteral("文件：IMG_1.CR2（")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("文件：IMG_1.JPG（")));
    }

    void mergingCanBeSwitchedOff()
    {
        AppDelegate& delegate = open();
        // Turns merging off, which is also written to Settings, so all six files show as separate
        // images.
        WindowSupport::chooseMenuItem(delegate.menuBar(), {QStringLiteral("显示"), QStringLiteral("合并 RAW+JPEG")});
        QCOMPARE(shown(delegate).size(), 6);
        QVERIFY(!Settings().mergePairs());
        QVERIFY(delegate.windowController().footerText().startsWith(QStringLiteral("共 6 张图片")));
        // The format filter finds a shot by its RAW too.
        WindowSupport::chooseMenuItem(delegate.menuBar(), {QStringLiteral("显示"), QStringLiteral("合并 RAW+JPEG")});
        auto* popup = delegate.window()->findChild<QComboBox*>();
        // Picking cr2 keeps IMG_1 and IMG_3, listed under their JPEG names because each has a RAW,
        // plus the lone IMG_4.CR2; IMG_2 has no RAW and drops out.
        WindowSupport::pickFormat(delegate.window(), popup->findData(QStringLiteral("cr2")));
        QCOMPARE(shown(delegate), QStringList({"IMG_1.JPG", "IMG_3.jpg", "IMG_4.CR2"}));
    }
};

QTEST_MAIN(ShotsTest)
#include "tst_shots.moc"
