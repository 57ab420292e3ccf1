/*
 * Tests ThumbnailKey's value rules. Equal keys compare and hash alike, and each of the four fields
 * alone makes keys differ. stampFor rounds nanoseconds to milliseconds with halves away from zero.
 * failureKey maps every bucket and band of one file version to a single key.
 */
#include "thumbnails/ThumbnailKey.h"

#include <QtTest>

// Needed so ThumbnailKey can be a QTest data column.
Q_DECLARE_METATYPE(ThumbnailKey)

class ThumbnailKeyTest : public QObject {
    Q_OBJECT

private slots:
    void equalKeysHashAlike()
    {
        const ThumbnailKey a{QStringLiteral("/p/a.jpg"), 176, 200, 42};
        // Built another way from the same text; it must compare equal and hash alike, with and
        // without a seed.
        const ThumbnailKey b{QString::fromLatin1("/p/a.jpg"), 176, 200, 42};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    void anyFieldMakesADifferentKey_data()
    {
        QTest::addColumn<ThumbnailKey>("other");
        QTest::newRow("url") << ThumbnailKey{QStringLiteral("/p/b.jpg"), 176, 200, 42};
        QTest::newRow("bucket") << ThumbnailKey{QStringLiteral("/p/a.jpg"), 256, 200, 42};
        QTest::newRow("scale band") << ThumbnailKey{QStringLiteral("/p/a.jpg"), 176, 100, 42};
        QTest::newRow("stamp") << ThumbnailKey{QStringLiteral("/p/a.jpg"), 176, 200, 43};
    }

    void anyFieldMakesADifferentKey()
    {
        QFETCH(ThumbnailKey, other);
        QVERIFY(other != (ThumbnailKey{QStringLiteral("/p/a.jpg"), 176, 200, 42}));
    }

    // Worked examples: 62,500,000 ns is 62.5 ms and gives 63, and −62.5 ms gives −63; 62,499,999
    // ns stays 62.
    void stampRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<qint64>("stamp");
        QTest::newRow("0.0625 s") << qint64(62'500'000) << qint64(63);
        QTest::newRow("0.0624 s") << qint64(62'400'000) << qint64(62);
        QTest::newRow("just below a half") << qint64(62'499'999) << qint64(62);
        QTest::newRow("whole ms") << qint64(5'000'000) << qint64(5);
        QTest::newRow("epoch") << qint64(0) << qint64(0);
        QTest::newRow("-0.0625 s") << qint64(-62'500'000) << qint64(-63);
        QTest::newRow("-0.0624 s") << qint64(-62'400'000) << qint64(-62);
        QTest::newRow("2024") << qint64(1'717'171'717'123'456'789) << qint64(1'717'171'717'123);
    }

    void stampRoundsHalvesAwayFromZero()
    {
        QFETCH(qint64, nanoseconds);
        QFETCH(qint64, stamp);
        QCOMPARE(ThumbnailKey::stampFor(Timestamp(std::chrono::nanoseconds(nanoseconds))), stamp);
    }

    void failureKeyIgnoresSizeAndScale()
    {
        // Every bucket and band below yields bucket 0 and band 200, so one failure covers all
        // sizes and scales of a file version.
        const ThumbnailKey expected{QStringLiteral("/p/a.jpg"), 0, 200, 42};
        for (int bucket : {96, 128, 176, 256, 352}) {
            for (int band : {100, 150, 200})
                QCOMPARE((ThumbnailKey{QStringLiteral("/p/a.jpg"), bucket, band, 42}.failureKey()), expected);
        }
        // A different stamp gives a different failure key, so a changed file is tried again.
        QVERIFY((ThumbnailKey{QStringLiteral("/p/a.jpg"), 96, 200, 43}.failureKey()) != expected);
    }
};

QTEST_GUILESS_MAIN(ThumbnailKeyTest)
#include "tst_thumbnailkey.moc"
