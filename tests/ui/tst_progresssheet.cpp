/*
 * Tests ProgressSheet. It is built from a title, an optional total, a cancel caption, a cancel
 * callback and a parent. Its label reads "done / total", or only done while the total is unknown.
 * Its bar shows a whole percentage, or Qt's busy range of 0 to 0 when no total is given. Cancel
 * and Escape only call the callback and never close the sheet.
 */
#include "ProgressSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class ProgressSheetTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtZero()
    {
        // The {} is an empty cancel callback, and the nullptr parent makes the sheet a top-level
        // widget; its fixed 380×92 size is part of what is checked.
        ProgressSheet sheet(QStringLiteral("正在导出"), 250, QStringLiteral("取消"), {}, nullptr);
        QCOMPARE(sheet.windowTitle(), QStringLiteral("正在导出"));
        QCOMPARE(sheet.label()->text(), QStringLiteral("0 / 250"));
        QCOMPARE(sheet.indicator()->value(), 0);
        QCOMPARE(sheet.cancelButton()->text(), QStringLiteral("取消"));
        QCOMPARE(sheet.size(), QSize(380, 92));
    }

    void update_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent");
        // The percentage is truncated, not rounded: 37/250 is 14.8 and shows 14, and 1/99 is about
        // 1.01 and shows 1. A total of 0 gives 0 instead of dividing by zero.
        QTest::newRow("nothing of nothing") << 0 << 0 << "0 / 0" << 0;
        QTest::newRow("one of one") << 1 << 1 << "1 / 1" << 100;
        QTest::newRow("part of 250") << 37 << 250 << "37 / 250" << 14;
        QTest::newRow("all of 250") << 250 << 250 << "250 / 250" << 100;
        QTest::newRow("one of 99") << 1 << 99 << "1 / 99" << 1;
    }

    void update()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        // The sheet is created with the same total that update() later receives, so the text and
        // value come from update() alone.
        ProgressSheet sheet(QStringLiteral("正在移到废纸篓"), total, QStringLiteral("取消"), {}, nullptr);
        sheet.update(done, total);
        QTEST(sheet.label()->text(), "text");
        QTEST(sheet.indicator()->value(), "percent");
    }

    // A download whose size nobody announced: the bar moves as busy rather
    // than standing still, and turns into a measure once the total is known.
    void anUnknownTotalShowsABusyBar()
    {
        ProgressSheet sheet(QStringLiteral("正在下载更新"), std::nullopt, QStringLiteral("取消"), {}, nullptr);
        QCOMPARE(sheet.label()->text(), QStringLiteral("0"));
        sheet.update(4096, std::nullopt);
        QCOMPARE(sheet.label()->text(), QStringLiteral("4096"));
        QCOMPARE(sheet.indicator()->minimum(), 0);
        // A minimum and maximum of both 0 is QProgressBar's busy indicator, which moves without
        // showing a value.
        QCOMPARE(sheet.indicator()->maximum(), 0);
        sheet.update(4096, 8192);
        QCOMPARE(sheet.label()->text(), QStringLiteral("4096 / 8192"));
        // Once a total arrives, the range switches to 0–100 and 4096 of 8192 is shown as 50.
        QCOMPARE(sheet.indicator()->maximum(), 100);
        QCOMPARE(sheet.indicator()->value(), 50);
    }

    // The button only asks; the sheet stays up until its owner closes it,
    // and Escape asks the same way rather than hiding a running job.
    void cancelAsksTheOwner()
    {
        QWidget window;
        window.show();
        int asked = 0;
        // The window owns the sheet, so it is deleted along with the window. The callback only
        // counts how many times it is asked.
        auto* sheet = new ProgressSheet(QStringLiteral("正在导出"), 3, QStringLiteral("取消"), [&] { ++asked; }, &window);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Two clicks and one Escape make three requests, and the sheet stays open with its button
        // enabled and its caption unchanged.
        QCOMPARE(asked, 3);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->cancelButton()->isEnabled());
        QCOMPARE(sheet->cancelButton()->text(), QStringLiteral("取消"));
    }
};

QTEST_MAIN(ProgressSheetTest)
#include "tst_progresssheet.moc"
