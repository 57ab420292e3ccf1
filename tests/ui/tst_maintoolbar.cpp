/*
 * Tests the main toolbar built over a CommandActions set. Each control must carry an accessible
 * name that matches the text of a caption label, and all six captions must share one top edge and
 * one font pixel size. The toolbar buttons must follow their action's enabled state and trigger
 * it, and a SegmentedControl must show a mark on its selected segment. The helpers reach controls
 * only through the widget tree: by button text, or by type through dynamic_cast.
 */
#include "CommandActions.h"
#include "MainToolbar.h"
#include "SearchField.h"
#include "SegmentedControl.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// findChildren searches recursively by default, so a button nested in any sub-layout widget is
// found; the first one in child order with matching text wins, and nullptr means none matched.
QToolButton* button(const MainToolbar& toolbar, const QString& text)
{
    for (QToolButton* button : toolbar.findChildren<QToolButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The toolbar's one control of this type (SegmentedControl has no meta-object of its own).
template <typename Control>
Control* control(const MainToolbar& toolbar)
{
    // A dynamic_cast over every child widget is used instead of findChildren<Control*>(), which
    // goes through qobject_cast and so needs the class's own meta-object.
    for (QWidget* widget : toolbar.findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<Control*>(widget))
            return found;
    }
    return nullptr;
}

} // namespace

class MainToolbarTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreNamedAndCaptionsLineUp()
    {
        CommandActions actions;
        MainToolbar toolbar(actions);
        // The toolbar is sized and then shown, and the test waits for exposure, so the layout has
        // placed the captions before their positions are read.
        toolbar.resize(1200, toolbar.sizeHint().height());
        toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toolbar));

        // Each pair holds a control and one string that serves as both its expected accessible
        // name and the text of its caption label.
        const QList<QPair<QWidget*, QString>> controls{
            {button(toolbar, QStringLiteral("打开")), QStringLiteral("打开")},
            {control<SegmentedControl>(toolbar), QStringLiteral("排序")},
            {toolbar.findChild<QComboBox*>(), QStringLiteral("筛选")},
            {toolbar.findChild<QSlider*>(), QStringLiteral("大小")},
            {control<SearchField>(toolbar), QStringLiteral("搜索")},
            {button(toolbar, QStringLiteral("导出")), QStringLiteral("导出")},
        };
        QList<int> captionTops;
        QList<int> captionSizes;
        for (const auto& [control, name] : controls) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), name);
            QLabel* caption = nullptr;
            // If several labels match, the last one wins; if none does, caption stays null and
            // QVERIFY2 fails with the name as its message.
            for (QLabel* label : toolbar.findChildren<QLabel*>()) {
                if (label->text() == name)
                    caption = label;
            }
            QVERIFY2(caption, qPrintable(name));
            // The label's origin is mapped into toolbar coordinates, so captions in different
            // nested widgets are compared on one axis.
            captionTops.append(caption->mapTo(&toolbar, QPoint(0, 0)).y());
            captionSizes.append(caption->font().pixelSize());
        }
        // Every caption is compared to the first. pixelSize() is -1 for fonts sized in points, so
        // this holds only if all six use pixels or all six use points.
        for (int i = 1; i < controls.size(); ++i) {
            QCOMPARE(captionTops[i], captionTops[0]);
            QCOMPARE(captionSizes[i], captionSizes[0]);
        }
        QToolButton* open = button(toolbar, QStringLiteral("打开"));
        QToolButton* exportButton = button(toolbar, QStringLiteral("导出"));
        // Open and Export must draw icons of the same size, and each must actually have an icon.
        QCOMPARE(open->iconSize(), exportButton->iconSize());
        QVERIFY(!open->icon().isNull());
        QVERIFY(!exportButton->icon().isNull());
    }

    // The button mirrors the action's enabled state in both directions, and one click emits the
    // action's triggered signal exactly once.
    void buttonsFollowAndTriggerTheirCommands()
    {
        CommandActions actions;
        MainToolbar toolbar(actions);
        QToolButton* exportButton = button(toolbar, QStringLiteral("导出"));
        actions.exportSelection->setEnabled(false);
        QVERIFY(!exportButton->isEnabled());
        actions.exportSelection->setEnabled(true);
        QVERIFY(exportButton->isEnabled());
        QSignalSpy triggered(actions.exportSelection, &QAction::triggered);
        exportButton->click();
        QCOMPARE(triggered.size(), 1);
    }

    // setSelectedSegment(i, mark) appends a space and the mark to segment i and drops the mark
    // from the segment that had it, while the accessible name stays the bare title. Selecting 1
    // with "▼" gives "日期 ▼"; selecting 0 with "▲" then gives "名称 ▲" and restores "日期".
    void theSelectedSegmentShowsItsMark()
    {
        SegmentedControl segments({QStringLiteral("名称"), QStringLiteral("日期")});
        segments.setSelectedSegment(1, QStringLiteral("▼"));
        // The indices assume findChildren returns the buttons in the order of the titles passed to
        // the constructor.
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
