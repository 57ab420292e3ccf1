/*
 * Checks that keys reach the image grid after each kind of interaction with the main window:
 * toolbar controls, the search field, the folder sidebar, menus, dialogs, drops and reloads by the
 * folder watcher. initTestCase builds one shared folder of sixty placeholder files with two
 * subfolders; each test calls open() for a fresh delegate with new settings over that folder, and
 * cleanup() destroys it. Helpers read the selection back as file names or as the last selected
 * flat position, and click cells after scrolling them into view, so a test can press keys and then
 * compare the grid, the rating store and the focus widget.
 */
#include "AppDelegate.h"
#include "library/BrowsingContext.h"
#include "grid/ImageCell.h"
#include "inspector/InspectorController.h"

#include "MainMenuBar.h"
#include "grid/GridCollectionView.h"

#include "platform/Settings.h"

#include "ratings/RatingStore.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A left click at the widget's centre, as the mouse gives it.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

QToolButton* toolButton(QWidget* window, const QString& text)
{
    const QList<QToolButton*> buttons = window->findChildren<QToolButton*>();
    // The find_if result is dereferenced unchecked, so callers must pass the text of a button that
    // exists.
    return *std::find_if(buttons.begin(), buttons.end(), [&](QToolButton* button) { return button->text() == text; });
}

// Opens `menu` and clicks its item titled `title`, as the mouse does.
void chooseFromMenu(QMenu* menu, const QString& title)
{
    // The menu is shown so that actionGeometry gives a real rectangle for the click.
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    const auto item = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == title; });
    // A title that no item has fails the test here, before any click is made.
    QVERIFY(item != actions.end());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*item).center());
}

QMenu* submenu(QList<QAction*> actions, const QString& title)
{
    const auto item = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == title; });
    // Yields nullptr when no item has the title, or when the item found has no submenu.
    return item == actions.end() ? nullptr : (*item)->menu();
}

} // namespace

// Sixty files n000.jpg, n001.png, … n059.png in a small window, so the grid
// scrolls, and two subfolders "day 1" and "day 2" with two images each.
class AppDelegateKeyboardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // The shared test folder, set once in initTestCase and used by every test.
    QString m_folder;
    std::unique_ptr<AppDelegate> m_delegate;

    AppDelegate& open()
    {
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        // Sixty is the file count of the folder itself; the two subfolders are not among its
        // items.
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == 60 && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        // The small window makes the grid scroll, which the in-view checks depend on.
        delegate.window()->resize(640, 420);
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    static void key(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the QWindow so shortcuts and focus handling see the key as a real press.
        QTest::keyClick(delegate.window()->windowHandle(), key, modifiers);
    }

    static QString selectedName(AppDelegate& delegate)
    {
        const QList<ImageItem> items = delegate.context().selectedItems();
        QStringList names;
        for (const ImageItem& item : items)
            names.append(QFileInfo(item.url).fileName());
        // Names are joined with commas, e.g. "n010.jpg,n011.png".
        return names.join(QLatin1Char(','));
    }

    // The last selected position in the grid.
    static std::optional<qsizetype> selectedFlat(AppDelegate& delegate)
    {
        const QList<ImageItem>& shown = delegate.context().visibleItems();
        // Scans from the end, so the highest selected position is returned; nullopt when nothing
        // is selected.
        for (qsizetype flat = shown.size() - 1; flat >= 0; --flat) {
            if (delegate.context().selection().contains(shown[flat].url))
                return flat;
        }
        return std::nullopt;
    }

    static bool selectionInView(AppDelegate& delegate)
    {
        GridCollectionView* grid = delegate.grid().view();
        // selectedFlat is dereferenced, so a selection must exist.
        const GridIndexPath path = *delegate.context().sections().indexPath(*selectedFlat(delegate));
        // True when any part of the cell overlaps the viewport.
        return grid->viewport()->rect().intersects(grid->visualRect(path));
    }

    static void clickItem(AppDelegate& delegate, qsizetype flat)
    {
        GridCollectionView* grid = delegate.grid().view();
        const GridIndexPath path = *delegate.context().sections().indexPath(flat);
        // Scrolled first, so that visualRect lies inside the viewport; a cell below the visible
        // rows could not be clicked otherwise.
        grid->scrollToItem(path);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(path).center());
    }

private slots:
    void initTestCase()
    {
        m_folder = m_root.path() + QStringLiteral("/Keys");
        QDir().mkpath(m_folder);
        for (int i = 0; i < 60; ++i)
            QVERIFY(TestSupport::writeFile(m_folder + QStringLiteral("/n%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? "png" : "jpg")));
        for (const char* day : {"day 1", "day 2"}) {
            const QString folder = m_folder + QLatin1Char('/') + QLatin1String(day);
            QDir().mkpath(folder);
            // Each subfolder holds a.jpg and b.jpg, so the sidebar has exactly two children to
            // wait for.
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/a.jpg")));
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/b.jpg")));
        }
    }

    void cleanup() { m_delegate.reset(); }

    // A rating that no filter depends on repaints what shows it and nothing
    // else: no rebuild, no re-read of the file, and the selection keeps its
    // anchor, so Shift+arrow goes on from where it started.
    void aRatingChangesOnlyTheRatings()
    {
        AppDelegate& delegate = open();
        clickItem(delegate, 10);
        key(delegate, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selectedName(delegate), QStringLiteral("n010.jpg,n011.png"));
        key(delegate, Qt::Key_I, Qt::ControlModifier);
        InspectorController* inspector = &delegate.inspector().controller();
        QTRY_VERIFY(inspector->textView() && inspector->textView()->toPlainText().endsWith(QStringLiteral("评分：未评分")));
        // generation counts the panel's reads; if it is unchanged after the rating, the file was
        // not read again.
        const quint64 reads = inspector->generation();

        QSignalSpy ratings(&delegate.context(), &BrowsingContext::ratingsChanged);
        QSignalSpy visible(&delegate.context(), &BrowsingContext::visibleItemsChanged);
        // One digit rates both selected images: a single ratingsChanged carries both paths, and
        // the visible list is not rebuilt.
        key(delegate, Qt::Key_4);
        QCOMPARE(ratings.size(), 1);
        const QStringList rated = ratings.first().first().toStringList();
        QCOMPARE(QSet<QString>(rated.begin(), rated.end()),
                 QSet<QString>({m_folder + QStringLiteral("/n010.jpg"), m_folder + QStringLiteral("/n011.png")}));
        QCOMPARE(visible.size(), 0);
        const GridIndexPath path = *delegate.context().sections().indexPath(10);
        // The cell at position 10 shows the new rating straight away.
        QCOMPARE(delegate.grid().view()->visibleCell(path)->view().rating(), 4);
        QVERIFY(inspector->textView()->toPlainText().endsWith(QStringLiteral("评分：4 星")));
        QCOMPARE(inspector->generation(), reads);
        key(delegate, Qt::Key_Right, Qt::ShiftModifier);
        // The anchor is still n010, so Shift+Right adds n012 to the selection.
        QCOMPARE(selectedName(delegate), QStringLiteral("n010.jpg,n011.png,n012.jpg"));

        // Shown only when rated: a cleared image leaves the grid, in one rebuild.
        key(delegate, Qt::Key_I, Qt::ControlModifier);
        // The rated-only filter keeps just the two images rated 4.
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("仅显示已评分"));
        QCOMPARE(delegate.context().visibleItems().size(), 2);
        clickItem(delegate, 0);
        visible.clear();
        // Clearing the first visible image's rating removes it from the grid with exactly one
        // visibleItemsChanged.
        key(delegate, Qt::Key_0);
        QCOMPARE(visible.size(), 1);
        QCOMPARE(delegate.context().visibleItems().size(), 1);
    }

    void toolbarControlsLeaveTheKeysToTheGrid_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("sort segment") << "sort";
        QTest::newRow("format pop-up") << "filter";
        QTest::newRow("size slider") << "size";
        QTest::newRow("open button") << "open";
    }

    void toolbarControlsLeaveTheKeysToTheGrid()
    {
        QFETCH(QString, control);
        AppDelegate& delegate = open();
        QWidget* window = delegate.window();
        clickItem(delegate, 0);
        // Clicking a cell gives the grid the keys, the starting point each row must return to.
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());

        if (control == QLatin1String("sort")) {
            click(toolButton(window, QStringLiteral("日期")));
            QCOMPARE(delegate.library().sortKey(), SortKey::date);
        } else if (control == QLatin1String("filter")) {
            auto* popup = window->findChild<QComboBox*>();
            click(popup);
            QTRY_VERIFY(popup->view()->isVisible());
            // Escape closes the pop-up without choosing, so the filter stays as it was.
            QTest::keyClick(popup->view(), Qt::Key_Escape);
            QTRY_VERIFY(!popup->view()->isVisible());
        } else if (control == QLatin1String("size")) {
            auto* slider = window->findChild<QSlider*>();
            // Drag the handle from the smallest size to the largest.
            const QPoint handle(4, slider->height() / 2);
            QTest::mousePress(slider, Qt::LeftButton, {}, handle);
            QTest::mouseMove(slider, QPoint(slider->width() - 2, handle.y()));
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, handle.y()));
            QVERIFY(slider->value() > 0);
        } else {
            click(toolButton(window, QStringLiteral("打开")));
            QFileDialog* panel = nullptr;
            QTRY_VERIFY((panel = window->findChild<QFileDialog*>()));
            // Cancelling the file dialog must hand activation back to the main window.
            panel->reject();
            QTRY_VERIFY(QApplication::activeWindow() == window);
        }

        QTRY_COMPARE(QApplication::focusWidget(), delegate.grid().view());
        // After the date sort the selected image may have moved, so its position is read rather
        // than assumed.
        const qsizetype before = *selectedFlat(delegate);
        key(delegate, Qt::Key_Right);
        QCOMPARE(selectedFlat(delegate), before + 1);
        key(delegate, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(delegate.context().selectedItems().first().url), 3);
        key(delegate, Qt::Key_End);
        // End selects position 59, the last of the sixty files.
        QCOMPARE(selectedFlat(delegate), 59);
    }

    // Each way starts with the keys in the search field (or moves them into the
    // sidebar); once the folder is open, Space, the arrows and the digits work
    // the grid and nothing is typed into the field.
    void everyWayOfOpeningAFolderLeavesTheKeysToTheGrid_data()
    {
        QTest::addColumn<QString>("way");
        // An empty string stands for the test folder itself.
        QTest::addColumn<QString>("from"); // relative to the test folder
        QTest::addColumn<QString>("to");
        QTest::newRow("sidebar click") << "sidebar click" << "" << "day 1";
        QTest::newRow("sidebar Return") << "sidebar Return" << "" << "day 2";
        QTest::newRow("recent folders menu") << "recent" << "" << "day 1";
        QTest::newRow("open panel") << "panel" << "" << "day 1";
        QTest::newRow("drop") << "drop" << "" << "day 1";
        QTest::newRow("up by Alt+Up") << "up key" << "day 1" << "";
        QTest::newRow("up by the sidebar's button") << "up button" << "day 2" << "";
        // Refresh reopens day 1 where it is, so only a new load generation shows that it happened.
        QTest::newRow("refresh") << "refresh" << "day 1" << "day 1";
    }

    void everyWayOfOpeningAFolderLeavesTheKeysToTheGrid()
    {
        QFETCH(QString, way);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const auto path = [&](const QString& relative) {
            // Maps an empty relative path to the test folder and anything else to a folder inside
            // it.
            return relative.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + relative;
        };
        AppDelegate& delegate = open();
        if (!from.isEmpty()) {
            // The up and refresh rows start in a subfolder, and the test waits until that load is
            // done.
            delegate.loadDirectory(path(from));
            QTRY_VERIFY(delegate.library().currentDirectory() == path(from) && !delegate.library().isLoading());
        }
        // Captured before acting, so the final wait sees a new load even when the folder stays the
        // same.
        const quint64 loadsBefore = delegate.library().loadGeneration();
        QWidget* window = delegate.window();
        auto* field = window->findChild<QLineEdit*>();
        auto* tree = window->findChild<QTreeView*>(QStringLiteral("FolderSidebar"));
        // The sidebar's first top-level row is the open folder; its children are day 1 and day 2.
        const QModelIndex root = tree->model()->index(0, 0);
        // Every way begins with the search field holding the keys.
        click(field);
        QCOMPARE(QApplication::focusWidget(), field);

        if (way == QLatin1String("sidebar click")) {
            // The sidebar fills in the background; the click waits until both subfolders are
            // listed.
            QTRY_COMPARE(tree->model()->rowCount(root), 2);
            const QModelIndex row = tree->model()->index(0, 0, root);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
        } else if (way == QLatin1String("sidebar Return")) {
            QTRY_COMPARE(tree->model()->rowCount(root), 2);
            // A click on the open folder's row only gives the tree the keys.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root).center());
            QCOMPARE(QApplication::focusWidget(), tree);
            // Two Downs from the open folder's row pass day 1 and stop on day 2.
            key(delegate, Qt::Key_Down);
            key(delegate, Qt::Key_Down);
            QCOMPARE(tree->currentIndex(), tree->model()->index(1, 0, root));
            QCOMPARE(delegate.library().loadGeneration(), loadsBefore); // arrowing opened nothing
            key(delegate, Qt::Key_Return);
        } else if (way == QLatin1String("recent")) {
            // The recent list is set with the target first; menu items are titled by full path.
            Settings().setRecentDirectories({path(to), m_folder});
            QMenu* recent = submenu(submenu(delegate.menuBar()->actions(), QStringLiteral("文件"))->actions(),
                                    QStringLiteral("打开最近使用"));
            chooseFromMenu(recent, path(to));
        } else if (way == QLatin1String("panel")) {
            click(toolButton(window, QStringLiteral("打开")));
            QFileDialog* panel = nullptr;
            QTRY_VERIFY((panel = WindowSupport::visible<QFileDialog>(window)));
            // The folder is chosen in the dialog and its Open button pressed, as the user would.
            panel->selectFile(path(to));
            click(panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open));
        } else if (way == QLatin1String("drop")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path(to))});
            // The drop goes to the splitter's parent; the drag-enter must be accepted before the
            // drop is sent.
            QWidget* panes = window->findChild<QSplitter*>()->parentWidget();
            const QPoint at = panes->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(panes, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(panes, &drop);
        } else if (way == QLatin1String("up key")) {
            // Alt+Up moves from day 1 to its parent, the test folder.
            key(delegate, Qt::Key_Up, Qt::AltModifier);
        } else if (way == QLatin1String("up button")) {
            click(toolButton(window, QStringLiteral("上一级")));
        } else {
            chooseFromMenu(submenu(delegate.menuBar()->actions(), QStringLiteral("文件")), QStringLiteral("刷新"));
        }

        // Waits until a load newer than the captured one has finished.
        QTRY_VERIFY(delegate.library().loadGeneration() > loadsBefore && !delegate.library().isLoading());
        QCOMPARE(delegate.library().currentDirectory(), std::optional<QString>(path(to)));
        // A window manager hands activation back once a menu or a dialog is gone;
        // the offscreen platform does not.
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        // After every way the grid has the keys: Right selects one image, 3 rates it, and Space
        // opens the preview; an empty field proves none of them was typed there.
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
        key(delegate, Qt::Key_Right);
        QCOMPARE(delegate.context().selectedItems().size(), 1);
        key(delegate, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(delegate.context().selectedItems().first().url), 3);
        key(delegate, Qt::Key_Space);
        QTRY_VERIFY(delegate.preview().isVisible());
        QVERIFY(field->text().isEmpty());
    }

    void clearingTheSearchGivesTheKeysBackToTheGrid()
    {
        AppDelegate& delegate = open();
        // At 1100 pixels wide the whole toolbar fits, so the search field is visible.
        delegate.window()->resize(1100, 420); // the whole toolbar shows, the field among it
        auto* field = delegate.window()->findChild<QLineEdit*>();
        QTRY_VERIFY(field->isVisible());
        click(field);
        for (const char c : {'n', '0', '1'})
            QTest::keyClick(delegate.window()->windowHandle(), c);
        // "n01" matches n010 to n019, ten files.
        QTRY_COMPARE(delegate.context().visibleItems().size(), 10);

        // The field's own clear button (⊗), shown while it holds text.
        QToolButton* clear = nullptr;
        // The last visible tool button among the field's children is taken as its clear button.
        for (QToolButton* button : field->findChildren<QToolButton*>()) {
            if (button->isVisible())
                clear = button;
        }
        QVERIFY(clear);
        click(clear);
        QVERIFY(field->text().isEmpty());
        // Clearing restores all sixty files and gives the grid the keys.
        QCOMPARE(delegate.context().visibleItems().size(), 60);
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
        key(delegate, Qt::Key_Right);
        QCOMPARE(delegate.context().selectedItems().size(), 1);
        key(delegate, Qt::Key_3);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(delegate.ratingStore().rating(delegate.context().selectedItems().first().url), 3);
    }

    // Another program changing the folder reloads it; the reload must not take
    // the keys from the search field, where the next digit would rate an image.
    void aReloadByTheWatcherLeavesTheKeysWhereTheyAre()
    {
        AppDelegate& delegate = open();
        auto* field = delegate.window()->findChild<QLineEdit*>();
        click(field);
        const quint64 loadsBefore = delegate.library().loadGeneration();
        const QString added = m_folder + QStringLiteral("/zz.jpg");
        QVERIFY(TestSupport::writeFile(added));
        // The new file makes the watcher reload the folder, raising the count to 61.
        QTRY_VERIFY(delegate.library().items().size() == 61 && !delegate.library().isLoading());
        QVERIFY(delegate.library().loadGeneration() > loadsBefore);
        QFile::remove(added);
        // The reload leaves the keys in the field, so '3' is typed there instead of rating an
        // image.
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(delegate.window()->windowHandle(), '3');
        QCOMPARE(field->text(), QStringLiteral("3"));
    }

    // The keys are named as a Linux keyboard labels them: Ctrl, not the ⌘ glyph.
    void hintsNameTheCtrlKey()
    {
        // Fresh settings leave this delegate with no folder to open, so it shows its empty state.
        TestSupport::freshSettings(); // no last folder to reopen
        // This delegate lives on the stack beside the one open() makes and is destroyed when the
        // test returns.
        AppDelegate empty;
        empty.applicationDidFinishLaunching({});
        QCOMPARE(empty.windowController().emptyStateText(), QStringLiteral("将文件夹拖到这里\n或按 Ctrl+O 打开"));

        AppDelegate& delegate = open();
        QVERIFY(delegate.windowController().footerText().contains(QStringLiteral("Ctrl+E 导出 · 空格预览")));
        QStringList texts{delegate.windowController().footerText()};
        // Collects the footer, every widget's tooltip, every label's text and every action's text
        // and tooltip; none may hold the ⌘ glyph.
        for (const QWidget* widget : delegate.window()->findChildren<QWidget*>()) {
            texts.append(widget->toolTip());
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                texts.append(label->text());
        }
        for (const QAction* action : delegate.window()->findChildren<QAction*>())
            texts << action->text() << action->toolTip();
        QCOMPARE(texts.filter(QStringLiteral("⌘")), QStringList());
        QVERIFY(texts.contains(QStringLiteral("选择要浏览的文件夹 (Ctrl+O)")));
    }

    void aWheelPassingOverTheToolbarChangesNothing()
    {
        AppDelegate& delegate = open();
        QWidget* window = delegate.window();
        auto* slider = window->findChild<QSlider*>();
        auto* popup = window->findChild<QComboBox*>();
        QToolButton* segment = toolButton(window, QStringLiteral("日期"));
        for (QWidget* control : {static_cast<QWidget*>(slider), static_cast<QWidget*>(popup), static_cast<QWidget*>(segment)}) {
            const QPointF at = control->rect().center();
            // An angle delta of -120 is one standard wheel notch downward, sent straight to each
            // control.
            QWheelEvent wheel(at, control->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
        }
        // None of the three reacts: the slider stays at 0, the pop-up on its first item and the
        // sort on name.
        QCOMPARE(slider->value(), 0);
        QCOMPARE(popup->currentIndex(), 0);
        QCOMPARE(delegate.library().sortKey(), SortKey::name);
    }

    void searchFieldTakesTheKeysOnlyWhileTyping()
    {
        AppDelegate& delegate = open();
        auto* field = delegate.window()->findChild<QLineEdit*>();
        GridCollectionView* grid = delegate.grid().view();
        QCOMPARE(QApplication::focusWidget(), grid);

        click(field);
        QCOMPARE(QApplication::focusWidget(), field);
        for (const char c : {'n', '0', '1'})
            QTest::keyClick(delegate.window()->windowHandle(), c);
        // Return ends typing: the grid gets the keys back and the query applies at once.
        key(delegate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(delegate.library().searchQuery(), QStringLiteral("n01")); // at once, without the pause
        // "n01" matches n010 to n019, ten files.
        QCOMPARE(delegate.context().visibleItems().size(), 10);

        click(field);
        QTest::keyClick(delegate.window()->windowHandle(), '2');
        // Escape gives the grid the keys but keeps the typed text, now "n012".
        key(delegate, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(field->text(), QStringLiteral("n012"));

        click(field);
        // Tab leaves the field for the grid.
        key(delegate, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid);

        // Ctrl+F puts the keys back in the field with its text selected, ready to be typed over.
        key(delegate, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("n012"));
    }

    void menuShortcutsWinOverTheGridsKeys()
    {
        AppDelegate& delegate = open();
        clickItem(delegate, 4);
        const QString url = delegate.context().selectedItems().first().url;
        // Ctrl+1 is a menu shortcut that reverses the sort and leaves the rating alone; the plain
        // digit then rates.
        key(delegate, Qt::Key_1, Qt::ControlModifier);
        QVERIFY(!delegate.library().sortAscending());
        QCOMPARE(delegate.ratingStore().rating(url), 0);
        key(delegate, Qt::Key_1);
        QCOMPARE(delegate.ratingStore().rating(url), 1);
    }

    void homeEndAndPageKeysMoveTheSelection()
    {
        AppDelegate& delegate = open();
        GridCollectionView* grid = delegate.grid().view();
        // End selects the last file and the grid scrolls to it.
        key(delegate, Qt::Key_End);
        QCOMPARE(selectedFlat(delegate), 59);
        QVERIFY(selectionInView(delegate));
        key(delegate, Qt::Key_Home);
        QCOMPARE(selectedFlat(delegate), 0);
        QVERIFY(selectionInView(delegate));

        // A page is at least one full row and less than 30 items in this 640 × 420 window, so
        // PageDown lands well inside the sixty.
        const int page = grid->itemsPerPage();
        QVERIFY(page >= grid->itemsPerRow() && page < 30);
        key(delegate, Qt::Key_PageDown);
        QCOMPARE(selectedFlat(delegate), page);
        QVERIFY(selectionInView(delegate));
        key(delegate, Qt::Key_PageUp);
        QCOMPARE(selectedFlat(delegate), 0);

        // Shift+End from position 0 extends the selection to all sixty files.
        key(delegate, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(grid->selectedCount(), 60);
    }

    void theSelectionStaysInViewAfterSortSearchAndFilter()
    {
        AppDelegate& delegate = open();
        auto* field = delegate.window()->findChild<QLineEdit*>();
        key(delegate, Qt::Key_Home);
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));

        // Descending order moves n000.jpg to position 59, and the grid scrolls to keep it in view.
        key(delegate, Qt::Key_1, Qt::ControlModifier); // descending: the first file goes last
        QCOMPARE(selectedFlat(delegate), 59);
        QVERIFY(selectionInView(delegate));

        click(field);
        for (const char c : {'n', '0', '0'})
            QTest::keyClick(delegate.window()->windowHandle(), c);
        // "n00" matches n000 to n009; the selected n000.jpg survives the search and stays in view.
        key(delegate, Qt::Key_Return);
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));
        QVERIFY(selectionInView(delegate));

        auto* popup = delegate.window()->findChild<QComboBox*>();
        click(popup);
        QTRY_VERIFY(popup->view()->isVisible());
        // Item 1 is ".jpg"; Down then Return chooses it, and the filter becomes "jpg".
        QCOMPARE(popup->itemText(1), QStringLiteral(".jpg"));
        QTest::keyClick(popup->view(), Qt::Key_Down);
        QTest::keyClick(popup->view(), Qt::Key_Return);
        QTRY_COMPARE(delegate.library().activeFilter(), std::optional<QString>(QStringLiteral("jpg")));
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));
        QVERIFY(selectionInView(delegate));
        QCOMPARE(QApplication::focusWidget(), delegate.grid().view());
    }
};

QTEST_MAIN(AppDelegateKeyboardTest)
#include "tst_appdelegatekeyboard.moc"
