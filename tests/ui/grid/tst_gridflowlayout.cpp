/*
 * Checks GridFlowLayout's pure geometry without widgets: column count, item rectangles, hit
 * testing, rectangle and range queries, pinned headers and a very large section. Each test gives a
 * layout an item size, a width and a list of sections (item count and header height), then queries
 * it. The numbers follow one scheme: 12-pixel margins and an 8-pixel gap give a 106 × 126 item a
 * 114-pixel column pitch and a 134-pixel row pitch. Each section adds its header, plus 12 pixels
 * above and 12 below its rows.
 */
#include "grid/GridFlowLayout.h"

#include <QtTest>

class GridFlowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void itemsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("itemWidth");
        QTest::addColumn<int>("expected");
        // (width − 24 + 8) ÷ (item + 8), at least 1; 1 whenever nothing fits.
        QTest::newRow("exactly two") << 24 + 106 * 2 + 8 << 106 << 2;
        QTest::newRow("one pixel short of two") << 24 + 106 * 2 + 7 << 106 << 1;
        // (1060 − 16) ÷ 114 = 9.16, so 9 columns.
        QTest::newRow("main window grid pane") << 1060 << 106 << 9;
        // 1044 ÷ 370 = 2.8, so 2 columns.
        QTest::newRow("largest size") << 1060 << 362 << 2;
        QTest::newRow("narrower than one item") << 60 << 106 << 1;
        QTest::newRow("no room at all") << 10 << 106 << 1;
        // The formula would give 984 ÷ 8 = 123, but a zero item width is held to one column.
        QTest::newRow("zero item width") << 1000 << 0 << 1;
    }

    void itemsPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, itemWidth);
        QFETCH(int, expected);
        GridFlowLayout layout;
        layout.setItemSize(QSize(itemWidth, itemWidth + 20));
        layout.setWidth(width);
        QCOMPARE(layout.itemsPerRow(), expected);
    }

    void placesSectionsUnderTheirHeaders()
    {
        GridFlowLayout layout;
        layout.setItemSize(QSize(106, 126));
        layout.setWidth(24 + 106 * 3 + 16); // three columns, no spare width
        layout.setSections({{4, 30}, {6, 30}});

        QCOMPARE(layout.itemRect({0, 0}), QRect(12, 42, 106, 126));
        QCOMPARE(layout.itemRect({0, 2}), QRect(12 + 2 * 114, 42, 106, 126));
        // Item 3 wraps to row 1, at 42 + 134 = 176.
        QCOMPARE(layout.itemRect({0, 3}), QRect(12, 42 + 134, 106, 126));
        // Section 0 spans header 30, margin 12, two rows of 2 × 126 + 8 and margin 12, which comes
        // to 314.
        const int second = 30 + 12 + 2 * 126 + 8 + 12;
        QCOMPARE(layout.itemRect({1, 0}), QRect(12, second + 42, 106, 126));
        // Section 1 also has two rows, so the total is 314 + 314 = 628.
        QCOMPARE(layout.contentHeight(), second + 30 + 12 + 2 * 126 + 8 + 12);
        // {1,6} is one past section 1's last item, so it has no rectangle.
        QVERIFY(layout.itemRect({1, 6}).isNull());

        QCOMPARE(layout.itemAt(QPoint(20, 50)), GridIndexPath({0, 0}));
        // x 131 lies in column 1, and y 491 lies in section 1's second row, so the hit is 3 + 1 =
        // item 4.
        QCOMPARE(layout.itemAt(QPoint(12 + 114 + 5, second + 42 + 134 + 1)), GridIndexPath({1, 4}));
        QVERIFY(!layout.itemAt(QPoint(20, 10)));                      // the header
        QVERIFY(!layout.itemAt(QPoint(12 + 106 + 3, 50)));           // between columns
        QVERIFY(!layout.itemAt(QPoint(12 + 114 + 5, 42 + 134 + 5))); // past the section's last item
    }

    void findsItemsInARectangle()
    {
        GridFlowLayout layout;
        layout.setItemSize(QSize(106, 126));
        layout.setWidth(24 + 106 * 3 + 16);
        layout.setSections({{4, 30}, {6, 30}});
        // From inside (0, 1) down into the second section's first row.
        const int second = 30 + 24 + 2 * 126 + 8;
        // x 130 to 140 lies only in column 1 (126 to 231). {0,4} does not exist, so the band picks
        // {0,1} from row 0 and {1,1} from section 1's first row at 356.
        const QRect band(QPoint(130, 100), QPoint(140, second + 42 + 10));
        const QList<GridIndexPath> expected{{0, 1}, {1, 1}};
        QCOMPARE(layout.itemsIntersecting(band), expected);
        QCOMPARE(layout.itemsIntersecting(QRect(0, 0, 1000, 5000)).size(), 10);
        // Items start at y 42, so a 40-pixel strip holds only header and margin.
        QVERIFY(layout.itemsIntersecting(QRect(0, 0, 1000, 40)).isEmpty());
    }

    void pinsHeadersWhileTheirSectionShows()
    {
        GridFlowLayout layout;
        layout.setItemSize(QSize(106, 126));
        // (400 − 16) ÷ 114 = 3 columns, so the sections lay out as in the tests above.
        layout.setWidth(400);
        layout.setSections({{4, 30}, {6, 30}, {3, 0}});
        const int secondTop = 30 + 24 + 2 * 126 + 8;
        QCOMPARE(layout.pinnedHeaderRect(0, 0).top(), 0);
        QCOMPARE(layout.pinnedHeaderRect(0, 100).top(), 100);
        // Pushed up by the next section rather than overlapping it.
        QCOMPARE(layout.pinnedHeaderRect(0, secondTop - 10).top(), secondTop - 30);
        QCOMPARE(layout.pinnedHeaderRect(1, 0).top(), secondTop);
        // Section 2 has a zero header height, so there is nothing to pin.
        QVERIFY(layout.pinnedHeaderRect(2, 0).isNull());
    }

    void rangesRunAcrossSections()
    {
        GridFlowLayout layout;
        layout.setWidth(400);
        layout.setSections({{3, 0}, {2, 0}});
        const QList<GridIndexPath> expected{{0, 1}, {0, 2}, {1, 0}};
        // The order of the two ends does not matter, and both ends are included.
        QCOMPARE(layout.itemsBetween({1, 0}, {0, 1}), expected);
        // {1,2} is past section 1's two items, so the range comes back empty rather than clipped.
        QVERIFY(layout.itemsBetween({0, 0}, {1, 2}).isEmpty());
    }

    void hundredThousandItemsInOneSection()
    {
        GridFlowLayout layout;
        layout.setWidth(1280);
        layout.setSections({{100000, 0}});
        const int columns = layout.itemsPerRow();
        const GridIndexPath last{0, 99999};
        QCOMPARE(layout.itemAt(layout.itemRect(last).center()), last);
        // No item size is set, so the default's 134-pixel row pitch applies. The row count is the
        // ceiling of 100000 ÷ columns, plus 24 pixels of margins, less one trailing gap.
        QCOMPARE(layout.contentHeight(), 24 + int((100000 + columns - 1) / columns) * 134 - 8);
    }
};

QTEST_GUILESS_MAIN(GridFlowLayoutTest)
#include "tst_gridflowlayout.moc"
