/*
 * Drives GridCollectionView through real key and mouse events on its viewport, then checks what it
 * reports through its callbacks and selection accessors. Each test builds a Fixture, which owns a
 * FakeGridDataSource and the view, wires the selection and double-click callbacks to counters, and
 * shows the view so that layout and cells exist before any event is sent. Most of the geometry
 * follows from a 358-pixel width: (358 − 24 + 8) ÷ 114 gives exactly three columns of 106-pixel
 * items, starting 12 pixels in and 42 down, under a 30-point header. Programmatic selection
 * changes stay silent, and only user gestures bump the change counter.
 */
#include "FakeGridDataSource.h"

#include "grid/GridCollectionView.h"

#include <QScrollBar>
#include <QtTest>

// Three columns of 106 × 126 items; two sections of 4 and 6 items under 30-point headers.
class GridCollectionViewTest : public QObject {
    Q_OBJECT

    static constexpr int threeColumns = 24 + 3 * 106 + 16;

    // Members are destroyed in reverse order, so the view goes before the source it points at. The
    // callbacks capture this, so a Fixture must stay where it was built.
    struct Fixture {
        // {4, 6} gives section 0 one full row of three plus a lone item, and gives section 1 two
        // full rows.
        FakeGridDataSource source{{4, 6}};
        GridCollectionView view;
        // Counts onSelectionChanged calls, so tests can tell user gestures, which are reported,
        // from programmatic changes, which are not.
        int selectionChanges = 0;
        QList<GridIndexPath> doubleClicked;

        // 700 pixels holds both sections, since the layout's content height for this data is 314 +
        // 314 = 628.
        explicit Fixture(QSize size = QSize(threeColumns, 700))
        {
            // Without a scroll bar the viewport keeps all 358 pixels. Any bar width would leave
            // (342 − bar) ÷ 114 below three columns.
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setItemSize(QSize(106, 126));
            view.setDataSource(&source);
            view.resize(size);
            // Tests query visualRect and visibleCell only after this, once the view is on screen.
            view.show();
            // The hooks are set after show(), so nothing reported during the first layout is
            // counted.
            view.onSelectionChanged = [this] { ++selectionChanges; };
            view.onDoubleClick = [this](GridIndexPath path) { doubleClicked.append(path); };
        }

        // The rectangle is used in viewport coordinates, since its centre goes straight into
        // events sent to the viewport.
        QPoint centreOf(GridIndexPath path) const { return view.visualRect(path).center(); }
        QWidget* viewport() const { return view.viewport(); }
    };

private slots:
    // Seven keys give five marks: Shift+1 (Exclam) rates 1, 3 and 0 rate, 7 sets the yellow label
    // and X rejects. Keypad 4 and Ctrl+X produce nothing.
    void digitKeysAndXMarkAndKeypadDigitsDoNot()
    {
        using KeyMap::Command;
        Fixture f;
        QList<KeyMap::Action> marks;
        f.view.onMarkKey = [&](const KeyMap::Action& mark) { marks.append(mark); };
        QTest::keyClick(&f.view, Qt::Key_Exclam, Qt::ShiftModifier);
        QTest::keyClick(&f.view, Qt::Key_3);
        QTest::keyClick(&f.view, Qt::Key_0);
        QTest::keyClick(&f.view, Qt::Key_4, Qt::KeypadModifier);
        QTest::keyClick(&f.view, Qt::Key_7);
        QTest::keyClick(&f.view, Qt::Key_X);
        QTest::keyClick(&f.view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(marks, (QList<KeyMap::Action>{{Command::rate, 1},
                                               {Command::rate, 3},
                                               {Command::rate, 0},
                                               {Command::label, 0, false, ColourLabel::yellow},
                                               {Command::reject}}));
    }

    // Left and right step by one item, while up and down step by itemsPerRow(). Shift marks the
    // move as extending, and Delete and Backspace both reach onDeletePressed.
    void arrowsMoveByItemsPerRow()
    {
        Fixture f;
        QList<std::pair<int, bool>> moves;
        int spaces = 0, deletes = 0;
        f.view.onArrowMoved = [&](int step, bool extending) { moves.append({step, extending}); };
        f.view.onSpacePressed = [&] { ++spaces; };
        f.view.onDeletePressed = [&] { ++deletes; };
        QCOMPARE(f.view.itemsPerRow(), 3);
        QTest::keyClick(&f.view, Qt::Key_Right);
        QTest::keyClick(&f.view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&f.view, Qt::Key_Down);
        QTest::keyClick(&f.view, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(&f.view, Qt::Key_Space);
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QTest::keyClick(&f.view, Qt::Key_Backspace);
        // Down and Up step by 3 because (358 − 16) ÷ 114 = 3 columns fit.
        const QList<std::pair<int, bool>> expected{{1, false}, {-1, true}, {3, false}, {-3, true}};
        QCOMPARE(moves, expected);
        QCOMPARE(spaces, 1);
        QCOMPARE(deletes, 2);

        // Too narrow for one item: up and down move by one.
        f.view.resize(80, 700);
        // (80 − 16) ÷ 114 is 0, which is raised to the minimum of one column.
        QCOMPARE(f.view.itemsPerRow(), 1);
        moves.clear();
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(moves, (QList<std::pair<int, bool>>{{1, false}}));
    }

    void clicksSelect()
    {
        Fixture f;
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.centreOf({0, 1}));
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 1}}));
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.centreOf({1, 0}));
        // Shift-click selects the inclusive range from the anchor {0,1} across the section
        // boundary to {1,0}.
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 1}, {0, 2}, {0, 3}, {1, 0}}));
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ControlModifier, f.centreOf({0, 2}));
        // Ctrl-click toggles {0,2} off and leaves the rest of the selection alone.
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 1}, {0, 3}, {1, 0}}));
        // A plain click inside a multiple selection keeps it for a drag, then collapses on release.
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.centreOf({0, 3}));
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 3}}));
        // Each of the four clicks is one gesture and one reported change.
        QCOMPARE(f.selectionChanges, 4);
    }

    void clickOnEmptySpaceClearsOnRelease()
    {
        Fixture f;
        f.view.setSelectedIndexPaths({{0, 0}, {1, 2}});
        QCOMPARE(f.selectionChanges, 0); // programmatic changes are not reported
        // (5, 5) lies above the first item, which starts at (12, 42), so it hits no cell.
        const QPoint gap(5, 5);
        QTest::mousePress(f.viewport(), Qt::LeftButton, {}, gap);
        QVERIFY(f.view.selectedIndexPaths().isEmpty());
        QCOMPARE(f.selectionChanges, 0);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, gap);
        // The press cleared the selection at once, but the change is reported only on release,
        // once per gesture.
        QCOMPARE(f.selectionChanges, 1);

        // With Shift or Ctrl the selection stays.
        f.view.setSelectedIndexPaths({{0, 0}});
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ControlModifier, gap);
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 0}}));
    }

    void bandAddsToTheBaseSelection()
    {
        Fixture f;
        f.view.setSelectedIndexPaths({{0, 0}, {1, 5}});
        const QPoint start(threeColumns - 4, 32); // right of the last column, under the header
        // Start x 354 is past the last column's right edge at 12 + 2 × 114 + 106 = 346, and y 32
        // lies between the header and the first row at 42.
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, start);
        QMouseEvent move(QEvent::MouseMove, f.centreOf({1, 1}), f.viewport()->mapToGlobal(f.centreOf({1, 1})),
                         Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        // A band from x 354 back to column 1's centre covers columns 1 and 2. Section 0's second
        // row holds only {0,3}, in column 0, so that row adds nothing.
        QApplication::sendEvent(f.viewport(), &move);
        // The two right columns from the top down to the second section's first row, plus the base.
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 5}}));

        // Shrinking the band drops what it added, never the base.
        QMouseEvent back(QEvent::MouseMove, start + QPoint(-1, 1), f.viewport()->mapToGlobal(start), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        // A one-pixel band at (353, 33) reaches no item, so only the base selection remains.
        QApplication::sendEvent(f.viewport(), &back);
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 0}, {1, 5}}));
        const int beforeRelease = f.selectionChanges;
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, start);
        QCOMPARE(f.selectionChanges, beforeRelease + 1);
    }

    void doubleClickOnlyOnItems()
    {
        Fixture f;
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, f.centreOf({1, 4}));
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // The item's centre is at y 104, and 67 further down is y 171, inside the 8-pixel gap from
        // 168 to 175 between rows.
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, f.centreOf({0, 0}) + QPoint(0, 63 + 4)); // row gap
        QCOMPARE(f.doubleClicked, QList<GridIndexPath>({{1, 4}}));
    }

    // 1280 pixels fit at most (1280 − 16) ÷ 114 = 11 columns, and 820 pixels at most seven
    // 134-pixel rows, so 77 bounds the cells configured. Index 88 lies beyond the screen: it
    // should be prefetched but have no cell yet.
    void onlyVisibleItemsHaveCellsAndTheNextScreenIsPrefetched()
    {
        FakeGridDataSource source({100000}, 0);
        GridCollectionView view;
        view.setItemSize(QSize(106, 126));
        view.setDataSource(&source);
        view.resize(1280, 820);
        view.show();
        QVERIFY(source.configured > 0);
        QVERIFY(source.configured <= 11 * 7);
        QVERIFY(view.visibleCell({0, 0}));
        QVERIFY(!view.visibleCell({0, 11 * 8}));
        QVERIFY(source.prefetched.contains(GridIndexPath{0, 11 * 8}));
        QVERIFY(!source.prefetched.contains(GridIndexPath{0, 0}));

        const int before = source.configured;
        // Jumping to the end should recycle cells rather than configure the whole list, so at most
        // eight rows of new configurations are allowed.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QVERIFY(view.visibleCell({0, 99999}));
        QVERIFY(!view.visibleCell({0, 0}));
        QVERIFY(source.configured - before <= 11 * 8);
    }

    void reloadKeepsOnlyValidSelections()
    {
        Fixture f;
        f.view.setSelectedIndexPaths({{0, 1}, {1, 5}});
        // Section 1 shrinks to two items, which invalidates {1,5}. The reload drops it, and the
        // surviving cell is redrawn as selected.
        f.source.counts = {4, 2};
        f.view.reloadData();
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 1}}));
        QVERIFY(f.view.visibleCell({0, 1})->isSelected());
    }

    // The count is a button on the cell: it opens the stack and leaves the selection alone.
    void clickOnTheStackCountOpensTheStackWithoutSelecting()
    {
        Fixture f;
        f.source.cullingMarks.insert({0, 1}, CullingMarks{.stackCount = 7});
        f.view.reloadData();
        QList<GridIndexPath> opened;
        f.view.onStackCountClicked = [&opened](GridIndexPath path) { opened.append(path); };
        f.view.setSelectedIndexPaths({{0, 0}});
        // Without a stack count the rectangle is empty, so only stacked cells carry the button.
        QVERIFY(f.view.visibleCell({0, 0})->view().stackCountRect().isEmpty());
        const QRect count = f.view.visibleCell({0, 1})->view().stackCountRect();
        QVERIFY(f.view.visualRect({0, 1}).contains(count));

        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, count.center());
        QCOMPARE(opened, QList<GridIndexPath>({{0, 1}}));
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 0}}));
        // setSelectedIndexPaths is programmatic and the count click selects nothing, so the
        // counter stays at zero.
        QCOMPARE(f.selectionChanges, 0);
        // Clicked twice quickly, the count opens no preview.
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, count.center());
        QVERIFY(f.doubleClicked.isEmpty());
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 0}}));

        // Elsewhere on the cell a click selects as on any other.
        opened.clear();
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.centreOf({0, 1}));
        QCOMPARE(f.view.selectedIndexPaths(), QList<GridIndexPath>({{0, 1}}));
        QVERIFY(opened.isEmpty());
    }

    void sKeyOpensOrClosesTheStack()
    {
        Fixture f;
        int pressed = 0;
        f.view.onStackKeyPressed = [&pressed] { ++pressed; };
        QTest::keyClick(&f.view, Qt::Key_S);
        QCOMPARE(pressed, 1);
        // Ctrl+S is left to the menus, so only a plain S reaches onStackKeyPressed.
        QTest::keyClick(&f.view, Qt::Key_S, Qt::ControlModifier); // the menus' chord
        QCOMPARE(pressed, 1);
    }

    // The menu switch reaches the cells on screen and the ones made later.
    void cullingMarksSwitchReachesEveryCell()
    {
        // A 200-pixel height leaves few cells, so growing to 900 has to create new ones. Those
        // cells must take on the switch state set before they existed.
        Fixture f(QSize(threeColumns, 200));
        const auto shows = [&f](bool expected) {
            for (const ImageCell* cell : f.view.visibleCells()) {
                if (cell->view().showsCullingMarks() != expected)
                    return false;
            }
            // An empty cell list returns false, so the check cannot pass with nothing to look at.
            return !f.view.visibleCells().isEmpty();
        };
        QVERIFY(shows(true));
        f.view.setShowsCullingMarks(false);
        QVERIFY(shows(false));
        const qsizetype before = f.view.visibleCells().size();
        f.view.resize(threeColumns, 900);
        QVERIFY(f.view.visibleCells().size() > before);
        QVERIFY(shows(false));
        f.view.setShowsCullingMarks(true);
        QVERIFY(shows(true));
    }

    void headersComeFromTheDataSource()
    {
        Fixture dated;
        // Items start at the header height plus the 12-pixel margin: 42 with 30-point headers, and
        // 12 when the source reports none.
        QCOMPARE(dated.view.visualRect({0, 0}).top(), 30 + 12);
        Fixture plain;
        // Changing the fake's header height takes effect only through reloadData.
        plain.source.header = 0;
        plain.view.reloadData();
        QCOMPARE(plain.view.visualRect({0, 0}).top(), 12);
    }
};

QTEST_MAIN(GridCollectionViewTest)
#include "tst_gridcollectionview.moc"
