/*
 * Checks LibrarySearch, which splits a query at spaces into tokens that must all hold for an
 * image. Plain tokens match anywhere in the path in any case, while the lower-case forms rating:,
 * label:, rejected, blurry, best and burst test the image's marks. The three-argument matches
 * takes only a rating callback; a LibrarySearch built from the query takes a MarkLookup of rating,
 * label and, where given, culling callbacks. The last slots count callback calls to show that a
 * mark is fetched only when a token needs it.
 */
#include "library/LibrarySearch.h"

#include <QtTest>

// Registers CullingMarks with the meta-type system so it can be a QTest column type.
Q_DECLARE_METATYPE(CullingMarks)

class LibrarySearchTest : public QObject {
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("matches");

        // An empty or all-space query has no tokens and so matches any image.
        QTest::newRow("empty query") << "" << "/p/a.jpg" << 0 << true;
        QTest::newRow("only spaces") << "   " << "/p/a.jpg" << 0 << true;
        QTest::newRow("name substring, any case") << "BEACH" << "/p/Beach_01.jpg" << 0 << true;
        // Text is searched in the whole path, so the folder name Trips matches trips.
        QTest::newRow("path substring") << "trips" << "/home/u/Trips/a.jpg" << 0 << true;
        // Tokens combine with AND: sunset is missing from the path, so the row fails.
        QTest::newRow("all tokens needed") << "beach sunset" << "/p/beach.jpg" << 0 << false;
        QTest::newRow("tokens in any order") << "jpg beach" << "/p/beach.jpg" << 0 << true;
        QTest::newRow("text and rating") << "beach rating:4" << "/p/Beach.jpg" << 4 << true;
        QTest::newRow("text and wrong rating") << "beach rating:4" << "/p/Beach.jpg" << 5 << false;
        // Rating 0 stands for unrated, so rating:0 finds it; the number also takes a leading zero
        // or a plus sign.
        QTest::newRow("rating 0 is unrated") << "rating:0" << "/p/a.jpg" << 0 << true;
        QTest::newRow("leading zero") << "rating:05" << "/p/a.jpg" << 5 << true;
        QTest::newRow("plus sign") << "rating:+3" << "/p/a.jpg" << 3 << true;
        // A rating token with no valid number matches nothing, and not even a rejected image (-1)
        // gets through.
        QTest::newRow("nothing after colon") << "rating:" << "/p/a.jpg" << 0 << false;
        QTest::newRow("not a number") << "rating:x" << "/p/a.jpg" << 0 << false;
        QTest::newRow("not a number on a reject") << "rating:x" << "/p/a.jpg" << -1 << false;
        QTest::newRow("nothing after colon on a reject") << "rating:" << "/p/a.jpg" << -1 << false;
        QTest::newRow("a dash makes no range") << "rating:4-5" << "/p/a.jpg" << 4 << false;
        // Capitalised, the prefix is plain text: it matches a file named rating:5 and ignores a
        // rating of 5.
        QTest::newRow("capitalised is text") << "Rating:5" << "/p/rating:5.jpg" << 0 << true;
        QTest::newRow("capitalised never a rating") << "Rating:5" << "/p/a.jpg" << 5 << false;
        // A tab and the ideographic space do not split tokens, so each query stays one token that
        // is absent from the path.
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
        // The rating callback ignores the URL and returns the row's rating.
        QCOMPARE(LibrarySearch::matches(item, query, [&](const QString&) { return rating; }), matches);
    }

    // Rating ranges, rejects and colour labels, through the lookup of both marks.
    void marks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("label");
        QTest::addColumn<bool>("matches");

        // Labels are stored as int so the column can hold them, and marks() casts them back.
        const int none = int(ColourLabel::none);
        const int red = int(ColourLabel::red);
        const int blue = int(ColourLabel::blue);
        const QString path = QStringLiteral("/p/a.jpg");
        const auto row = [&](const char* name, const char* query, int rating, int label, bool matches) {
            QTest::newRow(name) << QString::fromUtf8(query) << path << rating << label << matches;
        };

        // Ratings run -1 for a reject, 0 for unrated, then stars; >=3 passes 3 and 5 but not 2,
        // and >=1 leaves out the reject.
        row(">= at the bound", "rating:>=3", 3, none, true);
        row(">= above", "rating:>=3", 5, none, true);
        row(">= below", "rating:>=3", 2, none, false);
        row(">= keeps no reject", "rating:>=1", -1, none, false);
        row("<= at the bound", "rating:<=2", 2, none, true);
        row("<= above", "rating:<=2", 3, none, false);
        // <=2 keeps everything at or below 2, so unrated (0) and rejects (-1) pass.
        row("<= counts unrated", "rating:<=2", 0, none, true);
        row("<= counts rejects", "rating:<=2", -1, none, true);
        // >0 keeps only images with stars, since 0 and -1 are not above 0.
        row("> 0 is any star", "rating:>0", 1, none, true);
        row("> 0 drops unrated", "rating:>0", 0, none, false);
        row("> 0 drops rejects", "rating:>0", -1, none, false);
        row("< 3 below", "rating:<3", 2, none, true);
        row("< 3 at the bound", "rating:<3", 3, none, false);
        row("> 3 at the bound", "rating:>3", 3, none, false);
        row("> 3 above", "rating:>3", 4, none, true);
        row("= exact", "rating:=3", 3, none, true);
        row("= other", "rating:=3", 4, none, false);
        // A bare number is an exact match, the same as =.
        row("exact without operator", "rating:3", 3, none, true);
        row("exact is not at least", "rating:3", 4, none, false);
        row("signed bound", "rating:>=-1", -1, none, true);
        row("plus sign after operator", "rating:>=+2", 2, none, true);
        // Two rating tokens must both hold, giving the range 2 to 4: 3 passes and 5 fails.
        row("two conditions make a range", "rating:>=2 rating:<=4", 3, none, true);
        row("outside the range", "rating:>=2 rating:<=4", 5, none, false);
        row("rating:-1 finds rejects", "rating:-1", -1, none, true);
        row("rating:-1 skips unrated", "rating:-1", 0, none, false);
        // The word rejected finds a rating of -1 only, like rating:-1.
        row("rejected finds rejects", "rejected", -1, none, true);
        row("rejected skips unrated", "rejected", 0, none, false);
        row("rejected skips stars", "rejected", 3, none, false);
        // Invalid forms match nothing, a reject included.
        const char* const invalid[] = {"rating:", "rating:x", "rating:>=", "rating:>=x", "rating:=>3",
                                       "rating:>>3", "rating:=<3", "rating:<>3", "rating:!=3", "rating:≥3",
                                       "rating:>=3.0", "rating:>= ", "rating:-", "rating:>=99999999999",
                                       "rating:<99999999999", "rating:3x", "rating:３"};
        // Each invalid form is tried against a reject, an unrated image and 3 stars, and none
        // matches: reversed or doubled operators, non-ASCII symbols or digits, decimals, trailing
        // characters and numbers past the int range are refused rather than read in part.
        for (const char* query : invalid) {
            for (int rating : {-1, 0, 3}) {
                QTest::addRow("invalid %s, rating %d", query, rating)
                    << QString::fromUtf8(query) << path << rating << none << false;
            }
        }
        // One invalid token fails the whole query, even beside a valid one that holds.
        row("invalid beside a valid one", "rating:>=1 rating:x", 3, none, false);

        // Labels match by English name in any case or by either Chinese name; label:none in any
        // case, and its Chinese form, find unlabelled images.
        row("label by English name", "label:red", 0, red, true);
        row("label in capitals", "label:RED", 0, red, true);
        row("label by the short Chinese name", "label:红", 0, red, true);
        row("label by the Chinese display name", "label:红色", 0, red, true);
        row("another label", "label:red", 0, blue, false);
        row("label on an unlabelled image", "label:blue", 0, none, false);
        row("label:none finds unlabelled", "label:none", 0, none, true);
        row("label:None any case", "label:None", 0, none, true);
        row("label:无 finds unlabelled", "label:无", 0, none, true);
        row("label:none skips labelled", "label:none", 0, red, false);
        // An unknown, empty or tab-ended label matches nothing, whatever the image's label.
        row("unknown label", "label:orange", 0, red, false);
        row("empty label", "label:", 0, none, false);
        row("tab belongs to the label", "label:red\t", 0, red, false);
        // Two label tokens must both hold, so two different labels never match, while two names of
        // one label do.
        row("two labels never both", "label:red label:blue", 0, red, false);
        row("same label twice", "label:red label:红", 0, red, true);

        row("label and rating", "label:red rating:>=4", 5, red, true);
        row("label and too low a rating", "label:red rating:>=4", 3, red, false);
        row("text, label and rating", "a.jpg label:blue rating:<=1", 1, blue, true);
        row("text not found", "b.jpg label:blue rating:<=1", 1, blue, false);
        row("rejected with text", "a rejected", -1, none, true);
        // Prefixes and the word are taken in the case typed; otherwise text.
        QTest::newRow("Rejected is text") << "Rejected" << "/p/rejected.jpg" << 0 << none << true;
        QTest::newRow("Rejected never a reject") << "Rejected" << "/p/a.jpg" << -1 << none << false;
        QTest::newRow("Label: is text") << "Label:red" << "/p/label:red.jpg" << 0 << none << true;
        QTest::newRow("Label: never a label") << "Label:red" << "/p/a.jpg" << 0 << red << false;
        // Though the image has 5 stars, RATING:>=1 fails: read as text, it is not in /p/a.jpg.
        QTest::newRow("RATING:>=1 is text") << "RATING:>=1" << "/p/a.jpg" << 5 << none << false;
        // A fragment of the word is plain text and finds the file by its name.
        QTest::newRow("rejected.jpg by a part of its name") << "ejected" << "/p/rejected.jpg" << 0 << none
                                                            << true;
    }

    void marks()
    {
        QFETCH(QString, query);
        QFETCH(QString, path);
        QFETCH(int, rating);
        QFETCH(int, label);
        QFETCH(bool, matches);
        const ImageItem item = ImageItem::fromFile(path, Timestamps::fromUnix(0, 0));
        // Only the rating and label callbacks are given; the culling one is left out of the brace
        // list here.
        const LibrarySearch::MarkLookup marks{[&](const QString&) { return rating; },
                                              [&](const QString&) { return ColourLabel(label); }};
        QCOMPARE(LibrarySearch(query).matches(item, marks), matches);
    }

    // The rating-only lookup sees every image as unlabelled.
    void ratingOnlyLookupHasNoLabels()
    {
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(0, 0));
        const auto rating = [](const QString&) { return 2; };
        // Even with no label callback, label:none beside rating:2 passes, and label:red fails.
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("label:none rating:2"), rating));
        QVERIFY(!LibrarySearch::matches(item, QStringLiteral("label:red"), rating));
    }

    void dependencies_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("ratings");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<bool>("empty");

        // An empty query needs no marks and reports isEmpty; plain text also needs no marks but is
        // not empty.
        QTest::newRow("nothing") << "" << false << false << true;
        QTest::newRow("text") << "beach" << false << false << false;
        QTest::newRow("exact rating") << "rating:3" << true << false << false;
        QTest::newRow("range") << "rating:>=3" << true << false << false;
        QTest::newRow("rejected") << "rejected" << true << false << false;
        QTest::newRow("label") << "label:red" << false << true << false;
        QTest::newRow("both") << "label:red rating:<2" << true << true << false;
        // burst is the only row here whose query needs culling marks, which the last check in
        // dependencies() tests.
        QTest::newRow("culling word") << "burst" << false << false << false;
        // Nothing matches whatever the marks are.
        QTest::newRow("invalid rating") << "rating:x" << false << false << false;
        QTest::newRow("invalid label") << "label:x" << false << false << false;
    }

    void dependencies()
    {
        QFETCH(QString, query);
        QFETCH(bool, ratings);
        QFETCH(bool, labels);
        QFETCH(bool, empty);
        const LibrarySearch search(query);
        QCOMPARE(search.dependsOnRatings(), ratings);
        QCOMPARE(search.dependsOnLabels(), labels);
        QCOMPARE(search.isEmpty(), empty);
        QCOMPARE(search.dependsOnCulling(), query == QLatin1String("burst"));
    }

    // The culling words against the marks of one cell.
    void culling_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<CullingMarks>("culling");
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("matches");

        const QString path = QStringLiteral("/p/a.jpg");
        // The mark sets are a default one, a lone blurry frame, a closed stack of 7 showing its
        // best, and the best and a blurry frame of an open stack.
        const CullingMarks alone;
        const CullingMarks blurryAlone{.blurry = true};
        const CullingMarks closedStack{.best = true, .stackCount = 7};
        const CullingMarks bestFrame{.best = true, .inOpenStack = true};
        const CullingMarks blurryFrame{.blurry = true, .inOpenStack = true};
        const auto row = [&](const char* name, const char* query, const CullingMarks& culling, bool matches) {
            QTest::newRow(name) << QString::fromUtf8(query) << path << culling << 0 << matches;
        };

        row("blurry on a blurry frame", "blurry", blurryFrame, true);
        row("blurry on a lone blurry frame", "blurry", blurryAlone, true);
        row("blurry on a sharp frame", "blurry", bestFrame, false);
        row("best on the best frame", "best", bestFrame, true);
        // best holds for the best frame of an open stack and for a closed stack, whose shown frame
        // carries the best mark.
        row("best on a closed stack showing its best", "best", closedStack, true);
        row("best on another frame", "best", blurryFrame, false);
        row("best on a lone frame", "best", alone, false);
        // burst holds for a closed stack and for any frame of an open stack, but not for a lone
        // frame.
        row("burst on a closed stack", "burst", closedStack, true);
        row("burst on a frame of an open stack", "burst", blurryFrame, true);
        row("burst on a lone frame", "burst", blurryAlone, false);
        row("blurry frames of bursts", "burst blurry", blurryFrame, true);
        row("blurry frames of bursts, lone", "burst blurry", blurryAlone, false);
        // The words combine with AND, and no mark set here is both blurry and best.
        row("blurry and best never both", "blurry best", bestFrame, false);
        row("with text", "a.jpg best", bestFrame, true);
        row("with text not found", "b.jpg best", bestFrame, false);
        QTest::newRow("with a rating") << "best rating:3" << path << bestFrame << 3 << true;
        QTest::newRow("with another rating") << "best rating:3" << path << bestFrame << 2 << false;
        // The words are taken in the case typed; otherwise, and inside names, text.
        QTest::newRow("Best is text") << "Best" << "/p/best_01.jpg" << alone << 0 << true;
        QTest::newRow("Best never the best") << "Best" << path << bestFrame << 0 << false;
        // BLURRY is text and a.jpg does not contain it, so the blurry mark plays no part.
        QTest::newRow("BLURRY is text") << "BLURRY" << path << blurryAlone << 0 << false;
        QTest::newRow("burst: is text") << "burst:" << path << closedStack << 0 << false;
        // bursts is longer than the word, so it is text and finds the folder name.
        QTest::newRow("bursts is text") << "bursts" << "/p/bursts/a.jpg" << alone << 0 << true;
        QTest::newRow("no Chinese word") << "模糊" << path << blurryAlone << 0 << false;
    }

    void culling()
    {
        QFETCH(QString, query);
        QFETCH(QString, path);
        QFETCH(CullingMarks, culling);
        QFETCH(int, rating);
        QFETCH(bool, matches);
        const ImageItem item = ImageItem::fromFile(path, Timestamps::fromUnix(0, 0));
        // The label callback always answers none; the third callback returns the row's culling
        // marks.
        const LibrarySearch::MarkLookup marks{[&](const QString&) { return rating; },
                                              [](const QString&) { return ColourLabel::none; },
                                              [&](const QString&) { return culling; }};
        QCOMPARE(LibrarySearch(query).matches(item, marks), matches);
    }

    // Callers that know no culling marks: the words find nothing, and nothing fails.
    void noCullingLookup()
    {
        // The path contains best, yet without a culling callback the culling words match nothing,
        // while best.jpg as text finds the file.
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/best.jpg"), Timestamps::fromUnix(0, 0));
        const auto rating = [](const QString&) { return 0; };
        for (const char* query : {"blurry", "best", "burst"})
            QVERIFY2(!LibrarySearch::matches(item, QString::fromLatin1(query), rating), query);
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("best.jpg"), rating));
    }

    void marksLookedUpOnlyForTheirTokens()
    {
        int ratingLookups = 0;
        int labelLookups = 0;
        int cullingLookups = 0;
        // Each callback uses the comma operator to count its call before returning its value.
        const LibrarySearch::MarkLookup marks{
            [&](const QString&) { return ++ratingLookups, 3; },
            [&](const QString&) { return ++labelLookups, ColourLabel::red; },
            [&](const QString&) { return ++cullingLookups, CullingMarks{.best = true, .stackCount = 3}; }};
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(0, 0));
        // A text-only query fetches no mark.
        QVERIFY(LibrarySearch(QStringLiteral("a.jpg")).matches(item, marks));
        QVERIFY(LibrarySearch(QStringLiteral("rating:>2")).matches(item, marks));
        QCOMPARE(ratingLookups, 1);
        QCOMPARE(labelLookups, 0);
        QVERIFY(LibrarySearch(QStringLiteral("label:red")).matches(item, marks));
        QCOMPARE(ratingLookups, 1);
        QCOMPARE(labelLookups, 1);
        // The invalid rating token fails the query before the label callback runs, so labelLookups
        // stays 1.
        QVERIFY(!LibrarySearch(QStringLiteral("label:red rating:x")).matches(item, marks));
        QCOMPARE(labelLookups, 1);
        QCOMPARE(cullingLookups, 0);
        // best and burst share one culling fetch.
        QVERIFY(LibrarySearch(QStringLiteral("best burst")).matches(item, marks));
        QCOMPARE(cullingLookups, 1);
        // The failing text token ends the match with no culling fetch.
        QVERIFY(!LibrarySearch(QStringLiteral("b.jpg best")).matches(item, marks));
        QCOMPARE(cullingLookups, 1);
        QCOMPARE(ratingLookups, 1);
        QCOMPARE(labelLookups, 1);
    }

    void ratingLookedUpOnlyForRatingTokens()
    {
        int lookups = 0;
        const auto rating = [&](const QString&) { return ++lookups, 3; };
        const ImageItem item = ImageItem::fromFile(QStringLiteral("/p/a.jpg"), Timestamps::fromUnix(0, 0));
        // Text alone calls no rating callback; one rating token calls it once.
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("a.jpg"), rating));
        QCOMPARE(lookups, 0);
        QVERIFY(LibrarySearch::matches(item, QStringLiteral("rating:3"), rating));
        QCOMPARE(lookups, 1);
    }
};

QTEST_GUILESS_MAIN(LibrarySearchTest)
#include "tst_librarysearch.moc"
