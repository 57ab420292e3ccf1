/*
 * Exercises the file operations the delegate runs as long jobs: export with its confirmation
 * sheet, folder chooser and report, cancelling or quitting during a copy, and moving files to the
 * trash. Each test makes its own folder of IMG_NN.jpg files under a temporary directory in the
 * home folder, opens a fresh delegate and waits for the expected number of items. Steps that need
 * a copy in progress use HeldFile to block a file's opening until it is released, and are skipped
 * when that hold is unavailable. The quit guard's busy flag and the actions' enabled states are
 * checked as sheets open and close.
 */
#include "AppDelegate.h"
#include "CommandActions.h"
#include "ProgressSheet.h"
#include "grid/GridCollectionView.h"
#include "platform/Settings.h"

#include "HeldFile.h"
#include "TestSupport.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::writeFile;

using WindowSupport::choose;
using WindowSupport::clickButton;
using WindowSupport::visible;

namespace {

// File names only, sorted by name, so expected lists compare in a fixed order; subfolders are left
// out.
QStringList entries(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// The whole contents of a file, or an empty array when it cannot be opened.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppDelegateFileOpsTest : public QObject {
    Q_OBJECT

    // Under the home, so that the Trash is the home trash.
    std::unique_ptr<QTemporaryDir> m_root;
    // Owns the delegate under test; open replaces it and cleanup resets it.
    std::unique_ptr<AppDelegate> m_delegate;
    // Collects file URLs opened through QDesktopServices, such as a reveal.
    UrlCatcher m_urls;

    // Creates name under the root and fills it with count files numbered from 1 in two digits,
    // e.g. count 3 gives IMG_01.jpg to IMG_03.jpg, each holding "picture".
    QString makeFolder(const QString& name, int count)
    {
        const QString folder = m_root->path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        for (int i = 1; i <= count; ++i)
            writeFile(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "picture");
        return folder;
    }

    // Waits for an exact item count, so a call with the wrong count stalls until qFatal ends the
    // run.
    AppDelegate& open(const QString& folder, qsizetype count)
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == count && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    // Sends one key with optional modifiers to the window's native handle.
    static void key(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(delegate.window()->windowHandle(), key, modifiers);
    }

    // Confirms the export sheet, then chooses `folder`.
    static void exportTo(AppDelegate& delegate, const QString& folder)
    {
        QMessageBox* confirmation = nullptr;
        QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
        clickButton(confirmation, QStringLiteral("选择导出位置…"));
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = visible<QFileDialog>(delegate.window())));
        choose(chooser, folder);
    }

    // Polls until a visible progress sheet shows exactly text, such as "7 / 20"; returns null on
    // timeout so the caller fails on its own check.
    static ProgressSheet* waitForProgress(AppDelegate& delegate, const QString& text)
    {
        ProgressSheet* sheet = nullptr;
        if (!QTest::qWaitFor([&] {
                sheet = visible<ProgressSheet>(delegate.window());
                return sheet && sheet->label()->text() == text;
            }))
            return nullptr;
        return sheet;
    }

private slots:
    // The root is made under the home folder, which mkpath ensures exists; the template yields a
    // uniquely named directory that is removed when m_root is destroyed.
    void initTestCase()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // reveal then opens the folder's parent
        // Routes every file URL opened through QDesktopServices to m_urls.open, so reveals are
        // recorded instead of launched.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        QDir().mkpath(QDir::homePath());
        m_root = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/fileops-XXXXXX"));
        QVERIFY(m_root->isValid());
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        TestSupport::freshSettings();
        m_urls.opened.clear();
    }

    // Destroying the delegate here ends any job a test left behind before the next test builds a
    // new one.
    void cleanup() { m_delegate.reset(); }

    // Ctrl+E with nothing selected exports everything shown; names already
    // taken get numbers; the report reveals the destination. The next export
    // starts where the last one went, and never into the images' own folder.
    void exportFlow()
    {
        const QString source = makeFolder(QStringLiteral("Shoot"), 3);
        const QString destination = m_root->path() + QStringLiteral("/Picks");
        QDir().mkpath(destination);
        // A file already named IMG_01.jpg in the destination, so the export must number its copy.
        QVERIFY(writeFile(destination + QStringLiteral("/IMG_01.jpg"), "other"));
        // A symlink to the source folder, used later to check that the same folder is refused when
        // reached by another path.
        QVERIFY(QFile::link(source, m_root->path() + QStringLiteral("/ShootLink")));
        AppDelegate& delegate = open(source, 3);
        CommandActions& actions = *delegate.commandActions();

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        QMessageBox* confirmation = nullptr;
        QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
        QCOMPARE(confirmation->text(), QStringLiteral("导出全部 3 张图片"));
        QCOMPARE(confirmation->informativeText(), QStringLiteral("文件将原样复制到目标文件夹，不会移动或修改原图。"));
        const QList<QCheckBox*> options = confirmation->findChildren<QCheckBox*>();
        // Three options in a fixed order: pairs off, sidecars on, JPEG conversion off.
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0]->text(), QStringLiteral("同时导出同名配对文件（如 RAW + JPG）"));
        QCOMPARE(options[1]->text(), QStringLiteral("同时导出 XMP 附属文件"));
        QCOMPARE(options[2]->text(), QStringLiteral("转换为 JPEG（最长边 2048px）"));
        QVERIFY(options[0]->isVisible() && !options[0]->isChecked() && options[1]->isChecked() && !options[2]->isChecked());
        // Positions are compared in the sheet's own coordinates, checking the laid-out order and
        // not just the child order.
        QVERIFY(options[0]->mapTo(confirmation, QPoint()).y() < options[1]->mapTo(confirmation, QPoint()).y());
        QVERIFY(options[1]->mapTo(confirmation, QPoint()).y() < options[2]->mapTo(confirmation, QPoint()).y());
        // Busy from the first sheet on: no second export, no move, no other folder.
        QVERIFY(!actions.exportSelection->isEnabled());
        QVERIFY(!actions.moveToTrash->isEnabled());
        QVERIFY(!actions.openFolder->isEnabled());

        clickButton(confirmation, QStringLiteral("选择导出位置…"));
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = visible<QFileDialog>(delegate.window())));
        QCOMPARE(chooser->windowTitle(), QStringLiteral("选择导出目标文件夹"));
        // The first chooser opens in the images' own folder.
        QCOMPARE(chooser->directory().absolutePath(), source);
        choose(chooser, destination);

        QMessageBox* report = nullptr;
        QTRY_VERIFY((report = visible<QMessageBox>(delegate.window())));
        QCOMPARE(report->text(), QStringLiteral("导出完成"));
        QCOMPARE(report->informativeText(),
                 QStringLiteral("已复制 3 个文件到\n") + destination + QStringLiteral("\n其中 1 个因重名已自动编号。"));
        QCOMPARE(entries(destination), QStringList({"IMG_01 (2).jpg", "IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg"}));
        // Busy ends once the report is up, while it is still open.
        QVERIFY(!delegate.quitGuard().isBusy());
        QVERIFY(actions.exportSelection->isEnabled());
        clickButton(report, QStringLiteral("在 Finder 中显示"));
        // Reveal opens the destination's parent, the root, because the session bus was unset.
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl::fromLocalFile(m_root->path())});
        delegate.window()->activateWindow(); // the window manager's part when a sheet closes
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));

        // Two selected, exported to the images' folder reached through a link: refused.
        delegate.grid().view()->setSelectedIndexPaths({{0, 0}, {0, 2}});
        delegate.grid().view()->onSelectionChanged();
        key(delegate, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
        QCOMPARE(confirmation->text(), QStringLiteral("导出选中的 2 张图片"));
        clickButton(confirmation, QStringLiteral("选择导出位置…"));
        QTRY_VERIFY((chooser = visible<QFileDialog>(delegate.window())));
        // The chooser now starts in the last destination.
        QCOMPARE(chooser->directory().absolutePath(), destination);
        choose(chooser, m_root->path() + QStringLiteral("/ShootLink"));
        QMessageBox* refusal = nullptr;
        QTRY_VERIFY((refusal = visible<QMessageBox>(delegate.window())));
        QCOMPARE(refusal->text(), QStringLiteral("无法导出到该文件夹"));
        QCOMPARE(refusal->informativeText(), QStringLiteral("导出目标不能与图片所在文件夹相同，否则会产生成对的重复副本。"));
        // The refusal keeps the job busy until dismissed; dismissing it ends the job without
        // copying, so the source keeps only its three files.
        QVERIFY(delegate.quitGuard().isBusy());
        clickButton(refusal, QStringLiteral("好"));
        QVERIFY(!delegate.quitGuard().isBusy());
        QCOMPARE(entries(source), QStringList({"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg"}));
    }

    // The first option brings the selected image's same-name partners along.
    void pairOption()
    {
        // IMG_01.jpg and IMG_02.jpg plus IMG_01.CR2 make three items once pairs are not merged.
        const QString source = makeFolder(QStringLiteral("Pair"), 2);
        QVERIFY(writeFile(source + QStringLiteral("/IMG_01.CR2"), "raw"));
        const QString destination = m_root->path() + QStringLiteral("/PairOut");
        QDir().mkpath(destination);
        Settings().setMergePairs(false); // each file its own cell: the option brings the RAW
        AppDelegate& delegate = open(source, 3);
        // Finds IMG_01.jpg among the visible items and turns its position into the grid's index
        // path for selection.
        const QList<ImageItem>& items = delegate.context().visibleItems();
        const auto jpeg = std::find_if(items.begin(), items.end(), [](const ImageItem& item) {
            return item.url.endsWith(QStringLiteral("/IMG_01.jpg"));
        });
        delegate.grid().view()->setSelectedIndexPaths({*delegate.context().sections().indexPath(jpeg - items.begin())});
        delegate.grid().view()->onSelectionChanged();

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        QMessageBox* confirmation = nullptr;
        QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
        QCOMPARE(confirmation->text(), QStringLiteral("导出选中的 1 张图片"));
        confirmation->findChildren<QCheckBox*>().first()->click();
        exportTo(delegate, destination);
        QMessageBox* report = nullptr;
        QTRY_VERIFY((report = visible<QMessageBox>(delegate.window())));
        // Two files, the selected JPEG and its RAW partner; no numbering note, since the
        // destination was empty.
        QCOMPARE(report->informativeText(), QStringLiteral("已复制 2 个文件到\n") + destination);
        QCOMPARE(entries(destination), QStringList({"IMG_01.CR2", "IMG_01.jpg"}));
        Settings().setMergePairs(true);
    }

    // The sidecars come along by default, named after the numbered copies;
    // unchecking the option leaves them out.
    void sidecarOption()
    {
        const QString source = makeFolder(QStringLiteral("Xmp"), 2);
        // Two sidecar naming styles: IMG_01.xmp by stem and IMG_02.jpg.xmp by whole name; the
        // destination already holds its own IMG_01.jpg and IMG_01.xmp.
        QVERIFY(writeFile(source + QStringLiteral("/IMG_01.xmp"), "stem"));
        QVERIFY(writeFile(source + QStringLiteral("/IMG_02.jpg.xmp"), "whole name"));
        const QString destination = m_root->path() + QStringLiteral("/XmpOut");
        const QString without = m_root->path() + QStringLiteral("/XmpOutWithout");
        QDir().mkpath(destination);
        QDir().mkpath(without);
        QVERIFY(writeFile(destination + QStringLiteral("/IMG_01.jpg"), "theirs"));
        QVERIFY(writeFile(destination + QStringLiteral("/IMG_01.xmp"), "theirs"));
        AppDelegate& delegate = open(source, 2);

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        exportTo(delegate, destination);
        QMessageBox* report = nullptr;
        QTRY_VERIFY((report = visible<QMessageBox>(delegate.window())));
        QCOMPARE(report->informativeText(), QStringLiteral("已复制 2 个文件到\n") + destination
                     + QStringLiteral("\n其中 1 个因重名已自动编号。\n另复制了 2 个 XMP 附属文件。"));
        // The numbered copy's sidecar takes the same number, IMG_01 (2).xmp, with the source's
        // content, the existing IMG_01.xmp keeps its own, and the whole-name sidecar keeps its
        // form.
        QCOMPARE(entries(destination), QStringList({"IMG_01 (2).jpg", "IMG_01 (2).xmp", "IMG_01.jpg", "IMG_01.xmp",
                                                    "IMG_02.jpg", "IMG_02.jpg.xmp"}));
        QCOMPARE(contentsOf(destination + QStringLiteral("/IMG_01 (2).xmp")), QByteArray("stem"));
        QCOMPARE(contentsOf(destination + QStringLiteral("/IMG_01.xmp")), QByteArray("theirs"));
        clickButton(report, QStringLiteral("好"));
        delegate.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        QMessageBox* confirmation = nullptr;
        QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
        // The second checkbox is the sidecar option, checked again on the new sheet.
        QCheckBox* withSidecars = confirmation->findChildren<QCheckBox*>()[1];
        QVERIFY(withSidecars->isChecked()); // not remembered
        // Clicked near the left edge, so the click lands on the box itself.
        QTest::mouseClick(withSidecars, Qt::LeftButton, {}, QPoint(10, withSidecars->height() / 2)); // on the box
        QVERIFY(!withSidecars->isChecked());
        exportTo(delegate, without);
        QTRY_VERIFY((report = visible<QMessageBox>(delegate.window())));
        QCOMPARE(report->informativeText(), QStringLiteral("已复制 2 个文件到\n") + without);
        QCOMPARE(entries(without), QStringList({"IMG_01.jpg", "IMG_02.jpg"}));
    }

    // The toolbar's button; cancelled while the eighth of twenty files is copied:
    // that one is finished, no other is started.
    void cancelDuringCopy()
    {
        // The opening of IMG_08.jpg is held, so the copy waits on the eighth file while the label
        // reads "7 / 20"; cancel is pressed then, and after the release the eighth copy finishes
        // and the report counts 8.
        const QString source = makeFolder(QStringLiteral("Many"), 20);
        const QString destination = m_root->path() + QStringLiteral("/ManyOut");
        QDir().mkpath(destination);
        AppDelegate& delegate = open(source, 20);
        TestSupport::HeldFile eighth(source + QStringLiteral("/IMG_08.jpg"));
        if (!eighth.isValid())
            QSKIP("holding a file's opening needs fanotify (root)");

        QToolButton* button = nullptr;
        // The last tool button whose text is the export label is kept; every other candidate
        // leaves button unchanged.
        for (QToolButton* candidate : delegate.window()->findChildren<QToolButton*>())
            button = candidate->text() == QStringLiteral("导出") ? candidate : button;
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        exportTo(delegate, destination);
        ProgressSheet* sheet = waitForProgress(delegate, QStringLiteral("7 / 20"));
        QVERIFY(sheet);
        QTRY_VERIFY(eighth.isHolding());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("正在导出"));
        // The toolbar button is off for the length of the job and on again after it.
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // Released only after the cancel, so the cancel arrives while the eighth copy is still
        // blocked.
        eighth.release();

        QMessageBox* report = nullptr;
        QTRY_VERIFY((report = visible<QMessageBox>(delegate.window())));
        QCOMPARE(report->text(), QStringLiteral("已取消导出"));
        QCOMPARE(report->informativeText(), QStringLiteral("本次已复制 8 个文件。"));
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        QCOMPARE(entries(destination).size(), 8);
        QVERIFY(button->isEnabled());
    }

    // A quit confirmed during a copy stops it after the current file and quits without a report.
    void quitDuringCopy()
    {
        // The second file is held; closing the window is refused and shows the guard's sheet, and
        // confirming the quit sends no reply until the held copy ends. The guard then replies true
        // once, and the destination holds only the first two files.
        const QString source = makeFolder(QStringLiteral("Quit"), 3);
        const QString destination = m_root->path() + QStringLiteral("/QuitOut");
        QDir().mkpath(destination);
        AppDelegate& delegate = open(source, 3);
        QList<bool> replies;
        // Records each answer the guard gives to a termination request.
        delegate.quitGuard().replyToApplicationShouldTerminate = [&](bool quit) { replies.append(quit); };
        TestSupport::HeldFile second(source + QStringLiteral("/IMG_02.jpg"));
        if (!second.isValid())
            QSKIP("holding a file's opening needs fanotify (root)");

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        exportTo(delegate, destination);
        QVERIFY(waitForProgress(delegate, QStringLiteral("1 / 3")));
        QTRY_VERIFY(second.isHolding());
        // close() returns false: the window stays while a job runs.
        QVERIFY(!delegate.window()->close());
        QMessageBox* guard = nullptr;
        QTRY_VERIFY((guard = visible<QMessageBox>(delegate.window())));
        QCOMPARE(guard->text(), QStringLiteral("正在执行任务"));
        clickButton(guard, QStringLiteral("继续退出"));
        QCOMPARE(replies, QList<bool>{}); // the copy has not stopped yet
        second.release();

        QTRY_COMPARE(replies, QList<bool>{true});
        QVERIFY(!delegate.quitGuard().isBusy());
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        QVERIFY(!visible<QMessageBox>(delegate.window()));
        QCOMPARE(entries(destination), QStringList({"IMG_01.jpg", "IMG_02.jpg"}));
    }

    // A copy that never comes back from the file system does not keep the
    // application from quitting, nor a windowless process alive.
    void quitPastAStuckCopy()
    {
        // The first file is held and never released, so the copy stays stuck; the quit is still
        // answered true, and destroying the delegate returns without waiting for the copy.
        const QString source = makeFolder(QStringLiteral("Stuck"), 2);
        const QString destination = m_root->path() + QStringLiteral("/StuckOut");
        QDir().mkpath(destination);
        AppDelegate& delegate = open(source, 2);
        QList<bool> replies;
        delegate.quitGuard().replyToApplicationShouldTerminate = [&](bool quit) { replies.append(quit); };
        delegate.library().waitForBackgroundWork(); // the load's reads of the files are over
        TestSupport::HeldFile first(source + QStringLiteral("/IMG_01.jpg"));
        if (!first.isValid())
            QSKIP("holding a file's opening needs fanotify (root)");

        key(delegate, Qt::Key_E, Qt::ControlModifier);
        exportTo(delegate, destination);
        QTRY_VERIFY(first.isHolding());
        QVERIFY(!delegate.window()->close());
        QMessageBox* guard = nullptr;
        QTRY_VERIFY((guard = visible<QMessageBox>(delegate.window())));
        clickButton(guard, QStringLiteral("继续退出"));

        QTRY_COMPARE(replies, QList<bool>{true});
        // Destroying the delegate must return while the copy is blocked, or the test hangs here.
        m_delegate.reset();
        QVERIFY(first.isHolding()); // not waited for: still stuck
    }

    // Each row gives the key, the files deleted from disk before the move so that their move
    // fails, and the expected alert text and detail; empty strings mean no alert.
    void trash_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("vanished"); // gone before the move, so they cannot be moved
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("info");
        QTest::newRow("all moved, Delete") << int(Qt::Key_Delete) << QStringList() << QString() << QString();
        QTest::newRow("all moved, Backspace") << int(Qt::Key_Backspace) << QStringList() << QString() << QString();
        QTest::newRow("one of four fails") << int(Qt::Key_Delete) << QStringList{"IMG_02.jpg"}
                                           << "部分文件移到废纸篓失败" << "1 / 4 个文件无法移到废纸篓。";
        QTest::newRow("all fail") << int(Qt::Key_Delete) << QStringList{"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg", "IMG_04.jpg"}
                                  << "移到废纸篓失败" << "4 / 4 个文件无法移到废纸篓。";
    }

    // Each row gets its own folder, named after its data tag, and an emptied trash under the
    // generic data location. With no selection the key does nothing; after select all, the files
    // that still exist end up in trash/files and leave the library, and the selection is cleared
    // unless nothing moved.
    void trash()
    {
        QFETCH(int, key);
        QFETCH(QStringList, vanished);
        QFETCH(QString, title);
        QFETCH(QString, info);
        const QString folder = makeFolder(QStringLiteral("Trash") + QTest::currentDataTag(), 4);
        // Removed first, so trash/files lists only this row's files.
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        QDir(trash).removeRecursively();
        const QString trashFiles = trash + QStringLiteral("/files");
        AppDelegate& delegate = open(folder, 4);

        // Nothing selected: the key does nothing.
        this->key(delegate, Qt::Key(key));
        QTest::qWait(50); // a quiet period: nothing may move
        QCOMPARE(entries(folder).size(), 4);

        this->key(delegate, Qt::Key_A, Qt::ControlModifier);
        for (const QString& name : vanished)
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
        this->key(delegate, Qt::Key(key));

        QStringList moved;
        for (const QString& name : QStringList{"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg", "IMG_04.jpg"})
            moved += vanished.contains(name) ? QStringList() : QStringList{name};
        // The job must end before the trash is read.
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QCOMPARE(entries(trashFiles), moved);
        for (const ImageItem& item : delegate.library().items())
            QVERIFY(!moved.contains(QFileInfo(item.url).fileName()));
        // When nothing moved, nothing changes: the selection stays.
        QCOMPARE(delegate.grid().view()->selectedCount(), moved.isEmpty() ? 4 : 0);
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        // No visible alert reads as empty text, matching the rows that expect none.
        QMessageBox* alert = visible<QMessageBox>(delegate.window());
        QCOMPARE(alert ? alert->text() : QString(), title);
        QCOMPARE(alert ? alert->informativeText() : QString(), info);
    }
};

// Creates the QApplication and runs every private slot in order.
QTEST_MAIN(AppDelegateFileOpsTest)
#include "tst_appdelegatefileops.moc"
