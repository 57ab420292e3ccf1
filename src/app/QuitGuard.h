#pragma once

#include "LongJob.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;

// The long jobs (export, trash, update): the application is busy while any of
// them runs, and a quit asked for meanwhile waits for the user's word and then
// for the jobs to stop. Main thread only.
class QuitGuard : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { now, later };

    // How long a confirmed quit waits for the jobs to stop, and then the
    // shutdown for the background work, before going on without them.
    static constexpr std::chrono::seconds grace{2};

    using QObject::QObject;

    void add(LongJob* job);
    bool isBusy() const;

    // Now when nothing runs; else asks on `window` and answers later through
    // replyToApplicationShouldTerminate.
    TerminateReply applicationShouldTerminate(QWidget* window);
    bool isTerminating() const { return m_isTerminating; }
    // A job stopped: a confirmed quit that waited for it goes ahead.
    void continueTerminationIfDone();

    // Called with true when a deferred quit may go ahead, false when it was refused.
    std::function<void(bool)> replyToApplicationShouldTerminate;

signals:
    // A job started, stopped or changed what it shows.
    void busyChanged();

private:
    // Answers the quit that waits for the jobs, once.
    void completeTermination();

    QList<QPointer<LongJob>> m_jobs;
    bool m_isTerminating = false;
    bool m_terminateWaiting = false;
};
