/*
 * Paints one section title in demibold 13-pixel text, inset 14 pixels on each side and truncated
 * at its end to fit.
 */
#include "SectionHeaderView.h"

#include "GridColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

void SectionHeaderView::paint(QPainter& painter) const
{
    // Static: built once from the first header's host font and reused by every header.
    static const QFont font = [this] {
        QFont font(m_host->font());
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        return font;
    }();
    constexpr int margin = 14;
    const QPalette& palette = m_host->palette();
    painter.fillRect(m_frame, GridColors::windowBackground(palette));
    const QRect text = m_frame.adjusted(margin, 0, -margin, 0);
    painter.setFont(font);
    painter.setPen(GridColors::secondaryLabel(palette));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(m_title, Qt::ElideRight, text.width()));
}
