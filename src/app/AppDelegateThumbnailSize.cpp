// The thumbnail size: one step held here; the slider, the zoom commands and the
// pinch (one step per gesture) change it.
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

int AppDelegate::currentBucket() const { return bucketSizes[std::clamp(m_thumbStep, 0, int(bucketSizes.size()) - 1)]; }

void AppDelegate::setThumbnailStep(int step)
{
    step = std::clamp(step, 0, int(bucketSizes.size()) - 1);
    if (step == m_thumbStep)
        return; // at an end: nothing changes, nothing is written
    m_thumbStep = step;
    m_settings.setThumbBucket(step);
    if (m_sizeSlider) {
        const QSignalBlocker blocker(m_sizeSlider);
        m_sizeSlider->setValue(step);
    }
    if (m_collectionView) {
        m_collectionView->setItemSize(QSize(currentBucket() + 10, currentBucket() + 30));
        reloadGrid();
    }
}

void AppDelegate::zoomIn() { setThumbnailStep(m_thumbStep + 1); }

void AppDelegate::zoomOut() { setThumbnailStep(m_thumbStep - 1); }

void AppDelegate::handlePinch(PinchState state, qreal magnification)
{
    if (state == PinchState::began) {
        m_pinchFired = false;
        return;
    }
    if ((state != PinchState::changed && state != PinchState::ended) || m_pinchFired)
        return;
    if (magnification > 0.4) {
        m_pinchFired = true;
        zoomIn();
    } else if (magnification < -0.3) {
        m_pinchFired = true;
        zoomOut();
    }
}
