/*
 * Checks DateGrouper::group, which splits items in the order given into runs titled by day, and
 * DateGrouper::title, which names one day relative to a given now. Every call passes the Berlin
 * zone and a fixed now, so results do not depend on the machine's clock or zone. The default
 * locale is set to Chinese so that titles compare as exact formatted strings. A Group holds a
 * title, a first index and a count, and grouping by name gives one untitled group.
 */
#include "library/DateGrouper.h"

#include <QtTest>

using Group = DateGrouper::Group;

namespace {

// Every expected title depends on this zone; initTestCase verifies that it loaded.
const QTimeZone berlin("Europe/Berlin");

ImageItem at(const QDateTime& moment)
{
    return ImageItem::fromFile(QStringLiteral("/p/x.jpg"), Timestamps::fromDateTime(moment));
}

QDateTime local(int y, int m, int d, int h, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), berlin);
}

} // namespace

class DateGrouperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(berlin.isValid());
        // Titles are built after this call, so they follow this locale's wording and date format.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    void group_data()
    {
        QTest::addColumn<QList<ImageItem>>("items");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<QList<Group>>("expected");
        const QDateTime now = local(2024, 3, 15, 10);

        QTest::newRow("empty by day") << QList<ImageItem>{} << true << QList<Group>{};
        QTest::newRow("empty by name") << QList<ImageItem>{} << false << QList<Group>{};
        // 500 identical items produce one group: an empty title, starting at 0, with 500 items.
        QTest::newRow("name sort: one untitled section")
            << QList<ImageItem>(500, at(now)) << false << QList<Group>{{QString(), 0, 500}};

        // 23:59:59.999 on the 14th still belongs to yesterday, while 00:00 on the 15th already
        // belongs to today.
        QList<ImageItem> descending = {at(local(2024, 3, 15, 9)), at(local(2024, 3, 15, 8)), at(local(2024, 3, 15, 0)),
                                       at(local(2024, 3, 14, 23, 59, 59, 999)), at(local(2024, 3, 14, 0))};
        QTest::newRow("today and yesterday")
            << descending << true << QList<Group>{{"今天", 0, 3}, {"昨天", 3, 2}};

        QList<ImageItem> split = {at(local(2024, 1, 5, 12)), at(local(2024, 1, 6, 12)), at(local(2024, 1, 5, 13))};
        // Groups are runs of adjacent items: the 5th appears twice because the 6th sits between
        // them, so items are neither reordered nor merged.
        QTest::newRow("one day split by another")
            << split << true
            << QList<Group>{{"2024年1月5日", 0, 1}, {"2024年1月6日", 1, 1}, {"2024年1月5日", 2, 1}};

        // Modified on the 5th, captured on the 1st: grouped by the capture date.
        QList<ImageItem> captured = {at(local(2024, 1, 5, 12)).withCaptureDate(Timestamps::fromDateTime(local(2024, 1, 1, 8))),
                                     at(local(2024, 1, 5, 13))};
        QTest::newRow("capture date decides the day")
            << captured << true << QList<Group>{{"2024年1月1日", 0, 1}, {"2024年1月5日", 1, 1}};

        // Across the change to summer time (31 March 2024 in Berlin) midnights still divide.
        QList<ImageItem> dst = {at(local(2024, 3, 30, 23, 59)), at(local(2024, 3, 31, 0, 0)), at(local(2024, 3, 31, 23, 59)),
                                at(local(2024, 4, 1, 0, 0))};
        // 31 March has only 23 hours there, yet 00:00 and 23:59 both fall on it, and 00:00 on 1
        // April starts the next section.
        QTest::newRow("midnights around a DST change")
            << dst << true
            << QList<Group>{{"2024年3月30日", 0, 1}, {"2024年3月31日", 1, 2}, {"2024年4月1日", 3, 1}};

        QList<ImageItem> undated = {ImageItem::fromFile(QStringLiteral("/p/u.jpg"), Timestamps::distantPast()),
                                    ImageItem::fromFile(QStringLiteral("/p/v.jpg"), Timestamps::distantPast())};
        // Items at distantPast are expected to share one section titled with the calendar day 21
        // September 1677.
        QTest::newRow("files without a date share one section")
            << undated << true << QList<Group>{{DateGrouper::formattedDay(QDate(1677, 9, 21)), 0, 2}};

        QList<ImageItem> future = {ImageItem::fromFile(QStringLiteral("/p/y.jpg"), Timestamps::fromUnix(10'413'792'000, 0)),
                                   ImageItem::fromFile(QStringLiteral("/p/z.jpg"), Timestamps::fromUnix(13'569'465'600, 0))};
        // Both timestamps lie beyond the last representable day and are expected to fall into one
        // section titled 12 April 2262.
        QTest::newRow("files dated past 2262 share its last section")
            << future << true << QList<Group>{{DateGrouper::formattedDay(QDate(2262, 4, 12)), 0, 2}};
    }

    void group()
    {
        QFETCH(QList<ImageItem>, items);
        QFETCH(bool, byDay);
        QFETCH(QList<Group>, expected);
        QCOMPARE(DateGrouper::group(items, byDay, berlin, local(2024, 3, 15, 10)), expected);
    }

    void midnightFollowsTheCalendarsZone()
    {
        // 23:30 UTC on the 14th is 00:30 on the 15th in Berlin.
        const QList<ImageItem> items = {at(QDateTime(QDate(2024, 3, 14), QTime(23, 30), QTimeZone::utc())),
                                        at(QDateTime(QDate(2024, 3, 14), QTime(22, 30), QTimeZone::utc()))};
        const QDateTime now = local(2024, 3, 15, 10);
        // In Berlin the two items fall on the 15th and the 14th, giving today and yesterday; in
        // UTC both fall on the 14th, giving one yesterday group.
        QCOMPARE(DateGrouper::group(items, true, berlin, now), (QList<Group>{{"今天", 0, 1}, {"昨天", 1, 1}}));
        QCOMPARE(DateGrouper::group(items, true, QTimeZone::utc(), now), (QList<Group>{{"昨天", 0, 2}}));
    }

    void titlesMoveOnTheNextDay()
    {
        const QList<ImageItem> items = {at(local(2024, 3, 15, 9)), at(local(2024, 3, 14, 9))};
        // With now just after midnight on the 16th, the 15th becomes yesterday and the 14th
        // becomes a plain date.
        QCOMPARE(DateGrouper::group(items, true, berlin, local(2024, 3, 16, 0, 0, 1)),
                 (QList<Group>{{"昨天", 0, 1}, {"2024年3月14日", 1, 1}}));
    }

    void titles_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::newRow("today") << local(2024, 3, 1, 0) << "今天";
        // 2024 is a leap year, so 29 February is the day before 1 March.
        QTest::newRow("yesterday, month boundary") << local(2024, 2, 29, 23, 59) << "昨天";
        QTest::newRow("the day before") << local(2024, 2, 28, 12) << "2024年2月28日";
        // A day after now gets a date rather than a relative title.
        QTest::newRow("tomorrow is a date") << local(2024, 3, 2, 1) << "2024年3月2日";
    }

    void titles()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        // now is fixed at noon on 1 March in Berlin for every row.
        QCOMPARE(DateGrouper::title(Timestamps::fromDateTime(date), berlin, local(2024, 3, 1, 12)), title);
    }
};

QTEST_GUILESS_MAIN(DateGrouperTest)
#include "tst_dategrouper.moc"
