/*
 * Drives the update check, offer, download and install paths of the whole application against a
 * local HTTPS server, checking the sheets the user sees, what the server was asked for and when
 * the quit guard reports busy. initTestCase makes a test certificate authority, trusts only it,
 * starts the server on it and stamps the last check time so no automatic check fires. Each test
 * fills the server's routes, calls launch(), which points the update controller at the feed path,
 * and chooses the menu command. offer() publishes a manifest whose digest is the SHA-256 of the
 * archive bytes and serves those bytes at the archive's path. cleanup() drops the delegate and
 * clears routes and the request log.
 */
#include "AppDelegate.h"
#include "CommandActions.h"
#include "MainMenuBar.h"
#include "ProgressSheet.h"
#include "UpdateController.h"
#include "platform/FilePath.h"
#include "platform/Settings.h"
#include "update/UpdateService.h"

#include "TestSupport.h"
#include "UpdateSupport.h"
#include "WindowSupport.h"

#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

using namespace UpdateSupport;
using WindowSupport::clickButton;
using WindowSupport::visible;

namespace {

// The feed is always served at this path, and requested is compared against it to show that only
// the feed was fetched.
const QString feedPath = QStringLiteral("/updates/latest.json");

} // namespace

class UpdateFlowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Optional because TestAuthority::make can fail; initTestCase verifies it before anything uses
    // it.
    std::optional<TestAuthority> m_authority;
    std::unique_ptr<HttpsServer> m_server;
    std::unique_ptr<AppDelegate> m_delegate;

    AppDelegate& launch()
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({});
        // Set after launching, which is still before any check: manual checks are chosen later and
        // the automatic one waits for its delay.
        m_delegate->update().controller().feedURL = QUrl(m_server->url(feedPath));
        if (!QTest::qWaitForWindowActive(m_delegate->window()))
            qFatal("the window did not become active");
        return *m_delegate;
    }

    // "检查更新…" from the application menu, as the user chooses it.
    static void chooseCheckForUpdates(AppDelegate& delegate)
    {
        // The application menu is taken to be the menu bar's first menu.
        QMenu* application = delegate.menuBar()->actions().constFirst()->menu();
        for (QAction* action : application->actions()) {
            if (action->text() == QStringLiteral("检查更新…")) {
                QVERIFY(action->isEnabled());
                action->trigger();
                return;
            }
        }
        // Reached only when no action in that menu has the expected text.
        QFAIL("no 检查更新… in the application menu");
    }

    // The sheet with this title, once it is up.
    static QMessageBox* sheet(AppDelegate& delegate, const QString& title)
    {
        QMessageBox* found = nullptr;
        // Polls for up to 20 seconds for a visible QMessageBox under the window whose text equals
        // title; returns null if none shows up in time.
        const bool shown = QTest::qWaitFor([&] {
            const QList<QMessageBox*> boxes = delegate.window()->findChildren<QMessageBox*>();
            const auto it = std::find_if(boxes.begin(), boxes.end(), [&](QMessageBox* box) {
                return box->isVisible() && box->text() == title;
            });
            found = it == boxes.end() ? nullptr : *it;
            return found != nullptr;
        }, 20000);
        return shown ? found : nullptr;
    }

    void offer(const QString& version, const std::optional<QString>& notes, const QByteArray& archive = "zip",
               const QString& archiveURL = {})
    {
        // Without an explicit archiveURL the archive lives on the same server, at a path ending in
        // the version, e.g. 2.1 gives one ending in -2.1.zip.
        const QString url = archiveURL.isEmpty() ? m_server->url(QStringLiteral("/Lumetta-") + version + QStringLiteral(".zip"))
                                                 : archiveURL;
        // The digest is the hex SHA-256 of archive, so the download matches unless a test changes
        // the body afterwards, as the wrong-digest test does.
        m_server->routes[feedPath] = {200, UpdateManifest{version, url,
                                                          QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()),
                                                          std::nullopt, notes, {}, {}}
                                               .encode()};
        // Routes are keyed by path alone, so host and port play no part in the lookup.
        m_server->routes[QUrl(url).path()] = {200, archive};
    }

private slots:
    void initTestCase()
    {
        m_authority = TestAuthority::make(m_folder.path());
        QVERIFY(m_authority);
        m_authority->trustOnly();
        // The server presents a certificate from the one trusted authority, so the app's HTTPS
        // requests to it succeed.
        m_server = std::make_unique<HttpsServer>(*m_authority);
        // No automatic check unless a test asks for one.
        Settings().setLastUpdateCheck(double(QDateTime::currentSecsSinceEpoch()));
    }

    void cleanup()
    {
        // Clearing the request log and routes lets each test compare requested against its own
        // requests only.
        m_delegate.reset();
        m_server->requested.clear();
        m_server->routes.clear();
    }

    void manualCheckUpToDate()
    {
        // The feed offers 0.0, no newer than the running build, whose version the texts show as 0,
        // so the check ends as up to date.
        m_server->routes[feedPath] = {200, UpdateManifest{QStringLiteral("0.0"), m_server->url(QStringLiteral("/a.zip")),
                                                          QStringLiteral("00"), {}, {}, {}, {}}.encode()};
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        // The checking sheet is up at once, without waiting, and the quit guard counts the running
        // check as busy.
        QMessageBox* checking = visible<QMessageBox>(delegate.window());
        QVERIFY(checking);
        QCOMPARE(checking->text(), QStringLiteral("正在检查更新"));
        QCOMPARE(checking->informativeText(), QStringLiteral("正在连接更新源…"));
        QVERIFY(delegate.quitGuard().isBusy());
        // A second request while the first runs: no second sheet, no second request.
        chooseCheckForUpdates(delegate);
        // requested holding the feed once shows that the second choice sent no second request.
        QMessageBox* done = sheet(delegate, QStringLiteral("已是最新版本"));
        QVERIFY(done);
        QCOMPARE(done->informativeText(), QStringLiteral("Lumetta 0 已经是最新版本。"));
        QCOMPARE(m_server->requested, QStringList{feedPath});
        QVERIFY(!delegate.quitGuard().isBusy());
        clickButton(done, QStringLiteral("好"));
    }

    void manualCheckFails()
    {
        // A 500 with a body that is not a manifest is reported as a feed that cannot be parsed.
        m_server->routes[feedPath] = {500, "oops"};
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        QMessageBox* failed = sheet(delegate, QStringLiteral("检查更新失败"));
        QVERIFY(failed);
        QCOMPARE(failed->informativeText(), QStringLiteral("更新源清单无法解析"));
        QVERIFY(!delegate.quitGuard().isBusy());
    }

    void manualCheckCancelledShowsNothing()
    {
        // Accepts the connection and never answers.
        QTcpServer silent;
        // Listens on a free local port and never answers, so the check hangs until it is
        // cancelled.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        AppDelegate& delegate = launch();
        // Overrides the feed URL set by launch() with the silent server's port.
        delegate.update().controller().feedURL = QUrl(QStringLiteral("https://localhost:%1/updates/latest.json").arg(silent.serverPort()));
        chooseCheckForUpdates(delegate);
        QMessageBox* checking = sheet(delegate, QStringLiteral("正在检查更新"));
        QVERIFY(checking);
        clickButton(checking, QStringLiteral("取消"));
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QTest::qWait(200); // a quiet period: no sheet may follow
        QVERIFY(!visible<QMessageBox>(delegate.window()));
    }

    void quitDuringACheckWaitsForItToStop()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        AppDelegate& delegate = launch();
        std::optional<bool> reply;
        // Captures the guard's answer to the quit request; reply stays unset until the guard
        // decides.
        delegate.quitGuard().replyToApplicationShouldTerminate = [&reply](bool quit) { reply = quit; };
        delegate.update().controller().feedURL = QUrl(QStringLiteral("https://localhost:%1/updates/latest.json").arg(silent.serverPort()));
        chooseCheckForUpdates(delegate);
        QVERIFY(delegate.quitGuard().isBusy());
        // Closing the window asks to quit while the check is busy, which brings up the guard's
        // sheet.
        delegate.window()->close();
        QMessageBox* guard = sheet(delegate, QStringLiteral("正在执行任务"));
        QVERIFY(guard);
        clickButton(guard, QStringLiteral("继续退出"));
        // The request is cancelled, the attempt ends, and the quit goes ahead.
        QTRY_COMPARE(reply, std::optional<bool>(true));
        QVERIFY(!delegate.quitGuard().isBusy());
    }

    void offerTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<QString>("text");
        // Every row's text starts with this; notes are appended after a blank line only when not
        // empty, so empty and absent notes give the same text.
        const QString fixed = QStringLiteral("当前版本 0，可更新到 2.1。更新将通过官网下载并校验 SHA256 后替换重启。");
        QTest::newRow("notes") << std::optional<QString>(QStringLiteral("修复了导出。")) << fixed + QStringLiteral("\n\n修复了导出。");
        QTest::newRow("empty notes") << std::optional<QString>(QString()) << fixed;
        QTest::newRow("no notes") << std::optional<QString>() << fixed;
    }

    void offerTexts()
    {
        QFETCH(std::optional<QString>, notes);
        QFETCH(QString, text);
        offer(QStringLiteral("2.1"), notes);
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        QMessageBox* alert = sheet(delegate, QStringLiteral("发现新版本 2.1"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), text);
        QStringList buttons;
        for (QAbstractButton* button : alert->buttons())
            buttons.append(button->text());
        QVERIFY(buttons.contains(QStringLiteral("更新并重启")) && buttons.contains(QStringLiteral("稍后")));
        // Busy while the offer is open, and free again once it is dismissed.
        QVERIFY(delegate.quitGuard().isBusy());
        clickButton(alert, QStringLiteral("稍后"));
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QCOMPARE(m_server->requested, QStringList{feedPath}); // nothing downloaded
    }

    // A bundle this user cannot replace (a system package's; here on a
    // read-only mount, which binds root too) is offered with the package
    // manager to update it, and nothing is downloaded.
    void readOnlyBundleIsLeftToThePackageManager()
    {
        QTemporaryDir mountPoint;
        const QByteArray root = FilePath::toNative(mountPoint.path());
        // Mounting needs privileges; without them the test is skipped rather than failed.
        if (::mount("tmpfs", root.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting is not permitted here");
        const QString bundle = mountPoint.path() + QStringLiteral("/lumetta/Lumetta.app");
        const bool made = makeBundle(bundle, QStringLiteral("1.0"));
        // The bundle is made while the mount is writable, then the mount is remounted read-only.
        const bool readOnly = ::mount(nullptr, root.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        // Detaches the mount when the test leaves scope, including when a QVERIFY returns early.
        const auto unmount = qScopeGuard([&root] { ::umount2(root.constData(), MNT_DETACH); });
        QVERIFY(made && readOnly);

        offer(QStringLiteral("2.1"), QStringLiteral("修复了导出。"));
        AppDelegate& delegate = launch();
        // Points the installer at the read-only bundle in place of the test program's own
        // location.
        delegate.update().controller().service().installer.bundle = bundle;
        chooseCheckForUpdates(delegate);
        QMessageBox* alert = sheet(delegate, QStringLiteral("发现新版本 2.1"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("当前版本 0，可更新到 2.1。当前安装位置不可写入，请使用系统的软件包管理器更新。\n\n修复了导出。"));
        // Only the dismiss button is offered; there is no button to update.
        QCOMPARE(alert->buttons().size(), 1);
        clickButton(alert, QStringLiteral("好"));
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QTest::qWait(200); // a quiet period: no sheet may follow
        QVERIFY(!visible<QMessageBox>(delegate.window()));
        QCOMPARE(m_server->requested, QStringList{feedPath}); // nothing downloaded
    }

    void downloadWithWrongDigestIsReported()
    {
        offer(QStringLiteral("2.1"), std::nullopt);
        // The body changes after offer() hashed "zip", so the downloaded bytes no longer match the
        // feed's digest.
        m_server->routes[QStringLiteral("/Lumetta-2.1.zip")].body = "not what the feed promised";
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        clickButton(sheet(delegate, QStringLiteral("发现新版本 2.1")), QStringLiteral("更新并重启"));
        QMessageBox* failed = sheet(delegate, QStringLiteral("下载更新失败"));
        QVERIFY(failed);
        QCOMPARE(failed->informativeText(), QStringLiteral("下载文件校验失败（SHA256 不一致），已放弃安装"));
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        QVERIFY(!delegate.quitGuard().isBusy());
    }

    void cancellingTheDownloadEndsQuietly()
    {
        // The archive's server takes the connection and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The archive URL points at the silent server, so the download starts and never receives a
        // reply.
        offer(QStringLiteral("2.1"), std::nullopt, "zip", QStringLiteral("https://localhost:%1/a.zip").arg(silent.serverPort()));
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        clickButton(sheet(delegate, QStringLiteral("发现新版本 2.1")), QStringLiteral("更新并重启"));
        ProgressSheet* progress = nullptr;
        QTRY_VERIFY((progress = visible<ProgressSheet>(delegate.window())));
        QCOMPARE(progress->windowTitle(), QStringLiteral("正在下载更新"));
        // No size in the feed and no length announced yet: the bar moves as busy.
        QCOMPARE(progress->label()->text(), QStringLiteral("0"));
        // A QProgressBar whose maximum is 0 shows a busy indicator instead of a fraction.
        QCOMPARE(progress->indicator()->maximum(), 0);
        progress->cancelButton()->click();
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        QTest::qWait(200); // a quiet period: no sheet may follow
        QVERIFY(!visible<QMessageBox>(delegate.window()));
    }

    void installOutsideABundleIsReportedAndTheArchiveDeleted()
    {
        // These bytes pass the digest check, since offer() hashes the same bytes, so the failure
        // comes at install: the test program is not running from a bundle.
        offer(QStringLiteral("2.1"), std::nullopt, "PK-not-really");
        // Names of temporary entries with the update prefix before the run, compared at the end to
        // show the downloaded archive was deleted.
        const QStringList before = QDir::temp().entryList({QStringLiteral("Lumetta-update-*")});
        AppDelegate& delegate = launch();
        chooseCheckForUpdates(delegate);
        clickButton(sheet(delegate, QStringLiteral("发现新版本 2.1")), QStringLiteral("更新并重启"));
        QMessageBox* failed = sheet(delegate, QStringLiteral("安装更新失败"));
        QVERIFY(failed);
        QCOMPARE(failed->informativeText(), UpdateError{UpdateError::Kind::notBundled}.localizedDescription());
        QVERIFY(!visible<ProgressSheet>(delegate.window()));
        QCOMPARE(QDir::temp().entryList({QStringLiteral("Lumetta-update-*")}), before);
    }

    void theProgramNamesItsVersion()
    {
        // The installer runs a new build this way before it lets it replace the running one.
        QProcess program;
        // Runs the built executable, whose path and version come from build macros, with
        // --version.
        program.start(QStringLiteral(LUMETTA_EXECUTABLE), {QStringLiteral("--version")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        // The output must be exactly the name, a space, the version and one newline.
        QCOMPARE(program.readAllStandardOutput(), QByteArray("Lumetta " LUMETTA_VERSION "\n"));
    }

    void automaticCheckOncePerDay()
    {
        // Never checked: the check runs after 2.5 s and is counted before it runs.
        Settings().clear();
        // Clearing the settings removes the last check time, and the feed answers 500.
        m_server->routes[feedPath] = {500, "down"};
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        AppDelegate& delegate = launch();
        // The time is stored at launch, before any request: it is at least the start time while
        // requested is still empty.
        QVERIFY(Settings().lastUpdateCheck().value_or(0) >= double(start));
        QVERIFY(m_server->requested.isEmpty());
        // Up to 10 seconds, enough for the delayed check to reach the server.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requested, QStringList{feedPath}, 10000);
        // A failed automatic check says nothing.
        QTRY_VERIFY(!delegate.quitGuard().isBusy());
        QTest::qWait(200); // a quiet period: no sheet may follow
        QVERIFY(!visible<QMessageBox>(delegate.window()));

        // Checked an hour ago: no check at all.
        cleanup();
        // An hour ago is less than a day, so launch must not schedule a check.
        Settings().setLastUpdateCheck(double(QDateTime::currentSecsSinceEpoch() - 3600));
        launch();
        // Waits a second past the delay after which a check would have sent its request.
        QTest::qWait(UpdateCommands::autoUpdateCheckDelayMs + 1000); // past when a check would have run
        QVERIFY(m_server->requested.isEmpty());
    }
};

QTEST_MAIN(UpdateFlowTest)
#include "tst_updateflow.moc"
