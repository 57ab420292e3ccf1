/*
 * Exercises the folder tree beside the grid: which folder it roots at and how clicks on its rows
 * load folders. It also covers the parent command, names that are not UTF-8, failed loads and the
 * show/hide toggle. initTestCase builds one album for all tests. It holds a cover image, "day
 * 10/raw", "day 2" with one image, a hidden ".thumbs" and a subfolder named by raw 8-bit bytes,
 * filled by LegacyNames. Each test launches its own delegate on fresh settings and waits through
 * waitForLoad; cleanupTestCase removes the tree.
 */
#include "AppDelegate.h"

#include "CommandActions.h"
#include "platform/Settings.h"

#include "LegacyNames.h"
#include "TestSupport.h"

#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Found by object name; null when no such tree exists, which the first test checks.
QTreeView* sidebarOf(AppDelegate& delegate)
{
    return delegate.window()->findChild<QTreeView*>(QStringLiteral("FolderSidebar"));
}

// Scrolling first makes the row's rectangle lie inside the viewport, so the click lands on it.
void clickRow(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace

class FolderSidebarTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_album;
    QByteArray m_legacy; // a subfolder named in an 8-bit encoding, by its bytes

    static void waitForLoad(AppDelegate& delegate, const QString& folder, qsizetype count)
    {
        // All three conditions together keep the wait from passing on the previous folder's state.
        QTRY_VERIFY(delegate.library().currentDirectory() == folder && delegate.library().items().size() == count && !delegate.library().isLoading());
    }

private slots:
    void initTestCase()
    {
        m_album = m_dir.path() + QStringLiteral("/Album");
        // "day 10/raw" also creates "day 10" as a folder with its own child.
        for (const char* folder : {"day 10/raw", "day 2", ".thumbs"})
            QVERIFY(QDir().mkpath(m_album + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(TestSupport::writeFile(m_album + QStringLiteral("/cover.jpg")));
        QVERIFY(TestSupport::writeFile(m_album + QStringLiteral("/day 2/a.jpg")));
        // The name holds a byte that is not valid UTF-8 on its own, appended to the album's native
        // path.
        m_legacy = FilePath::toNative(m_album) + "/M\xfcnchen";
        QVERIFY(LegacyNames::writeTwins(m_legacy));
    }

    void init() { TestSupport::freshSettings(); }
    void cleanupTestCase() { TestSupport::removeTree(m_dir.path()); }

    void showsTheOpenFolderAndOpensTheRowClicked()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QTreeView* view = sidebarOf(delegate);
        QVERIFY(view && view->isVisible());
        // With no folder open, the tree has no rows.
        QCOMPARE(view->model()->rowCount(), 0);

        delegate.loadDirectory(m_album);
        // One item: only cover.jpg sits at the album's top level, and subfolders are not counted.
        waitForLoad(delegate, m_album, 1);
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("Album"));
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{root});
        QVERIFY(!delegate.library().isLoading()); // selecting the root row loaded nothing again
        // Three children: ".thumbs" is hidden, leaving the two day folders and the legacy name.
        QTRY_COMPARE(model->rowCount(root), 3);
        QCOMPARE(model->index(0, 0, root).data().toString(), QStringLiteral("day 2"));
        // "day 2" precedes "day 10", so numbers in names compare by value rather than character by
        // character.
        QCOMPARE(model->index(1, 0, root).data().toString(), QStringLiteral("day 10"));
        // The row's text is the display form of the name decoded from its native bytes.
        QCOMPARE(model->index(2, 0, root).data().toString(), FilePath::displayName(FilePath::fromNative("M\xfcnchen")));

        clickRow(view, root); // already selected: nothing happens
        QVERIFY(!delegate.library().isLoading());

        clickRow(view, model->index(0, 0, root));
        waitForLoad(delegate, m_album + QStringLiteral("/day 2"), 1);
        // Opening a subfolder re-roots the tree there, leaving one top-level row.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("day 2"));
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{model->index(0, 0)});
    }

    // A subfolder opened from the tree becomes its root; "上一级" leads back.
    void theParentOfTheRootIsOffered()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QAction* up = delegate.commandActions()->openParent;
        // Disabled while nothing is open.
        QVERIFY(!up->isEnabled()); // no folder open
        delegate.loadDirectory(m_album);
        waitForLoad(delegate, m_album, 1);
        QTreeView* view = sidebarOf(delegate);
        QTRY_COMPARE(view->model()->rowCount(view->model()->index(0, 0)), 3);
        clickRow(view, view->model()->index(0, 0, view->model()->index(0, 0)));
        waitForLoad(delegate, m_album + QStringLiteral("/day 2"), 1);
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("day 2"));

        QVERIFY(up->isEnabled());
        up->trigger();
        waitForLoad(delegate, m_album, 1);
        const QModelIndex root = view->model()->index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("Album"));
        QTRY_COMPARE(view->model()->rowCount(root), 3);

        delegate.loadDirectory(QStringLiteral("/"));
        QTRY_VERIFY(delegate.library().currentDirectory() == QStringLiteral("/") && !delegate.library().isLoading());
        // At the file system's root there is no parent, so the command turns off again.
        QVERIFY(!up->isEnabled()); // nothing above the file system's root
    }

    void aNameThatIsNotUtf8OpensThatFolder()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(m_album);
        waitForLoad(delegate, m_album, 1);
        QTreeView* view = sidebarOf(delegate);
        const QModelIndex root = view->model()->index(0, 0);
        QTRY_COMPARE(view->model()->rowCount(root), 3);

        clickRow(view, view->model()->index(2, 0, root));
        // The folder loads with as many items as LegacyNames wrote into it.
        QTRY_VERIFY(!delegate.library().isLoading() && delegate.library().items().size() == LegacyNames::twins().size());
        // Compared as native bytes, so the path must round-trip exactly to the folder on disk.
        QCOMPARE(FilePath::toNative(*delegate.library().currentDirectory()), m_legacy);
    }

    void aFailedLoadKeepsTheFolderShown()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(m_album);
        waitForLoad(delegate, m_album, 1);
        // The missing folder fails to load and sets scanError.
        delegate.loadDirectory(m_album + QStringLiteral("/missing"));
        QTRY_VERIFY(delegate.library().scanError().has_value() && !delegate.library().isLoading());
        const QModelIndex root = sidebarOf(delegate)->model()->index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("Album"));
        QCOMPARE(sidebarOf(delegate)->selectionModel()->selectedIndexes(), QModelIndexList{root});
    }

    void toggleHidesShowsAndPersists()
    {
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching({});
            QTreeView* view = sidebarOf(delegate);
            QSplitter* split = delegate.window()->findChild<QSplitter*>();
            delegate.commandActions()->sidebar->trigger();
            QVERIFY(!delegate.commandActions()->sidebar->isChecked());
            QVERIFY(!view->isVisible());
            QVERIFY(!Settings().sidebarVisible());
            delegate.commandActions()->sidebar->trigger();
            QVERIFY(delegate.commandActions()->sidebar->isChecked());
            QVERIFY(view->isVisible());
            QVERIFY(Settings().sidebarVisible());
            // A sidebar shown again gets a width of 220 in the splitter.
            QCOMPARE(split->sizes().first(), 220);
            // A third toggle leaves it hidden, the state the second launch must restore.
            delegate.commandActions()->sidebar->trigger();
        }
        TestSupport::rereadSettingsFile();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QVERIFY(!delegate.commandActions()->sidebar->isChecked());
        QVERIFY(!sidebarOf(delegate)->isVisible());
    }
};

QTEST_MAIN(FolderSidebarTest)
#include "tst_foldersidebar.moc"
