#pragma once

#include <QString>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

// A named queue of background work: concurrent (a pool of threads) or serial
// (one thread, tasks run one after another in the order they were added).
class WorkQueue {
public:
    enum class Kind { Concurrent, Serial };

    WorkQueue(const QString& label, Kind kind, QThread::Priority priority = QThread::InheritPriority);
    // Waits for every task, unless the queue was abandoned.
    ~WorkQueue();

    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(std::function<void()> task);

    // Blocks until every task added so far has run (tests and shutdown only).
    void waitForDone();
    // The same, giving up after `timeout`: false when tasks are still running.
    bool waitForDone(std::chrono::milliseconds timeout);

    // For quitting past a task that does not return (one stuck in a file
    // system that stopped answering): drops the tasks not started yet, and
    // the running ones are no longer waited for; they end with the process.
    // Nothing may be added afterwards.
    void abandon();

private:
    QString m_label;
    std::unique_ptr<QThreadPool> m_pool = std::make_unique<QThreadPool>();
};
