#pragma once

#include <QImage>
#include <QString>

#include <functional>

// How grid cells reach the thumbnail service: a synchronous memory peek and an
// asynchronous request whose completion runs later on the main thread (a null
// image meaning the file could not be read), and optionally the same two for a
// quick picture to show meanwhile (a null image: none). Injected so the views
// stay testable without a provider.
struct ThumbnailSource {
    using Completion = std::function<void(const QImage&)>;

    std::function<QImage(const QString& url, int bucket, qint64 stamp)> cached;
    std::function<void(const QString& url, int bucket, qint64 stamp, Completion completion)> request;
    std::function<QImage(const QString& url, int bucket, qint64 stamp)> cachedQuick;
    std::function<void(const QString& url, int bucket, qint64 stamp, Completion completion)> quick;
};
