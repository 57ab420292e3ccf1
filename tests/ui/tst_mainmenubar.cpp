#include "CommandActions.h"
#include "MainMenuBar.h"

#include <QMainWindow>
#include <QtTest>

namespace {

// A menu's items by title, "—" for a separator.
QStringList titles(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return items;
}

QMenu* submenu(const QWidget* parent, const QString& title)
{
    for (const QAction* action : parent->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

class MainMenuBarTest : public QObject {
    Q_OBJECT

private slots:
    // The culling items sit beside their kin: the focus sort after the capture
    // date, the mark filters between the rating and the label filters, the two
    // commands in their own group of the photo menu.
    void cullingItemsInPlace()
    {
        CommandActions actions;
        MainMenuBar bar(actions);
        QMenu* view = submenu(&bar, QStringLiteral("显示"));
        QVERIFY(view);
        QMenu* sort = submenu(view, QStringLiteral("排序方式"));
        QVERIFY(sort);
        QCOMPARE(titles(sort), QStringList({"按名称", "按日期", "按拍摄日期", "按清晰度"}));
        QMenu* filter = submenu(view, QStringLiteral("筛选"));
        QVERIFY(filter);
        QCOMPARE(titles(filter).mid(5), QStringList({"—", "仅未评分", "仅已拒绝", "隐藏已拒绝", "—", "仅模糊",
                                                     "仅每组最佳", "仅连拍", "—", "红色", "黄色", "绿色", "蓝色",
                                                     "紫色", "无标签"}));
        for (QAction* item : {actions.blurryOnly, actions.bestOnly, actions.burstsOnly})
            QVERIFY(item->isCheckable() && !item->isChecked());

        QMenu* photo = submenu(&bar, QStringLiteral("照片"));
        QVERIFY(photo);
        QCOMPARE(titles(photo), QStringList({"评分", "拒绝", "标签", "—", "拒绝模糊的照片", "每组只保留最佳", "—",
                                             "删除已拒绝的照片…", "—", "评分后自动前进"}));
        // Off until the owner knows the folder's marks.
        QVERIFY(!actions.rejectBlurry->isEnabled());
        QVERIFY(!actions.keepBestOfBursts->isEnabled());
    }

    // Ctrl+4 picks the focus sort from the window, and no other command has it.
    void focusSortShortcut()
    {
        QMainWindow window;
        CommandActions actions;
        window.setMenuBar(new MainMenuBar(actions, &window));
        window.addActions(actions.all());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (QAction* action : actions.all()) {
            if (action != actions.sortByFocus)
                QVERIFY2(!action->shortcuts().contains(QKeySequence("Ctrl+4")), qPrintable(action->text()));
        }
        QSignalSpy triggered(actions.sortByFocus, &QAction::triggered);
        QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 1);
    }
};

QTEST_MAIN(MainMenuBarTest)
#include "tst_mainmenubar.moc"
