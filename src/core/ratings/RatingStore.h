#pragma once

#include "RatingsFile.h"
#include "SidecarWriter.h"
#include "platform/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

// The 1...5 star ratings of image files. The ratings file is the authority;
// every change is mirrored into the image's XMP sidecar in the background, in
// the order the ratings were set. An image without an entry takes its rating
// from its sidecar, read once in the background and remembered until
// clearSidecarCache().
//
// Setting a rating costs the caller memory work and two plain writes: the
// change is appended to this process's change log and to the sidecar journal
// before setRating() returns, so a crash or a kill right after loses nothing
// that was shown; the next start replays what a process that is gone left.
// The ratings file itself is saved on a background queue (changes made
// meanwhile join the next save) and merged with what other processes saved;
// the sidecars follow on their own queue. Nothing is lost when saving fails:
// the changes stay and are saved with the next one, and onSaveFailed tells
// the owner.
class RatingStore {
public:
    explicit RatingStore(const QString& filePath);
    // Saves what is not saved yet and finishes the sidecar batch in progress.
    ~RatingStore();

    // <GenericDataLocation>/Lumetta/ratings.json, in the temporary folder when there is none.
    static QString defaultFileURL();

    // 0...5, 0 meaning unrated. `url` is an absolute local path. Thread-safe
    // and never touches the disk: an image whose sidecar has not been read yet
    // reads 0 while the sidecar is read in the background; onSidecarRatingsRead
    // then says that ratings appeared.
    int rating(const QString& url);

    // Sets (value 1...5, larger counts as 5) or clears (value below 1) the
    // rating of every image, then saves and mirrors in the background.
    void setRating(int value, const QList<QString>& urls);

    // Forget what was read from sidecars and where links led, so that changes
    // by other programs and relinked folders show. Sidecars that could not be
    // written are tried again.
    void clearSidecarCache();

    // Tries again the sidecars that could not be written (the disk may have room now).
    void retrySidecars();

    // Reads ahead the sidecars of images not yet known, on the calling
    // (background) thread, so that later look-ups answer from memory; what
    // rating() asks for meanwhile is read on a queue of its own, in parallel,
    // so the cells on screen need not wait their turn. The disk is read
    // outside the lock.
    // Stops early once `stop` says so. A rating set meanwhile is never overwritten.
    void preloadSidecarRatings(const QList<QString>& urls, const std::function<bool()>& stop);

    // Blocks until the ratings file is saved and every queued sidecar update
    // has run (tests and benches).
    void waitForWrites();

    // Called on a background thread: a sidecar read found a rating, so what
    // shows ratings may need to ask again.
    std::function<void()> onSidecarRatingsRead;
    // Called on a background thread each time the ratings file could not be
    // saved; the changes are kept and saved with the next change.
    std::function<void()> onSaveFailed;
    // Called on a background thread when sidecars were left unwritten: a
    // folder refused them (they stay pending for retrySidecars()), or a
    // sidecar is a link that is never written through.
    std::function<void(const QList<SidecarWriter::Problem>&)> onSidecarProblems;

private:
    QString canonicalKey(const QString& url);
    void rememberCanonicalKey(const QString& url, const QString& key);
    // Takes over the change logs of processes that ended before saving; true
    // when there was something to save. Called with the lock held.
    bool replayEndedProcesses(const QString& logFolder);
    void scheduleSave();
    void save();
    void readWanted();
    bool readSidecars(QList<QString> urls, const std::function<bool()>& stop);
    int siblingRating(const QString& url);
    void setStored(const QString& key, int stars);
    static QMultiHash<QString, QString> keysBySidecar(const QHash<QString, int>& ratings);

    RatingsFile m_file; // used on m_saveQueue only
    QMutex m_lock;
    // Under m_lock: the changes not yet in the ratings file, by image path as
    // given (canonical after a cut-down), replayed at the next start.
    ChangeJournal m_changeLog;
    // All under m_lock; keys of the first two are canonical paths.
    QHash<QString, int> m_ratings;
    QHash<QString, int> m_xmpCache;
    QHash<QString, QString> m_canonicalCache;
    // The rated keys by the sidecar they share: a RAW file and its JPEG.
    QMultiHash<QString, QString> m_keysBySidecar;
    RatingsFile::Changes m_unsaved;
    bool m_saveScheduled = false;
    // Images whose sidecar rating() asked for; read before any read-ahead.
    QList<QString> m_wanted;
    QSet<QString> m_wantedSet;
    bool m_wantedScheduled = false;

    WorkQueue m_saveQueue;
    WorkQueue m_readQueue;
    // Last: destroyed first (after the reads that ask it), while the maps its
    // sibling look-ups use still exist.
    std::unique_ptr<SidecarWriter> m_sidecars;
};
