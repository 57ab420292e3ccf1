#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <vector>

// Changes a process has promised but not yet carried out (a rating not yet in
// the ratings file, a sidecar not yet written), kept on disk so that a crash,
// a kill or a logout cannot lose them: the next start finds the journal of a
// process that is gone and finishes its work. Each process has its own
// journal file in a shared folder and holds an advisory lock on it while it
// lives; a journal nobody holds is an orphan.
//
// Appending is one plain write, cheap enough to record a change before it is
// shown: once write() returns, the bytes outlive the process. sync() makes
// them outlive a power cut too.
class ChangeJournal {
public:
    // What an entry changes.
    enum class Field { rating, label };

    // One value of one image: its rating or its label.
    struct Target {
        QString path;
        Field field = Field::rating;
        bool operator==(const Target&) const = default;
        friend size_t qHash(const Target& target, size_t seed = 0)
        {
            return qHashMulti(seed, target.path, int(target.field));
        }
    };

    // The new value: a rating -1...5, a stored colour label 0...5; 0 clears.
    struct Entry {
        QString path;
        int value = 0;
        Field field = Field::rating;
        Target target() const { return {path, field}; }
        bool operator==(const Entry&) const = default;
    };

    // A journal left behind, claimed (locked) by this process until remove().
    class Orphan {
    public:
        Orphan(int fd, QString path, QList<Entry> entries);
        Orphan(Orphan&& other) noexcept;
        Orphan& operator=(Orphan&&) = delete;
        ~Orphan();
        // Only the last change of each target, in the order those were made.
        const QList<Entry>& entries() const { return m_entries; }
        // Its work is done or taken over: the journal goes.
        void remove();

    private:
        int m_fd;
        QString m_path;
        QList<Entry> m_entries;
    };

    // Creates this process's journal in `folder` (created when missing).
    explicit ChangeJournal(const QString& folder);
    // An empty journal goes; one still holding entries stays for the next start.
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // Adds entries with one write, not flushed. False when they could not be
    // recorded; nothing of them is left then.
    bool append(const QList<Entry>& entries);
    // Flushes what was appended to the disk.
    bool sync();
    // Keeps only `entries`, the work still to do, atomically: a kill in the
    // middle leaves the old journal or the new one. Bounds the journal of a
    // process that changes much and is never idle.
    bool replace(const QList<Entry>& entries);
    // Bytes recorded since the journal was last emptied or replaced.
    qint64 size() const { return m_size; }

    // The journals of processes that ended before finishing, oldest first.
    // Read a block at a time: a journal of any size costs memory for the
    // paths it names, not for its bytes.
    static std::vector<Orphan> claimOrphans(const QString& folder);

private:
    int m_fd = -1;
    QString m_folder;
    QString m_path;
    qint64 m_size = 0;
};
