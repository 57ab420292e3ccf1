/*
 * Moves files to and from the Trash on the work queue, one file per step, under ProgressJob's
 * progress sheet. trash and putBack each create a shared Outcome that the background steps fill
 * and the main-thread finish closure reads, then pass both closures to run. run loops until done
 * or cancelled, reports progress, and then on the main thread closes the sheet, clears the running
 * state and calls the callbacks.
 */
#include "TrashController.h"

#include "platform/MainThread.h"
#include "platform/WorkQueue.h"

#include <memory>

TrashController::TrashController(WorkQueue& workQueue, QObject* parent)
    : ProgressJob(parent), m_workQueue(workQueue)
{
}

void TrashController::trash(const QStringList& urls, QWidget* window)
{
    // One job at a time, since run overwrites m_window for each job.
    if (isRunning() || urls.isEmpty())
        return;
    struct Outcome {
        QStringList trashed;
        QList<Trash::TrashedFile> moved;
        qsizetype failed = 0;
    };
    // Both closures share the outcome. Steps write it on the work queue, and finish reads it only
    // after the loop has ended and been posted to the main thread.
    const auto outcome = std::make_shared<Outcome>();
    run(QStringLiteral("正在移到废纸篓"), urls.size(), window,
        [outcome, urls](qsizetype i) {
            if (const std::optional<Trash::TrashedFile> moved = Trash::moveToTrash(urls[i])) {
                outcome->trashed.append(urls[i]);
                outcome->moved.append(*moved);
            } else {
                ++outcome->failed;
            }
        },
        [this, outcome, total = urls.size()] {
            // onMoved runs before onFinish. total is the number requested, including files not
            // reached before a cancel.
            if (onMoved)
                onMoved(outcome->moved);
            if (onFinish)
                onFinish(outcome->trashed, outcome->failed, total);
        });
}

void TrashController::putBack(const QList<Trash::TrashedFile>& files, QWidget* window)
{
    if (isRunning() || files.isEmpty())
        return;
    struct Outcome {
        QList<Trash::TrashedFile> restored;
        QList<Trash::NotPutBack> notRestored;
    };
    const auto outcome = std::make_shared<Outcome>();
    run(QStringLiteral("正在放回原处"), files.size(), window,
        [outcome, files](qsizetype i) {
            const Trash::PutBackResult result = Trash::putBack(files[i]);
            // Every status except restored counts as not restored and keeps its result, so the
            // report can give the reason.
            if (result.status == Trash::PutBackResult::restored)
                outcome->restored.append(files[i]);
            else
                outcome->notRestored.append({files[i], result});
        },
        [this, outcome] {
            if (onPutBackFinish)
                onPutBackFinish(outcome->restored, outcome->notRestored);
        });
}

void TrashController::run(const QString& title, qsizetype total, QWidget* window, std::function<void(qsizetype)> step,
                          std::function<void()> finish)
{
    m_window = window;
    showProgress(title, total);
    setRunning(true);

    // If the controller is destroyed before the work ends, the posted closure does nothing.
    QPointer<TrashController> self(this);
    m_workQueue.async([self, flag = m_cancelled, progress = progressReporter(), total, step = std::move(step),
                       finish = std::move(finish)] {
        // About fifty updates at most, so a large job does not flood the main thread.
        const qsizetype every = total < 50 ? 1 : total / 50;
        for (qsizetype i = 0; i < total && !flag->value(); ++i) {
            step(i);
            if ((i + 1) % every == 0 || i == total - 1)
                progress(i + 1, total);
        }
        // Closing the sheet and clearing the running state before finish lets a callback start a
        // new job. The busy-ended report comes last.
        MainThread::post([self, finish] {
            if (!self)
                return;
            self->closeSheet();
            self->setRunning(false);
            finish();
            self->reportBusyEndedIfTerminating();
        });
    });
}
