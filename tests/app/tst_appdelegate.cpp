/*
 * Runs Qt Test cases that start a real AppDelegate, point it at folders built under a temporary
 * root and check library state, saved settings, window title, footer and empty-state text. Folder
 * loads finish on background work, so most cases call loadDirectory and then poll with waitForLoad
 * until the scan has settled on the expected folder and count. Settings are reset before each
 * case, so anything a case stores first is what the delegate reads at launch. The WindowSupport
 * helpers drive the search field, format popup, commands and alerts as a user would. TestJob and
 * an injected clock let cases hold the quit guard busy and move the day.
 */
#include "AppDelegate.h"
#include "DropView.h"
#include "Strings.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "LegacyNames.h"
#include "TestSupport.h"
#include "WindowSupport.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::writeFile;

using WindowSupport::clickButton;
using WindowSupport::visible;

namespace {

// Suffix that each full footer text compared below ends with: a run of spaces, then the shortcut
// list. The expected footers are written as text + hint, so a change to the footer's shortcut list
// has to be copied here.
const QString hint = QStringLiteral("    Ctrl+E 导出 · 空格预览 · ⌫ 移到废纸篓 · 1-5 评分 · X 拒绝 · 6-9 标签 · Ctrl+I 文件信息 · Ctrl+C 拷贝 · 拖动框选 · 方向键选择");

// A long job the quit guard waits for.
class TestJob : public LongJob {
public:
    // Returned by isRunning. Cases set it to false directly and then call onStateChange or finish,
    // so the guard learns that the job has stopped.
    bool running = true;
    // Counts prepareForTermination calls. The quitGuard case expects 0 after a cancelled quit and
    // 1 after the user confirms quitting.
    int terminations = 0;
    bool isRunning() const override { return running; }
    void prepareForTermination() override { ++terminations; }
    // Clears running before calling the callback, so anything the callback asks of isRunning
    // already sees a stopped job. In the quitGuard case this call is what delivers the deferred
    // true reply.
    void finish()
    {
        running = false;
        // The callback may be unset, for example for a job that was never added to a guard.
        if (onBusyEnded)
            onBusyEnded();
    }
};

// A sidecar as another photo tool writes it.
bool writeSidecar(const QString& path, const char* stars)
{
    // Writes an XMP packet whose xmp:Rating attribute holds `stars` verbatim; "4" gives
    // xmp:Rating="4". The cases use "0" for unrated. The result is writeFile's, so callers can
    // verify that the write worked.
    return writeFile(path, QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                      "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"")
                               + stars + "\"/></rdf:RDF></x:xmpmeta>");
}

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT

private:
    // Shared by every case and removed only in cleanupTestCase. Each case therefore uses its own
    // folder names, because makeFolder on a reused name would add files to a folder that already
    // holds some.
    QTemporaryDir m_root;

    // Joins the root and `name` with '/', creates the folder with mkpath, which also succeeds if
    // the folder exists, and writes each listed file with writeFile. It returns the path without a
    // trailing slash, which is the form that currentDirectory is compared with.
    QString makeFolder(const QString& name, const QStringList& files)
    {
        const QString folder = m_root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        for (const QString& file : files)
            writeFile(folder + QLatin1Char('/') + file);
        return folder;
    }

    // Polls, with the event loop running, until all three conditions hold at once. A check on the
    // folder alone could pass on an earlier folder's items, and a check on the count alone could
    // pass in the middle of a load. `count` is the number of recognised images, not files: Trip
    // holds four files but waits for 3, because notes.txt is not an image. A failure returns only
    // from this helper; the calling case goes on but is already marked failed.
    static void waitForLoad(AppDelegate& delegate, const QString& folder, qsizetype count)
    {
        QTRY_VERIFY(delegate.library().currentDirectory() == folder && delegate.library().items().size() == count
                    && !delegate.library().isLoading());
    }

private slots:
    // Runs before every case. Without it a lastDirectory, sort key or filter stored by one case
    // would be read at the next case's launch.
    void init() { TestSupport::freshSettings(); }
    // Folders made by the cases stay on disk until this runs after the last case.
    void cleanupTestCase() { TestSupport::removeTree(m_root.path()); }

    // With reset settings, the delegate starts sorted by name ascending, with no filter, no
    // recursion, no rated-only view, the sidebar shown and no folder. The title repeats the app
    // name because there is no folder name to show.
    void firstStartWithEmptySettings()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QCOMPARE(delegate.library().sortKey(), SortKey::name);
        QVERIFY(delegate.library().sortAscending());
        QVERIFY(!delegate.library().activeFilter());
        QVERIFY(!delegate.library().recursiveScan());
        QVERIFY(!delegate.library().onlyRated());
        QVERIFY(delegate.commandActions()->sidebar->isChecked());
        QVERIFY(!delegate.library().currentDirectory());
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("将文件夹拖到这里\n或按 Ctrl+O 打开"));
        QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Lumetta — Lumetta"));
    }

    void loadShowsTheFolder()
    {
        // Four files, but notes.txt is not an image, so the load holds 3 items and the footer
        // counts 3.
        const QString folder = makeFolder(QStringLiteral("Trip"), {"b.jpg", "a.JPG", "c.png", "notes.txt"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 3);
        // Name sort, ascending: "a.JPG" comes before "b.jpg" and "c.png".
        QCOMPARE(delegate.context().visibleItems().first().name, QStringLiteral("a.JPG"));
        QCOMPARE(delegate.windowController().footerText(), QStringLiteral("共 3 张图片") + hint);
        QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Trip — Lumetta"));
        // A successful load records the folder both as the last folder and as the only recent
        // entry.
        QCOMPARE(Settings().lastDirectory(), folder);
        QCOMPARE(Settings().recentDirectories(), QStringList{folder});
        // A name sort makes one section with an empty title. Date sorts make titled sections, as
        // the capture-date and day cases show.
        QCOMPARE(delegate.context().sections().groups.size(), 1);
        QVERIFY(delegate.context().sections().groups.first().title.isEmpty());
    }

    void onlyTheNewestLoadApplies()
    {
        QStringList many;
        // 3000 files keep the Slow scan running while the Fast load starts, so the two loads
        // overlap.
        for (int i = 0; i < 3000; ++i)
            many.append(QStringLiteral("IMG_%1.jpg").arg(i));
        const QString slow = makeFolder(QStringLiteral("Slow"), many);
        const QString fast = makeFolder(QStringLiteral("Fast"), {"x.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(slow);
        delegate.loadDirectory(fast);
        waitForLoad(delegate, fast, 1);
        // The slow scan's outcome arrives, and must be dropped.
        delegate.library().waitForBackgroundWork();
        // Delivers results already queued from the background before checking. Without this, the
        // count could stay 1 only because the slow result had not arrived yet, rather than because
        // it was dropped.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(delegate.library().items().size(), 1);
        QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Fast — Lumetta"));
        // Choosing the folder again is a reload: no new recent entry.
        delegate.loadDirectory(fast);
        waitForLoad(delegate, fast, 1);
        // Newest first: Fast, then Slow. Slow is kept even though its scan result was discarded,
        // and reloading Fast adds no duplicate.
        QCOMPARE(Settings().recentDirectories(), QStringList({fast, slow}));
    }

    void failedLoadKeepsThePreviousFolder()
    {
        const QString folder = makeFolder(QStringLiteral("Kept"), {"a.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 1);
        // A path under the root that is never created, so its scan fails.
        const QString missing = m_root.path() + QStringLiteral("/Gone");
        delegate.loadDirectory(missing);
        QTRY_VERIFY(delegate.library().scanError().has_value());
        // A failed load leaves the earlier folder, its single item and its title in place.
        QCOMPARE(delegate.library().currentDirectory(), folder);
        QCOMPARE(delegate.library().items().size(), 1);
        QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Kept — Lumetta"));
        // Compared with startsWith, because the footer also carries the hint after the error.
        QVERIFY(delegate.windowController().footerText().startsWith(QStringLiteral("无法读取 Gone：") + *delegate.library().scanError()));
        // The missing path is not saved as the last folder.
        QCOMPARE(Settings().lastDirectory(), folder);
    }

    void failedLoadWithNothingShown()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        // A query is set before the failing load, so the footer check below shows that the search
        // suffix is left out while an error is shown.
        WindowSupport::typeSearch(delegate.window(), QStringLiteral("sun"));
        QCOMPARE(delegate.library().searchQuery(), QStringLiteral("sun"));
        delegate.loadDirectory(m_root.path() + QStringLiteral("/Nowhere"));
        QTRY_VERIFY(delegate.library().scanError().has_value());
        QVERIFY(!delegate.library().currentDirectory());
        QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Lumetta — Lumetta"));
        // With no folder to fall back on, the empty state shows a fixed line and then the scan
        // error on the next line.
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("无法读取该文件夹\n") + *delegate.library().scanError());
        // No search suffix while an error is shown.
        QCOMPARE(delegate.windowController().footerText(), QStringLiteral("无法读取 Nowhere：") + *delegate.library().scanError() + hint);
    }

    void captureDateLoadResolvesEveryItem()
    {
        // Stored before the delegate is built, so the delegate reads the capture-date key at
        // launch.
        Settings().setSortKey(SortKey::captureDate);
        const QString folder = makeFolder(QStringLiteral("Dated"), {"a.jpg", "b.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QCOMPARE(delegate.library().sortKey(), SortKey::captureDate);
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 2);
        // waitForLoad passes only once loading has ended, so under this key a load counts as done
        // only after every item's capture date is resolved.
        for (const ImageItem& item : delegate.library().items())
            QVERIFY(item.captureDateResolved);
        QCOMPARE(delegate.context().sections().groups.size(), 1);
        // Date-keyed sorting titles its sections. These freshly written files fall into a single
        // group.
        QVERIFY(!delegate.context().sections().groups.first().title.isEmpty());
    }

    void switchingToCaptureDateEnrichesThenSorts()
    {
        const QString folder = makeFolder(QStringLiteral("Enrich"), {"b.jpg", "a.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 2);
        // Switching the key after a load changes sortKey at once, but the dates arrive later, so
        // the next check polls.
        delegate.commandActions()->sortByCaptureDate->trigger();
        QCOMPARE(delegate.library().sortKey(), SortKey::captureDate);
        // The dates come in the background (a load starts reading them); the sort follows them.
        QTRY_VERIFY(delegate.library().items().first().captureDateResolved && delegate.library().items().last().captureDateResolved);
        QCOMPARE(Settings().sortKey(), SortKey::captureDate);
    }

    void sortCommandsFlipOrSwitch()
    {
        // Chosen so that numeric-aware ordering shows. Plain text order ranks "IMG_10" before
        // "IMG_2"; by number it comes after.
        const QString folder = makeFolder(QStringLiteral("Sorts"), {"IMG_2.jpg", "IMG_10.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 2);
        delegate.commandActions()->sortByName->trigger(); // the key in force: flips
        QVERIFY(!delegate.library().sortAscending());
        // After the flip to descending, IMG_10 is first, so 10 ranked above 2: the names were
        // compared by number.
        QCOMPARE(delegate.context().visibleItems().first().name, QStringLiteral("IMG_10.jpg"));
        delegate.commandActions()->sortByDate->trigger(); // another key: ascending
        QCOMPARE(delegate.library().sortKey(), SortKey::date);
        // A sort command for a different key starts ascending, whatever the earlier direction was.
        QVERIFY(delegate.library().sortAscending());
        QVERIFY(Settings().sortAscending());
        QCOMPARE(Settings().sortKey(), SortKey::date);
    }

    void staleFilterIsRemovedSilently()
    {
        // "cr3" is stored before launch, but the folder below holds no .cr3 file.
        Settings().setActiveFilter(QStringLiteral("cr3"));
        const QString folder = makeFolder(QStringLiteral("Formats"), {"a.JPG", "b.png", "c.ARW", "d.arw"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        QCOMPARE(delegate.library().activeFilter(), QStringLiteral("cr3"));
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 4);
        // The load clears the filter that matches no file, both in the library and in the saved
        // settings, without any alert.
        QVERIFY(!delegate.library().activeFilter());
        QVERIFY(!Settings().activeFilter());
        auto* popup = delegate.window()->findChild<QComboBox*>();
        QVERIFY(popup);
        QStringList entries;
        for (int i = 0; i < popup->count(); ++i)
            entries.append(popup->itemText(i));
        // "All" comes first, then the extensions, lowercased, merged and sorted: c.ARW and d.arw
        // make one ".arw" entry, so the popup has 4 rows for the 4 files.
        QCOMPARE(entries, QStringList({"全部格式", ".arw", ".jpg", ".png"}));
        QCOMPARE(popup->currentIndex(), 0);

        WindowSupport::pickFormat(delegate.window(), 1);
        // Row 1 is ".arw", the first extension after "all", and it shows the two ARW files.
        QCOMPARE(delegate.library().activeFilter(), QStringLiteral("arw"));
        QCOMPARE(Settings().activeFilter(), QStringLiteral("arw"));
        QCOMPARE(delegate.context().visibleItems().size(), 2);
    }

    void onlyRatedReadsSidecarsAfreshOnEveryLoad()
    {
        const QString folder = makeFolder(QStringLiteral("Rated"), {"a.jpg", "b.jpg", "c.jpg"});
        // b.xmp sits beside b.jpg, so its rating belongs to b.jpg.
        const auto sidecar = [&](const char* stars) { return writeSidecar(folder + QStringLiteral("/b.xmp"), stars); };
        QVERIFY(sidecar("4"));
        Settings().setOnlyRated(true);
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 3);
        QCOMPARE(delegate.context().visibleItems().size(), 1);
        QCOMPARE(delegate.context().visibleItems().first().name, QStringLiteral("b.jpg"));

        // A rating of "0" means unrated. If refresh reused the earlier reading of 4, b.jpg would
        // still be shown.
        QVERIFY(sidecar("0")); // edited by another program: seen at the next load
        delegate.library().refresh();
        QTRY_VERIFY(!delegate.library().isLoading());
        QVERIFY(!delegate.library().scanError());
        QCOMPARE(delegate.library().currentDirectory(), folder);
        // The reload succeeded and stayed on the same folder, so the empty list comes from the new
        // rating alone.
        QVERIFY(delegate.context().visibleItems().isEmpty());
    }

    void sidecarsOffScreenAreReadInTheBackground()
    {
        QStringList files;
        for (int i = 0; i < 300; ++i)
            files.append(QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        files.append(QStringLiteral("zz_last.jpg")); // far below the first screen
        const QString folder = makeFolder(QStringLiteral("Ahead"), files);
        QVERIFY(writeSidecar(folder + QStringLiteral("/zz_last.xmp"), "4"));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 301);
        // Lets the read-ahead of off-screen sidecars finish before the file changes.
        delegate.library().waitForBackgroundWork();
        // Changed after the load: the rating read ahead of time stands until the next load.
        QVERIFY(writeSidecar(folder + QStringLiteral("/zz_last.xmp"), "1"));
        // Still 4 after the sidecar was rewritten to "1": a rating read ahead stays cached until
        // the next load reads the sidecars again.
        QCOMPARE(delegate.ratingStore().rating(folder + QStringLiteral("/zz_last.jpg")), 4);
    }

    void footerAndEmptyStateTexts()
    {
        QStringList files;
        // 40 png + 68 jpg + 12 sun jpg = 120 images; the jpg filter keeps 68 + 12 = 80.
        for (int i = 0; i < 40; ++i)
            files.append(QStringLiteral("p%1.png").arg(i));
        for (int i = 0; i < 68; ++i)
            files.append(QStringLiteral("j%1.jpg").arg(i));
        for (int i = 0; i < 12; ++i)
            files.append(QStringLiteral("sun%1.jpg").arg(i));
        const QString folder = makeFolder(QStringLiteral("Many"), files);
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 120);
        auto* popup = delegate.window()->findChild<QComboBox*>();
        // findData finds the jpg row by its item data, so the case does not depend on the row
        // order.
        WindowSupport::pickFormat(delegate.window(), popup->findData(QStringLiteral("jpg")));
        QCOMPARE(delegate.context().visibleItems().size(), 80);
        // The query has spaces around it, but the footer shows 「sun」 without them: the query is
        // trimmed. It matches only the 12 sun files among the 80 jpg files.
        WindowSupport::typeSearch(delegate.window(), QStringLiteral(" sun "));
        QCOMPARE(delegate.windowController().footerText(),
                 QStringLiteral("共 120 张 · 筛选 .jpg 后 12 张 · 搜索「sun」") + hint);

        WindowSupport::typeSearch(delegate.window(), QStringLiteral("nothing"));
        // Both a search and a filter are in force here; the empty state names the search.
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("没有匹配「nothing」的图片")); // search before filter
        WindowSupport::typeSearch(delegate.window(), QString());
        // Clears the search first, so that the empty states below come only from the filter and
        // the rated-only view. None of the 120 files has a sidecar, so none is shown.
        WindowSupport::chooseCommand(delegate.window(), QStringLiteral("仅显示已评分"));
        QCOMPARE(delegate.context().visibleItems().size(), 0);
        // With both the filter and rated-only in force, the filter is named.
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("没有匹配 .jpg 筛选的图片"));
        WindowSupport::pickFormat(delegate.window(), 0);
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("没有已评分的图片（在网格中按 1–5 打分）"));
        // With no filter and no search, the footer shows the total and the rated-only note.
        QCOMPARE(delegate.windowController().footerText(), QStringLiteral("共 120 张图片 · 仅已评分") + hint);
    }

    void emptyFolderText()
    {
        // The only file is not an image, so the load ends with zero items.
        const QString folder = makeFolder(QStringLiteral("Empty"), {"readme.txt"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        // Waits on the title rather than waitForLoad, because there is no item count to watch; the
        // title changes once the load is done.
        QTRY_COMPARE(delegate.window()->windowTitle(), QStringLiteral("Empty — Lumetta"));
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("此文件夹没有可识别的图片"));
        // The footer repeats the empty-state line, followed by the hint.
        QCOMPARE(delegate.windowController().footerText(), QStringLiteral("此文件夹没有可识别的图片") + hint);
    }

    void searchIsDebounced()
    {
        const QString folder = makeFolder(QStringLiteral("Search"), {"sunset.jpg", "beach.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 2);
        // Typing without Return: the query is not applied yet, and is applied after a delay that
        // the QTRY below waits out.
        WindowSupport::typeSearch(delegate.window(), QStringLiteral("sun"), false);
        QCOMPARE(delegate.library().searchQuery(), QString());
        QTRY_COMPARE(delegate.library().searchQuery(), QStringLiteral("sun"));
        QCOMPARE(delegate.context().visibleItems().size(), 1);
        // Clearing the field needs no wait: both items come back at once.
        WindowSupport::typeSearch(delegate.window(), QString(), false); // cleared: at once
        QCOMPARE(delegate.context().visibleItems().size(), 2);
    }

    void firstFolderRules()
    {
        const QString last = makeFolder(QStringLiteral("Last"), {"l.jpg"});
        const QString argument = makeFolder(QStringLiteral("Argument"), {"a.jpg", "b.jpg"});
        // The last folder is set before any launch, so each case below can show whether the
        // argument or the last folder wins.
        Settings().setLastDirectory(last);
        {
            AppDelegate delegate;
            // A folder argument wins over the saved last folder.
            delegate.applicationDidFinishLaunching({argument});
            waitForLoad(delegate, argument, 2);
        }
        {
            AppDelegate delegate; // an image opens its folder
            delegate.applicationDidFinishLaunching({argument + QStringLiteral("/b.jpg")});
            waitForLoad(delegate, argument, 2);
        }
        // Set again, because the loads above saved Argument as the last folder.
        Settings().setLastDirectory(last);
        {
            AppDelegate delegate; // a missing argument falls through to the last folder
            // The argument does not exist, so the saved last folder loads instead.
            delegate.applicationDidFinishLaunching({m_root.path() + QStringLiteral("/missing")});
            waitForLoad(delegate, last, 1);
        }
        {
            AppDelegate delegate; // handed over before start-up: parked, then loaded
            // Paths handed over before launch are kept. The first path does not exist; the image
            // in the second path opens its folder, and this wins over the launch argument `last`.
            delegate.application({QStringLiteral("/nonexistent/x.txt"), argument + QStringLiteral("/a.jpg")});
            QVERIFY(!delegate.library().currentDirectory());
            delegate.applicationDidFinishLaunching({last});
            waitForLoad(delegate, argument, 2);
        }
        // A saved last folder that no longer exists: start-up loads nothing.
        Settings().setLastDirectory(m_root.path() + QStringLiteral("/deleted"));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        // Gives any deferred load time to start before checking that none did.
        QTest::qWait(50); // a quiet period: nothing may load
        QVERIFY(!delegate.library().currentDirectory());
    }

    void droppingOpensAFolder()
    {
        const QString folder = makeFolder(QStringLiteral("Dropped"), {"d.jpg"});
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        auto* dropView = delegate.window()->findChild<DropView*>();
        QVERIFY(dropView);
        QMimeData data;
        // An image URL, not a folder: dropping it opens the folder that contains it.
        data.setUrls({QUrl::fromLocalFile(folder + QStringLiteral("/d.jpg"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropView, &enter);
        // The drag has to be accepted on enter, with a copy action, before the drop can be
        // delivered.
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropView, &drop);
        QVERIFY(drop.isAccepted());
        waitForLoad(delegate, folder, 1);
    }

    // Three names decodeName shows alike ("caf�.jpg"): a click and a rating
    // act on the one file clicked, and each cell shows its own name.
    void namesThatAreNotUtf8AreTheirOwnItems()
    {
        // Built from native bytes, so the files made next keep names that are not valid UTF-8.
        const QByteArray folderBytes = QFile::encodeName(m_root.path()) + "/Legacy";
        QVERIFY(LegacyNames::writeTwins(folderBytes));
        const QString folder = FilePath::fromNative(folderBytes);
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({folder});
        waitForLoad(delegate, folder, 3);
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        GridCollectionView* view = delegate.grid().view();
        QSet<QString> shownNames;
        QSet<QByteArray> files;
        for (qsizetype flat = 0; flat < 3; ++flat) {
            // Maps the flat position to a section and row, so the click lands on that exact cell.
            const GridIndexPath path = *delegate.context().sections().indexPath(flat);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(path).center());
            // Rating with a key reselects the rated files. A selection of one, equal to the item
            // at `flat`, shows that the rating did not spread to a file shown under a similar
            // name.
            QTest::keyClick(view, Qt::Key_2); // a rating selects its files again
            const QList<ImageItem> selected = delegate.context().selectedItems();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().url, delegate.context().visibleItems()[flat].url);
            files.insert(FilePath::toNative(selected.first().url));
            shownNames.insert(view->visibleCell(path)->view().name());

            // Copy and drag name the file by its exact bytes, percent-encoded.
            delegate.commandActions()->copy->trigger();
            // Keeps '/' as is and percent-encodes every other byte outside the unreserved set, so
            // a raw 0xE9 byte in the name becomes "%E9".
            const QByteArray uri = "file://" + FilePath::toNative(selected.first().url).toPercentEncoding("/");
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")).trimmed(), uri);
            // The drag data is checked against the same URI as the clipboard. The unique_ptr takes
            // ownership of the returned QMimeData.
            const std::unique_ptr<QMimeData> drag(delegate.grid().dragData({path}));
            QCOMPARE(drag->data(QStringLiteral("text/uri-list")).trimmed(), uri);
        }
        // Three distinct native names reached: each click selected a different file.
        QCOMPARE(files, (QSet<QByteArray>{folderBytes + "/caf\xe9.jpg", folderBytes + "/caf\xe8.jpg",
                                          folderBytes + "/caf\xef\xbf\xbd.jpg"}));
        // Three distinct shown names. The bytes that are not valid UTF-8 show as literal backslash
        // escapes, so no two cells share a label.
        QCOMPARE(shownNames, (QSet<QString>{"caf\\xE9.jpg", "caf\\xE8.jpg", "caf\uFFFD.jpg"}));
    }

    // A folder whose own name is not UTF-8 opens from a drop, shows its odd
    // byte in the title, and is the last folder at the next start.
    void aFolderNamedNotUtf8Opens()
    {
        const QByteArray folderBytes = QFile::encodeName(m_root.path()) + "/d\xe9";
        // Uses POSIX mkdir with the raw bytes, since a QString path could not hold the name
        // unchanged.
        QCOMPARE(::mkdir(folderBytes.constData(), 0755), 0);
        QVERIFY(LegacyNames::writeImage(folderBytes + "/x.jpg", QSize(8, 8), Qt::red));
        const QString folder = FilePath::fromNative(folderBytes);
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching({});
            QMimeData data;
            // The folder itself is dropped this time, converted to a URL from its raw bytes.
            data.setUrls({FilePath::toURL(folder)});
            auto* dropView = delegate.window()->findChild<DropView*>();
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dropView, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dropView, &drop);
            QVERIFY(drop.isAccepted());
            waitForLoad(delegate, folder, 1);
            QCOMPARE(FilePath::toNative(delegate.library().items().first().url), folderBytes + "/x.jpg");
            // The title escapes the byte in the same way the cell names do.
            QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("d\\xE9 — Lumetta"));
        }
        // Makes the next delegate read the settings back from the file, so the folder has to
        // survive being saved and read again.
        TestSupport::rereadSettingsFile();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        // Launching without arguments loads the saved last folder.
        waitForLoad(delegate, folder, 1);
        QCOMPARE(Settings().recentDirectories(), QStringList{folder});
        AppDelegate fromArgument; // as the command line hands it over, or an image in it
        // An image inside the folder, passed as an argument, opens the folder.
        fromArgument.applicationDidFinishLaunching({FilePath::fromNative(folderBytes + "/x.jpg")});
        waitForLoad(fromArgument, folder, 1);
    }

    void comingBackOnANewDayRetitlesTheSections()
    {
        const QString folder = makeFolder(QStringLiteral("Days"), {"a.jpg", "b.jpg"});
        const QDateTime modified = QFileInfo(folder + QStringLiteral("/a.jpg")).lastModified();
        // "Now" starts at a.jpg's modification time, so its section is titled today.
        QDateTime now = modified;
        Settings().setSortKey(SortKey::date);
        AppDelegate delegate;
        // Set before launch. The lambda captures `now` by reference, so changing `now` later moves
        // the delegate's day; `now` is declared before the delegate and outlives it.
        delegate.library().clock = [&now] { return now; };
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        waitForLoad(delegate, folder, 2);
        QCOMPARE(delegate.context().sections().groups.first().title, QStringLiteral("今天"));

        delegate.library().retitleDaySections(); // same day: nothing to do
        QCOMPARE(delegate.context().sections().groups.first().title, QStringLiteral("今天"));
        // One day later, the same section is retitled yesterday and keeps both items.
        now = modified.addDays(1);
        delegate.library().retitleDaySections();
        QCOMPARE(delegate.context().sections().groups.first().title, QStringLiteral("昨天"));
        QCOMPARE(delegate.context().visibleItems().size(), 2);

        delegate.commandActions()->sortByName->trigger(); // a name sort has no day titles to refresh
        now = modified.addDays(2);
        delegate.library().retitleDaySections();
        // After the switch to name sort, the single untitled group stays untitled.
        QVERIFY(delegate.context().sections().groups.first().title.isEmpty());
    }

    void openPanelOnlyWhenIdle()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        // The window has to be active for the Ctrl+O shortcut to reach it.
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        TestJob job;
        // A running job added to the guard makes Ctrl+O do nothing.
        delegate.quitGuard().add(&job);
        QTest::keyClick(delegate.window(), Qt::Key_O, Qt::ControlModifier);
        QTest::qWait(20); // a quiet period: no panel may open
        QVERIFY(!delegate.window()->findChild<QFileDialog*>());
        job.running = false;
        // Without this notice, the guard would not learn that running turned false.
        job.onStateChange(); // as a job does when it stops
        QTest::keyClick(delegate.window(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(delegate.window()->findChild<QFileDialog*>());
        auto* panel = delegate.window()->findChild<QFileDialog*>();
        QCOMPARE(panel->windowTitle(), QStringLiteral("打开文件夹…"));
        // The folder chosen opens.
        const QString folder = makeFolder(QStringLiteral("Chosen"), {"c.jpg"});
        panel->selectFile(folder);
        panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        waitForLoad(delegate, folder, 1);
        // The next panel starts in the open folder.
        delegate.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        QTest::keyClick(delegate.window(), Qt::Key_O, Qt::ControlModifier);
        // Looks for a visible dialog, because findChild could return the first panel, which may
        // still exist while hidden.
        QTRY_VERIFY(WindowSupport::visible<QFileDialog>(delegate.window()));
        auto* again = WindowSupport::visible<QFileDialog>(delegate.window());
        // The second panel starts in the folder opened through the first one.
        QCOMPARE(again->directory().absolutePath(), QDir(folder).absolutePath());
        again->reject();
    }

    void quitGuard()
    {
        AppDelegate delegate;
        QList<bool> replies;
        // Collects each deferred answer to a quit request, in order.
        delegate.quitGuard().replyToApplicationShouldTerminate = [&](bool quit) { replies.append(quit); };
        delegate.applicationDidFinishLaunching({});
        // With no jobs, the quit is allowed at once and no deferred reply is recorded.
        QCOMPARE(delegate.quitGuard().applicationShouldTerminate(delegate.window()), QuitGuard::TerminateReply::now);

        TestJob job;
        delegate.quitGuard().add(&job);
        QCOMPARE(delegate.quitGuard().applicationShouldTerminate(delegate.window()), QuitGuard::TerminateReply::later);
        QMessageBox* alert = visible<QMessageBox>(delegate.window());
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("正在执行任务"));
        QCOMPARE(alert->informativeText(), QStringLiteral("导出或移到废纸篓尚未完成，退出将中断剩余操作。"));
        clickButton(alert, QStringLiteral("取消"));
        // Cancel sends a false reply and leaves the job alone.
        QCOMPARE(replies, QList<bool>{false});
        QCOMPARE(job.terminations, 0);

        QCOMPARE(delegate.quitGuard().applicationShouldTerminate(delegate.window()), QuitGuard::TerminateReply::later);
        // The alert may appear after a delay, so the case polls for it.
        QTRY_VERIFY(visible<QMessageBox>(delegate.window()));
        clickButton(visible<QMessageBox>(delegate.window()), QStringLiteral("继续退出"));
        QCOMPARE(job.terminations, 1);
        QVERIFY(delegate.quitGuard().isTerminating());
        // Quitting was confirmed but the job is still running, so no reply is sent yet.
        QCOMPARE(replies, QList<bool>{false}); // waits for the job
        QTRY_VERIFY(!visible<QMessageBox>(delegate.window()));
        // A second request while waiting: later, without a second alert.
        QCOMPARE(delegate.quitGuard().applicationShouldTerminate(delegate.window()), QuitGuard::TerminateReply::later);
        QVERIFY(!visible<QMessageBox>(delegate.window()));
        job.finish();
        // Finishing the job sends the deferred true reply and ends the terminating state.
        QCOMPARE(replies, QList<bool>({false, true}));
        QVERIFY(!delegate.quitGuard().isTerminating());
    }

    void closingTheWindowAsksTheGuard()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        TestJob job;
        delegate.quitGuard().add(&job);
        // close returns false: the running job blocks it and the alert opens.
        QVERIFY(!delegate.window()->close());
        QVERIFY(visible<QMessageBox>(delegate.window()));
        // Stopped before Cancel, so the next close finds no running job and succeeds.
        job.running = false;
        clickButton(visible<QMessageBox>(delegate.window()), QStringLiteral("取消"));
        QVERIFY(delegate.window()->close());
    }

    void messageBuilders()
    {
        QCOMPARE(Strings::Trash::failedInfo(2, 10), QStringLiteral("2 / 10 个文件无法移到废纸篓。"));
        QCOMPARE(Strings::Export::confirmTitle(1, false), QStringLiteral("导出全部 1 张图片"));
        // The count is printed without digit grouping, and true switches to the wording for
        // selected images.
        QCOMPARE(Strings::Export::confirmTitle(12345, true), QStringLiteral("导出选中的 12345 张图片"));
        QCOMPARE(Strings::Export::doneInfo(3, QStringLiteral("/x")), QStringLiteral("已复制 3 个文件到\n/x"));
        // 120 total, 80 after the .jpg filter; the extension is given without its dot and shown
        // with it.
        QCOMPARE(Strings::Footer::filtered(120, QStringLiteral("jpg"), 80), QStringLiteral("共 120 张 · 筛选 .jpg 后 80 张"));
    }
};

// Creates the QApplication that the widgets need and runs each private slot as a case. The moc
// include supplies the meta-object for this Q_OBJECT class defined in the .cpp file.
QTEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
