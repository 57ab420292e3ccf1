/*
 * Checks DisplayScale without a screen, where current() falls back to a ratio of 2.0. It also
 * checks band(), which turns a ratio into a whole percentage rounded to the nearest, so 1.25 gives
 * 125 and 1.755 gives 176.
 */
#include "platform/DisplayScale.h"

#include <QtTest>

// Runs without a GUI application, so there is no screen.
class DisplayScaleTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAScreenTheScaleIsTwo()
    {
        QCOMPARE(DisplayScale::current(), 2.0);
        QCOMPARE(DisplayScale::band(DisplayScale::current()), 200);
    }

    void bandRoundsToTheNearestHundredth_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("band");
        QTest::newRow("1x") << 1.0 << 100;
        QTest::newRow("1.25x") << 1.25 << 125;
        QTest::newRow("1.5x") << 1.5 << 150;
        QTest::newRow("2x") << 2.0 << 200;
        // These two rows sit just at and just below the half of a percent between 175 and 176.
        QTest::newRow("half up") << 1.755 << 176;
        QTest::newRow("below half") << 1.754 << 175;
    }

    void bandRoundsToTheNearestHundredth()
    {
        QFETCH(double, ratio);
        QFETCH(int, band);
        QCOMPARE(DisplayScale::band(ratio), band);
    }
};

QTEST_GUILESS_MAIN(DisplayScaleTest)
#include "tst_displayscale.moc"
