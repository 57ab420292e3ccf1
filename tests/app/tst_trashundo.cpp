#include "AppDelegate.h"
#include "CommandActions.h"
#include "ProgressSheet.h"
#include "grid/GridCollectionView.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "HomeOnTmpfs.h"
#include "TestSupport.h"
#include "WindowSupport.h"

#include <QMessageBox>
#include <QtTest>

using TestSupport::writeFile;
using WindowSupport::chooseCommand;
using WindowSupport::clickButton;
using WindowSupport::visible;

namespace {

// The images only: marks also write sidecars beside them.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Ctrl+Z after a move to the Trash puts the files back; Ctrl+Shift+Z moves
// them again; "删除已拒绝的照片…" is such a move, after asking.
class TrashUndoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::HomeOnTmpfs> m_home;
    std::unique_ptr<AppDelegate> m_delegate;
    QString m_folder;

    // `count` images of its own, and as many files in all as the folder holds images.
    AppDelegate& open(int count, qsizetype images = -1)
    {
        for (int i = 1; i <= count; ++i)
            writeFile(m_folder + QStringLiteral("/IMG_%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "picture");
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        const qsizetype expected = images < 0 ? count : images;
        if (!QTest::qWaitFor([&] { return delegate.library().items().size() == expected && !delegate.library().isLoading(); }))
            qFatal("the test folder did not load");
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    QString trashFiles() const { return m_home->trash() + QStringLiteral("/files"); }
    QString trashInfo() const { return m_home->trash() + QStringLiteral("/info"); }

    static void key(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(delegate.window()->windowHandle(), key, modifiers);
    }

    // Clicks the images with these names, the later ones with Ctrl held.
    static void select(AppDelegate& delegate, const QStringList& names)
    {
        GridCollectionView* grid = delegate.grid().view();
        Qt::KeyboardModifiers modifiers;
        for (const QString& name : names) {
            const QList<ImageItem>& shown = delegate.context().visibleItems();
            const auto item = std::find_if(shown.begin(), shown.end(), [&](const ImageItem& i) { return i.name == name; });
            QVERIFY(item != shown.end());
            const GridIndexPath at = *delegate.context().sections().indexPath(item - shown.begin());
            grid->scrollToItem(at);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(at).center());
            modifiers = Qt::ControlModifier;
        }
    }

    static QStringList shownNames(AppDelegate& delegate)
    {
        QStringList names;
        for (const ImageItem& item : delegate.context().visibleItems())
            names.append(item.name);
        return names;
    }

    static QStringList selectedNames(AppDelegate& delegate)
    {
        QStringList names;
        for (const ImageItem& item : delegate.context().selectedItems())
            names.append(item.name);
        return names;
    }

    // Waits for the move or the put-back that the key or command started to end.
    static void waitForJob(AppDelegate& delegate)
    {
        QTRY_VERIFY(!delegate.quitGuard().isBusy() && !visible<ProgressSheet>(delegate.window()));
        delegate.window()->activateWindow(); // the window manager's part when a sheet closes
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
    }

    static void runJob(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        TrashUndoTest::key(delegate, key, modifiers);
        waitForJob(delegate);
    }

private slots:
    void init()
    {
        TestSupport::freshSettings();
        m_home = std::make_unique<TestSupport::HomeOnTmpfs>();
        if (!m_home->isValid())
            QSKIP("needs a tmpfs mount (root)");
        m_folder = m_home->photos();
    }

    void cleanup()
    {
        m_delegate.reset();
        m_home.reset();
    }

    // Two images to the Trash, Ctrl+Z: both where they were, their entries
    // and records gone from the Trash, shown and selected again. A file that
    // took one's name meanwhile is never replaced: that one stays in the
    // Trash and the alert names it. Ctrl+Shift+Z moves what came back again.
    // A shot goes whole, and its sidecars with it: the whole-name one always,
    // IMG.xmp only when no image of its stem stays. Ctrl+Z brings all back.
    void aShotGoesWithItsSidecars()
    {
        for (const char* name : {"IMG_05.JPG", "IMG_05.CR2", "IMG_05.xmp", "IMG_05.CR2.xmp", "IMG_06.png", "IMG_06.xmp"})
            QVERIFY(writeFile(path(QString::fromLatin1(name)), "x"));
        AppDelegate& delegate = open(1, 4);
        QCOMPARE(shownNames(delegate), (QStringList{"IMG_01.jpg", "IMG_05.JPG", "IMG_06.png"}));

        select(delegate, {"IMG_05.JPG"});
        runJob(delegate, Qt::Key_Delete, {});
        const auto all = [](const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); };
        QCOMPARE(all(trashFiles()), (QStringList{"IMG_05.CR2", "IMG_05.CR2.xmp", "IMG_05.JPG", "IMG_05.xmp"}));
        QCOMPARE(all(m_folder), (QStringList{"IMG_01.jpg", "IMG_06.png", "IMG_06.xmp"}));
        runJob(delegate, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(all(trashFiles()), QStringList());
        QCOMPARE(all(m_folder).size(), 7);
        QCOMPARE(shownNames(delegate), (QStringList{"IMG_01.jpg", "IMG_05.JPG", "IMG_06.png"}));
    }

    void undoPutsBack_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("both come back") << false;
        QTest::newRow("one name taken meanwhile") << true;
    }

    void undoPutsBack()
    {
        QFETCH(bool, nameTaken);
        AppDelegate& delegate = open(3);
        CommandActions& actions = *delegate.commandActions();
        QVERIFY(!actions.undo->isEnabled());

        select(delegate, {"IMG_01.jpg", "IMG_03.jpg"});
        runJob(delegate, Qt::Key_Delete, {});
        QCOMPARE(entries(trashFiles()), (QStringList{"IMG_01.jpg", "IMG_03.jpg"}));
        QCOMPARE(entries(m_folder), QStringList{"IMG_02.jpg"});
        QCOMPARE(shownNames(delegate), QStringList{"IMG_02.jpg"});
        QVERIFY(actions.undo->isEnabled());
        // While a long job runs (here the export from its first sheet on), the history waits.
        key(delegate, Qt::Key_E, Qt::ControlModifier);
        QMessageBox* exportSheet = nullptr;
        QTRY_VERIFY((exportSheet = visible<QMessageBox>(delegate.window())));
        QVERIFY(!actions.undo->isEnabled());
        clickButton(exportSheet, QStringLiteral("取消"));
        waitForJob(delegate);
        QVERIFY(actions.undo->isEnabled());

        if (nameTaken)
            QVERIFY(writeFile(path("IMG_01.jpg"), "newer"));
        runJob(delegate, Qt::Key_Z, Qt::ControlModifier);

        const QStringList back = nameTaken ? QStringList{"IMG_03.jpg"} : QStringList{"IMG_01.jpg", "IMG_03.jpg"};
        const QStringList left = nameTaken ? QStringList{"IMG_01.jpg"} : QStringList();
        QCOMPARE(entries(m_folder), (QStringList{"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg"}));
        for (const QString& name : back)
            QCOMPARE(contents(path(name)), QByteArray("picture"));
        QCOMPARE(contents(path("IMG_01.jpg")), nameTaken ? QByteArray("newer") : QByteArray("picture"));
        QCOMPARE(entries(trashFiles()), left);
        QCOMPARE(QDir(trashInfo()).entryList(QDir::Files).size(), left.size());
        QTRY_COMPARE(shownNames(delegate), (QStringList{"IMG_01.jpg", "IMG_02.jpg", "IMG_03.jpg"}));
        QCOMPARE(selectedNames(delegate), back);
        QMessageBox* alert = visible<QMessageBox>(delegate.window());
        QCOMPARE(alert ? alert->text() : QString(), nameTaken ? QStringLiteral("无法放回 1 个文件") : QString());
        QCOMPARE(alert ? alert->informativeText() : QString(),
                 nameTaken ? QStringLiteral("IMG_01.jpg：原位置已有同名文件") : QString());
        if (alert) {
            clickButton(alert, QStringLiteral("好"));
            waitForJob(delegate);
        }

        runJob(delegate, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // What came back goes again; the newer file keeps the name.
        QCOMPARE(entries(trashFiles()), (QStringList{"IMG_01.jpg", "IMG_03.jpg"}));
        QCOMPARE(contents(trashFiles() + QStringLiteral("/IMG_01.jpg")), QByteArray("picture"));
        QCOMPARE(entries(m_folder), nameTaken ? (QStringList{"IMG_01.jpg", "IMG_02.jpg"}) : QStringList{"IMG_02.jpg"});
    }

    // Every rejected image of the folder, shown or not, goes to the Trash
    // after a sheet that names the count; Cancel moves nothing. One step:
    // Ctrl+Z puts all back, still rejected, and Ctrl+Shift+Z moves them again.
    void deleteRejected()
    {
        AppDelegate& delegate = open(5);
        CommandActions& actions = *delegate.commandActions();
        QVERIFY(!actions.deleteRejected->isEnabled());
        select(delegate, {"IMG_01.jpg", "IMG_03.jpg", "IMG_04.jpg"});
        key(delegate, Qt::Key_X);
        QVERIFY(actions.deleteRejected->isEnabled());
        chooseCommand(delegate.window(), QStringLiteral("隐藏已拒绝"));
        QCOMPARE(shownNames(delegate), (QStringList{"IMG_02.jpg", "IMG_05.jpg"}));

        for (const QString& answer : {QStringLiteral("取消"), QStringLiteral("移到废纸篓")}) {
            chooseCommand(delegate.window(), QStringLiteral("删除已拒绝的照片…"));
            QMessageBox* confirmation = nullptr;
            QTRY_VERIFY((confirmation = visible<QMessageBox>(delegate.window())));
            QCOMPARE(confirmation->text(), QStringLiteral("删除 3 张已拒绝的照片？"));
            QCOMPARE(confirmation->informativeText(), QStringLiteral("这些照片将移到废纸篓，可用“撤销”放回原处。"));
            clickButton(confirmation, answer);
            waitForJob(delegate);
            if (answer == QStringLiteral("取消"))
                QCOMPARE(entries(m_folder).size(), 5);
        }
        const QStringList rejected{"IMG_01.jpg", "IMG_03.jpg", "IMG_04.jpg"};
        QCOMPARE(entries(trashFiles()), rejected);
        QCOMPARE(entries(m_folder), (QStringList{"IMG_02.jpg", "IMG_05.jpg"}));
        QVERIFY(!actions.deleteRejected->isEnabled());

        runJob(delegate, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(entries(m_folder).size(), 5);
        QCOMPARE(entries(trashFiles()), QStringList());
        for (const QString& name : rejected)
            QCOMPARE(delegate.ratingStore().rating(path(name)), -1);
        QVERIFY(actions.deleteRejected->isEnabled());

        runJob(delegate, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(entries(trashFiles()), rejected);
        QCOMPARE(entries(m_folder), (QStringList{"IMG_02.jpg", "IMG_05.jpg"}));
        QVERIFY(!visible<QMessageBox>(delegate.window()));
    }
};

QTEST_MAIN(TrashUndoTest)
#include "tst_trashundo.moc"
