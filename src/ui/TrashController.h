#pragma once

#include "ProgressJob.h"

#include <QStringList>

class WorkQueue;

// Moves files to the Trash in the background under a progress sheet, without
// asking first: the Trash gives them back. Main thread only.
class TrashController : public ProgressJob {
public:
    explicit TrashController(WorkQueue& workQueue, QObject* parent = nullptr);

    // Ignored while a move runs and for no files.
    void trash(const QStringList& urls, QWidget* window);

    // The files moved (in the order given), how many could not be moved, and how many were asked for.
    std::function<void(const QStringList& trashed, qsizetype failed, qsizetype total)> onFinish;

private:
    void finish(const QStringList& trashed, qsizetype failed, qsizetype total);

    WorkQueue& m_workQueue;
};
