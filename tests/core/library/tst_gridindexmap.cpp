/*
 * Checks how GridIndexMap turns a flat item index into a section and item pair and back again. The
 * map is built from sections, each given as a name, its first flat index and its item count. Any
 * index outside the sections, negative or past the end, gives an empty result in either direction.
 */
#include "library/GridIndexMap.h"

#include <QtTest>

class GridIndexMapTest : public QObject {
    Q_OBJECT

private slots:
    void emptyMap()
    {
        const GridIndexMap map;
        QCOMPARE(map.flatCount(), 0);
        QVERIFY(!map.indexPath(0));
        QVERIFY(!map.flatIndex({0, 0}));
    }

    void twoSections()
    {
        // Section "b" starts at flat index 3 and holds 2 items, so flat index 4 maps to {1, 4 - 3}
        // = {1, 1}, and {1, 2} falls past b's two items.
        const GridIndexMap map{{{"a", 0, 3}, {"b", 3, 2}}};
        QCOMPARE(map.flatCount(), 5);
        QCOMPARE(map.indexPath(0), GridIndexPath({0, 0}));
        QCOMPARE(map.indexPath(3), GridIndexPath({1, 0}));
        QCOMPARE(map.indexPath(4), GridIndexPath({1, 1}));
        QVERIFY(!map.indexPath(5));
        QVERIFY(!map.indexPath(-1));
        QCOMPARE(map.flatIndex({1, 1}), 4);
        QVERIFY(!map.flatIndex({1, 2}));
        QVERIFY(!map.flatIndex({2, 0}));
        QVERIFY(!map.flatIndex({-1, 0}));
        QVERIFY(!map.flatIndex({0, -1}));
    }

    void roundTrips()
    {
        const GridIndexMap single{{{QString(), 0, 7}}};
        for (qsizetype i = 0; i < 7; ++i)
            QCOMPARE(single.indexPath(i), GridIndexPath({0, i}));

        const GridIndexMap map{{{"a", 0, 1}, {"b", 1, 4}, {"c", 5, 2}, {"d", 7, 9}}};
        QList<GridIndexPath> each;
        for (qsizetype i = 0; i < map.flatCount(); ++i) {
            const auto path = map.indexPath(i);
            QVERIFY(path);
            QCOMPARE(map.flatIndex(*path), i);
            each.append(*path);
        }
        // A range walks the same paths, and stops at the map's end.
        QCOMPARE(map.indexPaths(0, map.flatCount() - 1), each);
        // The range includes both ends: 3 through 6 gives four paths.
        QCOMPARE(map.indexPaths(3, 6), each.mid(3, 4));
        // The sections hold 16 items in all, so a range ending at 99 stops after index 15.
        QCOMPARE(map.indexPaths(14, 99), each.mid(14));
        // A range that starts past the last index yields nothing.
        QVERIFY(map.indexPaths(16, 20).isEmpty());
    }
};

QTEST_GUILESS_MAIN(GridIndexMapTest)
#include "tst_gridindexmap.moc"
