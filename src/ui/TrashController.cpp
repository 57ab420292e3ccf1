#include "TrashController.h"

#include "fileops/Trash.h"
#include "platform/MainThread.h"
#include "platform/WorkQueue.h"

TrashController::TrashController(WorkQueue& workQueue, QObject* parent)
    : ProgressJob(parent), m_workQueue(workQueue)
{
}

void TrashController::trash(const QStringList& urls, QWidget* window)
{
    if (isRunning() || urls.isEmpty())
        return;
    m_window = window;
    showProgress(QStringLiteral("正在移到废纸篓"), urls.size());
    setRunning(true);

    QPointer<TrashController> self(this);
    m_workQueue.async([self, flag = m_cancelled, progress = progressReporter(), urls] {
        const qsizetype total = urls.size();
        // About fifty updates at most, so a large move does not flood the main thread.
        const qsizetype step = total < 50 ? 1 : total / 50;
        QStringList trashed;
        qsizetype failed = 0;
        for (qsizetype i = 0; i < total; ++i) {
            if (flag->value())
                break;
            if (Trash::moveToTrash(urls[i]))
                trashed.append(urls[i]);
            else
                ++failed;
            if ((i + 1) % step == 0 || i == total - 1)
                progress(i + 1, total);
        }
        MainThread::post([self, trashed, failed, total] {
            if (self)
                self->finish(trashed, failed, total);
        });
    });
}

void TrashController::finish(const QStringList& trashed, qsizetype failed, qsizetype total)
{
    closeSheet();
    setRunning(false);
    if (onFinish)
        onFinish(trashed, failed, total);
    reportBusyEndedIfTerminating();
}
