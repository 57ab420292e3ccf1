/*
 * Caches one scaled copy of a source image at a device size for repeated draws.
 */
#include "FittedImage.h"

QImage FittedImage::at(const QImage& source, QSize devicePixels)
{
    if (source.isNull() || devicePixels.isEmpty())
        return {};
    if (source.size() == devicePixels)
        return source;
    // Rescaled only when the size or the source's cache key changes.
    if (m_scaled.size() != devicePixels || m_sourceKey != source.cacheKey()) {
        m_scaled = source.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_sourceKey = source.cacheKey();
    }
    return m_scaled;
}
