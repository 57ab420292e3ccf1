/*
 * Fetches the update feed and the offered archive over HTTPS, and hands installation to the
 * installer. checkForUpdate and download each start one QNetworkReply, keep it in checkTask or
 * downloadTask so it can be aborted, and report from the reply's finished signal. Each keeps a
 * shared failure slot that records why the service aborted the reply itself, so that abort is
 * reported as that error and not as a cancellation. download streams into the temporary file
 * m_file while feeding m_hash, state shared across downloads. install runs the installer
 * synchronously and, on success, posts onRelaunched to the main thread.
 */
#include "UpdateService.h"

#include "AppVersion.h"
#include "UpdateConfig.h"

#include "platform/MainThread.h"

#include <QDir>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>

namespace {

UpdateError cancelled() { return {UpdateError::Kind::cancelled, QStringLiteral("已取消")}; }

std::optional<int> httpStatus(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP response arrived at all, such as a connection or TLS failure; the
    // check reports that as a transport error.
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace

UpdateService::UpdateService(QObject* parent) : QObject(parent) {}

UpdateService::~UpdateService()
{
    // A request still in flight ends here, without calling back into a service half gone.
    for (QNetworkReply* reply : {checkTask.data(), downloadTask.data()}) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
    }
    // setAutoRemove(false) keeps the archive on disk after its object is gone, so an unfinished
    // one is removed by hand.
    if (m_file)
        m_file->remove();
}

QUrl UpdateService::feedURL()
{
    static const QUrl url(QString::fromUtf8(UpdateConfig::feedURL));
    return url;
}

QNetworkRequest UpdateService::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    // Certificates are always verified; a test build may trust its own authority too.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (const QByteArray extra(UpdateConfig::extraCertificateAuthority); !extra.trimmed().isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromData(extra, QSsl::Pem));
    request.setSslConfiguration(ssl);
    return request;
}

void UpdateService::checkForUpdate(const QUrl& url, std::function<void(CheckResult)> completion)
{
    QNetworkReply* reply = m_network.get(request(url));
    // A second check replaces checkTask; the finished handler clears it only while it still points
    // at its own reply.
    checkTask = reply;
    // Why the check ended the request itself, where it did.
    auto failure = std::make_shared<std::optional<UpdateError>>();
    const auto end = [reply, failure](const UpdateError& error) {
        // Only the first reason counts: the size check can fire on several progress signals and
        // the timer after them, and each would otherwise overwrite it.
        if (failure->has_value())
            return;
        *failure = error;
        reply->abort();
    };
    // A feed is a few hundred bytes; a server that sends more is not our feed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [end](qint64 received, qint64) {
        // For example, 1,048,577 bytes received is one more than 1 << 20, and ends the request as
        // invalidFeed.
        if (received > maxFeedBytes)
            end(UpdateError{UpdateError::Kind::invalidFeed});
    });
    // Timed here rather than by the request: Qt ends a timed-out transfer as
    // if it had been cancelled, and a time-out must not read as one.
    QTimer::singleShot(feedTimeoutMs, reply, [end] {
        end(UpdateError{UpdateError::Kind::transport, QStringLiteral("请求超时。")});
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, failure, completion = std::move(completion)] {
        // deleteLater, because the reply is still read below and this runs inside its own signal.
        reply->deleteLater();
        if (checkTask == reply)
            checkTask = nullptr;
        // The service's own failure is checked first, because its abort also leaves
        // OperationCanceledError on the reply.
        const auto result = [&]() -> CheckResult {
            if (failure->has_value())
                return {std::nullopt, *failure};
            if (reply->error() == QNetworkReply::OperationCanceledError)
                return {std::nullopt, cancelled()};
            const std::optional<int> status = httpStatus(reply);
            if (!status)
                return {std::nullopt, UpdateError{UpdateError::Kind::transport, reply->errorString()}};
            const QByteArray body = reply->readAll();
            // Any other status, such as 404 or 304, or an empty body counts as a bad feed, not a
            // transport error.
            if (*status != 200 || body.isEmpty())
                return {std::nullopt, UpdateError{UpdateError::Kind::invalidFeed}};
            const std::optional<UpdateManifest> manifest = UpdateManifest::decode(body);
            // A manifest whose url is not https makes the whole feed invalid.
            if (!manifest || !manifest->downloadURL())
                return {std::nullopt, UpdateError{UpdateError::Kind::invalidFeed}};
            if (AppVersion::compare(manifest->version, AppVersion::current()) == AppVersion::Order::descending)
                return {manifest, std::nullopt};
            // Neither manifest nor error: this build is up to date.
            return {};
        }();
        completion(result);
    });
}

void UpdateService::download(const UpdateManifest& manifest,
                             std::function<void(qint64, std::optional<qint64>)> progress,
                             std::function<void(DownloadResult)> completion)
{
    const std::optional<QUrl> url = manifest.downloadURL();
    if (!url) {
        // Unlike every other outcome, this one runs the completion before download returns.
        completion({{}, UpdateError{UpdateError::Kind::invalidFeed}});
        return;
    }
    if (m_file)
        m_file->remove();
    m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/Lumetta-update-XXXXXX.zip"));
    // The file must outlive its QTemporaryFile, since its path goes to the caller, who deletes it.
    m_file->setAutoRemove(false);
    if (!m_file->open()) {
        // The reason is read before reset destroys the object that holds it.
        const QString reason = m_file->errorString();
        m_file.reset();
        MainThread::post([completion, reason] {
            completion({{}, UpdateError{UpdateError::Kind::downloadFailed, reason}});
        });
        return;
    }
    // The hash is shared with any earlier download, so it starts over here.
    m_hash.reset();
    QNetworkReply* reply = m_network.get(request(*url));
    downloadTask = reply;
    auto failure = std::make_shared<std::optional<UpdateError>>();
    // Written to the file and hashed as it arrives; a store that fails or grows
    // beyond any archive of ours ends the transfer.
    const auto consume = [this, reply, failure] {
        // The buffer is drained even after a failure; such a chunk is dropped.
        const QByteArray chunk = reply->readAll();
        if (failure->has_value() || chunk.isEmpty())
            return;
        m_hash.addData(chunk);
        // For example, a file at 2 GiB less 10 bytes with a 20-byte chunk goes past 2 << 30 and
        // fails.
        if (m_file->size() + chunk.size() > maxArchiveBytes)
            *failure = UpdateError{UpdateError::Kind::downloadFailed, QStringLiteral("文件过大")};
        else if (m_file->write(chunk) != chunk.size())
            *failure = UpdateError{UpdateError::Kind::downloadFailed, m_file->errorString()};
        // The abort makes finished run, which reports the recorded failure.
        if (failure->has_value())
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, consume);
    connect(reply, &QNetworkReply::downloadProgress, this, [progress](qint64 received, qint64 total) {
        if (progress)
            progress(received, total > 0 ? std::optional<qint64>(total) : std::nullopt);
    });
    // Trimmed and lower-cased, so an upper-case or padded digest from the feed still matches the
    // lower-case hex of toHex.
    const QString expected = manifest.sha256.trimmed().toLower();
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, failure, expected, consume, completion = std::move(completion)] {
                reply->deleteLater();
                // The last bytes may still be unread when finished arrives; they must be hashed
                // before the digest is compared.
                consume();
                if (downloadTask == reply)
                    downloadTask = nullptr;
                // Taken out of m_file, so a download started from the completion gets a fresh file
                // of its own.
                std::unique_ptr<QTemporaryFile> file = std::move(m_file);
                const auto fail = [&](const UpdateError& error) {
                    file->remove();
                    completion({{}, error});
                };
                if (failure->has_value())
                    return fail(**failure);
                if (reply->error() == QNetworkReply::OperationCanceledError)
                    return fail(cancelled());
                if (reply->error() != QNetworkReply::NoError)
                    return fail({UpdateError::Kind::downloadFailed, reply->errorString()});
                // A missing status also differs from 200 and reads as "HTTP 0".
                if (httpStatus(reply) != 200)
                    return fail({UpdateError::Kind::downloadFailed,
                                 QStringLiteral("HTTP ") + QString::number(httpStatus(reply).value_or(0))});
                if (QString::fromLatin1(m_hash.result().toHex()) != expected)
                    return fail({UpdateError::Kind::checksumMismatch});
                // Buffered bytes must reach the disk before the path is handed on.
                if (!file->flush())
                    return fail({UpdateError::Kind::downloadFailed, file->errorString()});
                file->close();
                completion({file->fileName(), std::nullopt});
            });
}

std::optional<UpdateError> UpdateService::install(const QString& archive, const QString& expectedVersion)
{
    // Runs synchronously, blocking the calling thread until the installer is done.
    std::optional<UpdateError> error = installer.install(archive, expectedVersion);
    if (!error)
        MainThread::post(this, [this] {
            if (onRelaunched)
                onRelaunched();
        });
    return error;
}
