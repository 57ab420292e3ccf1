#pragma once

#include "LongJob.h"

#include "update/UpdateManifest.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QMessageBox;
class ProgressSheet;
class UpdateService;
class WorkQueue;

// The user's side of self-update: one attempt at a time, from the feed check
// (with a checking sheet when the user asked) through the offer, the download
// under a progress sheet and the installation on the work queue. Every failure
// ends in a one-button sheet; an automatic check stays silent unless it finds
// a newer build. Main thread only.
class UpdateController : public LongJob {
public:
    // Takes `service` as its child.
    UpdateController(WorkQueue& workQueue, UpdateService* service, QObject* parent = nullptr);

    // Ignored while an attempt runs.
    void check(bool manual, QWidget* window);

    bool isRunning() const override { return m_isRunning; }
    bool isTerminating() const { return m_isTerminating; }
    // Cancels the feed request and the download; the attempt then ends through
    // its failure path. An offer still waiting for an answer keeps it running.
    void prepareForTermination() override;

    UpdateService& service() const { return *m_service; }
    // Where the feed is read; the build's feed unless a test says otherwise.
    QUrl feedURL;
    // The new build runs and waits for this process: end it.
    std::function<void()> onRelaunched;

private:
    void presentUpdateAlert(const UpdateManifest& manifest);
    void startDownload(const UpdateManifest& manifest);
    void install(const QString& file, const QString& version);
    void showInfo(const QString& title, const QString& info);
    void endSheet();
    void endBusy();

    WorkQueue& m_workQueue;
    UpdateService* m_service;
    QPointer<QWidget> m_window;
    QPointer<ProgressSheet> m_sheet;
    QPointer<QMessageBox> m_checkingAlert;
    bool m_checkCancelledByUser = false;
    bool m_isRunning = false;
    bool m_isTerminating = false;
};
