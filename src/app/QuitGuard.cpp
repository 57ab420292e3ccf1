/*
 * Tracks long jobs and decides whether the application may quit. It quits at once when none runs,
 * otherwise after the user confirms and every job has finished or the grace period has passed. The
 * immediate answer is then later, and the final yes or no goes through
 * replyToApplicationShouldTerminate. Jobs are held by QPointer, so a destroyed job counts as idle.
 */
#include "QuitGuard.h"

#include "Dialogs.h"

#include <QTimer>

#include <algorithm>

void QuitGuard::add(LongJob* job)
{
    m_jobs.append(job);
    QPointer<QuitGuard> self(this);
    job->onStateChange = [self] {
        if (self)
            emit self->busyChanged();
    };
    job->onBusyEnded = [self] {
        if (self)
            self->continueTerminationIfDone();
    };
}

bool QuitGuard::isBusy() const
{
    return std::any_of(m_jobs.begin(), m_jobs.end(), [](const QPointer<LongJob>& job) { return job && job->isRunning(); });
}

QuitGuard::TerminateReply QuitGuard::applicationShouldTerminate(QWidget* window)
{
    if (!isBusy())
        return TerminateReply::now;
    // A second close while a confirmed quit is waiting does not ask again.
    if (m_isTerminating)
        return TerminateReply::later;
    QPointer<QuitGuard> self(this);
    Dialogs::confirmQuitWhileBusy(window, [self](bool quit) {
        if (!self)
            return;
        if (!quit) {
            if (self->replyToApplicationShouldTerminate)
                self->replyToApplicationShouldTerminate(false);
            return;
        }
        self->m_isTerminating = true;
        // Makes completeTermination reply only once, whether the last job's end or the grace timer
        // comes first.
        self->m_terminateWaiting = true;
        for (const QPointer<LongJob>& job : self->m_jobs) {
            if (job)
                job->prepareForTermination();
        }
        self->continueTerminationIfDone();
        // A job stops after the file under way; one that does not come back
        // from the file system is not waited for.
        QTimer::singleShot(grace, self, [self] {
            if (self)
                self->completeTermination();
        });
    });
    return TerminateReply::later;
}

void QuitGuard::continueTerminationIfDone()
{
    if (m_isTerminating && !isBusy())
        completeTermination();
}

void QuitGuard::completeTermination()
{
    // Whichever of the job's end and the grace timer comes second finds this cleared and does
    // nothing.
    if (!m_terminateWaiting)
        return;
    m_terminateWaiting = false;
    m_isTerminating = false;
    if (replyToApplicationShouldTerminate)
        replyToApplicationShouldTerminate(true);
}
