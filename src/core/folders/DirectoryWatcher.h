#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// Tells the application that entries in the folders it shows were created,
// deleted, moved or rewritten, or that such a folder itself went away, so the grid can
// follow changes made on disk by other programs. One inotify watch per folder;
// the events are read on the serial "lumetta.watch" thread, and any burst of
// them, from any folder, becomes one call of onChange on the main thread 0.6 s
// after the last event. Hidden names (our temporaries) and files this process
// noted in OwnWrites do not count. watch() and stop() are called on the main
// thread and take effect before they return: no change after them is missed.
class DirectoryWatcher : public QObject {
public:
    static constexpr int debounceMs = 600;

    DirectoryWatcher();
    ~DirectoryWatcher() override;

    std::function<void()> onChange;

    // Replaces what was watched by these folders; one that cannot be watched
    // (missing, no permission, the kernel's watch limit) is left out silently.
    // A change still waiting for its quiet period is kept when some of the old
    // folders stay watched, so a recursive load's wider watch loses nothing.
    void watch(const QStringList& directories);

    // Ends all watching and drops a change still waiting for its quiet period;
    // the same as watching an empty list.
    void stop();

    // Whether a change was heard and waits for its quiet period, to be told
    // unless watch() or stop() drops it first.
    bool hasPendingChange() const { return m_heardEpoch == m_epoch; }

private:
    class Listener;

    // On the listener's thread: whether an event is a change to tell.
    bool matters(int wd, uint32_t mask, QByteArrayView name);
    void deliver(quint64 epoch);

    const int m_fd;
    QMutex m_lock;
    QHash<int, QString> m_folders; // watch descriptor → folder as given; guarded by m_lock
    // Bumped when pending changes are to be dropped; a change seen before that
    // is not delivered after it.
    std::atomic<quint64> m_epoch = 0;
    // The epoch of the change waiting for its quiet period; set and cleared on
    // the listener's thread.
    static constexpr quint64 nothingHeard = ~quint64(0);
    std::atomic<quint64> m_heardEpoch = nothingHeard;
    QThread m_thread;
    Listener* m_listener; // lives on m_thread, deleted when it finishes
};
