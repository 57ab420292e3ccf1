#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace MainThread {

// Runs `task` later on the main thread's event loop, never synchronously,
// even when called from the main thread itself.
inline void post(std::function<void()> task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// As post(), but does nothing once `owner` is gone.
template <typename Owner>
void post(Owner* owner, std::function<void()> task)
{
    QPointer<Owner> guard(owner);
    post([guard, task = std::move(task)] {
        if (guard)
            task();
    });
}

} // namespace MainThread
