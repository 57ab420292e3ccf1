/*
 * Checks PriorityWorkQueue's order, discard and waiting. With its one worker thread held by a task
 * blocked on a semaphore, queued tasks pile up, so their order or their discard can be seen once
 * the semaphore is released. waitForDone() must also cover tasks that running tasks add.
 */
#include "platform/PriorityWorkQueue.h"

#include <QSemaphore>
#include <QtTest>

class PriorityWorkQueueTest : public QObject {
    Q_OBJECT

private slots:
    void urgentFirstThenNewestFirst()
    {
        PriorityWorkQueue queue(QStringLiteral("test"), QThread::InheritPriority, 1);
        QSemaphore gate;
        QMutex mutex;
        QStringList order;
        // Makes a task that appends name to order under the mutex.
        const auto record = [&](const QString& name) {
            return [&, name] {
                QMutexLocker locker(&mutex);
                order << name;
            };
        };
        QSemaphore started;
        queue.async([&] { // holds the one thread while the rest queue up
            started.release();
            gate.acquire();
        });
        // Waits until the blocking task runs, so the tasks below queue instead of starting.
        started.acquire();
        // The second argument is a priority: all 1s run before 0s, and within one priority the
        // last added runs first.
        queue.async(record(QStringLiteral("old prefetch")), 0);
        queue.async(record(QStringLiteral("old visible")), 1);
        queue.async(record(QStringLiteral("new prefetch")), 0);
        queue.async(record(QStringLiteral("new visible")), 1);
        gate.release();
        queue.waitForDone();
        QCOMPARE(order, (QStringList{"new visible", "old visible", "new prefetch", "old prefetch"}));
    }

    void discardDropsOnlyWhatHasNotStarted()
    {
        PriorityWorkQueue queue(QStringLiteral("test"), QThread::InheritPriority, 1);
        QSemaphore gate;
        QSemaphore started;
        std::atomic<int> runs = 0;
        queue.async([&] {
            started.release();
            gate.acquire();
            ++runs;
        });
        started.acquire();
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++runs; });
        // Drops the ten queued tasks; the blocked one has already started and still counts its
        // run.
        queue.discardPending();
        gate.release();
        queue.waitForDone();
        QCOMPARE(runs.load(), 1);
    }

    void waitsForTasksAddedByTasks()
    {
        PriorityWorkQueue queue(QStringLiteral("test"));
        std::atomic<int> runs = 0;
        for (int i = 0; i < 50; ++i) {
            queue.async([&] {
                ++runs;
                // Fifty tasks each add one more, 100 runs in all.
                queue.async([&] { ++runs; });
            });
        }
        queue.waitForDone();
        QCOMPARE(runs.load(), 100);
    }
};

QTEST_GUILESS_MAIN(PriorityWorkQueueTest)
#include "tst_priorityworkqueue.moc"
