/*
 * Drives a real AppDelegate over a temporary folder of images and checks the grid end to end:
 * accessibility, sort controls, section headers, keyboard selection, drag and copy payloads,
 * thumbnail size steps, zoom and pinch, reloads, and the alerts for ratings that cannot be saved.
 * Each test builds a fresh delegate through open(), which stores the sort key in settings before
 * construction and blocks until the library has finished loading. init() resets settings and
 * cleanup() destroys the delegate, so no test inherits another's window or preferences.
 * Expectations are written as flat indices (positions counted across all sections), and the
 * helpers convert them to and from section/item paths. Keyboard tests call showForKeys first so
 * the window is active, the grid has focus and the column count is fixed.
 */
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"
#include "grid/GridFlowLayout.h"
#include "grid/ImageCell.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"
#include "ratings/XMPSidecar.h"

#include "FullDisk.h"
#include "TestSupport.h"
#include "WindowSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Converts each flat index to its section/item path by dereferencing the optional without a check,
// so every flat must lie within the loaded items.
QList<GridIndexPath> flatPaths(AppDelegate& delegate, const QList<qsizetype>& flats)
{
    QList<GridIndexPath> paths;
    for (const qsizetype flat : flats)
        paths.append(*delegate.context().sections().indexPath(flat));
    return paths;
}

// Converts the view's selected paths back to flat indices in the order the view reports them; the
// ascending lists compared below rely on that order being flat order.
QList<qsizetype> selectedFlats(AppDelegate& delegate)
{
    QList<qsizetype> flats;
    for (const GridIndexPath& path : delegate.grid().view()->selectedIndexPaths())
        flats.append(*delegate.context().sections().flatIndex(path));
    return flats;
}

} // namespace

// Ten files img0.jpg … img9.jpg: four dated two days ago, six today, so a date
// sort shows sections of 4 and 6 items (flat 0–3 and 4–9).
class AppDelegateGridTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    std::unique_ptr<AppDelegate> m_delegate;

    // Assigning m_delegate destroys any earlier delegate, so a reference returned by a previous
    // open() must not be used after this call. The sort key is written before the delegate is
    // constructed, so it is already stored when the launch reads settings.
    AppDelegate& open(int sortKey)
    {
        Settings().setSortKey(SortKeys::fromStoredValue(sortKey));
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        // Both conditions are needed: the item count can reach ten while loading is still
        // reported. qFatal ends the whole run rather than one test, because the caller needs a
        // loaded delegate to return.
        const bool loaded = QTest::qWaitFor([&] {
            return delegate.library().items().size() == 10 && !delegate.library().isLoading();
        });
        if (!loaded)
            qFatal("the test folder did not load");
        return delegate;
    }

    // An empty list clears the selection; the tests use this to reach the "nothing selected" case.
    void select(AppDelegate& delegate, const QList<qsizetype>& flats)
    {
        delegate.grid().view()->setSelectedIndexPaths(flatPaths(delegate, flats));
        delegate.grid().view()->onSelectionChanged(); // as a mouse change does
    }

    // The window up and active, the grid `columns` wide and holding the keys.
    static void showForKeys(AppDelegate& delegate, int columns = 4)
    {
        QWidget* window = delegate.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        GridCollectionView* grid = delegate.grid().view();
        // Worked example: with 106-wide items and 4 columns, wanted is twice the inset plus 4 ×
        // (106 + spacing) plus 53. The extra half item keeps rounding from dropping to three
        // columns while staying short of room for a fifth.
        const int itemWidth = grid->itemSize().width();
        // Room for `columns` items and half of one more, within the insets and spacing.
        const int wanted = 2 * GridFlowLayout::sectionInset + columns * (itemWidth + GridFlowLayout::spacing) + itemWidth / 2;
        // Changes the window width by the gap between the wanted and current viewport widths, so
        // the window frame around the viewport is kept. A failed QVERIFY in this helper returns
        // only from the helper, not from the calling test.
        window->resize(window->width() + wanted - grid->viewport()->width(), window->height());
        // Polled, because the layout recomputes its columns only after the resize has been
        // processed.
        QTRY_COMPARE(grid->itemsPerRow(), columns);
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
    }

    static void key(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the window handle, so the key reaches whichever widget has focus, as real
        // keyboard input does.
        QTest::keyClick(delegate.window()->windowHandle(), key, modifiers);
    }

    // One step of a touchpad pinch over the grid; a zoom step carries its change in magnification.
    static void pinch(AppDelegate& delegate, Qt::NativeGestureType type, qreal change = 0)
    {
        QWidget* viewport = delegate.grid().view()->viewport();
        const QPointF at = viewport->rect().center();
        // Two fingers, with the same point used as local and scene position; change is the
        // gesture's value, meaningful only for zoom steps.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, viewport->mapToGlobal(at),
                                  change, {});
        QApplication::sendEvent(viewport, &event);
    }

private slots:
    void initTestCase()
    {
        // Created under the temporary root, so the whole folder is removed when the test object is
        // destroyed.
        m_folder = m_root.path() + QStringLiteral("/Shoot");
        QDir().mkpath(m_folder);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 10; ++i) {
            const QString path = m_folder + QStringLiteral("/img%1.jpg").arg(i);
            QVERIFY(TestSupport::writeFile(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The first four get times two days back, the rest about a minute and a half ago.
            // Times rise with i in both groups, so date order matches name order and flat i is img
            // i under either sort.
            QVERIFY(file.setFileTime(i < 4 ? now.addDays(-2).addSecs(i) : now.addSecs(-100 + i), QFileDevice::FileModificationTime));
        }
    }

    // Fresh settings each time, so the sort key, size step and rated-only filter written by one
    // test do not reach the next.
    void init() { TestSupport::freshSettings(); }
    void cleanup() { m_delegate.reset(); }

    void screenReadersSeeTheCells()
    {
        AppDelegate& delegate = open(0);
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        GridCollectionView* grid = delegate.grid().view();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QTRY_COMPARE(list->childCount(), 10);
        for (int i = 0; i < 10; ++i) {
            QAccessibleInterface* cell = list->child(i);
            QVERIFY(cell);
            QCOMPARE(cell->role(), QAccessible::ListItem);
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("img%1.jpg").arg(i));
            // Each cell's value starts as the unrated text, since no file has a rating yet.
            QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("未评分"));
            QVERIFY(!cell->state().selected);
            QCOMPARE(cell->parent(), list);
            QCOMPARE(list->indexOfChild(cell), i);
        }

        // A click selects the cell under it, a number key rates it: both reach the reader.
        const GridIndexPath third = *delegate.context().sections().indexPath(3);
        // visualRect is in viewport coordinates, which matches the widget the click is sent to.
        const QPoint centre = grid->visualRect(third).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QAccessibleInterface* clicked = list->child(3);
        QVERIFY(clicked->state().selected);
        QVERIFY(!list->child(2)->state().selected);
        // childAt takes global screen coordinates, hence the mapping from the viewport.
        QCOMPARE(list->childAt(grid->viewport()->mapToGlobal(centre).x(), grid->viewport()->mapToGlobal(centre).y()),
                 clicked);
        // Sent straight to the grid; the number rates the clicked cell, and 0 below returns it to
        // unrated.
        QTest::keyClick(grid, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(m_folder + QStringLiteral("/img3.jpg")), 3);
        QCOMPARE(list->child(3)->text(QAccessible::Value), QStringLiteral("3 星"));
        QCOMPARE(list->child(3)->text(QAccessible::Description), QStringLiteral("3 星"));
        QTest::keyClick(grid, Qt::Key_0);
        QCOMPARE(list->child(3)->text(QAccessible::Value), QStringLiteral("未评分"));
    }

    void theSortSegmentShowsTheDirection()
    {
        AppDelegate& delegate = open(0);
        // Buttons are found by accessible name because their visible text also carries the
        // direction arrow. qFatal stops the run when no button matches, since the lambda must
        // return a button.
        const auto segment = [&delegate](const QString& accessibleName) {
            for (QToolButton* button : delegate.window()->findChildren<QToolButton*>()) {
                if (button->accessibleName() == accessibleName)
                    return button;
            }
            qFatal("no such segment");
        };
        const QList<QToolButton*> segments{segment(QStringLiteral("名称")), segment(QStringLiteral("日期"))};
        // Fresh settings give a name sort, ascending, so the name segment shows an up arrow.
        // Clicking the active segment flips the direction; clicking the other moves the arrow to
        // it, starting ascending.
        QCOMPARE(segments[0]->text(), QStringLiteral("名称 ▲"));
        QTest::mouseClick(segments[0], Qt::LeftButton);
        QVERIFY(!delegate.library().sortAscending());
        QCOMPARE(segments[0]->text(), QStringLiteral("名称 ▼"));
        QTest::mouseClick(segments[1], Qt::LeftButton);
        QCOMPARE(segments[0]->text(), QStringLiteral("名称"));
        QCOMPARE(segments[1]->text(), QStringLiteral("日期 ▲"));
    }

    void headerHeightsFollowTheSortKey()
    {
        AppDelegate& byName = open(0);
        // A name sort gives one section with no header. A date sort gives two sections with
        // 30-pixel headers. A section index past the end yields height 0 and zero items rather
        // than failing.
        QCOMPARE(byName.grid().numberOfSections(), 1);
        QCOMPARE(byName.grid().headerHeight(0), 0);
        AppDelegate& byDate = open(1);
        QCOMPARE(byDate.grid().numberOfSections(), 2);
        QCOMPARE(byDate.grid().headerHeight(0), 30);
        QCOMPARE(byDate.grid().headerHeight(1), 30);
        QCOMPARE(byDate.grid().headerHeight(2), 0);
        QCOMPARE(byDate.grid().headerTitle(1), QStringLiteral("今天"));
        QCOMPARE(byDate.grid().numberOfItems(1), 6);
        QCOMPARE(byDate.grid().numberOfItems(5), 0);
    }

    void arrowMovesRunInFlatOrder()
    {
        AppDelegate& delegate = open(1);
        showForKeys(delegate, 4);
        select(delegate, {3});
        // From flat 3, the last item of the older section, Right crosses into flat 4. At flat 9,
        // the last item, it stays put. With nothing selected, Up selects flat 0.
        key(delegate, Qt::Key_Right);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>{4}); // into the next section

        select(delegate, {9});
        key(delegate, Qt::Key_Right);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>{9});

        select(delegate, {});
        key(delegate, Qt::Key_Up);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>{0});

        // A row up is four back in flat order, across the section break.
        select(delegate, {5});
        // Traced: 5 up a row is 1, and 1 up a row would be −3, which clamps to 0. The range
        // therefore runs from the anchor at 5 down to 0.
        key(delegate, Qt::Key_Up, Qt::ShiftModifier);
        key(delegate, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>({0, 1, 2, 3, 4, 5}));
        // The anchor stays at 5: one back to the right leaves 1…5.
        key(delegate, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>({1, 2, 3, 4, 5}));

        // Shift+Right after a click on 2, then a plain Right: one past the largest selected.
        select(delegate, {2});
        // Shift+Right from a single selection at 2 extends to 3, and again to 4. A plain Right
        // then collapses to one past the largest selected index, 5. The footer then reports one
        // selected item.
        key(delegate, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>({2, 3}));
        key(delegate, Qt::Key_Right, Qt::ShiftModifier); // on from the anchor at 2
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>({2, 3, 4}));
        key(delegate, Qt::Key_Right);
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>{5});
        QVERIFY(delegate.windowController().footerText().contains(QStringLiteral("已选 1 张")));
    }

    void dragAndCopyListFilesInFlatOrder()
    {
        AppDelegate& delegate = open(0);
        // The paths are passed as 7, 2, 5, yet the URLs come out in flat order 2, 5, 7.
        const std::unique_ptr<QMimeData> drag(delegate.grid().dragData(flatPaths(delegate, {7, 2, 5})));
        QVERIFY(drag);
        const QList<QUrl> expected{QUrl::fromLocalFile(m_folder + QStringLiteral("/img2.jpg")),
                                   QUrl::fromLocalFile(m_folder + QStringLiteral("/img5.jpg")),
                                   QUrl::fromLocalFile(m_folder + QStringLiteral("/img7.jpg"))};
        QCOMPARE(drag->urls(), expected);
        // Under the name sort only section 0 exists, so a path in section 3 matches no file and
        // yields no drag data.
        QVERIFY(!delegate.grid().dragData({{3, 0}}));

        select(delegate, {7, 2, 5});
        // Copy uses the same flat order. The clipboard also carries a copied-files list whose
        // first line names the operation.
        delegate.commandActions()->copy->trigger();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->urls(), expected);
        QCOMPARE(copied->data(QStringLiteral("x-special/gnome-copied-files")).split('\n').first(), QByteArray("copy"));
    }

    void storedSizeStepSetsTheItemSize_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSize>("itemSize");
        // Sizes by step: 0 is 106×126, 1 is 138×158, 2 is 186×206 and 4 is 362×382; each height is
        // the width plus 20. A missing or negative stored step falls back to step 0, and 9 is
        // clamped to step 4, the largest.
        QTest::newRow("absent") << QVariant() << QSize(106, 126);
        QTest::newRow("negative") << QVariant(-3) << QSize(106, 126);
        QTest::newRow("middle") << QVariant(2) << QSize(186, 206);
        QTest::newRow("beyond the largest") << QVariant(9) << QSize(362, 382);
    }

    void storedSizeStepSetsTheItemSize()
    {
        QFETCH(QVariant, stored);
        QFETCH(QSize, itemSize);
        // The "absent" row writes nothing, so the default path is exercised.
        if (stored.isValid())
            Settings().setThumbBucket(stored.toInt());
        AppDelegate& delegate = open(0);
        QCOMPARE(delegate.grid().view()->itemSize(), itemSize);
    }

    // Ctrl+Plus and Ctrl+Minus, as the user zooms the thumbnails.
    static void zoom(AppDelegate& delegate, Qt::Key key)
    {
        QTest::keyClick(delegate.window()->windowHandle(), key, Qt::ControlModifier);
    }

    void zoomStopsAtTheEndsWithoutWriting()
    {
        AppDelegate& delegate = open(0);
        delegate.window()->show();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        auto* slider = delegate.window()->findChild<QSlider*>();
        QVERIFY(slider);
        // The slider starts at step 0 because fresh settings hold no stored step.
        QCOMPARE(slider->value(), 0);
        // A stored step other than the slider's shows whether a zoom wrote.
        Settings settings;
        settings.setThumbBucket(3);
        // At step 0, Ctrl+Minus has nowhere to go, so the stored 3 is left untouched.
        zoom(delegate, Qt::Key_Minus);
        QCOMPARE(settings.thumbBucket(), 3);

        zoom(delegate, Qt::Key_Plus);
        // One step up writes 1 and resizes the items to step 1.
        QCOMPARE(settings.thumbBucket(), 1);
        QCOMPARE(delegate.grid().view()->itemSize(), QSize(138, 158));

        slider->setValue(4);
        // The step is reset to 1 after the slider move, so the check after the next zoom sees only
        // what the zoom itself wrote.
        settings.setThumbBucket(1);
        // At step 4, the largest, Ctrl+Plus changes neither the slider nor the stored step, and
        // the items stay at the largest size.
        zoom(delegate, Qt::Key_Plus);
        QCOMPARE(slider->value(), 4);
        QCOMPARE(settings.thumbBucket(), 1);
        QCOMPARE(delegate.grid().view()->itemSize(), QSize(362, 382));
    }

    void pinchChangesOneStepPerGesture()
    {
        AppDelegate& delegate = open(0);
        auto* slider = delegate.window()->findChild<QSlider*>();
        slider->setValue(2);
        // Events go straight to the viewport, so this test needs no shown window. Worked trace:
        // 0.3 alone is not enough; reaching 0.5 moves one step to 3. Neither the further 0.7 nor
        // the swing back to a total of −0.6 moves it again within the same gesture.
        pinch(delegate, Qt::BeginNativeGesture);
        pinch(delegate, Qt::ZoomNativeGesture, 0.3);
        QCOMPARE(slider->value(), 2);
        pinch(delegate, Qt::ZoomNativeGesture, 0.2); // 0.5 in all: one step
        pinch(delegate, Qt::ZoomNativeGesture, 0.7);
        pinch(delegate, Qt::ZoomNativeGesture, -1.8); // back out within the same gesture
        pinch(delegate, Qt::EndNativeGesture);
        QCOMPARE(slider->value(), 3);

        pinch(delegate, Qt::BeginNativeGesture);
        // A new gesture starts a fresh total, and −0.35 is enough to move one step down, back to
        // 2.
        pinch(delegate, Qt::ZoomNativeGesture, -0.35);
        pinch(delegate, Qt::EndNativeGesture);
        QCOMPARE(slider->value(), 2);
    }

    void reloadKeepsTheSelectionByFile()
    {
        AppDelegate& delegate = open(0);
        select(delegate, {2, 5});
        // Captured before the reload so the same files can be compared afterwards by URL.
        const QList<ImageItem> before = delegate.context().selectedItems();
        // A new file sorts first, so every old file moves one place on.
        const QString newcomer = m_folder + QStringLiteral("/a-new.jpg");
        QVERIFY(TestSupport::writeFile(newcomer));
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("刷新"));
        QVERIFY(QTest::qWaitFor([&] { return !delegate.library().isLoading(); }));
        // Removed once loaded, so later tests again see the ten files in the shared folder.
        QFile::remove(newcomer);
        QVERIFY(!delegate.library().scanError());
        QCOMPARE(delegate.library().items().size(), 11);
        // Under the name sort the newcomer takes flat 0, so the selected files at 2 and 5 are now
        // found at 3 and 6.
        QCOMPARE(selectedFlats(delegate), QList<qsizetype>({3, 6}));
        QCOMPARE(delegate.context().selectedItems().first().url, before.first().url);
        QCOMPARE(delegate.context().selectedItems().last().url, before.last().url);
    }

    void anotherFolderStartsAtTheTop()
    {
        // Step 4 gives the largest items, so ten of them overflow the viewport and the scroll bar
        // has a range.
        Settings().setThumbBucket(4);
        AppDelegate& delegate = open(0);
        QScrollBar* bar = delegate.grid().view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const auto loaded = [&delegate] { return !delegate.library().isLoading(); };

        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("刷新")); // the same folder keeps its place
        QVERIFY(QTest::qWaitFor(loaded));
        QVERIFY(!delegate.library().scanError());
        QCOMPARE(bar->value(), bar->maximum());

        const QString other = m_root.path() + QStringLiteral("/Other");
        QDir().mkpath(other);
        for (int i = 0; i < 10; ++i)
            QVERIFY(TestSupport::writeFile(other + QStringLiteral("/o%1.jpg").arg(i)));
        delegate.loadDirectory(other);
        // Waits on the directory as well as on loading, since loading can read as finished before
        // the new load begins.
        QVERIFY(QTest::qWaitFor([&] { return delegate.library().currentDirectory() == other && loaded(); }));
        QCOMPARE(bar->value(), 0);
    }

    void ratingKeepsTheSelectionOnItsFiles()
    {
        // Stored before launch, so the filter is already on when the grid first fills. No file is
        // rated yet, so the grid starts empty.
        Settings().setOnlyRated(true);
        AppDelegate& delegate = open(0);
        showForKeys(delegate);
        QCOMPARE(delegate.context().visibleItems().size(), 0);
        // Turns the filter off so that all ten files can be selected and rated.
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("仅显示已评分"));
        QCOMPARE(delegate.context().visibleItems().size(), 10);
        select(delegate, {1, 4, 8});
        key(delegate, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(m_folder + QStringLiteral("/img4.jpg")), 3);

        // Filter back on: only the three rated files remain, and all three are still selected.
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("仅显示已评分"));
        QCOMPARE(delegate.context().visibleItems().size(), 3);
        QCOMPARE(delegate.context().selectedItems().size(), 3);
        // Clearing them empties the grid, and nothing else becomes selected.
        key(delegate, Qt::Key_0);
        QCOMPARE(delegate.context().visibleItems().size(), 0);
        QVERIFY(delegate.context().selectedItems().isEmpty());
        QCOMPARE(delegate.ratingStore().rating(m_folder + QStringLiteral("/img1.jpg")), 0);
    }

    void ratingsThatCannotBeSavedAreToldOnce()
    {
        // The data folder's place is taken by a file: the ratings file cannot be written.
        const QString dataFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Lumetta");
        QDir(dataFolder).removeRecursively();
        QVERIFY(TestSupport::writeFile(dataFolder, "in the way"));
        AppDelegate& delegate = open(0);
        delegate.window()->show();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        select(delegate, {2});
        GridCollectionView* grid = delegate.grid().view();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_3);
        const auto alertShown = [&] {
            QMessageBox* box = WindowSupport::visible<QMessageBox>(delegate.window());
            return box && box->text() == QStringLiteral("无法保存评分") ? box : nullptr;
        };
        QTRY_VERIFY(alertShown());
        // A failed save keeps the rating in memory, so the cell still shows it.
        QCOMPARE(delegate.ratingStore().rating(m_folder + QStringLiteral("/img2.jpg")), 3); // still shown
        alertShown()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!alertShown());

        // Told once: a second failure stays quiet, and the rating is kept.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_4);
        // Waits for the queued write to fail before the quiet period, so a late alert would be
        // caught.
        delegate.ratingStore().waitForWrites();
        QTest::qWait(100); // a quiet period: no alert may follow
        QVERIFY(!alertShown());
        QCOMPARE(delegate.ratingStore().rating(m_folder + QStringLiteral("/img2.jpg")), 4);

        // Room again: the next rating saves them all.
        QVERIFY(QFile::remove(dataFolder));
        select(delegate, {5});
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_1);
        delegate.ratingStore().waitForWrites();
        // The delegate is destroyed, and the file is read back by a separate store, to prove the
        // ratings reached disk.
        m_delegate.reset();
        RatingStore reloaded(RatingStore::defaultFileURL());
        QCOMPARE(reloaded.rating(m_folder + QStringLiteral("/img2.jpg")), 4);
        QCOMPARE(reloaded.rating(m_folder + QStringLiteral("/img5.jpg")), 1);
        // Both files are set back to unrated in the stored file, so these ratings are not left
        // behind.
        reloaded.setRating(0, {m_folder + QStringLiteral("/img2.jpg"), m_folder + QStringLiteral("/img5.jpg")});
    }

    void sidecarsThatCannotBeWrittenAreToldOnce()
    {
        // A locked card, and a sidecar that is a link to a file outside the folder.
        TestSupport::FullDisk disk(1024 * 1024);
        QVERIFY(disk.isValid());
        const QString card = disk.path() + QStringLiteral("/DCIM");
        QVERIFY(QDir().mkpath(card));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(TestSupport::writeFile(card + u'/' + QLatin1String(name)));
        const QString elsewhere = disk.path() + QStringLiteral("/elsewhere.xmp");
        const QByteArray foreign = XMPSidecar::templateText(2).toUtf8();
        QVERIFY(TestSupport::writeFile(elsewhere, foreign));
        QCOMPARE(::symlink("../elsewhere.xmp", (card + QStringLiteral("/c.xmp")).toUtf8().constData()), 0);
        // Locking needs a remount, so without the privilege for it the test is skipped rather than
        // failed.
        if (!disk.setReadOnly(true))
            QSKIP("Remounting needs a mounted tmpfs (root)");

        // Built directly instead of through open(), because the folder differs and holds three
        // items, not ten.
        m_delegate = std::make_unique<AppDelegate>();
        AppDelegate& delegate = *m_delegate;
        delegate.applicationDidFinishLaunching({card});
        QTRY_VERIFY(delegate.library().items().size() == 3 && !delegate.library().isLoading());
        delegate.window()->show();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        GridCollectionView* grid = delegate.grid().view();
        const auto alert = [&](const QString& text) {
            QMessageBox* box = WindowSupport::visible<QMessageBox>(delegate.window());
            return box && box->text() == text ? box : nullptr;
        };
        // Under the name sort, flats 0, 1 and 2 are a.jpg, b.jpg and c.jpg.
        const auto press = [&](qsizetype flat, Qt::Key key) {
            select(delegate, {flat});
            grid->setFocus();
            QTest::keyClick(grid, key);
        };

        press(0, Qt::Key_3);
        QTRY_VERIFY(alert(QStringLiteral("无法写入 XMP 附属文件")));
        // The alert's details name the folder that refused the write.
        QVERIFY(alert(QStringLiteral("无法写入 XMP 附属文件"))->informativeText().contains(card));
        alert(QStringLiteral("无法写入 XMP 附属文件"))->button(QMessageBox::Ok)->click();
        // Told once for the folder.
        press(1, Qt::Key_4);
        // Waits for b's write to fail, then stays quiet: the alert is given once per folder.
        delegate.ratingStore().waitForWrites();
        QTest::qWait(100); // a quiet period: no alert may follow
        QVERIFY(!WindowSupport::visible<QMessageBox>(delegate.window()));

        // Unlocked: a refresh writes what was refused. The link is left alone, and said so.
        QVERIFY(disk.setReadOnly(false));
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("刷新"));
        // After unlocking, the refresh writes the sidecars that were refused for a and b.
        QTRY_VERIFY(QFile::exists(card + QStringLiteral("/a.xmp")) && QFile::exists(card + QStringLiteral("/b.xmp")));
        QTRY_VERIFY(!delegate.library().isLoading());
        // Rating c finds its sidecar is a link. The rating is kept in the store, a different alert
        // names c.xmp, and the linked file's bytes are unchanged.
        press(2, Qt::Key_5);
        QTRY_VERIFY(alert(QStringLiteral("未写入 XMP 附属文件")));
        QVERIFY(alert(QStringLiteral("未写入 XMP 附属文件"))->informativeText().contains(QStringLiteral("c.xmp")));
        QCOMPARE(delegate.ratingStore().rating(card + QStringLiteral("/c.jpg")), 5);
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), foreign);
        // The delegate is destroyed here, while the disk still exists; otherwise cleanup() would
        // do it only after the disk's destructor at the end of this scope.
        m_delegate.reset();
    }

    void sidecarRatingsReachTheCellsOnScreen()
    {
        const QString sidecar = m_folder + QStringLiteral("/img7.xmp");
        // The sidecar is written before launch, so its rating of 4 can only arrive through the
        // background read.
        QVERIFY(TestSupport::writeFile(sidecar, XMPSidecar::templateText(4).toUtf8()));
        AppDelegate& delegate = open(0);
        const GridIndexPath path = flatPaths(delegate, {7}).first();
        // Read in the background, then shown without any action of the user's.
        QTRY_VERIFY(delegate.grid().view()->visibleCell(path)
                    && delegate.grid().view()->visibleCell(path)->view().rating() == 4);
        // The delegate goes first, then the sidecar, leaving the shared folder holding just its
        // ten images.
        m_delegate.reset();
        QVERIFY(QFile::remove(sidecar));
    }
};

// Creates the application object and runs the private slots in order, calling init and cleanup
// around each test.
QTEST_MAIN(AppDelegateGridTest)
#include "tst_appdelegategrid.moc"
