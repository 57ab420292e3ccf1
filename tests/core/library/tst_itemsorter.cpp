/*
 * Checks through Qt Test data rows that ItemSorter sorts a QList of ImageItem in place and filters
 * one by extension. Each *_data slot adds named rows that its test slot reads back with QFETCH, so
 * sort and focus run once per row and compare the result through URLs or names. Focus rows pass a
 * score lookup and count its calls. The last slots pin the stored-value key mapping and the
 * filter.
 */
#include "library/ItemSorter.h"

#include <QtTest>

namespace {

// Builds an item from a path and a file date in Unix seconds, adding a capture date only when one
// is given.
ImageItem item(const QString& path, std::int64_t modified, std::optional<std::int64_t> captured = std::nullopt)
{
    ImageItem result = ImageItem::fromFile(path, Timestamps::fromUnix(modified, 0));
    if (captured)
        result = result.withCaptureDate(Timestamps::fromUnix(*captured, 0));
    return result;
}

QStringList urls(const QList<ImageItem>& items)
{
    QStringList list;
    for (const ImageItem& i : items)
        list.append(i.url);
    return list;
}

} // namespace

class ItemSorterTest : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale before any row runs, so every row sees the same locale whatever the
    // machine uses.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sort_data()
    {
        QTest::addColumn<QList<ImageItem>>("items");
        // Stored integers as the rows and sortKeyFromStoredValue use them: 0 name, 1 file date, 2
        // capture date, 3 focus.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        // Digit runs compare by value and case is ignored: 2 < 10 < 11 gives IMG_2, IMG_10,
        // img_11, where plain text order would put 10 before 2.
        const QList<ImageItem> numbered = {item("/f/img_11.jpg", 1), item("/f/IMG_2.jpg", 1), item("/f/IMG_10.jpg", 1)};
        QTest::newRow("name: digit runs by value, case ignored")
            << numbered << 0 << true << QStringList{"/f/IMG_2.jpg", "/f/IMG_10.jpg", "/f/img_11.jpg"};
        QTest::newRow("name descending")
            << numbered << 0 << false << QStringList{"/f/img_11.jpg", "/f/IMG_10.jpg", "/f/IMG_2.jpg"};

        const QList<ImageItem> sameDate = {item("/f/b.jpg", 5), item("/f/a.jpg", 5), item("/f/c.jpg", 1)};
        QTest::newRow("date: equal dates by name A-Z")
            << sameDate << 1 << true << QStringList{"/f/c.jpg", "/f/a.jpg", "/f/b.jpg"};
        // Descending flips the name tie-break too: b and a share date 5, so b comes before a, and
        // c (date 1) goes last.
        QTest::newRow("date descending: tie-break reversed too")
            << sameDate << 1 << false << QStringList{"/f/b.jpg", "/f/a.jpg", "/f/c.jpg"};

        // Equal names from two folders, equal dates: previous order kept both ways.
        const QList<ImageItem> twins = {item("/y/same.jpg", 3), item("/x/same.jpg", 3), item("/z/other.jpg", 9)};
        // With the same name and date, /y stays ahead of /x in both directions, so a descending
        // sort is not the ascending result reversed.
        QTest::newRow("equal keys stable ascending")
            << twins << 1 << true << QStringList{"/y/same.jpg", "/x/same.jpg", "/z/other.jpg"};
        QTest::newRow("equal keys stable descending")
            << twins << 1 << false << QStringList{"/z/other.jpg", "/y/same.jpg", "/x/same.jpg"};
        QTest::newRow("equal names stable in a name sort")
            << twins << 0 << false << QStringList{"/y/same.jpg", "/x/same.jpg", "/z/other.jpg"};

        // No capture date: placed by its file date among the captured ones.
        const QList<ImageItem> mixed = {item("/f/late.jpg", 1, 300), item("/f/none.jpg", 200),
                                        item("/f/early.jpg", 999, 100), item("/f/unread.jpg", 250)};
        // Capture dates 100 and 300 mix with file dates 200 and 250 used as fallbacks, giving
        // early, none, unread, late; by file date alone, early's 999 puts it last.
        QTest::newRow("capture date with file-date fallback")
            << mixed << 2 << true << QStringList{"/f/early.jpg", "/f/none.jpg", "/f/unread.jpg", "/f/late.jpg"};
        QTest::newRow("file date ignores capture dates")
            << mixed << 1 << true << QStringList{"/f/late.jpg", "/f/none.jpg", "/f/unread.jpg", "/f/early.jpg"};

        QList<ImageItem> undated = {item("/f/b.jpg", 10), item("/f/a.jpg", 10)};
        // A distantPast file date, the row's undated item, sorts ahead of both items dated 10.
        undated.append(ImageItem::fromFile(QStringLiteral("/f/z.jpg"), Timestamps::distantPast()));
        QTest::newRow("no file date sorts first")
            << undated << 1 << true << QStringList{"/f/z.jpg", "/f/a.jpg", "/f/b.jpg"};
    }

    void sort()
    {
        QFETCH(QList<ImageItem>, items);
        QFETCH(int, key);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        ItemSorter::sort(items, SortKeys::fromStoredValue(key), ascending);
        QCOMPARE(urls(items), expected);
    }

    // Focus scores by file name; a name missing from the map was not measured.
    void focus_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantMap>("scores");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        const QStringList names = {"c.jpg", "none_b.jpg", "a.jpg", "sharp.jpg", "b.jpg", "none_a.jpg", "soft.jpg"};
        const QVariantMap scores = {{"a.jpg", 0.5}, {"b.jpg", 0.5}, {"c.jpg", 0.5}, {"sharp.jpg", 0.9},
                                    {"soft.jpg", 0.1}};
        QTest::newRow("ascending: softest first, ties by name, unmeasured last")
            << names << scores << true
            << QStringList{"soft.jpg", "a.jpg", "b.jpg", "c.jpg", "sharp.jpg", "none_a.jpg", "none_b.jpg"};
        // Descending reverses scores and name tie-breaks, among the unmeasured too (none_b before
        // none_a), yet keeps the unmeasured group after every score.
        QTest::newRow("descending: sharpest first, ties reversed, unmeasured still last")
            << names << scores << false
            << QStringList{"sharp.jpg", "c.jpg", "b.jpg", "a.jpg", "soft.jpg", "none_b.jpg", "none_a.jpg"};
        QTest::newRow("nothing measured: by name")
            << QStringList{"b.jpg", "IMG_10.jpg", "IMG_2.jpg"} << QVariantMap() << true
            << QStringList{"b.jpg", "IMG_2.jpg", "IMG_10.jpg"};
        // Descending gives low 0.2, then zero 0.0, then none.jpg, so 0.0 is not treated as a
        // missing score.
        QTest::newRow("a score of zero is a score")
            << QStringList{"none.jpg", "zero.jpg", "low.jpg"} << QVariantMap{{"zero.jpg", 0.0}, {"low.jpg", 0.2}}
            << false << QStringList{"low.jpg", "zero.jpg", "none.jpg"};
        // NaN reaches the sorter as a value, yet the row expects nan.jpg among the unmeasured, by
        // name after a.jpg.
        QTest::newRow("a score that is not a number counts as unmeasured")
            << QStringList{"nan.jpg", "x.jpg", "a.jpg", "y.jpg"}
            << QVariantMap{{"nan.jpg", qQNaN()}, {"x.jpg", 0.3}, {"y.jpg", 0.7}} << true
            << QStringList{"x.jpg", "y.jpg", "a.jpg", "nan.jpg"};
    }

    void focus()
    {
        QFETCH(QStringList, names);
        QFETCH(QVariantMap, scores);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        QList<ImageItem> items;
        for (const QString& name : names)
            items.append(item(QStringLiteral("/f/") + name, 1));
        int lookups = 0;
        // A missing map key gives an invalid QVariant and so nullopt, which marks the item as
        // unmeasured.
        ItemSorter::sort(items, SortKey::focus, ascending, [&](const QString& url) -> std::optional<float> {
            ++lookups;
            const QVariant score = scores.value(QFileInfo(url).fileName());
            return score.isValid() ? std::optional<float>(score.toFloat()) : std::nullopt;
        });
        QStringList sorted;
        for (const ImageItem& i : items)
            sorted.append(i.name);
        QCOMPARE(sorted, expected);
        QCOMPARE(lookups, names.size()); // once per item, not per comparison
    }

    // Without a lookup a focus sort has no scores: the name order, in either direction.
    void focusWithoutLookup()
    {
        QList<ImageItem> items = {item("/f/b.jpg", 1), item("/f/c.jpg", 3), item("/f/a.jpg", 2)};
        // Descending without a lookup gives c, b, a, the names reversed; the dates 3, 1, 2 would
        // have given c, a, b.
        ItemSorter::sort(items, SortKey::focus, false);
        QCOMPARE(urls(items), QStringList({"/f/c.jpg", "/f/b.jpg", "/f/a.jpg"}));
    }

    void sortKeyFromStoredValue()
    {
        // Values 1 to 3 map to their keys and any other, such as 4, 7 or -1, falls back to name;
        // fromRawValue instead returns nullopt for 4.
        QCOMPARE(SortKeys::fromStoredValue(3), SortKey::focus);
        QCOMPARE(SortKeys::fromStoredValue(2), SortKey::captureDate);
        QCOMPARE(SortKeys::fromStoredValue(1), SortKey::date);
        QCOMPARE(SortKeys::fromStoredValue(7), SortKey::name);
        QCOMPARE(SortKeys::fromStoredValue(4), SortKey::name);
        QCOMPARE(SortKeys::fromStoredValue(-1), SortKey::name);
        QCOMPARE(SortKeys::fromRawValue(3), std::optional<SortKey>(SortKey::focus));
        QVERIFY(!SortKeys::fromRawValue(4));
    }

    void filter()
    {
        const QList<ImageItem> items = {item("/f/photo.JPG", 1), item("/f/photo.jpeg", 1), item("/f/b.jpg", 1),
                                        item("/f/c.cr3", 1)};
        QCOMPARE(ItemSorter::filtered(items, std::nullopt), items);
        // The item's extension matches in any case, so photo.JPG passes jpg and photo.jpeg does
        // not, while the filter text JPG matches nothing.
        QCOMPARE(urls(ItemSorter::filtered(items, QStringLiteral("jpg"))), QStringList({"/f/photo.JPG", "/f/b.jpg"}));
        QCOMPARE(urls(ItemSorter::filtered(items, QStringLiteral("cr3"))), QStringList{"/f/c.cr3"});
        QVERIFY(ItemSorter::filtered(items, QStringLiteral("JPG")).isEmpty());
        QVERIFY(ItemSorter::filtered({}, QStringLiteral("jpg")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ItemSorterTest)
#include "tst_itemsorter.moc"
