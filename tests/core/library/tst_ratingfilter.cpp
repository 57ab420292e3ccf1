/*
 * Checks RatingFilter, a set of checked choices that decides from an image's rating, colour label
 * and culling marks whether it passes, and that writes itself as a settings string. Helpers build
 * filters by value so they nest, as in withLabels(atLeast(4), ...). matches and culling try every
 * rating, label and mark set against each row. codec and garbage check encoded against decoded,
 * and exclusiveChoices walks the setters that clear one another.
 */
#include "library/RatingFilter.h"

#include <QtTest>

Q_DECLARE_METATYPE(RatingFilter)
Q_DECLARE_METATYPE(CullingMarks)

namespace {

// Every rating the tests try: -1 for a reject, 0 for unrated and 1 to 5 stars.
const QList<int> allRatings = {-1, 0, 1, 2, 3, 4, 5};
const QList<ColourLabel> allLabels = {ColourLabel::none, ColourLabel::red,  ColourLabel::yellow,
                                      ColourLabel::green, ColourLabel::blue, ColourLabel::purple};

RatingFilter atLeast(int stars)
{
    RatingFilter filter;
    filter.setMinimumStars(stars);
    return filter;
}

// Takes the filter by value and returns the changed copy, so calls can wrap one another.
RatingFilter withLabels(RatingFilter filter, const QList<ColourLabel>& labels)
{
    for (ColourLabel label : labels)
        filter.setLabelChecked(label, true);
    return filter;
}

RatingFilter unratedOnly()
{
    RatingFilter filter;
    filter.setUnratedOnly(true);
    return filter;
}

RatingFilter rejectedOnly()
{
    RatingFilter filter;
    filter.setRejectedOnly(true);
    return filter;
}

RatingFilter hidingRejects(RatingFilter filter)
{
    filter.setHideRejected(true);
    return filter;
}

RatingFilter withCulling(RatingFilter filter, bool blurry, bool best, bool bursts)
{
    filter.setBlurryOnly(blurry);
    filter.setBestOnly(best);
    filter.setBurstsOnly(bursts);
    return filter;
}

} // namespace

class RatingFilterTest : public QObject {
    Q_OBJECT

private slots:
    // Every rating and label against each filter: an image passes exactly when
    // its rating and its label both pass.
    void matches_data()
    {
        // Each row gives a filter, the ratings and labels that must pass, and the exact settings
        // text for it.
        QTest::addColumn<RatingFilter>("filter");
        QTest::addColumn<QList<int>>("ratings");
        QTest::addColumn<QList<ColourLabel>>("labels");
        QTest::addColumn<QString>("encoded");

        const QList<int> stars = {1, 2, 3, 4, 5};
        const QList<int> notRejected = {0, 1, 2, 3, 4, 5};
        // The default filter passes every pair and encodes as an empty string.
        QTest::newRow("inactive") << RatingFilter() << allRatings << allLabels << "";
        // A minimum of 1 leaves out both unrated (0) and rejects (-1).
        QTest::newRow("at least 1 (only rated)") << atLeast(1) << stars << allLabels << "stars>=1";
        QTest::newRow("at least 3") << atLeast(3) << QList<int>{3, 4, 5} << allLabels << "stars>=3";
        QTest::newRow("at least 5") << atLeast(5) << QList<int>{5} << allLabels << "stars>=5";
        QTest::newRow("only unrated") << unratedOnly() << QList<int>{0} << allLabels << "unrated";
        QTest::newRow("only rejected") << rejectedOnly() << QList<int>{-1} << allLabels << "rejected";
        QTest::newRow("hide rejected") << hidingRejects({}) << notRejected << allLabels << "hide-rejected";
        QTest::newRow("hide rejected, at least 2")
            << hidingRejects(atLeast(2)) << QList<int>{2, 3, 4, 5} << allLabels << "stars>=2 hide-rejected";
        QTest::newRow("one label") << withLabels({}, {ColourLabel::red}) << allRatings
                                   << QList<ColourLabel>{ColourLabel::red} << "label:red";
        // Checked labels combine with OR; the text lists them in the fixed order of allLabels,
        // yellow before purple, whatever order they were checked in.
        QTest::newRow("any of two labels")
            << withLabels({}, {ColourLabel::purple, ColourLabel::yellow}) << allRatings
            << QList<ColourLabel>{ColourLabel::yellow, ColourLabel::purple} << "label:yellow label:purple";
        QTest::newRow("unlabelled") << withLabels({}, {ColourLabel::none}) << allRatings
                                    << QList<ColourLabel>{ColourLabel::none} << "label:none";
        QTest::newRow("every label checked") << withLabels({}, allLabels) << allRatings << allLabels
                                                     << "label:none label:red label:yellow label:green "
                                                        "label:blue label:purple";
        QTest::newRow("stars and label") << withLabels(atLeast(4), {ColourLabel::green}) << QList<int>{4, 5}
                                         << QList<ColourLabel>{ColourLabel::green} << "stars>=4 label:green";
        // Rating and label choices combine with AND: only rejects labelled none or blue pass.
        QTest::newRow("rejects of a label")
            << withLabels(rejectedOnly(), {ColourLabel::blue, ColourLabel::none}) << QList<int>{-1}
            << QList<ColourLabel>{ColourLabel::none, ColourLabel::blue} << "rejected label:none label:blue";
    }

    void matches()
    {
        QFETCH(RatingFilter, filter);
        QFETCH(QList<int>, ratings);
        QFETCH(QList<ColourLabel>, labels);
        // Tries all 7 ratings by 6 labels; a pair must pass exactly when both its rating and its
        // label are in the row's lists.
        for (int rating : allRatings) {
            for (ColourLabel label : allLabels) {
                const bool expected = ratings.contains(rating) && labels.contains(label);
                if (filter.matches(rating, label) != expected)
                    QFAIL(qPrintable(QStringLiteral("rating %1, label %2: expected %3")
                                         .arg(rating)
                                         .arg(int(label))
                                         .arg(expected)));
            }
        }
        // A filter that hides by rating or label must say it depends on it.
        QVERIFY(filter.dependsOnRatings() || ratings == allRatings);
        QVERIFY(filter.dependsOnLabels() || labels == allLabels);
        // isActive must be true exactly when the filter differs from the default one.
        QCOMPARE(filter.isActive(), filter != RatingFilter());
    }

    // The settings text is fixed: settings files keep it across versions.
    void codec_data() { matches_data(); }

    void codec()
    {
        QFETCH(RatingFilter, filter);
        QFETCH(QString, encoded);
        // codec_data reuses the matches rows, so every filter there must encode to the listed text
        // and decode back equal.
        QCOMPARE(filter.encoded(), encoded);
        QCOMPARE(RatingFilter::decoded(encoded), filter);
    }

    // A text encoded() does not write reads as the inactive filter.
    void garbage_data()
    {
        QTest::addColumn<QString>("text");
        // Wrong case, stars outside 1 to 5 or zero-padded, contradictory pairs such as unrated
        // with rejected, tokens out of the encoded order, repeats, extra or missing spaces, tabs,
        // unknown words and non-English text; unlike search queries, label:Red and label:红 are
        // refused here.
        const char* const texts[] = {
            "stars>=0", "stars>=6", "stars>=-1", "stars>=03", "stars>=3x", "stars>=", "stars>3", "Stars>=3",
            "STARS>=3", "unrated rejected", "stars>=3 unrated", "rejected hide-rejected",
            "hide-rejected stars>=3", "label:blue label:red", "label:red label:red", "label:Red", "label:红",
            "label:orange", "label:", "stars>=3  label:red", " stars>=3", "stars>=3 ", "stars>=3\tlabel:red",
            "stars>=3 bogus", "rated", "只显示已评分", "\x01\x02", "true", "1", "blurry best", "best blurry",
            "burst blurry", "label:red burst", "blurry blurry", "Blurry", "bursts", "模糊"};
        for (const char* text : texts)
            QTest::newRow(text) << QString::fromUtf8(text);
        // Ten thousand repeated label:red tokens check that a long input also decodes to the
        // default.
        QTest::newRow("long") << QStringLiteral("label:red ").repeated(10000);
    }

    void garbage()
    {
        QFETCH(QString, text);
        const RatingFilter filter = RatingFilter::decoded(text);
        // Decoding is all or nothing: a text with any fault gives the default filter, not one
        // holding its valid parts.
        QCOMPARE(filter, RatingFilter());
        QVERIFY(!filter.isActive());
    }

    // The culling choices against the marks a cell can carry, and their settings text.
    void culling_data()
    {
        QTest::addColumn<RatingFilter>("filter");
        QTest::addColumn<QList<CullingMarks>>("passing");
        QTest::addColumn<QString>("encoded");

        // Mark sets a cell can carry: alone or in an open stack, blurry or best, and a closed
        // stack of 4.
        const CullingMarks blurryAlone{.blurry = true};
        const CullingMarks blurryFrame{.blurry = true, .inOpenStack = true};
        const CullingMarks bestFrame{.best = true, .inOpenStack = true};
        const CullingMarks closedStack{.best = true, .stackCount = 4};
        const CullingMarks otherFrame{.inOpenStack = true};
        QTest::newRow("only blurry") << withCulling({}, true, false, false)
                                     << QList<CullingMarks>{blurryAlone, blurryFrame} << "blurry";
        QTest::newRow("only the best") << withCulling({}, false, true, false)
                                       << QList<CullingMarks>{bestFrame, closedStack} << "best";
        // Bursts pass any frame of an open stack and a closed stack; lone frames fail.
        QTest::newRow("only bursts") << withCulling({}, false, false, true)
                                     << QList<CullingMarks>{blurryFrame, bestFrame, closedStack, otherFrame}
                                     << "burst";
        // Blurry and bursts combine with AND, leaving only the blurry frame of a stack.
        QTest::newRow("blurry frames of bursts")
            << withCulling({}, true, false, true) << QList<CullingMarks>{blurryFrame} << "blurry burst";
        // The text order is stars, hide-rejected, culling words, then labels.
        QTest::newRow("beside the rating and label choices")
            << withCulling(withLabels(hidingRejects(atLeast(2)), {ColourLabel::red}), false, true, true)
            << QList<CullingMarks>{bestFrame, closedStack} << "stars>=2 hide-rejected best burst label:red";
    }

    void culling()
    {
        QFETCH(RatingFilter, filter);
        QFETCH(QList<CullingMarks>, passing);
        QFETCH(QString, encoded);
        // All six mark sets, the default included, are tried against each row's passing list.
        const QList<CullingMarks> all = {CullingMarks(), CullingMarks{.blurry = true},
                                         CullingMarks{.blurry = true, .inOpenStack = true},
                                         CullingMarks{.best = true, .inOpenStack = true},
                                         CullingMarks{.best = true, .stackCount = 4},
                                         CullingMarks{.inOpenStack = true}};
        for (qsizetype i = 0; i < all.size(); ++i)
            QVERIFY2(filter.matches(all[i]) == passing.contains(all[i]), qPrintable(QString::number(i)));
        // Every row sets a culling choice, so the filter must depend on culling and be active.
        QVERIFY(filter.dependsOnCulling());
        QVERIFY(filter.isActive());
        QCOMPARE(filter.encoded(), encoded);
        QCOMPARE(RatingFilter::decoded(encoded), filter);
    }

    // Choosing one exclusive rating item clears the others; unchecking one
    // leaves the rest as they were.
    void exclusiveChoices()
    {
        // Choosing unrated only drops the minimum of 3 to 0.
        RatingFilter filter = atLeast(3);
        filter.setUnratedOnly(true);
        QCOMPARE(filter.minimumStars(), 0);
        QVERIFY(filter.unratedOnly());

        // Setting a minimum clears unrated only in turn.
        filter.setMinimumStars(2);
        QVERIFY(!filter.unratedOnly());
        QCOMPARE(filter.minimumStars(), 2);

        // Rejected only clears both hide rejected and the minimum of 2.
        filter.setHideRejected(true);
        filter.setRejectedOnly(true);
        QCOMPARE(filter.minimumStars(), 0);
        QVERIFY(!filter.hidesRejected());
        QVERIFY(filter.rejectedOnly());

        filter.setHideRejected(true);
        QVERIFY(!filter.rejectedOnly());
        QVERIFY(filter.hidesRejected());

        // A minimum beside "hide rejected": clearing the minimum keeps rejects hidden.
        filter.setMinimumStars(4);
        // A minimum and hide rejected can be set together, and a minimum of 0 still leaves -1
        // failing.
        QVERIFY(filter.hidesRejected());
        filter.setMinimumStars(0);
        QVERIFY(filter.hidesRejected());
        QVERIFY(!filter.matches(-1, ColourLabel::none));

        // Unchecking an item that is not set changes nothing.
        filter.setMinimumStars(5);
        filter.setUnratedOnly(false);
        filter.setRejectedOnly(false);
        QCOMPARE(filter.minimumStars(), 5);
        QVERIFY(filter.hidesRejected());

        // Labels are independent of the rating items.
        filter.setLabelChecked(ColourLabel::red, true);
        // Unrated only clears rating choices but not the red label; once every choice is off the
        // filter equals the default again.
        filter.setUnratedOnly(true);
        QVERIFY(filter.isLabelChecked(ColourLabel::red));
        filter.setLabelChecked(ColourLabel::red, false);
        filter.setUnratedOnly(false);
        filter.setHideRejected(false);
        QVERIFY(!filter.isActive());
        QCOMPARE(filter, RatingFilter());

        // Blurry and best exclude each other; bursts and the rating items stay.
        filter.setMinimumStars(3);
        // The later of blurry and best wins: best after blurry leaves only best, and blurry again
        // leaves only blurry.
        filter.setBurstsOnly(true);
        filter.setBlurryOnly(true);
        filter.setBestOnly(true);
        QVERIFY(!filter.blurryOnly());
        QVERIFY(filter.bestOnly() && filter.burstsOnly());
        filter.setBlurryOnly(true);
        QVERIFY(filter.blurryOnly() && !filter.bestOnly() && filter.burstsOnly());
        QCOMPARE(filter.minimumStars(), 3);
        // Unchecking best while it is already off leaves blurry as it was.
        filter.setBestOnly(false);
        QVERIFY(filter.blurryOnly());
        filter.setBlurryOnly(false);
        filter.setBurstsOnly(false);
        QVERIFY(!filter.dependsOnCulling());
        // With every culling choice off only the minimum of 3 remains, equal to atLeast(3).
        QCOMPARE(filter, atLeast(3));
    }
};

QTEST_GUILESS_MAIN(RatingFilterTest)
#include "tst_ratingfilter.moc"
