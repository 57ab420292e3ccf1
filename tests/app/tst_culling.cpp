/*
 * Culls a folder with the keyboard alone. Each test writes six solid-colour JPEGs into a new
 * folder, opens an AppDelegate on it with reset settings, then sends keys to the grid, the preview
 * or the compare window. Results are read from RatingStore and from the visible items. Ratings run
 * from -1 (rejected) through 0 (none) to 1–5 stars; here keys 6 to 9 give red, yellow, green and
 * blue labels. Each test ends with waitForWrites, so the store has finished writing before
 * cleanup() destroys the delegate.
 */
#include "AppDelegate.h"

#include "MainMenuBar.h"
#include "compare/CompareController.h"
#include "grid/GridCollectionView.h"
#include "preview/PreviewCaption.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewPanel.h"

#include "imageio/ImageWriter.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Going through a folder with the keyboard only: rate, reject, label, move on,
// page in the preview, filter, take back.
class CullingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    std::unique_ptr<AppDelegate> m_delegate;

    static constexpr int count = 6;

    AppDelegate& open()
    {
        // A fresh folder each time: the marks of one test stay out of the next.
        m_folder = m_root.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(m_folder);
        for (int i = 0; i < count; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            // The hue steps by 50 per image, 0 to 250, so no two images look alike.
            image.fill(QColor::fromHsv(i * 50, 200, 200));
            if (!ImageWriter::writeJPEG(image, m_folder + QStringLiteral("/p%1.jpg").arg(i), 80))
                qFatal("cannot write the test images");
        }
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.context().visibleItems().size() == count && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    QString url(int index) const { return m_folder + QStringLiteral("/p%1.jpg").arg(index); }

    static void key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // No scrolling happens here; with six small cells in the window, the cell is already on
    // screen.
    static void clickItem(AppDelegate& delegate, qsizetype flat)
    {
        GridCollectionView* grid = delegate.grid().view();
        const GridIndexPath path = *delegate.context().sections().indexPath(flat);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(path).center());
    }

    static QStringList selectedNames(AppDelegate& delegate)
    {
        QStringList names;
        for (const ImageItem& item : delegate.context().selectedItems())
            names.append(item.name);
        return names;
    }

    static PreviewPanel& activePanel(AppDelegate& delegate)
    {
        PreviewPanel* panel = delegate.preview().model().existingPanel();
        // The run is aborted, because a reference must be returned.
        if (!panel || !panel->isVisible() || !QTest::qWaitForWindowActive(panel))
            qFatal("the preview did not open in front");
        return *panel;
    }

private slots:
    // Every test writes into m_root, so its creation is checked first.
    void init() { QVERIFY(m_root.isValid()); }
    void cleanup() { m_delegate.reset(); }

    void gridKeysRejectLabelAndMoveOn()
    {
        AppDelegate& delegate = open();
        RatingStore& store = delegate.ratingStore();
        clickItem(delegate, 0);
        // X rejects (-1), and a second X takes the reject back to 0.
        key(delegate.window(), Qt::Key_X);
        QCOMPARE(store.rating(url(0)), -1);
        key(delegate.window(), Qt::Key_X); // again: taken back
        QCOMPARE(store.rating(url(0)), 0);
        key(delegate.window(), Qt::Key_X);
        key(delegate.window(), Qt::Key_4); // stars replace the reject
        QCOMPARE(store.rating(url(0)), 4);
        key(delegate.window(), Qt::Key_6);
        QCOMPARE(store.label(url(0)), ColourLabel::red);
        key(delegate.window(), Qt::Key_8);
        QCOMPARE(store.label(url(0)), ColourLabel::green); // one label per image
        // Pressing the label an image already has clears it.
        key(delegate.window(), Qt::Key_8);
        QCOMPARE(store.label(url(0)), ColourLabel::none);
        QCOMPARE(selectedNames(delegate), QStringList{"p0.jpg"}); // no auto-advance yet

        // Undo takes back one key at a time, labels and stars alike.
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.label(url(0)), ColourLabel::green);
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.label(url(0)), ColourLabel::none);
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store.rating(url(0)), -1);

        // This menu item turns on the autoAdvance setting, which is checked right after.
        WindowSupport::chooseMenuItem(delegate.menuBar(), {QStringLiteral("照片"), QStringLiteral("评分后自动前进")});
        QVERIFY(Settings().autoAdvance());
        key(delegate.window(), Qt::Key_3);
        QCOMPARE(store.rating(url(0)), 3);
        QCOMPARE(selectedNames(delegate), QStringList{"p1.jpg"});
        // With auto-advance on, X rejects p1 and moves on, then 7 labels p2 yellow and moves to
        // p3.
        key(delegate.window(), Qt::Key_X);
        key(delegate.window(), Qt::Key_7);
        QCOMPARE(store.rating(url(1)), -1);
        QCOMPARE(store.label(url(2)), ColourLabel::yellow);
        QCOMPARE(selectedNames(delegate), QStringList{"p3.jpg"});
        // At the last image it stays.
        key(delegate.window(), Qt::Key_End);
        key(delegate.window(), Qt::Key_5);
        QCOMPARE(store.rating(url(count - 1)), 5);
        QCOMPARE(selectedNames(delegate), QStringList{QStringLiteral("p%1.jpg").arg(count - 1)});
        // Two selected: they are marked, nothing moves.
        key(delegate.window(), Qt::Key_Left, Qt::ShiftModifier);
        key(delegate.window(), Qt::Key_9);
        QCOMPARE(store.label(url(count - 2)), ColourLabel::blue);
        QCOMPARE(store.label(url(count - 1)), ColourLabel::blue);
        QCOMPARE(selectedNames(delegate).size(), 2);
        store.waitForWrites();
    }

    void previewPagesThroughAllAndTheGridFollows()
    {
        AppDelegate& delegate = open();
        RatingStore& store = delegate.ratingStore();
        WindowSupport::chooseMenuItem(delegate.menuBar(), {QStringLiteral("照片"), QStringLiteral("评分后自动前进")});
        clickItem(delegate, 1);
        // One selected item opens the preview over all six at its place, 2 / 6.
        key(delegate.window(), Qt::Key_Space);
        PreviewPanel& panel = activePanel(delegate);
        QCOMPARE(panel.caption()->positionText(), QStringLiteral("2 / %1").arg(count));
        // Right moves to p2. Then 3 rates p2 and X rejects p3, each moving on one image.
        key(&panel, Qt::Key_Right);
        key(&panel, Qt::Key_3); // rates p2 and moves on
        key(&panel, Qt::Key_X); // rejects p3 and moves on
        QCOMPARE(store.rating(url(2)), 3);
        QCOMPARE(store.rating(url(3)), -1);
        QCOMPARE(panel.caption()->nameText(), QStringLiteral("p4.jpg"));
        key(&panel, Qt::Key_Escape);
        QTRY_VERIFY(!panel.isVisible());
        // After the preview closes, the grid's selection is on the image the preview last showed.
        QCOMPARE(selectedNames(delegate), QStringList{"p4.jpg"});
        QTRY_COMPARE(QApplication::focusWidget(), delegate.grid().view());
        store.waitForWrites();
    }

    void compareMarksTheFocusedSide()
    {
        AppDelegate& delegate = open();
        RatingStore& store = delegate.ratingStore();
        clickItem(delegate, 0);
        // Shift+Right selects p0 and p1, the pair that Ctrl+Shift+C compares.
        key(delegate.window(), Qt::Key_Right, Qt::ShiftModifier);
        key(delegate.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        CompareController& compare = delegate.compare().controller();
        QVERIFY(compare.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(compare.window()));
        // Keys go to the compare window and mark only its focused right side, p1; p0 keeps 0.
        key(compare.window(), Qt::Key_X); // the right side has the focus at first
        key(compare.window(), Qt::Key_9);
        QCOMPARE(store.rating(url(1)), -1);
        QCOMPARE(store.label(url(1)), ColourLabel::blue);
        QCOMPARE(store.rating(url(0)), 0);
        QVERIFY(compare.rightLabel()->text().contains(QStringLiteral("已拒绝")));
        store.waitForWrites();
    }

    void filterByStarsAndLabel()
    {
        AppDelegate& delegate = open();
        RatingStore& store = delegate.ratingStore();
        // p0 ★★★ green, p1 ★★★★★ red, p2 ★★ green, p3 rejected green, p4 ★★★★ green.
        const QList<std::pair<int, Qt::Key>> marks = {
            {3, Qt::Key_8}, {5, Qt::Key_6}, {2, Qt::Key_8}, {-1, Qt::Key_8}, {4, Qt::Key_8}};
        for (int i = 0; i < marks.size(); ++i) {
            clickItem(delegate, i);
            // Key_0 plus the star count gives that digit key, and -1 uses X. Auto-advance is off
            // after the reset, so both keys mark the clicked image.
            key(delegate.window(), marks[i].first < 0 ? Qt::Key_X : Qt::Key(Qt::Key_0 + marks[i].first));
            key(delegate.window(), marks[i].second);
        }
        const auto filter = [&delegate](const QString& item) {
            WindowSupport::chooseMenuItem(delegate.menuBar(), {QStringLiteral("显示"), QStringLiteral("筛选"), item});
        };
        // Both filters must pass: p0 (3★ green) and p4 (4★ green) do, while p1 is red, p2 has 2★,
        // p3 is rejected and p5 has no marks.
        filter(QStringLiteral("≥ 3★"));
        filter(QStringLiteral("绿色"));
        const auto shown = [&delegate] {
            QStringList names;
            for (const ImageItem& item : delegate.context().visibleItems())
                names.append(item.name);
            return names;
        };
        QCOMPARE(shown(), QStringList({"p0.jpg", "p4.jpg"}));
        QVERIFY(delegate.windowController().footerText().contains(QStringLiteral(" · 筛选：≥ 3★、绿色")));
        // A mark that no longer passes takes the image out at once.
        clickItem(delegate, 1); // p4
        key(delegate.window(), Qt::Key_2);
        QCOMPARE(shown(), QStringList{"p0.jpg"});
        key(delegate.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown(), QStringList({"p0.jpg", "p4.jpg"}));
        QCOMPARE(Settings().ratingFilter().encoded(), QStringLiteral("stars>=3 label:green"));

        // The search says the same in words.
        filter(QStringLiteral("≥ 3★"));
        filter(QStringLiteral("绿色"));
        QCOMPARE(shown().size(), count);
        WindowSupport::typeSearch(delegate.window(), QStringLiteral("rating:>=3 label:Green"));
        QCOMPARE(shown(), QStringList({"p0.jpg", "p4.jpg"}));
        // The search word alone keeps only the rejected p3.
        WindowSupport::typeSearch(delegate.window(), QStringLiteral("rejected"));
        QCOMPARE(shown(), QStringList{"p3.jpg"});
        store.waitForWrites();
    }
};

QTEST_MAIN(CullingTest)
#include "tst_culling.moc"
