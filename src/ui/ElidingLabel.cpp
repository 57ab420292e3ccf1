/*
 * A QLabel that paints its text elided to the width it is given.
 */
#include "ElidingLabel.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Never widens the window: whatever width it gets, the text fits into it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString ElidingLabel::shownText() const
{
    // Elides to the contents rect, so margins and frame are left out of the width.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Zero width lets a layout shrink it to nothing; the height stays QLabel's.
QSize ElidingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn as a single line of the elided text instead of by QLabel's own painting.
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}
