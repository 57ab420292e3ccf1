#include "MainToolbar.h"
#include "SearchField.h"
#include "SegmentedControl.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

class MainToolbarTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreNamedAndCaptionsLineUp()
    {
        MainToolbar toolbar;
        toolbar.resize(1200, toolbar.sizeHint().height());
        toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toolbar));

        const QList<QPair<QWidget*, QString>> controls{
            {toolbar.openButton(), QStringLiteral("打开")},   {toolbar.sortSegment(), QStringLiteral("排序")},
            {toolbar.filterPopup(), QStringLiteral("筛选")},  {toolbar.sizeSlider(), QStringLiteral("大小")},
            {toolbar.searchField(), QStringLiteral("搜索")},  {toolbar.exportButton(), QStringLiteral("导出")},
        };
        QList<int> captionTops;
        QList<int> captionSizes;
        for (const auto& [control, name] : controls) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), name);
            QLabel* caption = nullptr;
            for (QLabel* label : toolbar.findChildren<QLabel*>()) {
                if (label->text() == name)
                    caption = label;
            }
            QVERIFY2(caption, qPrintable(name));
            captionTops.append(caption->mapTo(&toolbar, QPoint(0, 0)).y());
            captionSizes.append(caption->font().pixelSize());
        }
        for (int i = 1; i < controls.size(); ++i) {
            QCOMPARE(captionTops[i], captionTops[0]);
            QCOMPARE(captionSizes[i], captionSizes[0]);
        }
        QCOMPARE(toolbar.openButton()->iconSize(), toolbar.exportButton()->iconSize());
        QVERIFY(!toolbar.openButton()->icon().isNull());
        QVERIFY(!toolbar.exportButton()->icon().isNull());
    }

    void theSelectedSegmentShowsItsMark()
    {
        SegmentedControl segments({QStringLiteral("名称"), QStringLiteral("日期")});
        segments.setSelectedSegment(1, QStringLiteral("▼"));
        const QList<QToolButton*> buttons = segments.findChildren<QToolButton*>();
        QCOMPARE(buttons[0]->text(), QStringLiteral("名称"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("日期 ▼"));
        QCOMPARE(buttons[1]->accessibleName(), QStringLiteral("日期"));
        segments.setSelectedSegment(0, QStringLiteral("▲"));
        QCOMPARE(buttons[0]->text(), QStringLiteral("名称 ▲"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("日期"));
        QVERIFY(buttons[0]->isChecked());
        // Filled with the accent, so it stands out in light and dark alike.
        QCOMPARE(buttons[0]->palette().color(QPalette::Button), segments.palette().color(QPalette::Highlight));
        QCOMPARE(buttons[1]->palette().color(QPalette::Button), segments.palette().color(QPalette::Button));
    }
};

QTEST_MAIN(MainToolbarTest)
#include "tst_maintoolbar.moc"
