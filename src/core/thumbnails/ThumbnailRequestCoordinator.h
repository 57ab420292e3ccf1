#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>

#include <functional>

// Lets concurrent requests for one key share one piece of work. The first
// caller for a key does the work; later callers only leave their completion;
// the owner of the work takes all completions back when the result is ready.
// Never calls a completion itself and never switches threads.
template <typename Key>
class ThumbnailRequestCoordinator {
public:
    // Receives the thumbnail, or a null image when none is available.
    using Completion = std::function<void(const QImage&)>;

    // Appends `completion` to the key's waiters; true when the caller is the
    // first for the key and must do the work.
    bool enroll(const Key& key, Completion completion)
    {
        QMutexLocker locker(&m_mutex);
        QList<Completion>& list = m_waiters[key];
        list.append(std::move(completion));
        return list.size() == 1;
    }

    // Removes the key and returns its waiters in enrolment order (empty when none).
    QList<Completion> takeWaiters(const Key& key)
    {
        QMutexLocker locker(&m_mutex);
        return m_waiters.take(key);
    }

private:
    QMutex m_mutex;
    QHash<Key, QList<Completion>> m_waiters;
};
