#pragma once

#include <QString>
#include <QThread>
#include <QThreadPool>

#include <functional>

// A named queue of background work: concurrent (a pool of threads) or serial
// (one thread, tasks run one after another in the order they were added).
class WorkQueue {
public:
    enum class Kind { Concurrent, Serial };

    WorkQueue(const QString& label, Kind kind, QThread::Priority priority = QThread::InheritPriority);
    ~WorkQueue();

    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(std::function<void()> task);

    // Blocks until every task added so far has run (tests and shutdown only).
    void waitForDone();

private:
    QString m_label;
    QThreadPool m_pool;
};
