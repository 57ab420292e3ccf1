/*
 * Tests UpdateService's feed check and archive download against a local HTTPS server whose
 * certificate comes from a test authority set up in initTestCase. The check and download helpers
 * start a request, then run the event loop until the callback delivers a result, stopping the run
 * after 30 seconds; check also stops it if the result arrives before checkForUpdate returns. Each
 * test sets a route on the shared server, runs the service, compares the outcome text and checks
 * that the service no longer holds a task.
 */
#include "update/UpdateService.h"

#include "UpdateSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace UpdateSupport;
using Kind = UpdateError::Kind;

namespace {

QByteArray feed(const QString& version, const QString& url, const QByteArray& sha = "00")
{
    // The encoded manifest served as a feed; only version, url and digest vary between callers.
    return UpdateManifest{version, url, QString::fromLatin1(sha), 3, QStringLiteral("修复"), {}, {}}.encode();
}

QStringList tempArchives()
{
    // Matches the names of archives the service leaves in the system temp folder, so a test can
    // tell whether a download left one behind.
    return QDir::temp().entryList({QStringLiteral("Lumetta-update-*")}, QDir::Files);
}

} // namespace

class TestUpdateService : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<TestAuthority> m_authority;
    std::unique_ptr<HttpsServer> m_server;

    UpdateService::CheckResult check(UpdateService& service, const QUrl& url)
    {
        std::optional<UpdateService::CheckResult> result;
        service.checkForUpdate(url, [&result](UpdateService::CheckResult r) { result = r; });
        // Never synchronously, always exactly once.
        if (result)
            qFatal("the check completed synchronously");
        // qWaitFor runs the event loop so the reply can arrive.
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 30000))
            qFatal("the check never completed");
        return *result;
    }

    UpdateService::DownloadResult download(UpdateService& service, const UpdateManifest& manifest,
                                           QList<std::pair<qint64, std::optional<qint64>>>* progress = nullptr)
    {
        std::optional<UpdateService::DownloadResult> result;
        service.download(
            manifest,
            [progress](qint64 done, std::optional<qint64> total) {
                if (progress)
                    progress->append({done, total});
            },
            [&result](UpdateService::DownloadResult r) { result = r; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 30000))
            qFatal("the download never completed");
        return *result;
    }

private slots:
    void initTestCase()
    {
        m_authority = TestAuthority::make(m_folder.path());
        QVERIFY(m_authority);
        // After this, a server whose certificate comes from another authority is refused, as
        // refusesAServerItDoesNotTrust checks.
        m_authority->trustOnly();
        m_server = std::make_unique<HttpsServer>(*m_authority);
    }

    void judgesTheFeed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        const QString zip = QStringLiteral("https://localhost/Lumetta-2.0.zip");
        QTest::newRow("newer") << 200 << feed(QStringLiteral("2.0"), zip) << "newer 2.0";
        // Outside a bundle the running version is "0".
        QTest::newRow("same") << 200 << feed(QStringLiteral("0.0"), zip) << "current";
        // A version without digits compares equal to the running "0", so it is not newer.
        QTest::newRow("no digits is 0") << 200 << feed(QStringLiteral("beta"), zip) << "current";
        // Any status but 200 is an invalid feed, including a 500 whose body would decode.
        QTest::newRow("304") << 304 << QByteArray() << outcome(UpdateError{Kind::invalidFeed});
        QTest::newRow("500") << 500 << feed(QStringLiteral("2.0"), zip) << outcome(UpdateError{Kind::invalidFeed});
        QTest::newRow("empty body") << 200 << QByteArray() << outcome(UpdateError{Kind::invalidFeed});
        QTest::newRow("not a manifest") << 200 << QByteArray("<html/>") << outcome(UpdateError{Kind::invalidFeed});
        QTest::newRow("http archive") << 200 << feed(QStringLiteral("2.0"), QStringLiteral("http://localhost/a.zip"))
                                      << outcome(UpdateError{Kind::invalidFeed});
        // 2 << 20 = 2,097,152 leading spaces in front of JSON that would otherwise decode, refused
        // for its size alone.
        QTest::newRow("oversized") << 200 << QByteArray(2 << 20, ' ') + feed(QStringLiteral("2.0"), zip)
                                   << outcome(UpdateError{Kind::invalidFeed});
    }

    void judgesTheFeed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        m_server->routes[QStringLiteral("/updates/latest.json")] = {status, body};
        UpdateService service;
        const UpdateService::CheckResult result = check(service, m_server->url(QStringLiteral("/updates/latest.json")));
        const QString found = result.error      ? UpdateSupport::outcome(result.error)
                              : result.manifest ? QStringLiteral("newer ") + result.manifest->version
                                                : QStringLiteral("current");
        QCOMPARE(found, outcome);
        // The task is dropped by the time the callback has run.
        QVERIFY(!service.checkTask);
    }

    void refusesAServerItDoesNotTrust()
    {
        QTemporaryDir folder;
        const auto stranger = TestAuthority::make(folder.path(), QStringLiteral("stranger"));
        QVERIFY(stranger);
        HttpsServer server(*stranger);
        server.routes[QStringLiteral("/updates/latest.json")] = {200, feed(QStringLiteral("9"), QStringLiteral("https://x/a.zip"))};
        UpdateService service;
        const auto result = check(service, server.url(QStringLiteral("/updates/latest.json")));
        QVERIFY(result.error);
        QCOMPARE(result.error->kind, Kind::transport);
        QVERIFY(!result.error->payload.isEmpty());
        // The handshake failed before any HTTP request was sent, so the server logged none.
        QVERIFY(server.requested.isEmpty()); // the feed was never asked for
    }

    // A check the user cancels says so; one that times out says that instead.
    void anUnansweredCheckSaysWhyItEnded_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<UpdateError>("error");
        QTest::newRow("cancelled") << true << UpdateError{Kind::cancelled, QStringLiteral("已取消")};
        QTest::newRow("timed out") << false << UpdateError{Kind::transport, QStringLiteral("请求超时。")};
    }

    void anUnansweredCheckSaysWhyItEnded()
    {
        QFETCH(bool, cancel);
        QFETCH(UpdateError, error);
        UpdateService service;
        // A short timeout keeps the timed-out row fast.
        service.feedTimeoutMs = 300;
        std::optional<UpdateService::CheckResult> result;
        // A listener that never answers keeps the request in flight.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        service.checkForUpdate(QUrl(QStringLiteral("https://localhost:%1/updates/latest.json").arg(silent.serverPort())),
                               [&result](UpdateService::CheckResult r) { result = r; });
        QVERIFY(service.checkTask);
        if (cancel)
            service.checkTask->abort();
        QTRY_VERIFY(result);
        QCOMPARE(outcome(result->error), outcome(error));
        QVERIFY(!service.checkTask);
    }

    void downloadsAndVerifiesTheArchive()
    {
        const QByteArray archive = QByteArray(300'000, 'z') + "end";
        // The digest is given in uppercase hex and still matches, so the comparison ignores case.
        const QByteArray sha = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toUpper();
        m_server->routes[QStringLiteral("/a.zip")] = {200, archive};
        UpdateService service;
        UpdateManifest manifest = *UpdateManifest::decode(feed(QStringLiteral("2"), m_server->url(QStringLiteral("/a.zip")), sha));
        QList<std::pair<qint64, std::optional<qint64>>> progress;
        const auto result = download(service, manifest, &progress);
        QCOMPARE(outcome(result.error), QStringLiteral("ok"));
        QCOMPARE(readAll(result.file), archive);
        QVERIFY(!progress.isEmpty());
        // The final report has done and total both at 300,003 bytes.
        QCOMPARE(progress.last(), (std::pair<qint64, std::optional<qint64>>(archive.size(), archive.size())));
        QVERIFY(QFile::remove(result.file));

        // The same bytes under another digest never reach the caller.
        const QStringList before = tempArchives();
        manifest.sha256 = QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex());
        QCOMPARE(outcome(download(service, manifest).error), outcome(UpdateError{Kind::checksumMismatch}));
        // The temp folder lists the same archives as before, so the mismatched file was not left
        // behind.
        QCOMPARE(tempArchives(), before);
    }

    void downloadFailures()
    {
        UpdateService service;
        UpdateManifest manifest = *UpdateManifest::decode(feed(QStringLiteral("2"), m_server->url(QStringLiteral("/missing.zip"))));
        const auto missing = download(service, manifest);
        QVERIFY(missing.error);
        QCOMPARE(missing.error->kind, Kind::downloadFailed);
        // The message starts with the download-failure prefix, followed by the cause.
        QVERIFY(missing.error->localizedDescription().startsWith(QStringLiteral("下载更新失败：")));

        // No usable address: answered at once, nothing requested.
        manifest.url = QStringLiteral("http://localhost/a.zip");
        std::optional<UpdateService::DownloadResult> result;
        const qsizetype requests = m_server->requested.size();
        // An unusable address is answered before download returns, with no task created and no
        // request sent.
        service.download(manifest, {}, [&result](UpdateService::DownloadResult r) { result = r; });
        QVERIFY(result);
        QCOMPARE(outcome(result->error), outcome(UpdateError{Kind::invalidFeed}));
        QVERIFY(!service.downloadTask);
        QCOMPARE(m_server->requested.size(), requests);
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
