#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Durable, atomic replacement of a whole file: the bytes go to a temporary
// file in the target's folder, are flushed to disk and only then take the
// target's name. A process killed at any moment, or a full disk, leaves either
// the old or the new file, never a torn or empty one; after success the new
// name survives a power loss too. A target that is a symbolic link stays one:
// the file it points to is replaced. A replaced file keeps its permission bits.
namespace AtomicFile {

// Returns false when nothing was replaced (the old file, if any, is intact).
bool write(const QString& path, const QByteArray& bytes);

// Replaces many files with one flush per file system instead of one per file,
// for writers of thousands of small files. Temporaries of a batch destroyed
// before commit() are removed and their targets left alone.
class Batch {
public:
    Batch();
    ~Batch();
    Q_DISABLE_COPY_MOVE(Batch)

    // Writes the bytes to a temporary beside the target, not yet flushed.
    // False when that fails; nothing of it is left behind then.
    bool stage(const QString& path, const QByteArray& bytes);

    // Flushes everything staged, then renames each temporary that reached the
    // disk over its target, in staging order. Returns the paths (as staged)
    // whose targets were replaced; all others are untouched. Leaves the batch empty.
    // `beforeReplacing` hears of each target (as staged) just before it is replaced.
    QStringList commit(const std::function<void(const QString&)>& beforeReplacing = {});

private:
    struct Staged;
    void closeFileSystems();

    std::vector<Staged> m_staged;
    // One open folder per file system touched, opened before its first write,
    // so that syncfs() on it reports every write error since then.
    QHash<quint64, int> m_fileSystems;
};

} // namespace AtomicFile
