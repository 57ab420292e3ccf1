/*
 * Keeps the shared state of progress-watched jobs: the running flag, the cancellation flag, the
 * sheet and termination. The sheet's cancel button and prepareForTermination both set the same
 * flag.
 */
#include "ProgressJob.h"

#include "platform/MainThread.h"

void ProgressJob::prepareForTermination()
{
    m_isTerminating = true;
    m_cancelled->setValue(true);
    if (m_question)
        m_question->reject();
}

void ProgressJob::setRunning(bool running)
{
    m_isRunning = running;
    if (onStateChange)
        onStateChange();
}

void ProgressJob::reportBusyEndedIfTerminating()
{
    if (m_isTerminating && onBusyEnded)
        onBusyEnded();
}

void ProgressJob::showProgress(const QString& title, qsizetype total)
{
    m_cancelled->setValue(m_isTerminating);
    // The cancel callback holds only a weak_ptr, so a click does nothing once no job owns that
    // flag any longer.
    const std::weak_ptr<CancellationFlag> flag = m_cancelled;
    m_sheet = new ProgressSheet(title, total, QStringLiteral("取消"), [flag] {
        if (const auto cancelled = flag.lock())
            cancelled->setValue(true);
    }, m_window);
    m_sheet->open();
}

std::function<void(qsizetype, qsizetype)> ProgressJob::progressReporter()
{
    // The worker calls this from its own thread. The update is posted to the main thread and is
    // skipped if the job or its sheet has gone by then.
    return [self = QPointer(this)](qsizetype done, qsizetype total) {
        MainThread::post([self, done, total] {
            if (self && self->m_sheet)
                self->m_sheet->update(done, total);
        });
    };
}

bool ProgressJob::closeSheet()
{
    ProgressSheet* sheet = std::exchange(m_sheet, nullptr);
    if (!sheet)
        return false;
    // Not close(): for a dialog that is the user's cancel.
    sheet->accept();
    // deleteLater leaves the destruction to the event loop instead of destroying the dialog right
    // here.
    sheet->deleteLater();
    return true;
}
