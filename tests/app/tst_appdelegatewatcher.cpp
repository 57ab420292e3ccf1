/*
 * Checks that the open folder reloads when another process changes it, and stays still when the
 * app writes its own rating sidecars. Sixty files img00.jpg to img59.jpg are made once. init()
 * resets the settings with large cells so the grid scrolls, and cleanup() removes what a test
 * added. Changes come from cp and rm run through QProcess. The library's loadGeneration counts
 * reloads, so a test can show that exactly one reload happened, or none.
 */
#include "AppDelegate.h"

#include "folders/DirectoryWatcher.h"
#include "grid/GridCollectionView.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"

#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int imageCount = 60;

// Long enough for a reload we should not see to have started.
constexpr int quietMs = 3 * DirectoryWatcher::debounceMs;

} // namespace

// The open folder follows what other programs do to it, and not what we do.
class AppDelegateWatcherTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    std::unique_ptr<AppDelegate> m_delegate;

    // The index is padded to two digits, so 3 becomes img03.jpg and name order matches index order
    // for all sixty.
    QString image(int index) const { return m_folder + QStringLiteral("/img%1.jpg").arg(index, 2, 10, QLatin1Char('0')); }

    AppDelegate& open()
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == imageCount && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        // Only exposure is awaited, because these tests send keys straight to the grid widget
        // rather than through the window.
        delegate.window()->show();
        if (!QTest::qWaitForWindowExposed(delegate.window()))
            qFatal("the window did not show");
        return delegate;
    }

    void select(AppDelegate& delegate, const QList<qsizetype>& flats)
    {
        QList<GridIndexPath> paths;
        // Each flat index must be visible, since the optional path is dereferenced unchecked.
        for (const qsizetype flat : flats)
            paths.append(*delegate.context().sections().indexPath(flat));
        delegate.grid().view()->setSelectedIndexPaths(paths);
        // The grid's selection handler is called directly after the paths are set, so the context
        // sees the new selection as a click would make it.
        delegate.grid().view()->onSelectionChanged();
    }

private slots:
    void initTestCase()
    {
        m_folder = m_root.path() + QStringLiteral("/Shoot");
        QVERIFY(QDir().mkpath(m_folder));
        for (int i = 0; i < imageCount; ++i)
            QVERIFY(TestSupport::writeFile(image(i)));
    }

    void init()
    {
        TestSupport::freshSettings();
        Settings().setThumbBucket(4); // large cells: the grid scrolls
    }

    void cleanup()
    {
        m_delegate.reset();
        // What a test added, so that the next one opens the same folder.
        QFile::remove(m_folder + QStringLiteral("/zz-copy.jpg"));
        QDir(m_folder + QStringLiteral("/Day2")).removeRecursively();
    }

    void fileCopiedInByAnotherProgramAppears()
    {
        AppDelegate& delegate = open();
        // Two items far apart, with the view scrolled halfway, let the test show that the reload
        // keeps both selection and scroll position.
        select(delegate, {3, 40});
        QScrollBar* bar = delegate.grid().view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        const quint64 loads = delegate.library().loadGeneration();

        // Sorts last, so every image shown keeps its place.
        const QString copy = m_folder + QStringLiteral("/zz-copy.jpg");
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {image(0), copy}), 0);
        QTRY_VERIFY(delegate.library().items().size() == imageCount + 1 && !delegate.library().isLoading());
        // A single copy leads to exactly one reload.
        QCOMPARE(delegate.library().loadGeneration(), loads + 1);
        // The copy's name sorts after every img file, so it is appended and earlier cells do not
        // move.
        QCOMPARE(delegate.library().items().last().url, copy);
        QList<QString> selected;
        for (const ImageItem& item : delegate.context().selectedItems())
            selected.append(item.url);
        QCOMPARE(selected, QList<QString>({image(3), image(40)}));
        QCOMPARE(bar->value(), scrolled);

        // The removal is seen too, and brings the count back to sixty.
        QCOMPARE(QProcess::execute(QStringLiteral("rm"), {copy}), 0);
        QTRY_VERIFY(delegate.library().items().size() == imageCount && !delegate.library().isLoading());
    }

    void recursiveLoadFollowsSubfolders()
    {
        // Nested two levels deep, so the watcher must follow subfolders of subfolders; cleanup()
        // deletes Day2.
        const QString day = m_folder + QStringLiteral("/Day2/Evening");
        QVERIFY(QDir().mkpath(day));
        Settings().setRecursiveScan(true);
        AppDelegate& delegate = open();
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {image(0), day + QStringLiteral("/late.jpg")}), 0);
        QTRY_VERIFY(delegate.library().items().size() == imageCount + 1 && !delegate.library().isLoading());
    }

    void failedLoadKeepsThePreviousFolderWatched()
    {
        AppDelegate& delegate = open();
        // The folder does not exist, so the scan fails.
        delegate.loadDirectory(m_root.path() + QStringLiteral("/missing"));
        QTRY_VERIFY(!delegate.library().isLoading());
        QVERIFY(delegate.library().scanError());
        // After the failure, the library still points at the previous folder.
        QCOMPARE(delegate.library().currentDirectory(), m_folder);
        const QString copy = m_folder + QStringLiteral("/zz-copy.jpg");
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {image(0), copy}), 0);
        // A copy into the previous folder still triggers a reload, so its watch survived the
        // failed load.
        QTRY_VERIFY(delegate.library().items().size() == imageCount + 1 && !delegate.library().isLoading());
    }

    void ratingWithKeysReloadsNothing()
    {
        AppDelegate& delegate = open();
        GridCollectionView* grid = delegate.grid().view();
        const quint64 loads = delegate.library().loadGeneration();
        select(delegate, {0});
        // Key_1 + i % 5 cycles the ratings 1 to 5, and Right moves to the next image, so all sixty
        // are rated. For i = 59 that is 59 % 5 + 1 = 5.
        for (int i = 0; i < imageCount; ++i) {
            // Focus is set before every key, so each press reaches the grid.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key(Qt::Key_1 + i % 5));
            QTest::keyClick(grid, Qt::Key_Right);
        }
        delegate.ratingStore().waitForWrites();
        // The last image's sidecar shows that the writes reached the folder, yet no reload
        // followed.
        QVERIFY(QFile::exists(m_folder + QStringLiteral("/img%1.xmp").arg(imageCount - 1)));
        QTest::qWait(quietMs);
        QCOMPARE(delegate.library().loadGeneration(), loads);

        // Clearing them deletes the sidecars, again without a reload.
        delegate.commandActions()->selectAll->trigger();
        grid->setFocus();
        // 0 clears the rating of every selected image, which removes their sidecars.
        QTest::keyClick(grid, Qt::Key_0);
        delegate.ratingStore().waitForWrites();
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("/img00.xmp")));
        QTest::qWait(quietMs);
        QCOMPARE(delegate.library().loadGeneration(), loads);

        // Still listening: a sidecar written by another program is read again.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {image(0), m_folder + QStringLiteral("/img00.xmp")}), 0);
        QTRY_COMPARE(delegate.library().loadGeneration(), loads + 1);
        QFile::remove(m_folder + QStringLiteral("/img00.xmp"));
    }
};

QTEST_MAIN(AppDelegateWatcherTest)
#include "tst_appdelegatewatcher.moc"
