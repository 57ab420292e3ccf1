#include "OwnWrites.h"

#include "FilePath.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>

#include <algorithm>

namespace {

// Long enough for a batch of sidecars to be flushed and renamed into place.
constexpr int lifetimeMs = 5000;

struct Registry {
    QMutex lock;
    QHash<QString, QDeadlineTimer> expiries;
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
    if (r.expiries.size() >= r.sweepAt) {
        r.expiries.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
        r.sweepAt = std::max<qsizetype>(64, 2 * r.expiries.size());
    }
    r.expiries.insert(FilePath::absolute(path), QDeadlineTimer(lifetimeMs));
}

bool OwnWrites::contains(const QString& path)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    const auto found = r.expiries.constFind(FilePath::absolute(path));
    return found != r.expiries.constEnd() && !found->hasExpired();
}
