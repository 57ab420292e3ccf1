// The thumbnail size: slider, zoom commands and the pinch, one step per gesture.
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"

#include <QSlider>

int AppDelegate::currentBucket() const
{
    // Before the toolbar exists the stored step decides; absent or negative is the smallest.
    const int step = m_sizeSlider ? m_sizeSlider->value() : m_settings.thumbBucket();
    return bucketSizes[std::clamp(step, 0, int(bucketSizes.size()) - 1)];
}

void AppDelegate::sizeSliderChanged()
{
    if (!m_sizeSlider)
        return;
    m_settings.setThumbBucket(m_sizeSlider->value());
    if (m_collectionView) {
        m_collectionView->setItemSize(QSize(currentBucket() + 10, currentBucket() + 30));
        reloadGrid();
    }
}

// The slider's valueChanged runs sizeSliderChanged().
void AppDelegate::zoomIn()
{
    if (m_sizeSlider && m_sizeSlider->value() <= 3)
        m_sizeSlider->setValue(m_sizeSlider->value() + 1);
}

void AppDelegate::zoomOut()
{
    if (m_sizeSlider && m_sizeSlider->value() > 0)
        m_sizeSlider->setValue(m_sizeSlider->value() - 1);
}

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
