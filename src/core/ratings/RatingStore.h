#pragma once

#include "ColourLabel.h"
#include "RatingsFile.h"
#include "SidecarWriter.h"
#include "XMPSidecar.h"
#include "platform/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

// The star ratings (1...5, or -1 for a rejected image) and the colour labels
// of image files. Ratings and labels are kept alike, each in its own file
// (ratings.json, labels.json beside it) with its own change log; those files
// are the authority. Every change is mirrored into the image's XMP sidecar in
// the background, in the order the changes were made. An image without an
// entry takes its rating and its label from its sidecars (ours, then another
// tool's under the whole file name), read once (both at once) in the
// background and remembered until clearSidecarCache(); failing those, from
// what the file carries inside, as the capture-date pass hands it over.
//
// Setting a value costs the caller memory work and two plain writes: the
// change is appended to this process's change log and to the sidecar journal
// before the setter returns, so a crash or a kill right after loses nothing
// that was shown; the next start replays what a process that is gone left.
// The files themselves are saved on a background queue (changes made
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

    // -1...5: -1 rejected, 0 unrated. `url` is an absolute local path.
    // Thread-safe and never touches the disk: an image whose sidecar has not
    // been read yet reads 0 while the sidecar is read in the background;
    // onSidecarRatingsRead then says that ratings or labels appeared.
    int rating(const QString& url);

    // Rejects (-1), rates (1...5, larger counts as 5) or clears (0 or any
    // other negative value) every image, then saves and mirrors in the background.
    void setRating(int value, const QList<QString>& urls);

    // The image's colour label, none when it has none; as rating() does.
    ColourLabel label(const QString& url);

    // Gives every image the label (none clears it), as setRating() does.
    void setLabel(ColourLabel label, const QList<QString>& urls);

    // Forget what was read from sidecars and where links led, so that changes
    // by other programs and relinked folders show. Sidecars that could not be
    // written are tried again.
    void clearSidecarCache();

    // What the files carry inside (their XMP packet, their Exif rating), read
    // in the decoders; below the ratings files and the sidecars. Replaces what
    // was handed over before for these images, until the next call for them
    // (not cleared with the sidecars: the folder load clears those after its
    // capture-date pass). Setting a value drops an image's embedded one.
    void setEmbeddedMarks(const QHash<QString, XMPSidecar::Values>& marksByUrl);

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

    // Called on a background thread: a sidecar read found a rating or a
    // label, so what shows them may need to ask again.
    std::function<void()> onSidecarRatingsRead;
    // Called on a background thread each time the ratings or labels file
    // could not be saved; the changes are kept and saved with the next change.
    std::function<void()> onSaveFailed;
    // Called on a background thread when sidecars were left unwritten: a
    // folder refused them (they stay pending for retrySidecars()), or a
    // sidecar is a link that is never written through.
    std::function<void(const QList<SidecarWriter::Problem>&)> onSidecarProblems;

private:
    using Field = ChangeJournal::Field;

    // One value kept per image (the rating, the label): its file, its change
    // log and what is known of it. All but `file` under m_lock; keys of
    // `stored` and `fromSidecars` are canonical paths.
    struct Track {
        Track(Field field, const QString& filePath, RatingsFile::Range range);
        const Field field;
        RatingsFile file; // used on m_saveQueue only
        // The changes not yet in the file, by image path as given (canonical
        // after a cut-down), replayed at the next start.
        ChangeJournal changeLog;
        QHash<QString, int> stored;
        QHash<QString, int> fromSidecars;
        // Non-zero values the files carry inside.
        QHash<QString, int> embedded;
        // The keys with a value by the sidecar they share: a RAW file and its JPEG.
        QMultiHash<QString, QString> keysBySidecar;
        RatingsFile::Changes unsaved;
        // A change asked for a save, even one of no image: the file is written again.
        bool saveWanted = false;
    };

    Track& track(Field field) { return field == Field::rating ? m_ratings : m_labels; }
    int value(Track& track, const QString& url);
    void setValue(Track& track, int value, const QList<QString>& urls);
    QString canonicalKey(const QString& url);
    void rememberCanonicalKey(const QString& url, const QString& key);
    // Takes over the change logs of processes that ended before saving; true
    // when there was something to save. Called with the lock held.
    bool replayEndedProcesses(Track& track);
    void scheduleSave();
    void save();
    // Saves one file; false when it could not be saved.
    bool save(Track& track);
    void readWanted();
    bool readSidecars(QList<QString> urls, const std::function<bool()>& stop);
    int siblingValue(const QString& url, Field field);
    static void setStored(Track& track, const QString& key, int value);
    static QMultiHash<QString, QString> keysBySidecar(const QHash<QString, int>& values);

    QMutex m_lock;
    Track m_ratings;
    Track m_labels;
    // Under m_lock; keys are the paths as given.
    QHash<QString, QString> m_canonicalCache;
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
