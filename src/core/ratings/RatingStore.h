#pragma once

#include "RatingsFile.h"
#include "platform/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

// The 1...5 star ratings of image files. The ratings file is the authority;
// every change is mirrored into the image's XMP sidecar on a serial queue, in
// the order the ratings were set. An image without an entry takes its rating
// from its sidecar, read once and remembered until clearSidecarCache().
class RatingStore {
public:
    explicit RatingStore(const QString& filePath);

    // <GenericDataLocation>/Lumetta/ratings.json, in the temporary folder when there is none.
    static QString defaultFileURL();

    // 0...5, 0 meaning unrated. `url` is an absolute local path. Thread-safe;
    // answers from memory after the first look-up of an image.
    int rating(const QString& url);

    // Sets (value 1...5, larger counts as 5) or clears (value below 1) the
    // rating of every image, saves the ratings file before returning and
    // queues the sidecar updates. Called from one thread (the main thread),
    // so that saves cannot overtake one another.
    void setRating(int value, const QList<QString>& urls);

    // Forget what was read from sidecars, so that changes by other programs show.
    void clearSidecarCache();

    // Reads ahead the sidecars of images not yet known, on a background thread,
    // so that later look-ups answer from memory. The disk is read outside the
    // lock: look-ups from the main thread never wait behind it. Stops early
    // once `stop` says so. A rating set meanwhile is never overwritten.
    void preloadSidecarRatings(const QList<QString>& urls, const std::function<bool()>& stop);

    // Blocks until every queued sidecar update has run (tests and shutdown).
    void waitForSidecarWrites();

private:
    QString canonicalKey(const QString& url);
    void rememberCanonicalKey(const QString& url, const QString& key);

    RatingsFile m_file;
    QMutex m_lock;
    // All three under m_lock; keys of the first two are canonical paths.
    QHash<QString, int> m_ratings;
    QHash<QString, int> m_xmpCache;
    QHash<QString, QString> m_canonicalCache;
    WorkQueue m_sidecarQueue;
};
