/*
 * Drives the application's commands end to end on a temporary Shoot folder. Each test builds a
 * fresh AppDelegate, waits for the folder to load and the window to become active, then triggers
 * commands through menu items, shortcuts or clicks and reads back the effect. The probe helper
 * turns every observable effect into a string, so one data table of menu path, shortcut, probe and
 * expected text covers most commands. initTestCase sets up the environment once. init resets
 * settings, recorded URLs and the clipboard before each test, and cleanup destroys the delegate
 * and removes the extra e.jpg that the table test writes.
 */
#include "AppDelegate.h"

#include "CommandActions.h"
#include "LongJob.h"
#include "MainMenuBar.h"
#include "grid/GridCollectionView.h"

#include "platform/Settings.h"
#include "ratings/RatingStore.h"
#include "ratings/XMPSidecar.h"
#include "thumbnails/ThumbnailDiskCache.h"
#include "thumbnails/ThumbnailProvider.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A long job driven by hand: the test sets running and calls onStateChange, so the quit guard and
// the action states react without any real work; prepareForTermination has nothing to stop.
class TestJob : public LongJob {
public:
    bool running = false;
    bool isRunning() const override { return running; }
    void prepareForTermination() override {}
};

// What a command changes, read back as text so one table can name it.
enum class Probe { sort, selectedCount, clipboard, sizeStep, recursiveScan, onlyRated, sidebar, itemCount, minimized,
                   visible, fileDialog, alertText, revealed, currentDirectory };

} // namespace

// Four files a.jpg … d.jpg in a folder named Shoot.
class AppDelegateCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Absolute path of the Shoot folder inside m_root, set in initTestCase; every test and the
    // file helper build paths from it.
    QString m_folder;
    // Owns the delegate under test; open replaces it and cleanup resets it, so each test works on
    // a delegate of its own.
    std::unique_ptr<AppDelegate> m_delegate;
    // Collects file URLs opened through QDesktopServices once initTestCase registers it as the
    // file handler; the revealed probe reads its last entry.
    UrlCatcher m_urls;

    // Launches a new delegate on folder and blocks until the library has a current directory and
    // has stopped loading, then until the window is active; either timeout ends the whole run
    // through qFatal instead of failing a single check.
    AppDelegate& open(const QString& folder)
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.library().currentDirectory() && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    // Joins name onto the test folder, e.g. file("a.jpg") gives m_folder + "/a.jpg".
    QString file(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Follows path through the menu bar's titles, one level per entry, e.g. {"显示", "排序方式", "按名称"}
    // reaches an item inside a submenu.
    static QAction* menuItem(AppDelegate& delegate, const QStringList& path)
    {
        return WindowSupport::menuItem(delegate.menuBar(), path);
    }

    // Sends only the first chord of keys to the window's native handle; callers pass only
    // non-empty sequences, which the table test guarantees by skipping rows without a shortcut.
    static void press(AppDelegate& delegate, const QKeySequence& keys)
    {
        QTest::keyClick(delegate.window()->windowHandle(), keys[0].key(), keys[0].keyboardModifiers());
    }

    // Lists a menu's entries as text, with each separator written as "—" so expected lists can
    // include it.
    static QStringList titles(QMenu* menu)
    {
        QStringList titles;
        for (const QAction* action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return titles;
    }

    // Reads one effect as text, so the values before and after a command compare as plain strings.
    // Sort becomes the raw key number plus an arrow, e.g. "0↑" for name ascending; booleans go
    // through QVariant to "true" or "false"; a missing clipboard URL, alert or opened URL gives an
    // empty string.
    QString probe(AppDelegate& delegate, Probe probe) const
    {
        switch (probe) {
        case Probe::sort:
            return QString::number(SortKeys::rawValue(delegate.library().sortKey())) + (delegate.library().sortAscending() ? "↑" : "↓");
        case Probe::selectedCount: return QString::number(delegate.grid().view()->selectedCount());
        case Probe::clipboard: {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            // Only the first URL counts; value(0) yields an empty QUrl when the list is empty.
            return data && data->hasUrls() ? data->urls().value(0).toLocalFile() : QString();
        }
        // Expects the window to hold a slider; findChild returns the first one it meets.
        case Probe::sizeStep: return QString::number(delegate.window()->findChild<QSlider*>()->value());
        case Probe::recursiveScan: return QVariant(delegate.library().recursiveScan()).toString();
        case Probe::onlyRated: return QVariant(delegate.library().onlyRated()).toString();
        case Probe::sidebar: return QVariant(delegate.commandActions()->sidebar->isChecked()).toString();
        case Probe::itemCount: return QString::number(delegate.library().items().size());
        case Probe::minimized: return QVariant(delegate.window()->isMinimized()).toString();
        case Probe::visible: return QVariant(delegate.window()->isVisible()).toString();
        // True while any file dialog is a child of the window, shown or not.
        case Probe::fileDialog: return QVariant(delegate.window()->findChild<QFileDialog*>() != nullptr).toString();
        case Probe::alertText: {
            const QMessageBox* box = delegate.window()->findChild<QMessageBox*>();
            // Text and informative text are joined with a bar, matching the table's "text|detail"
            // expectations.
            return box ? box->text() + QLatin1Char('|') + box->informativeText() : QString();
        }
        case Probe::revealed: return m_urls.opened.isEmpty() ? QString() : m_urls.opened.last().toLocalFile();
        case Probe::currentDirectory: return delegate.library().currentDirectory().value_or(QString());
        }
        // Reached only for a value outside the enum.
        return {};
    }

private slots:
    void initTestCase()
    {
        // Reveal falls back to opening the folder when no file manager is on the bus.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        QApplication::setQuitOnLastWindowClosed(false); // the close and quit commands close windows
        // Routes every file URL opened through QDesktopServices to m_urls.open, so reveals are
        // recorded instead of launched.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        m_folder = m_root.path() + QStringLiteral("/Shoot");
        QDir().mkpath(m_folder);
        // The four files every test relies on; with name sort ascending, a.jpg is item 0.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            QVERIFY(TestSupport::writeFile(file(QString::fromLatin1(name))));
    }

    // Removes the handler so it does not outlive m_urls.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Runs before each test function, and the table test also calls it before each pass: fresh
    // settings with thumbnail bucket 2, which the sizeStep probe reads as slider value 2, no
    // recorded URLs and an empty clipboard.
    void init()
    {
        TestSupport::freshSettings();
        Settings().setThumbBucket(2);
        m_urls.opened.clear();
        QApplication::clipboard()->clear();
    }

    // Destroys the delegate first, then removes e.jpg, which the table test writes after loading.
    void cleanup()
    {
        m_delegate.reset();
        QFile::remove(file(QStringLiteral("e.jpg")));
    }

    // One row per command: menu path, shortcut (empty when the item has none), the probe that
    // shows its effect and the text that probe must show afterwards; "$folder" and "$a" are
    // replaced with real paths before use.
    void menuItemsAndShortcutsRunTheirCommands_data()
    {
        QTest::addColumn<QStringList>("menuPath");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("probe");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char* name, QStringList path, QKeySequence keys, Probe probe, QString expected) {
            QTest::newRow(name) << path << keys << int(probe) << expected;
        };
        // Every row starts with a.jpg selected, name sort ascending and size step 2.
        row("about", {"Lumetta", "关于 Lumetta"}, {}, Probe::alertText, "关于 Lumetta|Lumetta " LUMETTA_VERSION);
        row("quit", {"Lumetta", "退出 Lumetta"}, QKeySequence("Ctrl+Q"), Probe::visible, "false");
        row("open folder", {"文件", "打开文件夹…"}, QKeySequence("Ctrl+O"), Probe::fileDialog, "true");
        row("reveal", {"文件", "在 Finder 中显示"}, QKeySequence("Ctrl+R"), Probe::revealed, "$folder");
        // Five items because e.jpg is written after the load, and only a refresh picks it up.
        row("refresh", {"文件", "刷新"}, {}, Probe::itemCount, "5");
        row("export", {"文件", "导出…"}, QKeySequence("Ctrl+E"), Probe::alertText,
            "导出选中的 1 张图片|文件将原样复制到目标文件夹，不会移动或修改原图。");
        row("select all", {"编辑", "全选"}, QKeySequence("Ctrl+A"), Probe::selectedCount, "4");
        row("copy", {"编辑", "拷贝"}, QKeySequence("Ctrl+C"), Probe::clipboard, "$a");
        // Name is already the sort key, so choosing it again flips the direction: "0↑" becomes
        // "0↓".
        row("sort by name flips", {"显示", "排序方式", "按名称"}, QKeySequence("Ctrl+1"), Probe::sort, "0↓");
        row("sort by date", {"显示", "排序方式", "按日期"}, QKeySequence("Ctrl+2"), Probe::sort, "1↑");
        row("sort by capture date", {"显示", "排序方式", "按拍摄日期"}, QKeySequence("Ctrl+3"), Probe::sort, "2↑");
        row("recursive scan", {"显示", "包含子文件夹"}, {}, Probe::recursiveScan, "true");
        row("only rated", {"显示", "仅显示已评分"}, {}, Probe::onlyRated, "true");
        row("zoom in", {"显示", "放大缩略图"}, QKeySequence("Ctrl++"), Probe::sizeStep, "3");
        // The same item carries both Ctrl++ and Ctrl+=, because the menu pass checks that its
        // shortcuts contain each row's sequence.
        row("zoom in without Shift", {"显示", "放大缩略图"}, QKeySequence("Ctrl+="), Probe::sizeStep, "3");
        row("zoom out", {"显示", "缩小缩略图"}, QKeySequence("Ctrl+-"), Probe::sizeStep, "1");
        row("sidebar", {"显示", "显示侧边栏"}, QKeySequence("Ctrl+Shift+S"), Probe::sidebar, "false");
        row("minimize", {"窗口", "最小化"}, QKeySequence("Ctrl+M"), Probe::minimized, "true");
        row("close", {"窗口", "关闭"}, QKeySequence("Ctrl+W"), Probe::visible, "false");
    }

    // Runs each row twice, first through the menu item and then through its shortcut, each time on
    // a freshly loaded delegate with a.jpg selected and e.jpg written afterwards; rows without a
    // shortcut stop after the menu pass.
    void menuItemsAndShortcutsRunTheirCommands()
    {
        QFETCH(QStringList, menuPath);
        QFETCH(QKeySequence, keys);
        QFETCH(int, probe);
        QFETCH(QString, expected);
        expected.replace(QStringLiteral("$folder"), m_folder).replace(QStringLiteral("$a"), file(QStringLiteral("a.jpg")));

        for (const bool byKey : {false, true}) {
            if (byKey && keys.isEmpty())
                break;
            // The framework runs init once per row, so the second pass resets settings and
            // clipboard itself.
            init(); // each way starts afresh
            // e.jpg may remain from the first pass; it must be absent during loading so that
            // refresh has something new to find.
            QFile::remove(file(QStringLiteral("e.jpg")));
            AppDelegate& delegate = open(m_folder);
            // The selection is set directly and then announced, so actions that depend on it
            // update.
            delegate.grid().view()->setSelectedIndexPaths({{0, 0}});
            delegate.grid().view()->onSelectionChanged();
            QVERIFY(TestSupport::writeFile(file(QStringLiteral("e.jpg")))); // seen only by a refresh
            const QString before = this->probe(delegate, Probe(probe));

            if (byKey) {
                press(delegate, keys);
            } else {
                QAction* item = menuItem(delegate, menuPath);
                QVERIFY(item);
                // The menu pass also checks that the item carries the row's shortcut, or none when
                // the row gives none.
                QVERIFY(keys.isEmpty() ? item->shortcuts().isEmpty() : item->shortcuts().contains(keys));
                item->trigger();
            }
            QTRY_COMPARE(this->probe(delegate, Probe(probe)), expected);
            // Fails any row whose expected value already held before the command, so a command
            // with no effect cannot pass.
            QVERIFY(before != expected);
        }
    }

    // Checks that enabled states follow the library, the selection and the busy state: an empty
    // folder disables item commands, four loaded files enable them, a click enables selection
    // commands, and a running job disables folder and file commands until it stops.
    void statesFollowTheStateTheyRead()
    {
        QTemporaryDir empty;
        AppDelegate& delegate = open(empty.path());
        CommandActions& actions = *delegate.commandActions();
        // An empty folder: nothing to select, reveal or copy; it can be refreshed.
        QVERIFY(!actions.selectAll->isEnabled());
        QVERIFY(!actions.reveal->isEnabled());
        QVERIFY(!actions.exportSelection->isEnabled());
        QVERIFY(!actions.copy->isEnabled());
        QVERIFY(actions.refresh->isEnabled());
        QVERIFY(!actions.undo->isEnabled());
        QVERIFY(!actions.redo->isEnabled());

        // Loads the four-file folder into the same delegate; QTRY waits for loading to finish
        // before the states are read.
        delegate.loadDirectory(m_folder);
        QTRY_VERIFY(actions.selectAll->isEnabled());
        QVERIFY(actions.reveal->isEnabled());
        QVERIFY(actions.exportSelection->isEnabled());
        // Items exist but none is selected, so copy and trash stay off while select all, reveal
        // and export apply to the whole folder.
        QVERIFY(!actions.copy->isEnabled());
        QVERIFY(!actions.moveToTrash->isEnabled());
        // A disabled shortcut does nothing and leaves the key to nobody.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        press(delegate, actions.copy->shortcut());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // A real click on the second item, so the selection change goes through the view's own
        // handling.
        QTest::mouseClick(delegate.grid().view()->viewport(), Qt::LeftButton, {},
                          delegate.grid().view()->visualRect({0, 1}).center());
        QVERIFY(actions.copy->isEnabled());
        QVERIFY(actions.moveToTrash->isEnabled());

        // Busy: no other folder, no reveal; the states change with the job, no menu has to open.
        TestJob job;
        // Registered with the quit guard, the job makes the delegate busy as soon as it reports
        // running.
        delegate.quitGuard().add(&job);
        job.running = true;
        job.onStateChange();
        QVERIFY(!actions.openFolder->isEnabled());
        QVERIFY(!actions.reveal->isEnabled());
        QVERIFY(!actions.exportSelection->isEnabled());
        QVERIFY(!actions.moveToTrash->isEnabled());
        // Cleaning the thumbnail cache stays available while busy.
        QVERIFY(actions.cleanThumbnailCache->isEnabled());
        press(delegate, actions.openFolder->shortcut());
        QTest::qWait(20); // a quiet period: no panel may open
        QVERIFY(!delegate.window()->findChild<QFileDialog*>());
        job.running = false;
        job.onStateChange();
        QVERIFY(actions.openFolder->isEnabled());
        QVERIFY(actions.reveal->isEnabled());
    }

    // The checked sort item carries a descending suffix when its key runs backward; the same key
    // twice flips direction, a new key starts ascending, and triggering the action directly acts
    // like its shortcut. Each checkable display item then toggles once.
    void sortItemsShowTheKeyAndDirection()
    {
        AppDelegate& delegate = open(m_folder);
        QMenu* sortMenu = menuItem(delegate, {"显示", "排序方式"})->menu();
        const auto state = [&] {
            QStringList items;
            for (const QAction* action : sortMenu->actions())
                items.append(action->text() + (action->isChecked() ? QStringLiteral("✓") : QString()));
            return items;
        };
        // The starting state after fresh settings is name ascending.
        QCOMPARE(state(), QStringList({"按名称✓", "按日期", "按拍摄日期", "按清晰度"}));
        press(delegate, QKeySequence("Ctrl+1"));
        QCOMPARE(state(), QStringList({"按名称（降序）✓", "按日期", "按拍摄日期", "按清晰度"}));
        press(delegate, QKeySequence("Ctrl+2"));
        QCOMPARE(state(), QStringList({"按名称", "按日期✓", "按拍摄日期", "按清晰度"}));
        // The toolbar's segments are the same commands.
        delegate.commandActions()->sortByDate->trigger();
        QCOMPARE(state(), QStringList({"按名称", "按日期（降序）✓", "按拍摄日期", "按清晰度"}));

        // Each item toggles on trigger; the final check shows recursive scan and only-rated on and
        // the sidebar off, starting from off, off and on.
        const QStringList checks = {"包含子文件夹", "仅显示已评分", "显示侧边栏"};
        for (const QString& title : checks) {
            QAction* item = menuItem(delegate, {"显示", title});
            const bool before = item->isChecked();
            item->trigger();
            QCOMPARE(item->isChecked(), !before);
        }
        QVERIFY(delegate.library().recursiveScan() && delegate.library().onlyRated() && !delegate.commandActions()->sidebar->isChecked());
    }

    // Twelve recent folders are stored, but the menu shows only the first ten, then a separator
    // and the clear entry; choosing the fourth opens folders[3], and clearing empties the setting
    // and leaves a disabled placeholder above an enabled clear entry.
    void recentFoldersMenu()
    {
        QStringList folders;
        for (int i = 0; i < 12; ++i) {
            folders.append(m_root.path() + QStringLiteral("/recent%1").arg(i));
            QDir().mkpath(folders.last());
        }
        AppDelegate& delegate = open(m_folder);
        // Stored after the delegate exists, so the menu must read the list when it pops up, not at
        // startup.
        Settings().setRecentDirectories(folders);
        QMenu* recent = menuItem(delegate, {"文件", "打开最近使用"})->menu();

        recent->popup(QPoint(0, 0));
        QStringList expected = folders.mid(0, 10);
        expected << QStringLiteral("—") << QStringLiteral("清空菜单");
        QCOMPARE(titles(recent), expected);
        // Folder entries come first and in order, so index 3 is folders[3].
        recent->actions().at(3)->trigger();
        QTRY_COMPARE(delegate.library().currentDirectory(), std::optional(folders[3]));
        recent->close();

        // The last entry is the clear command.
        recent->actions().constLast()->trigger();
        QVERIFY(Settings().recentDirectories().isEmpty());
        recent->popup(QPoint(0, 0));
        QCOMPARE(titles(recent), QStringList({"无最近文件夹", "—", "清空菜单"}));
        QVERIFY(!recent->actions().at(0)->isEnabled());
        QVERIFY(recent->actions().at(2)->isEnabled());
        recent->close();
    }

    // Each file's rating is shown as "store/sidecar", where "-" means no rating could be read from
    // the sidecar. b.jpg gets 2, then a.jpg to c.jpg get 5 as one step, so a single undo gives
    // 0/-, 2/2, 0/- and redo brings back all three fives.
    void undoAndRedoARatingOfSeveralFiles()
    {
        AppDelegate& delegate = open(m_folder);
        RatingStore& store = delegate.ratingStore();
        const QStringList names = {"a.jpg", "b.jpg", "c.jpg"};
        const auto ratings = [&] {
            // Pending sidecar writes must finish first, or the file read could see an older
            // rating.
            store.waitForWrites();
            QStringList shown;
            for (const QString& name : names) {
                QFile sidecar(XMPSidecar::location(file(name)));
                // A missing sidecar, or one with no rating in it, reads as no value.
                const std::optional<int> written =
                    sidecar.open(QIODevice::ReadOnly) ? XMPSidecar::rating(QString::fromUtf8(sidecar.readAll())) : std::nullopt;
                shown.append(QStringLiteral("%1/%2").arg(store.rating(file(name))).arg(written ? QString::number(*written) : "-"));
            }
            return shown;
        };
        GridCollectionView* grid = delegate.grid().view();
        const auto click = [grid](qsizetype item, Qt::KeyboardModifiers modifiers = {}) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect({0, item}).center());
        };
        click(1);
        // A bare digit key rates the selection; here it gives b.jpg 2.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_2);
        click(0);
        // Shift-click extends the selection from a.jpg to c.jpg, three files.
        click(2, Qt::ShiftModifier);
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_5);
        QCOMPARE(ratings(), QStringList({"5/5", "5/5", "5/5"}));

        press(delegate, QKeySequence::fromString("Ctrl+Z"));
        // One undo reverts the five-star step for all three files at once: a and c return to none
        // and b returns to 2.
        QCOMPARE(ratings(), QStringList({"0/-", "2/2", "0/-"}));
        press(delegate, QKeySequence::fromString("Ctrl+Shift+Z"));
        QCOMPARE(ratings(), QStringList({"5/5", "5/5", "5/5"}));
        menuItem(delegate, {"编辑", "撤销"})->trigger();
        // Two undos reach the start, leaving the undo list empty.
        menuItem(delegate, {"编辑", "撤销"})->trigger();
        QCOMPARE(ratings(), QStringList({"0/-", "0/-", "0/-"}));
        QVERIFY(!delegate.commandActions()->undo->isEnabled());
        menuItem(delegate, {"编辑", "重做"})->trigger();
        QCOMPARE(ratings(), QStringList({"0/-", "2/2", "0/-"}));

        // A new rating ends the redo list.
        click(3);
        // Rating d.jpg 1 clears the redo list, so the redo that follows changes nothing.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_1);
        QVERIFY(!delegate.commandActions()->redo->isEnabled());
        press(delegate, QKeySequence::fromString("Ctrl+Shift+Z"));
        QCOMPARE(ratings(), QStringList({"0/-", "2/2", "0/-"}));
        press(delegate, QKeySequence::fromString("Ctrl+Z"));
        // Undo still works afterwards and returns d.jpg to 0.
        QCOMPARE(store.rating(file(QStringLiteral("d.jpg"))), 0);
    }

    // Two thumbnails dated ninety days back are deleted and the fresh one stays, so the report
    // shows 1500 + 2500 = 4000 bytes freed, written as 4 KB, and 12345 bytes left, written as 12
    // KB; a second run deletes nothing.
    void cleaningTheCacheReports()
    {
        // The provider's own cleanup at start must be over before the cache is filled.
        ThumbnailProvider::shared().waitForIdle();
        // Two expired thumbnails of 1,500 and 2,500 bytes and a fresh one of 12,345.
        const QString cacheDir = ThumbnailDiskCache::defaultDirectory();
        QDir().mkpath(cacheDir);
        const QDateTime expired = QDateTime::currentDateTime().addDays(-90);
        for (const auto& [name, size] : {std::pair{"old1.jpg", 1500}, {"old2.jpg", 2500}, {"new.jpg", 12345}}) {
            const QString path = cacheDir + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(TestSupport::writeFile(path, QByteArray(size, 'x')));
            // Only the two smaller files are dated back; the 10000 cutoff separates them from the
            // 12345-byte one.
            if (size < 10000) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(expired, QFileDevice::FileModificationTime));
            }
        }
        AppDelegate& delegate = open(m_folder);
        menuItem(delegate, {"文件", "清理缩略图缓存…"})->trigger();
        QMessageBox* alert = nullptr;
        // The double parentheses mark the assignment as the condition being retried.
        QTRY_VERIFY((alert = delegate.window()->findChild<QMessageBox*>()));
        QCOMPARE(alert->text(), QStringLiteral("缩略图缓存已清理"));
        QCOMPARE(alert->informativeText(), QStringLiteral("删除 2 个文件，释放 4 KB；剩余 1 个文件（12 KB）。"));
        QCOMPARE(alert->icon(), QMessageBox::Information);
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("好"));
        alert->buttons().first()->click();
        // Waits until the first alert is gone, so the next findChild cannot return it.
        QTRY_VERIFY(!delegate.window()->findChild<QMessageBox*>());

        // Nothing left to delete: zero files and the formatter's zero.
        menuItem(delegate, {"文件", "清理缩略图缓存…"})->trigger();
        QTRY_VERIFY((alert = delegate.window()->findChild<QMessageBox*>()));
        QCOMPARE(alert->informativeText(), QStringLiteral("删除 0 个文件，释放 Zero KB；剩余 1 个文件（12 KB）。"));
    }
};

// Creates the QApplication and runs every private slot in order.
QTEST_MAIN(AppDelegateCommandsTest)
#include "tst_appdelegatecommands.moc"
