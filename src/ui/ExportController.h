#pragma once

#include "ProgressJob.h"

#include "fileops/ExportResult.h"
#include "library/ImageItem.h"
#include "platform/Settings.h"

#include <QList>
#include <QStringList>

class WorkQueue;

// The user's side of an export: confirm with the options, choose a folder
// (never one the images are in), copy in the background under a progress
// sheet, report and offer to reveal the result. Main thread only; collecting
// and copying run on the work queue.
class ExportController : public ProgressJob {
public:
    explicit ExportController(WorkQueue& workQueue, QObject* parent = nullptr);

    // Ignored while an export runs and for no sources. The folder chooser
    // starts in the folder last exported to, else in `openFolder`.
    void beginExport(const QList<ImageItem>& sources, bool selectionOnly, QWidget* window, const QString& openFolder);

private:
    // What the copy makes of the collected files, as confirmed.
    struct CopyOptions {
        bool convertToJPEG = false;
        bool withSidecars = false;
    };

    void pickDestination(const QList<ImageItem>& items, bool includePair, CopyOptions options, const QString& openFolder);
    void startCopy(const QStringList& urls, const QString& destination, CopyOptions options);
    void finish(const ExportResult& result, bool cancelled);
    // Every way out of the flow, the report excepted, ends here.
    void endFlow();

    WorkQueue& m_workQueue;
    Settings m_settings;
};
