#pragma once

#include "fileops/StagedFile.h"

#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <deque>
#include <memory>

// The conversions of an export to JPEG, run on all cores a few files ahead
// of the loop that names and places the files in list order. Each converted
// file waits under a temporary name in the destination (upright, longer side
// at most 2048 pixels, no metadata); one never taken is removed.
class JPEGConversions {
public:
    JPEGConversions(QStringList sources, QString destination);
    // Drops the conversions not started yet and waits for the running ones.
    ~JPEGConversions();
    Q_DISABLE_COPY_MOVE(JPEGConversions)

    // The next source's converted file, in order, once it is done; null when
    // that source could not be decoded or the file could not be written.
    std::shared_ptr<StagedFile> takeNext();

private:
    QStringList m_sources;
    QString m_destination;
    qsizetype m_started = 0;
    std::deque<QFuture<std::shared_ptr<StagedFile>>> m_running;
    QThreadPool m_pool;
};
