#include "JPEGConversions.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/ImageWriter.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int maxConvertedSide = 2048;

// Written aside: on failure only this temporary goes, never a file that
// someone else put at the name the export will choose.
std::shared_ptr<StagedFile> convertToJPEGFile(const QString& source, const QString& destination)
{
    const std::optional<QImage> upright = DecodeWorkerPool::shared().fittedThumbnail(source, maxConvertedSide);
    if (!upright)
        return nullptr;
    auto staged = std::make_shared<StagedFile>(destination);
    if (!staged->isValid() || !ImageWriter::writeJPEG(*upright, staged->path(), ImageWriter::exportQuality))
        return nullptr;
    return staged;
}

} // namespace

JPEGConversions::JPEGConversions(QStringList sources, QString destination)
    : m_sources(std::move(sources))
    , m_destination(std::move(destination))
{
}

JPEGConversions::~JPEGConversions()
{
    m_pool.clear();
    m_pool.waitForDone();
}

std::shared_ptr<StagedFile> JPEGConversions::takeNext()
{
    // Enough ahead to keep every core busy, few enough to bound the
    // temporaries waiting in the destination.
    const std::size_t ahead = std::size_t(2 * m_pool.maxThreadCount());
    while (m_started < m_sources.size() && m_running.size() < ahead)
        m_running.push_back(QtConcurrent::run(&m_pool, convertToJPEGFile, m_sources[m_started++], m_destination));
    if (m_running.empty())
        return nullptr;
    QFuture<std::shared_ptr<StagedFile>> next = std::move(m_running.front());
    m_running.pop_front();
    return next.result();
}
