#include "library/LibrarySearch.h"

#include <QtTest>

class LibrarySearchTest : public QObject {
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("matches");

        QTest::newRow("empty query") << "" << "/p/a.jpg" << 0 << true;
        QTest::newRow("only spaces") << "   " << "/p/a.jpg" << 0 << true;
        QTest::newRow("name substring, any case") << "BEACH" << "/p/Beach_01.jpg" << 0 << true;
        QTest::newRow("path substring") << "trips" << "/home/u/Trips/a.jpg" << 0 << true;
        QTest::newRow("all tokens needed") << "beach sunset" << "/p/beach.jpg" << 0 << false;
        QTest::newRow("tokens in any order") << "jpg beach" << "/p/beach.jpg" << 0 << true;
        QTest::newRow("text and rating") << "beach rating:4" << "/p/Beach.jpg" << 4 << true;
        QTest::newRow("text and wrong rating") << "beach rating:4" << "/p/Beach.jpg" << 5 << false;
        QTest::newRow("rating 0 is unrated") << "rating:0" << "/p/a.jpg" << 0 << true;
        QTest::newRow("leading zero") << "rating:05" << "/p/a.jpg" << 5 << true;
        QTest::newRow("plus sign") << "rating:+3" << "/p/a.jpg" << 3 << true;
        QTest::newRow("nothing after colon") << "rating:" << "/p/a.jpg" << 0 << false;
        QTest::newRow("not a number") << "rating:x" << "/p/a.jpg" << 0 << false;
        QTest::newRow("no ranges") << "rating:4-5" << "/p/a.jpg" << 4 << false;
        QTest::newRow("capitalised is text") << "Rating:5" << "/p/rating:5.jpg" << 0 << true;
        QTest::newRow("capitalised never a rating") << "Rating:5" << "/p/a.jpg" << 5 << false;
        QTest::newRow("tab belongs to the token") << "a\tb" << "/p/a b.jpg" << 0 << false;
        QTest::newRow("ideographic space belongs to the token") << "海边　日落" << "/p/海边 日落.jpg" << 0 << false;
    }

    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QString, path);
        QFETCH(int, rating);
        QFETCH(bool, matches);
        const ImageItem item = ImageItem::fromFile(path, Timestamps::fromUnix(0, 0));
        QCOMPARE(LibrarySearch::matches(item, query, [&](const QString&) { return rating; }), matches);
    }

    void ratingLookedUpOnlyForRatingTokens()
    {
        int lookups = 0;
        const auto rating = [&](const QString&) { return ++lookups, 3; };
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(0, 0));
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("a.jpg"), rating));
        QCOMPARE(lookups, 0);
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("rating:3"), rating));
        QCOMPARE(lookups, 1);
    }
};

QTEST_GUILESS_MAIN(LibrarySearchTest)
#include "tst_librarysearch.moc"
