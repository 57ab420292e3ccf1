/*
 * Tests that DirectoryWatcher calls onChange once for each burst of outside changes in the folders
 * given to watch(), and stays silent for its own sidecar writes, hidden names and folders it no
 * longer watches. init() rebuilds a watched folder holding present.jpg and present.xmp and a
 * sibling outside folder holding away.jpg, then makes a new watcher whose callback bumps m_calls.
 * Each test calls startWatching() before the change under test, so the watches are known to be
 * live and counting starts at zero. Silence is checked by waiting quietMs and comparing the count,
 * often followed by a visible change to prove the watcher still listens.
 */
#include "TestSupport.h"

#include "folders/DirectoryWatcher.h"
#include "ratings/RatingStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <unistd.h>

namespace {

// What another program does in or to the watched folder `folder`; `outside` is a sibling folder.
using Change = std::function<void(const QString& folder, const QString& outside)>;

// Long enough for a change we should not hear about to have been delivered.
constexpr int quietMs = 3 * DirectoryWatcher::debounceMs;

} // namespace

// Lets QTest data columns hold Change lambdas so QFETCH can hand each row's change back to the
// test.
Q_DECLARE_METATYPE(Change)

class DirectoryWatcherTest : public QObject {
    Q_OBJECT

private:
    // Lives for the whole test object; init() empties it and rebuilds both folders beneath it, so
    // each test starts from the same files.
    QTemporaryDir m_root;
    QString m_folder;
    QString m_outside;
    // Replaced in init() and destroyed in cleanup(), so no watch or pending change carries into
    // the next test.
    std::unique_ptr<DirectoryWatcher> m_watcher;
    int m_calls = 0;

    QString inFolder(const QString& name) const { return m_folder + u'/' + name; }

    // Watches and waits until a change in the last folder is heard, so that
    // what follows finds the watches in place; then starts counting afresh.
    void startWatching(const QStringList& folders)
    {
        // Only the last folder gets a probe; earlier folders in the list are not proven live here,
        // so tests that rely on them check them separately.
        m_watcher->watch(folders);
        QVERIFY(TestSupport::writeFile(folders.last() + QStringLiteral("/probe.jpg")));
        // QTRY_COMPARE keeps the event loop running while it polls, which lets the debounced
        // callback arrive.
        QTRY_COMPARE(m_calls, 1);
        m_calls = 0;
    }

    // Proves the watcher is still listening after a stretch that was to stay silent.
    void expectOneCallAfterVisibleChange(const QString& folder)
    {
        // Compares against the current count rather than zero, so it works whatever earlier steps
        // left in m_calls.
        const int before = m_calls;
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/marker.jpg")));
        QTRY_COMPARE(m_calls, before + 1);
    }

private slots:
    void init()
    {
        m_folder = m_root.filePath(QStringLiteral("folder"));
        m_outside = m_root.filePath(QStringLiteral("outside"));
        // removeRecursively also deletes the temporary root itself; mkpath below recreates it
        // along with both subfolders.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QDir().mkpath(m_outside));
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("present.jpg"))));
        // The sidecar starts as "old" so the in-place rewrite row can replace it with different
        // bytes.
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("present.xmp")), "old"));
        QVERIFY(TestSupport::writeFile(m_outside + QStringLiteral("/away.jpg")));
        m_calls = 0;
        // Created only after the fixture files exist, so writing them is never counted.
        m_watcher = std::make_unique<DirectoryWatcher>();
        m_watcher->onChange = [this] { ++m_calls; };
    }

    void cleanup() { m_watcher.reset(); }

    void changeGivesOneCallback_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("created") << Change([](const QString& folder, const QString&) {
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/new.jpg")));
        });
        QTest::newRow("deleted") << Change([](const QString& folder, const QString&) {
            QVERIFY(QFile::remove(folder + QStringLiteral("/present.jpg")));
        });
        QTest::newRow("moved in") << Change([](const QString& folder, const QString& outside) {
            QVERIFY(QFile::rename(outside + QStringLiteral("/away.jpg"), folder + QStringLiteral("/away.jpg")));
        });
        QTest::newRow("moved out") << Change([](const QString& folder, const QString& outside) {
            QVERIFY(QFile::rename(folder + QStringLiteral("/present.jpg"), outside + QStringLiteral("/present.jpg")));
        });
        // A sidecar the rating store did not write, so unlike the own writes checked elsewhere it
        // must be reported.
        QTest::newRow("foreign sidecar created") << Change([](const QString& folder, const QString&) {
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/present2.xmp"), "rating"));
        });
        QTest::newRow("foreign sidecar rewritten in place") << Change([](const QString& folder, const QString&) {
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/present.xmp"), "new rating"));
        });
        // These last two rows remove the watched folder itself rather than an entry in it, and
        // still expect exactly one call.
        QTest::newRow("folder itself deleted") << Change([](const QString& folder, const QString&) {
            QVERIFY(QDir(folder).removeRecursively());
        });
        QTest::newRow("folder itself moved") << Change([](const QString& folder, const QString& outside) {
            QVERIFY(QDir().rename(folder, outside + QStringLiteral("/moved")));
        });
    }

    void changeGivesOneCallback()
    {
        QFETCH(Change, change);
        startWatching({m_folder});
        change(m_folder, m_outside);
        // Waits for the one call, then holds still for quietMs; a second call would mean one
        // change was reported twice.
        QTRY_COMPARE(m_calls, 1);
        QTest::qWait(quietMs);
        QCOMPARE(m_calls, 1);
    }

    void burstGivesOneCallback()
    {
        const QString sub = inFolder(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(sub));
        // Two folders at once, so the burst below checks that changes spread over both still merge
        // into one call.
        startWatching({m_folder, sub});
        // Odd i writes into m_folder and even i into sub: 100 files each.
        for (int i = 0; i < 200; ++i)
            QVERIFY(TestSupport::writeFile((i % 2 ? m_folder : sub) + QStringLiteral("/burst%1.jpg").arg(i)));
        QTRY_COMPARE(m_calls, 1);
        QTest::qWait(quietMs);
        QCOMPARE(m_calls, 1);
    }

    void subfolderOfRecursiveWatch()
    {
        const QString sub = inFolder(QStringLiteral("sub/deeper"));
        QVERIFY(QDir().mkpath(sub));
        // The subfolders come before their parent and the probe lands in m_folder, so the deeper
        // folder is checked on its own below.
        startWatching({inFolder(QStringLiteral("sub")), sub, m_folder});
        expectOneCallAfterVisibleChange(sub);
    }

    void ownWritesAndHiddenTemporariesGiveNone()
    {
        QList<QString> images;
        for (int i = 0; i < 50; ++i) {
            images.append(inFolder(QStringLiteral("img%1.jpg").arg(i)));
            QVERIFY(TestSupport::writeFile(images.last()));
        }
        startWatching({m_folder});
        {
            // The store's file sits under the root, outside the watched folder, so only its
            // sidecar writes land there.
            RatingStore store(m_root.filePath(QStringLiteral("data/ratings.json")));
            for (int i = 0; i < images.size(); ++i)
                store.setRating(1 + i % 5, {images[i]}); // one key press per image
            store.waitForWrites();
            QVERIFY(QFile::exists(inFolder(QStringLiteral("img49.xmp"))));
            // first(10) is img0 through img9.
            store.setRating(0, images.first(10)); // clearing deletes their sidecars
            store.waitForWrites();
            QVERIFY(!QFile::exists(inFolder(QStringLiteral("img0.xmp"))));
        }
        // A hidden temporary made by hand and renamed to another hidden name; neither step may be
        // reported.
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral(".img1.xmp.Ab12Cd"))));
        QVERIFY(QFile::rename(inFolder(QStringLiteral(".img1.xmp.Ab12Cd")), inFolder(QStringLiteral(".hidden"))));
        QTest::qWait(quietMs);
        // Zero here covers 50 sidecar writes, 10 deletions and both hidden-name steps.
        QCOMPARE(m_calls, 0);
        // Another program writing a sidecar we just deleted is still a change.
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("img0.xmp")), "rating"));
        QTRY_COMPARE(m_calls, 1);
    }

    void unwatchableFolderIsSkipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not a folder") << QStringLiteral("file");
        QTest::newRow("no permission") << QStringLiteral("unreadable");
    }

    void unwatchableFolderIsSkipped()
    {
        QFETCH(QString, kind);
        // For "missing" nothing is created, so the watcher is given a path that does not exist.
        const QString bad = m_root.filePath(kind);
        if (kind == QStringLiteral("file")) {
            QVERIFY(TestSupport::writeFile(bad));
        } else if (kind == QStringLiteral("unreadable")) {
            // Root ignores folder permissions, so this case would not be unwatchable.
            if (::geteuid() == 0)
                QSKIP("running as root: a folder without permissions can still be watched");
            QVERIFY(QDir().mkdir(bad));
            QVERIFY(QFile::setPermissions(bad, {}));
        }
        startWatching({bad, m_folder}); // the folder after it is still heard
        // Gives the owner access back so the temporary root can be removed; for the missing and
        // file kinds the result is ignored.
        QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void stopDropsPendingChange()
    {
        startWatching({m_folder});
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("new.jpg"))));
        // Waits until the write has been seen and is held pending, before the debounce delivers
        // it.
        QTRY_VERIFY(m_watcher->hasPendingChange());
        // An empty list stops all watching; the pending change must be dropped rather than
        // delivered.
        m_watcher->watch({});
        QVERIFY(!m_watcher->hasPendingChange());
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("later.jpg"))));
        QTest::qWait(quietMs);
        QCOMPARE(m_calls, 0);
    }

    void newListReplacesOldWatches()
    {
        // This first watch gets no probe; startWatching() replaces it with m_outside, so the write
        // into m_folder must stay silent.
        m_watcher->watch({m_folder});
        startWatching({m_outside});
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("new.jpg"))));
        QTest::qWait(quietMs);
        QCOMPARE(m_calls, 0);
        expectOneCallAfterVisibleChange(m_outside);
    }

    void widerWatchKeepsPendingChange()
    {
        // A recursive load first watches its folder, then the whole tree once
        // the scan is back; a change in between must still be reported.
        const QString sub = inFolder(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(sub));
        startWatching({m_folder});
        QVERIFY(TestSupport::writeFile(inFolder(QStringLiteral("new.jpg"))));
        QTRY_VERIFY(m_watcher->hasPendingChange());
        // Widening the list while a change is pending must keep it pending and still deliver it.
        m_watcher->watch({m_folder, sub});
        QVERIFY(m_watcher->hasPendingChange());
        QTRY_COMPARE(m_calls, 1);
    }
};

QTEST_GUILESS_MAIN(DirectoryWatcherTest)
#include "tst_directorywatcher.moc"
