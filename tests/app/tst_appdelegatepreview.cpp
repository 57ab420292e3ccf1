/*
 * Drives the preview panel end to end on a real AppDelegate, using simulated keys and mouse clicks
 * over six generated JPEGs and one empty folder. Each test calls open(), which resets the
 * settings, builds a new delegate and waits for the folder to load. The test then acts on the grid
 * or on the panel and checks the panel's caption (name plus "position / total"), its URL list,
 * focus, ratings, zoom and full-screen state. Helpers turn a flat item index into a grid index
 * path and its on-screen centre, so clicks land on real cells. cleanup() destroys the delegate
 * after every test, so each test starts with no panel.
 */
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"
#include "preview/PreviewCaption.h"
#include "preview/PreviewImageLoader.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewPanel.h"

#include "ZoomableImageView.h"

#include "imageio/ImageWriter.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A photo-like JPEG: a colour wash with a bright square, different for each index.
bool writePhoto(const QString& path, int index, QSize size = QSize(1200, 800))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wash(0, 0, size.width(), size.height());
    // Each index moves the hue by 47 degrees, wrapping at 360. Index 2 runs from hue 94 to hue
    // 154, so neighbouring photos differ in colour.
    wash.setColorAt(0, QColor::fromHsv((index * 47) % 360, 120, 200));
    wash.setColorAt(1, QColor::fromHsv((index * 47 + 60) % 360, 200, 60));
    painter.fillRect(image.rect(), wash);
    // The white square starts a third of the way in and is a sixth of the size. For 1200×800 it
    // covers 200×133 pixels at (400, 266).
    painter.fillRect(QRect(size.width() / 3, size.height() / 3, size.width() / 6, size.height() / 6), Qt::white);
    // The painter is ended before the image is encoded, so every fill is applied to the image that
    // gets written.
    painter.end();
    // Returns false when the JPEG cannot be written, which initTestCase turns into a failure.
    return ImageWriter::writeJPEG(image, path, ImageWriter::exportQuality);
}

} // namespace

// Six photos p0.jpg … p5.jpg; the preview opens over them from the grid.
class AppDelegatePreviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // m_folder holds the six shared photos and m_emptyFolder holds none; both are made once in
    // initTestCase.
    QString m_folder;
    QString m_emptyFolder;
    // Owned here and reset in cleanup(), so a test's delegate and its panel outlive the test
    // function's body but not the test.
    std::unique_ptr<AppDelegate> m_delegate;

    // Waits until the library holds exactly count items and has stopped loading, then sizes and
    // activates the window. The function returns a reference, so it cannot use QVERIFY, which
    // returns from a void function; qFatal aborts the run instead.
    AppDelegate& open(const QString& folder, qsizetype count)
    {
        // Settings are reset before the delegate is built, so it starts from defaults rather than
        // from an earlier test's choices.
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == count && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        // A fixed window size gives every run the same grid layout for the clicks below.
        delegate.window()->resize(900, 600);
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    // The six-photo folder, expecting six items.
    AppDelegate& open() { return open(m_folder, 6); }

    static void key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // The key goes to the window handle, so Qt delivers it to whichever widget in that window
        // has focus, as a real key press would.
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    static QPoint itemCenter(AppDelegate& delegate, qsizetype flat)
    {
        GridCollectionView* grid = delegate.grid().view();
        // The optional path is dereferenced without a check, so flat must lie within the visible
        // items.
        const GridIndexPath path = *delegate.context().sections().indexPath(flat);
        // Scrolling first makes the cell's visual rect lie inside the viewport, where a click can
        // reach it.
        grid->scrollToItem(path);
        return grid->visualRect(path).center();
    }

    static void clickItem(AppDelegate& delegate, qsizetype flat, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(delegate.grid().view()->viewport(), Qt::LeftButton, modifiers, itemCenter(delegate, flat));
    }

    static void doubleClickItem(AppDelegate& delegate, qsizetype flat)
    {
        QWidget* viewport = delegate.grid().view()->viewport();
        const QPoint at = itemCenter(delegate, flat);
        // As the desktop delivers it: press, release, then the second press as a double click.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }

    static PreviewPanel* shownPanel(AppDelegate& delegate)
    {
        // existingPanel() is null until a preview has been opened. A panel that exists but is
        // hidden also counts as not shown.
        PreviewPanel* panel = delegate.preview().model().existingPanel();
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // The panel is open, in front, and has the keyboard.
    static PreviewPanel& activePanel(AppDelegate& delegate)
    {
        // The run is aborted here, as in open(), because a reference must be returned.
        PreviewPanel* panel = shownPanel(delegate);
        if (!panel || !QTest::qWaitForWindowActive(panel))
            qFatal("the preview did not open in front");
        return *panel;
    }

    static QString caption(PreviewPanel& panel)
    {
        // For example "p3.jpg 2 / 3": the name, a space, then the position text.
        return panel.caption()->nameText() + QLatin1Char(' ') + panel.caption()->positionText();
    }

    // The URL of the flat-th item in the grid's visible order.
    static QString urlOf(AppDelegate& delegate, qsizetype flat) { return delegate.context().visibleItems()[flat].url; }

private slots:
    // The photos are written once and shared by every test; index i becomes p<i>.jpg.
    void initTestCase()
    {
        m_folder = m_root.path() + QStringLiteral("/Photos");
        QDir().mkpath(m_folder);
        for (int i = 0; i < 6; ++i)
            QVERIFY(writePhoto(m_folder + QStringLiteral("/p%1.jpg").arg(i), i));
        m_emptyFolder = m_root.path() + QStringLiteral("/Empty");
        QDir().mkpath(m_emptyFolder);
    }

    void cleanup() { m_delegate.reset(); }

    void doubleClickOpensOnTheItemAndPagesThroughTheSelection()
    {
        AppDelegate& delegate = open();
        clickItem(delegate, 1);
        // Ctrl-clicks add p3 and p4 to p1, so three items are selected.
        clickItem(delegate, 3, Qt::ControlModifier);
        clickItem(delegate, 4, Qt::ControlModifier);
        doubleClickItem(delegate, 3);

        PreviewPanel& panel = activePanel(delegate);
        // The preview pages only through the selection, in grid order, and starts on the
        // double-clicked p3, which is second of three.
        QCOMPARE(delegate.preview().model().urls, (QList<QString>{urlOf(delegate, 1), urlOf(delegate, 3), urlOf(delegate, 4)}));
        QCOMPARE(caption(panel), QStringLiteral("p3.jpg 2 / 3"));
        QCOMPARE(QApplication::focusWidget(), &panel);
        // The double click kept the selection it opened.
        QCOMPARE(delegate.context().selectedItems().size(), 3);

        // Paging stops at both ends: a second Right at 3/3 and a second Left at 1/3 change
        // nothing. Up steps back like Left and Down steps forward like Right.
        const QList<std::pair<Qt::Key, QString>> steps = {
            {Qt::Key_Right, "p4.jpg 3 / 3"}, {Qt::Key_Right, "p4.jpg 3 / 3"}, {Qt::Key_Up, "p3.jpg 2 / 3"},
            {Qt::Key_Left, "p1.jpg 1 / 3"},  {Qt::Key_Left, "p1.jpg 1 / 3"},  {Qt::Key_Down, "p3.jpg 2 / 3"},
        };
        for (const auto& [pressed, expected] : steps) {
            key(&panel, pressed);
            QCOMPARE(caption(panel), expected);
        }

        // The sharp image replaces the stand-in, fitted inside the screen.
        QTRY_VERIFY(panel.showsSharpImage());
        // The screen size is taken in device pixels, because the image view holds a pixel image.
        const QSize screen = panel.screen()->size() * panel.devicePixelRatioF();
        QVERIFY(panel.imageView()->image().width() <= screen.width() && panel.imageView()->image().height() <= screen.height());
    }

    void startsAtTheFirstWhenTheClickedItemIsNotShown()
    {
        AppDelegate& delegate = open();
        key(delegate.window(), Qt::Key_Space);
        key(&activePanel(delegate), Qt::Key_Space);
        // A path outside the grid, and one outside the selection: no click can
        // give them (its first press selects the item), so they are passed in.
        clickItem(delegate, 2);
        clickItem(delegate, 4, Qt::ControlModifier);
        // p0 is not among the two selected items {p2, p4}, so the preview starts on the
        // selection's first item.
        delegate.preview().toggle(GridIndexPath{0, 0});
        QCOMPARE(caption(activePanel(delegate)), QStringLiteral("p2.jpg 1 / 2"));
        key(&activePanel(delegate), Qt::Key_Escape);
        delegate.preview().toggle(GridIndexPath{3, 0});
        QCOMPARE(caption(activePanel(delegate)), QStringLiteral("p2.jpg 1 / 2"));
    }

    void spaceOpensAllFromTheFirstAndClosesFromEitherWindow_data()
    {
        QTest::addColumn<bool>("fromGrid");
        // Each row decides which window receives the closing Space.
        QTest::newRow("Space in the preview") << false;
        QTest::newRow("Space in the grid") << true;
    }

    void spaceOpensAllFromTheFirstAndClosesFromEitherWindow()
    {
        QFETCH(bool, fromGrid);
        AppDelegate& delegate = open();
        // At launch the grid has the keyboard, so the first Space reaches it.
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
        key(delegate.window(), Qt::Key_Space);
        PreviewPanel& panel = activePanel(delegate);
        // With nothing selected, Space opens all six items from p0.
        QCOMPARE(caption(panel), QStringLiteral("p0.jpg 1 / 6"));
        QCOMPARE(delegate.preview().model().urls.size(), 6);

        if (fromGrid) {
            // The panel holds the keyboard while it is open, so the grid window must be activated
            // before its Space can arrive.
            delegate.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
            key(delegate.window(), Qt::Key_Space);
        } else {
            key(&panel, Qt::Key_Space);
        }
        QVERIFY(!shownPanel(delegate));
        // The keyboard is the grid's again.
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
        // The panel object still exists after closing, and its loader has dropped every cached
        // image.
        QCOMPARE(delegate.preview().model().existingPanel()->loader().cachedCount(), 0);
    }

    void ratingKeysRateTheImageOnShow_data()
    {
        // The columns are ints, and they are cast back to key and modifier types when used.
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("rating"); // after the key, the image having 2 before
        QTest::newRow("4 rates") << int(Qt::Key_4) << int(Qt::NoModifier) << 4;
        // Shift with 1 arrives as Key_Exclam and still counts as the 1 key.
        QTest::newRow("Shift+1 (!) rates 1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("0 clears") << int(Qt::Key_0) << int(Qt::NoModifier) << 0;
        QTest::newRow("keypad 4 does not rate") << int(Qt::Key_4) << int(Qt::KeypadModifier) << 2;
        QTest::newRow("a letter does not rate") << int(Qt::Key_A) << int(Qt::NoModifier) << 2;
        // Keys 6 and up set a colour label, so the star rating stays at 2.
        QTest::newRow("6 labels and keeps the rating") << int(Qt::Key_6) << int(Qt::NoModifier) << 2;
    }

    void ratingKeysRateTheImageOnShow()
    {
        QFETCH(int, pressed);
        QFETCH(int, modifiers);
        QFETCH(int, rating);
        AppDelegate& delegate = open();
        const QString shown = urlOf(delegate, 3);
        clickItem(delegate, 3);
        // The 2 key in the grid rates the selected p3 before the preview opens.
        key(delegate.window(), Qt::Key_2);
        // With a single item selected, the preview covers all six items and starts on the
        // selection, which puts the caption at "4 / 6".
        key(delegate.window(), Qt::Key_Space);
        PreviewPanel& panel = activePanel(delegate);
        QCOMPARE(panel.caption()->ratingText(), QStringLiteral("★★☆☆☆"));

        key(&panel, Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(delegate.ratingStore().rating(shown), rating);
        // The caption shows rating filled stars (U+2605) followed by 5 − rating empty ones
        // (U+2606). For example, 4 gives four filled and one empty.
        QCOMPARE(panel.caption()->ratingText(), QString(rating, QChar(0x2605)) + QString(5 - rating, QChar(0x2606)));
        // Still open, still on the same image, among all shown.
        QVERIFY(shownPanel(delegate));
        QCOMPARE(caption(panel), QStringLiteral("p3.jpg 4 / 6"));
        for (int flat = 0; flat < 6; ++flat) {
            if (flat != 3)
                QCOMPARE(delegate.ratingStore().rating(urlOf(delegate, flat)), 0);
        }
        // Rows that leave the rating at 2 have nothing to undo.
        if (rating != 2) {
            // One step of the grid's undo, as any rating.
            key(&panel, Qt::Key_Escape);
            key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(delegate.ratingStore().rating(shown), 2);
        }
    }

    void escapeLeavesFullScreenBeforeItCloses()
    {
        AppDelegate& delegate = open();
        key(delegate.window(), Qt::Key_Space);
        PreviewPanel& panel = activePanel(delegate);
        // F and Return both toggle full screen. Each time, Escape first leaves full screen and the
        // panel stays open.
        for (const Qt::Key toggle : {Qt::Key_F, Qt::Key_Return}) {
            key(&panel, toggle);
            QTRY_VERIFY(panel.isFullScreen());
            key(&panel, Qt::Key_Escape);
            QTRY_VERIFY(!panel.isFullScreen());
            QVERIFY(panel.isVisible());
        }
        // Two F presses end in a window, so the single Escape that follows closes the panel.
        key(&panel, Qt::Key_F);
        key(&panel, Qt::Key_F);
        QTRY_VERIFY(!panel.isFullScreen());
        key(&panel, Qt::Key_Escape);
        QVERIFY(!shownPanel(delegate));
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
    }

    void zoomShowsTheFullImageAndGoesBack()
    {
        AppDelegate& delegate = open();
        key(delegate.window(), Qt::Key_Space);
        PreviewPanel& panel = activePanel(delegate);
        QTRY_VERIFY(panel.showsSharpImage());
        key(&panel, Qt::Key_Z);
        QVERIFY(panel.imageView()->isZoomed());
        // The full-size image arrives asynchronously after zooming, hence the retrying check.
        QTRY_VERIFY(!panel.imageView()->fullImage().isNull());
        key(&panel, Qt::Key_Z);
        QVERIFY(!panel.imageView()->isZoomed());
        // Unzooming drops the full image at once, so it is checked without waiting.
        QVERIFY(panel.imageView()->fullImage().isNull());
        // A click zooms too; paging goes back to the fitted view.
        QTest::mouseClick(panel.imageView(), Qt::LeftButton, {}, panel.imageView()->rect().center());
        QVERIFY(panel.imageView()->isZoomed());
        // Paging to p1 leaves zoom mode.
        key(&panel, Qt::Key_Right);
        QVERIFY(!panel.imageView()->isZoomed());
        QCOMPARE(caption(panel), QStringLiteral("p1.jpg 2 / 6"));
    }

    void anEmptyFolderHasNothingToPreview()
    {
        AppDelegate& delegate = open(m_emptyFolder, 0);
        key(delegate.window(), Qt::Key_Space);
        // The wait gives a panel time to appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!shownPanel(delegate));
    }

    void loadingAFolderClosesThePreview()
    {
        AppDelegate& delegate = open();
        key(delegate.window(), Qt::Key_Space);
        activePanel(delegate);
        delegate.loadDirectory(m_emptyFolder);
        // Loading another folder hides the panel at once; the check does not retry.
        QVERIFY(!shownPanel(delegate));
        // The test waits for the new scan to finish, so it ends with no load in progress.
        QTRY_VERIFY(!delegate.library().isLoading());
    }

    void trashingClosesThePreview()
    {
        // A separate folder of three small photos, so deleting one leaves the six shared photos
        // unchanged.
        const QString folder = m_root.path() + QStringLiteral("/ToTrash");
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i)
            QVERIFY(writePhoto(folder + QStringLiteral("/t%1.jpg").arg(i), i, QSize(300, 200)));
        AppDelegate& delegate = open(folder, 3);
        clickItem(delegate, 1);
        key(delegate.window(), Qt::Key_Space);
        activePanel(delegate);
        // The panel has taken the keyboard, so the grid window is activated again before Delete is
        // sent to it.
        delegate.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        key(delegate.window(), Qt::Key_Delete);
        // Deleting the selected t1 leaves two items, and by then the preview has closed.
        QTRY_COMPARE(delegate.library().items().size(), 2);
        QVERIFY(!shownPanel(delegate));
    }
};

QTEST_MAIN(AppDelegatePreviewTest)
#include "tst_appdelegatepreview.moc"
