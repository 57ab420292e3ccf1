#include "DirectoryWatcher.h"

#include "platform/FilePath.h"
#include "platform/OwnWrites.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Entries created, deleted, moved in or out, and files written in place (a
// sidecar edited by another program); the folder itself deleted or moved.
constexpr uint32_t eventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

// Reads the events and runs the debounce on the watcher's thread.
class DirectoryWatcher::Listener : public QObject {
public:
    explicit Listener(DirectoryWatcher* owner)
        : m_owner(owner)
    {
        m_debounce.setSingleShot(true);
        m_debounce.setInterval(debounceMs);
        connect(&m_debounce, &QTimer::timeout, this, [this] {
            // Queued on the owner: dropped if the owner is gone by then.
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner, epoch = m_owner->m_heardEpoch.exchange(nothingHeard)] { owner->deliver(epoch); },
                Qt::QueuedConnection);
        });
    }

    // On the listener's thread, so that the notifier belongs to it.
    void start()
    {
        auto* notifier = new QSocketNotifier(m_owner->m_fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }

private:
    void readEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_owner->m_fd, buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && errno == EINTR)
                    continue;
                return;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += sizeof(inotify_event) + event->len;
                // The name is padded with NULs.
                if (m_owner->matters(event->wd, event->mask, QByteArrayView(event->name, qsizetype(qstrnlen(event->name, event->len))))) {
                    m_owner->m_heardEpoch = m_owner->m_epoch.load();
                    m_debounce.start();
                }
            }
        }
    }

    DirectoryWatcher* m_owner; // outlives this thread
    QTimer m_debounce{this}; // a child, so it moves to the thread with its owner
};

DirectoryWatcher::DirectoryWatcher()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_listener(new Listener(this))
{
    m_thread.setObjectName(QStringLiteral("lumetta.watch"));
    m_listener->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    if (m_fd >= 0)
        QMetaObject::invokeMethod(m_listener, [listener = m_listener] { listener->start(); }, Qt::QueuedConnection);
}

DirectoryWatcher::~DirectoryWatcher()
{
    m_thread.quit();
    m_thread.wait();
    if (m_fd >= 0)
        ::close(m_fd);
}

void DirectoryWatcher::watch(const QStringList& directories)
{
    QHash<int, QString> next;
    for (const QString& directory : directories) {
        const int wd = m_fd < 0 ? -1 : ::inotify_add_watch(m_fd, FilePath::toNative(directory).constData(), eventMask);
        if (wd >= 0)
            next.insert(wd, directory);
    }
    QMutexLocker locker(&m_lock);
    bool kept = false;
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        if (next.contains(it.key()))
            kept = true;
        else
            ::inotify_rm_watch(m_fd, it.key());
    }
    if (!kept)
        ++m_epoch;
    m_folders = std::move(next);
}

void DirectoryWatcher::stop() { watch({}); }

bool DirectoryWatcher::matters(int wd, uint32_t mask, QByteArrayView name)
{
    if (mask & IN_Q_OVERFLOW)
        return true; // events were lost: anything may have changed
    QMutexLocker locker(&m_lock);
    const auto folder = m_folders.constFind(wd);
    if (folder == m_folders.cend())
        return false; // a watch already removed
    if (mask & IN_IGNORED) {
        m_folders.erase(folder);
        return false;
    }
    if (name.isEmpty())
        return true; // the folder itself
    // Hidden entries are never shown; our temporaries are hidden too.
    if (name.startsWith('.'))
        return false;
    return !OwnWrites::claim(*folder + u'/' + FilePath::fromNative(name));
}

void DirectoryWatcher::deliver(quint64 epoch)
{
    if (epoch == m_epoch && onChange)
        onChange();
}
