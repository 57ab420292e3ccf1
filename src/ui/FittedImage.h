#pragma once

#include <QImage>
#include <QSize>

// An image scaled once to the device pixels it is drawn at: repaints at the same
// size only copy it. A new source image or size makes a new scaled copy.
class FittedImage {
public:
    // `source` at `devicePixels` (the source itself when it already has that size;
    // null when the size is empty).
    QImage at(const QImage& source, QSize devicePixels);

    // Lets the scaled copy go.
    void clear() { m_scaled = QImage(); }

private:
    QImage m_scaled;
    qint64 m_sourceKey = 0;
};
