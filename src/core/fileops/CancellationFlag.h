#pragma once

#include <QMutex>

// A cancel request that crosses threads: the main thread sets it (a cancel
// button, a quit), a job's worker reads it before each unit of work. Every
// access takes the lock for just that access, so it is never held while
// another lock is taken.
class CancellationFlag {
public:
    CancellationFlag() = default;
    Q_DISABLE_COPY_MOVE(CancellationFlag)

    bool value() const
    {
        const QMutexLocker locker(&m_lock);
        return m_value;
    }

    void setValue(bool value)
    {
        const QMutexLocker locker(&m_lock);
        m_value = value;
    }

private:
    mutable QMutex m_lock;
    bool m_value = false;
};
