#pragma once

#include "BundleInstaller.h"
#include "UpdateError.h"
#include "UpdateManifest.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QTemporaryFile;

// The non-visual half of self-update: reads the feed over HTTPS, downloads
// and checks the offered archive, and installs it in place of the running
// bundle. Main thread, except install(), which blocks a background thread.
class UpdateService : public QObject {
public:
    // A newer build's manifest, none when this build is up to date, or the error.
    struct CheckResult {
        std::optional<UpdateManifest> manifest;
        std::optional<UpdateError> error;
    };
    // The verified archive's path (the caller deletes it), or the error.
    struct DownloadResult {
        QString file;
        std::optional<UpdateError> error;
    };

    static constexpr qint64 maxFeedBytes = 1 << 20;
    static constexpr qint64 maxArchiveBytes = qint64(2) << 30;

    explicit UpdateService(QObject* parent = nullptr);
    ~UpdateService() override;

    // This build's feed: https://<publisher>/updates/latest.json.
    static QUrl feedURL();

    // The completion runs once, later, on the main thread.
    void checkForUpdate(const QUrl& feedURL, std::function<void(CheckResult)> completion);
    // Progress reports (bytes so far, total when announced); the completion runs
    // once on the main thread, at once with invalidFeed for an unusable address.
    void download(const UpdateManifest& manifest, std::function<void(qint64, std::optional<qint64>)> progress,
                  std::function<void(DownloadResult)> completion);
    // Any thread. On success the new build has been started and `onRelaunched`
    // is posted to the main thread; the running bundle is replaced.
    std::optional<UpdateError> install(const QString& archive, const QString& expectedVersion);

    // The feed request and the download in flight; abort() ends each with `cancelled`.
    QPointer<QNetworkReply> checkTask;
    QPointer<QNetworkReply> downloadTask;

    // How long the feed may take to arrive.
    int feedTimeoutMs = 20'000;
    BundleInstaller installer;
    // Main thread: the new build runs, this one should end now.
    std::function<void()> onRelaunched;

private:
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
