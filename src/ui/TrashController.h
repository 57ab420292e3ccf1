#pragma once

#include "ProgressJob.h"

#include "fileops/Trash.h"

#include <QList>
#include <QStringList>

class WorkQueue;

// Moves files to the Trash in the background under a progress sheet, without
// asking first: the Trash gives them back, and so does putBack() right after.
// Main thread only.
class TrashController : public ProgressJob {
public:
    explicit TrashController(WorkQueue& workQueue, QObject* parent = nullptr);

    // Ignored while a move runs and for no files.
    void trash(const QStringList& urls, QWidget* window);

    // Puts files moved to the Trash back where they were, the same way in the
    // background. Ignored while a job runs and for no files.
    void putBack(const QList<Trash::TrashedFile>& files, QWidget* window);

    // The files moved (in the order given), how many could not be moved, and how many were asked for.
    std::function<void(const QStringList& trashed, qsizetype failed, qsizetype total)> onFinish;
    // Just before onFinish: what each of the files moved became, in the same
    // order; putBack() takes it to undo the move.
    std::function<void(const QList<Trash::TrashedFile>& moved)> onMoved;
    // The files put back and those left in the Trash, each in the order
    // given; files not reached before a cancel are in neither.
    std::function<void(const QList<Trash::TrashedFile>& restored, const QList<Trash::NotPutBack>& notRestored)>
        onPutBackFinish;

private:
    // Runs `step` on the work queue for the indexes 0..total-1 until
    // cancelled, under a sheet titled `title`; then `finish` on the main
    // thread, after the sheet closed.
    void run(const QString& title, qsizetype total, QWidget* window, std::function<void(qsizetype)> step,
             std::function<void()> finish);

    WorkQueue& m_workQueue;
};
