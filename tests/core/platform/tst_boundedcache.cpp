/*
 * Checks that BoundedCache keeps both limits given to its constructor, an entry count and a total
 * cost. Reading an entry through object() renews its use, so the least recently used entry is the
 * one dropped, and inserting an existing key again replaces its cost.
 */
#include "platform/BoundedCache.h"

#include <QtTest>

class BoundedCacheTest : public QObject {
    Q_OBJECT

private slots:
    void countLimitDropsTheLeastRecentlyUsed()
    {
        BoundedCache<int, QString> cache(3, 1000);
        cache.insert(1, QStringLiteral("one"));
        cache.insert(2, QStringLiteral("two"));
        cache.insert(3, QStringLiteral("three"));
        QCOMPARE(cache.object(1).value_or(QString()), QStringLiteral("one")); // 2 is now the oldest use
        cache.insert(4, QStringLiteral("four"));
        QCOMPARE(cache.count(), 3);
        QVERIFY(!cache.contains(2));
        QVERIFY(cache.contains(1) && cache.contains(3) && cache.contains(4));
    }

    void costLimitHoldsAndOversizedEntriesAreNotKept()
    {
        BoundedCache<int, int> cache(100, 10);
        cache.insert(1, 1, 4);
        cache.insert(2, 2, 4);
        cache.insert(3, 3, 4); // 12 > 10: drops 1
        QCOMPARE(cache.totalCost(), 8);
        QVERIFY(!cache.contains(1));
        cache.insert(2, 2, 2); // replacing an entry replaces its cost
        QCOMPARE(cache.totalCost(), 6);
        // Cost 11 is over the limit of 10 by itself, so the entry is not kept and nothing else is
        // dropped: count and cost stay at 2 and 6.
        cache.insert(4, 4, 11);
        QVERIFY(!cache.contains(4));
        QCOMPARE(cache.count(), 2);
        QCOMPARE(cache.totalCost(), 6);
    }
};

QTEST_GUILESS_MAIN(BoundedCacheTest)
#include "tst_boundedcache.moc"
