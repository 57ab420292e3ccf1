#pragma once

#include "LongJob.h"
#include "ProgressSheet.h"

#include "fileops/CancellationFlag.h"

#include <QDialog>
#include <QPointer>

#include <memory>

// A long job the user watches in a progress sheet on the window and can
// cancel. Main thread only; the worker shares nothing but the flag and posts
// its progress back.
class ProgressJob : public LongJob {
public:
    using LongJob::LongJob;

    bool isRunning() const override { return m_isRunning; }
    // Cancels the work under way and closes a question still waiting for an
    // answer, so the quit does not wait for the user.
    void prepareForTermination() override;
    bool isTerminating() const { return m_isTerminating; }

protected:
    void setRunning(bool running);
    // After the job ends: lets a deferred quit go ahead.
    void reportBusyEndedIfTerminating();

    // Clears the flag (or sets it at once while quitting), then shows a sheet
    // on the window whose cancel button sets it.
    void showProgress(const QString& title, qsizetype total);
    // A callback for the worker's thread: shows (done, total) on the sheet.
    std::function<void(qsizetype, qsizetype)> progressReporter();
    // Closes the sheet; false when none was up (never shown, or gone with its window).
    bool closeSheet();

    std::shared_ptr<CancellationFlag> m_cancelled = std::make_shared<CancellationFlag>();
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_question; // the confirmation or chooser sheet while it is up

private:
    QPointer<ProgressSheet> m_sheet;
    bool m_isRunning = false;
    bool m_isTerminating = false;
};
