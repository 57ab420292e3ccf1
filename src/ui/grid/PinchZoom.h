#pragma once

#include <Qt>

// A pinch over the grid changes the thumbnail size by one step per gesture:
// once the gesture's total magnification passes a threshold, in or out.
class PinchZoom {
public:
    // Feeds one native gesture event; the step (+1 larger, −1 smaller) when this
    // one decides the gesture, else 0. `value` is the event's own change.
    int feed(Qt::NativeGestureType type, qreal value)
    {
        switch (type) {
        case Qt::BeginNativeGesture:
            m_total = 0;
            m_fired = false;
            return 0;
        case Qt::ZoomNativeGesture:
            // Qt reports each step's change; the gesture's total is what counts.
            m_total += value;
            return decide();
        case Qt::EndNativeGesture:
            return decide();
        default:
            return 0;
        }
    }

private:
    int decide()
    {
        if (m_fired)
            return 0;
        const int step = m_total > 0.4 ? 1 : m_total < -0.3 ? -1 : 0;
        m_fired = step != 0;
        return step;
    }

    qreal m_total = 0;
    bool m_fired = false;
};
