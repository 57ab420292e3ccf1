#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <map>
#include <vector>

// A concurrent queue that runs the most urgent work first: higher priorities
// before lower ones and, within one priority, the newest task first. After a
// fast scroll the cells the user now looks at are the newest requests, so they
// are served before the backlog the scroll left behind. Nothing is dropped.
class PriorityWorkQueue {
public:
    explicit PriorityWorkQueue(const QString& label, QThread::Priority threadPriority = QThread::InheritPriority,
                               int maxThreads = QThread::idealThreadCount());
    ~PriorityWorkQueue();

    PriorityWorkQueue(const PriorityWorkQueue&) = delete;
    PriorityWorkQueue& operator=(const PriorityWorkQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(std::function<void()> task, int priority = 0);

    // Drops the tasks that have not started yet; running ones finish.
    void discardPending();

    // Blocks until every task added so far, and every task those add, has run
    // (tests and shutdown only).
    void waitForDone();

private:
    void runNext();

    QString m_label;
    QMutex m_mutex;
    std::map<int, std::vector<std::function<void()>>, std::greater<>> m_stacks;
    // Last, so that it is destroyed first and drains while the stacks still exist.
    QThreadPool m_pool;
};
