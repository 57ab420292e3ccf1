#include "OwnWrites.h"

#include "FilePath.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>

#include <algorithm>

namespace {

// Long enough for a batch of sidecars to be flushed and renamed into place.
constexpr int lifetimeMs = 5000;

struct Note {
    int count = 0; // changes still to be claimed
    QDeadlineTimer expiry;
};

struct Registry {
    QMutex lock;
    QHash<QString, Note> notes;
    qsizetype sweepAt = 64;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void OwnWrites::note(const QString& path)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    // Sweeping only when the table has doubled keeps note() cheap for thousands of sidecars.
    if (r.notes.size() >= r.sweepAt) {
        r.notes.removeIf([](const auto& entry) { return entry.value().expiry.hasExpired(); });
        r.sweepAt = std::max<qsizetype>(64, 2 * r.notes.size());
    }
    Note& entry = r.notes[FilePath::absolute(path)];
    entry.count = entry.expiry.hasExpired() ? 1 : entry.count + 1;
    entry.expiry = QDeadlineTimer(lifetimeMs);
}

bool OwnWrites::claim(const QString& path)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    const auto found = r.notes.find(FilePath::absolute(path));
    if (found == r.notes.end())
        return false;
    const bool ours = !found->expiry.hasExpired();
    if (!ours || --found->count == 0)
        r.notes.erase(found);
    return ours;
}
