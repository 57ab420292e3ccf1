/*
 * Drives the compare window and the information panel of a full AppDelegate with real key clicks
 * and mouse clicks on its windows. Each test calls open(), which builds a fresh delegate over a
 * new numbered folder of small JPEGs, waits until every file has loaded and the main window is
 * active, and hands the delegate back; cleanup() destroys it before the next test. Ratings are
 * checked both in the rating store and in what the captions and the panel show, so the store, undo
 * and the views must agree.
 */
#include "AppDelegate.h"

#include "CommandActions.h"
#include "compare/CompareController.h"
#include "grid/GridCollectionView.h"
#include "inspector/InspectorController.h"

#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

// The compare window and the information panel, driven by keys and clicks on
// the real windows over a folder of small JPEGs a1.jpg, a2.jpg, …
class AppDelegateInspectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Replaced by each open() and reset in cleanup(), so no window, selection or rating state
    // carries from one test into the next.
    std::unique_ptr<AppDelegate> m_delegate;
    // Incremented before use, so the folders are named f1, f2, …, and a test that makes a second
    // folder never reuses the first.
    int m_folders = 0;

    QString makeFolder(int count)
    {
        const QString folder = m_root.filePath(QStringLiteral("f%1").arg(++m_folders));
        QDir().mkpath(folder);
        for (int n = 1; n <= count; ++n) {
            // Image n is 40 + n pixels wide and 30 high, so a2.jpg is 42 × 30, the size the
            // inspector test looks for.
            if (!ImageFixtures::writeJpeg(folder + QStringLiteral("/a%1.jpg").arg(n), ImageFixtures::quadrants(40 + n, 30)))
                qFatal("cannot write the fixtures");
        }
        return folder;
    }

    AppDelegate& open(int count)
    {
        // Settings are reset before the delegate exists, so it starts from defaults and not from
        // an earlier test's folder or preferences.
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({makeFolder(count)});
        AppDelegate& delegate = *m_delegate;
        // Loading runs in the background: the test goes on only once the count matches and the
        // library no longer reports loading; otherwise qFatal stops the whole run.
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == count && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        // A fixed size keeps the grid layout, and so the cell rectangles that clicks aim at, the
        // same on every run.
        delegate.window()->resize(800, 500);
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    static void key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the QWindow rather than to a widget, so the key takes the path of a real press
        // through focus and shortcuts.
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    }

    // The user clicks back into the main window.
    static void activate(AppDelegate& delegate)
    {
        // The compare window or panel may hold activation; the main window must be active again
        // before its shortcuts and grid receive keys.
        delegate.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
    }

    static void clickItem(AppDelegate& delegate, qsizetype flat)
    {
        GridCollectionView* grid = delegate.grid().view();
        // Maps a flat position to its section path; the dereference assumes the position is one of
        // the visible items.
        const GridIndexPath path = *delegate.context().sections().indexPath(flat);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(path).center());
    }

    static QString fileNamed(AppDelegate& delegate, const QString& name)
    {
        // The rating store is keyed by full path, so the name is joined to the open folder, which
        // must be set.
        return *delegate.library().currentDirectory() + QLatin1Char('/') + name;
    }

    static QString inspectorText(AppDelegate& delegate)
    {
        return delegate.inspector().controller().textView()->toPlainText();
    }

    static QString inspectorTitle(AppDelegate& delegate)
    {
        return delegate.inspector().controller().panel()->windowTitle();
    }

    // A compare caption as the eye reads it: its text is rich.
    static QString shown(const QLabel* caption)
    {
        // The caption is rich text with non-breaking spaces; converting and replacing them gives a
        // plain string such as "a2.jpg  ★★★" with two ordinary spaces.
        return QTextDocumentFragment::fromHtml(caption->text()).toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
    }

private slots:
    void cleanup() { m_delegate.reset(); }

    void compareRatesTheFocusedImageInTheStore()
    {
        // Ctrl+A selects all five images; the compare window then opens on the first two, a1 on
        // the left and a2 on the right.
        AppDelegate& delegate = open(5);
        key(delegate.window(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(delegate.commandActions()->compare->isEnabled());
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        CompareController& compare = delegate.compare().controller();
        QVERIFY(compare.isVisible());
        QWidget* panel = compare.window();
        QCOMPARE(compare.leftLabel()->text(), QStringLiteral("a1.jpg"));
        QCOMPARE(compare.rightLabel()->text(), QStringLiteral("a2.jpg"));

        // The right side starts with the keys, so the digit rates a2.
        key(panel, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(fileNamed(delegate, QStringLiteral("a2.jpg"))), 3);
        QCOMPARE(shown(compare.rightLabel()), QStringLiteral("a2.jpg  ★★★"));
        // A digit from the keypad leaves the rating at 3: it is not taken as a rating key here.
        key(panel, Qt::Key_4, Qt::KeypadModifier);
        QCOMPARE(delegate.ratingStore().rating(fileNamed(delegate, QStringLiteral("a2.jpg"))), 3);

        ZoomableImageView* left = compare.leftImageView();
        // Clicking the left image moves the keys to that side, so the next digits rate a1.
        QTest::mouseClick(left, Qt::LeftButton, {}, left->rect().center());
        key(panel, Qt::Key_2);
        QCOMPARE(shown(compare.leftLabel()), QStringLiteral("a1.jpg  ★★"));
        // 0 clears the rating; with no stars the caption falls back to the bare file name.
        key(panel, Qt::Key_0);
        QCOMPARE(delegate.ratingStore().rating(fileNamed(delegate, QStringLiteral("a1.jpg"))), 0);
        QCOMPARE(compare.leftLabel()->text(), QStringLiteral("a1.jpg"));

        // An undo in the main window shows in the captions too.
        activate(delegate);
        // Ctrl+Z in the main window undoes the clear, and the caption shows a1's two stars again.
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown(compare.leftLabel()), QStringLiteral("a1.jpg  ★★"));

        // The shortcut closes the window from inside it as well.
        key(panel, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!compare.isVisible());
    }

    void compareNeedsTwoSelectedButAlwaysCloses()
    {
        AppDelegate& delegate = open(3);
        // With a single image selected the command is disabled and its shortcut opens nothing.
        clickItem(delegate, 1);
        QVERIFY(!delegate.commandActions()->compare->isEnabled());
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!delegate.compare().isVisible());

        // Clicking a2 and then Shift+Right selects a2 and a3, so the window opens with a2 on the
        // left.
        key(delegate.window(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(delegate.commandActions()->compare->isEnabled());
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(delegate.compare().isVisible());
        QCOMPARE(delegate.compare().controller().leftLabel()->text(), QStringLiteral("a2.jpg"));

        activate(delegate);
        // Back to one selected image: the command stays enabled while the window shows, so it can
        // close it, and is disabled once it has.
        clickItem(delegate, 0);
        QVERIFY(delegate.commandActions()->compare->isEnabled());
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!delegate.compare().isVisible());
        QVERIFY(!delegate.commandActions()->compare->isEnabled());

        // Escape in the window and its close button count as hiding too.
        key(delegate.window(), Qt::Key_Right, Qt::ShiftModifier);
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(delegate.compare().isVisible());
        activate(delegate);
        clickItem(delegate, 2);
        QVERIFY(delegate.commandActions()->compare->isEnabled());
        // Escape hides the compare window; with only one image selected the command is then
        // disabled.
        key(delegate.compare().controller().window(), Qt::Key_Escape);
        QVERIFY(!delegate.commandActions()->compare->isEnabled());
    }

    void trashingAComparedImageClosesTheCompareWindow()
    {
        AppDelegate& delegate = open(3);
        clickItem(delegate, 0);
        key(delegate.window(), Qt::Key_Right, Qt::ShiftModifier);
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(delegate.compare().isVisible());
        activate(delegate);
        clickItem(delegate, 1);
        // Delete trashes a2, one of the compared pair a1 and a2; the library drops to two items
        // and the window closes.
        key(delegate.window(), Qt::Key_Delete);
        QTRY_COMPARE(delegate.library().items().size(), 2);
        QVERIFY(!delegate.compare().isVisible());
    }

    void inspectorShowsTheFirstSelectedAndFollowsRatings()
    {
        AppDelegate& delegate = open(4);
        clickItem(delegate, 1);
        key(delegate.window(), Qt::Key_Right, Qt::ShiftModifier);
        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(delegate.inspector().isVisible());
        QCOMPARE(inspectorTitle(delegate), QStringLiteral("a2.jpg"));
        // The panel reads the file in the background, so the test waits until the text ends with
        // the rating line for an unrated image.
        QVERIFY(QTest::qWaitFor([&] { return inspectorText(delegate).endsWith(QStringLiteral("评分：未评分")); }));
        // 42 × 30 follows from makeFolder's width of 40 + n for a2.
        QVERIFY(inspectorText(delegate).contains(QStringLiteral("像素尺寸：42 × 30")));

        // The grid still has the keys: rating both refreshes the panel's line.
        key(delegate.window(), Qt::Key_5);
        QVERIFY(QTest::qWaitFor([&] { return inspectorText(delegate).endsWith(QStringLiteral("评分：5 星")); }));
        QCOMPARE(inspectorTitle(delegate), QStringLiteral("a2.jpg"));

        // Moving with the keys, the panel follows.
        key(delegate.window(), Qt::Key_Right);
        QVERIFY(QTest::qWaitFor([&] { return inspectorText(delegate).endsWith(QStringLiteral("评分：未评分")); }));
        QCOMPARE(inspectorTitle(delegate), QStringLiteral("a4.jpg"));

        // A click on empty space leaves nothing selected.
        GridCollectionView* grid = delegate.grid().view();
        // A point 5 pixels in from the viewport's bottom-right corner lies past the four cells in
        // this 800 × 500 window.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->viewport()->rect().bottomRight() - QPoint(5, 5));
        QVERIFY(delegate.context().selectedItems().isEmpty());
        // With nothing selected, the panel shows its default title and a message in place of file
        // details.
        QCOMPARE(inspectorTitle(delegate), QStringLiteral("文件信息"));
        QCOMPARE(inspectorText(delegate), QStringLiteral("没有选中图片"));

        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!delegate.inspector().isVisible());
    }

    void inspectorWithoutSelectionShowsTheFirstImage()
    {
        AppDelegate& delegate = open(3);
        // At launch nothing is selected, so the panel falls back to the first image, a1.
        QVERIFY(delegate.context().selectedItems().isEmpty());
        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(inspectorTitle(delegate), QStringLiteral("a1.jpg"));
        // Closed again, whether or not its read is back, it stays closed.
        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        // Letting background work finish and queued events run means a read that comes back late
        // has had its chance to reopen the panel.
        delegate.library().waitForBackgroundWork();
        QCoreApplication::processEvents();
        QVERIFY(!delegate.inspector().isVisible());

        // Open again, then a folder load closes it.
        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(delegate.inspector().isVisible());
        // Loading a new, empty folder hides the panel at once, before that load completes.
        delegate.loadDirectory(makeFolder(0));
        QVERIFY(!delegate.inspector().isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !delegate.library().isLoading(); }));
        // An empty folder has nothing to show: the command does nothing.
        QVERIFY(!delegate.commandActions()->inspector->isEnabled());
        key(delegate.window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!delegate.inspector().isVisible());
    }
};

QTEST_MAIN(AppDelegateInspectionTest)
#include "tst_appdelegateinspection.moc"
