/*
 * Checks that Timestamps turns Unix seconds plus nanoseconds, or a QDateTime, into a signed 64-bit
 * count of nanoseconds since 1970. Anything outside that span is clamped to its ends instead of
 * wrapping. The span runs from late 1677 to early 2262, and the last test checks that the clamped
 * values convert back to those dates.
 */
#include "library/Timestamp.h"

#include <QtTest>

#include <limits>

namespace {

// The low end of the clamp is one above int64's minimum, not the minimum itself, as the saturating
// rows expect.
constexpr qint64 earliest = std::numeric_limits<qint64>::min() + 1;
constexpr qint64 latest = std::numeric_limits<qint64>::max();

} // namespace

class TimestampTest : public QObject {
    Q_OBJECT

private slots:
    void fromUnixSaturates_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<quint32>("nanoseconds");
        QTest::addColumn<qint64>("expected"); // nanoseconds since 1970

        QTest::newRow("1970") << qint64(0) << quint32(5) << qint64(5);
        // Negative seconds with a positive fraction: -1 s + 999,999,999 ns = -1 ns.
        QTest::newRow("before 1970") << qint64(-1) << quint32(999'999'999) << qint64(-1);
        QTest::newRow("earliest whole second of 1677") << qint64(-9'223'372'036) << quint32(0) << qint64(-9'223'372'036'000'000'000);
        // -9,223,372,037 s is below int64's minimum of -9,223,372,036,854,775,808 ns. The row
        // expects the clamp even though adding 999,999,999 ns would bring the sum back in range.
        QTest::newRow("the second before it") << qint64(-9'223'372'037) << quint32(999'999'999) << earliest;
        QTest::newRow("1600") << qint64(-11'676'096'000) << quint32(0) << earliest;
        QTest::newRow("int64 lowest") << std::numeric_limits<qint64>::min() << quint32(0) << earliest;
        // 9,223,372,036 s plus 854,775,807 ns is exactly int64's maximum. The next row adds one
        // nanosecond and must give the same top value instead of wrapping.
        QTest::newRow("last nanosecond of 2262") << qint64(9'223'372'036) << quint32(854'775'807) << latest;
        QTest::newRow("one nanosecond past it") << qint64(9'223'372'036) << quint32(854'775'808) << latest;
        QTest::newRow("2300") << qint64(10'413'792'000) << quint32(0) << latest;
        // Seconds this large overflow long before the fraction is added, and the result still
        // clamps.
        QTest::newRow("int64 highest") << std::numeric_limits<qint64>::max() << quint32(999'999'999) << latest;
    }
    void fromUnixSaturates()
    {
        QFETCH(qint64, seconds);
        QFETCH(quint32, nanoseconds);
        QFETCH(qint64, expected);
        QCOMPARE(Timestamps::fromUnix(seconds, nanoseconds).time_since_epoch().count(), expected);
    }

    void fromDateTimeSaturates_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("1600") << QDateTime(QDate(1600, 1, 1), QTime(0, 0), Qt::UTC) << earliest;
        // 2020-01-01 UTC is 1,577,836,800 s after 1970.
        QTest::newRow("2020") << QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC) << qint64(1'577'836'800'000'000'000);
        QTest::newRow("2300") << QDateTime(QDate(2300, 1, 1), QTime(0, 0), Qt::UTC) << latest;
    }
    void fromDateTimeSaturates()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(qint64, expected);
        QCOMPARE(Timestamps::fromDateTime(dateTime).time_since_epoch().count(), expected);
    }

    void saturatedDatesAreTheEndsOfTheRange()
    {
        // distantPast sorts strictly before the clamped low end, so it lies below anything
        // fromUnix returns.
        QVERIFY(Timestamps::distantPast() < Timestamps::fromUnix(-11'676'096'000, 0));
        // Clamped values convert back to the last and first dates the range can hold.
        QCOMPARE(Timestamps::toDateTime(Timestamps::fromUnix(10'413'792'000, 0)).toUTC().date(), QDate(2262, 4, 11));
        QCOMPARE(Timestamps::toDateTime(Timestamps::fromUnix(-11'676'096'000, 0)).toUTC().date(), QDate(1677, 9, 21));
    }
};

QTEST_GUILESS_MAIN(TimestampTest)
#include "tst_timestamp.moc"
