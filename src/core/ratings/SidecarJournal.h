#pragma once

#include <QList>
#include <QString>

#include <vector>

// The sidecar changes a process has promised but not yet written, kept on
// disk so that a crash, a kill or a logout cannot lose them: the next start
// finds the journal of a process that is gone and finishes its work. Each
// process has its own journal file in a shared folder and holds an advisory
// lock on it while it lives; a journal nobody holds is an orphan.
class SidecarJournal {
public:
    struct Entry {
        QString imagePath;
        int stars = 0;
        bool operator==(const Entry&) const = default;
    };

    // A journal left behind, claimed (locked) by this process until remove().
    class Orphan {
    public:
        Orphan(int fd, QString path, QList<Entry> entries);
        Orphan(Orphan&& other) noexcept;
        Orphan& operator=(Orphan&&) = delete;
        ~Orphan();
        const QList<Entry>& entries() const { return m_entries; }
        // Its work is done: the journal goes.
        void remove();

    private:
        int m_fd;
        QString m_path;
        QList<Entry> m_entries;
    };

    // Creates this process's journal in `folder` (created when missing).
    explicit SidecarJournal(const QString& folder);
    // An empty journal goes; one still holding entries stays for the next start.
    ~SidecarJournal();
    SidecarJournal(const SidecarJournal&) = delete;
    SidecarJournal& operator=(const SidecarJournal&) = delete;

    // Adds entries and flushes them to disk. False when they could not be
    // recorded (the writes still happen, only unprotected).
    bool append(const QList<Entry>& entries);
    // Everything recorded has been written.
    void clear();

    // The journals of processes that ended before finishing, oldest first.
    static std::vector<Orphan> claimOrphans(const QString& folder);

private:
    int m_fd = -1;
    QString m_path;
    qint64 m_size = 0;
};
