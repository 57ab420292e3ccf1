#include "ImageCellView.h"

#include "GridColors.h"
#include "GridPixmaps.h"
#include "LabelMark.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int fadeMilliseconds = 180;
constexpr qreal thumbnailRadius = 4;

QFont pixelFont(const QFont& base, int pixels)
{
    QFont font(base);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

ImageCellView::ImageCellView(QWidget* host)
    : m_host(host)
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMilliseconds);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
}

void ImageCellView::setFrame(const QRect& frame)
{
    if (frame.size() != m_frame.size())
        m_nameWidth = -1;
    m_frame = frame;
}

void ImageCellView::setName(const QString& name)
{
    m_name = name;
    m_nameWidth = -1;
    update();
}

void ImageCellView::setMarks(int rating, ColourLabel label)
{
    m_rating = rating;
    m_label = label;
    update();
}

void ImageCellView::setShotMark(const QString& mark)
{
    if (mark == m_shotMark)
        return;
    m_shotMark = mark;
    update();
}

void ImageCellView::setShowsSelection(bool selected)
{
    if (selected == m_showsSelection)
        return;
    m_showsSelection = selected;
    update();
}

void ImageCellView::setThumbnail(const QImage& image, bool animated)
{
    m_fade->stop();
    m_thumbnail = image;
    m_rendered = QPixmap();
    m_opacity = 1;
    if (!image.isNull() && animated) {
        m_opacity = 0;
        m_fade->start();
    }
    update();
}

void ImageCellView::setShowsFailure(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    update();
}

bool ImageCellView::isFading() const { return m_fade->state() == QAbstractAnimation::Running; }

void ImageCellView::update()
{
    if (!m_frame.isEmpty())
        m_host->update(m_frame);
}

const QPixmap& ImageCellView::renderedThumbnail(QSize size, qreal devicePixelRatio, QColor background)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (!m_rendered.isNull() && m_rendered.size() == pixels && m_renderedBackground == background)
        return m_rendered;

    // Aspect fill: crop the overflow evenly, then scale the rest to the square.
    // Thumbnails arrive with their short side at the cell's pixel size, so most
    // need the crop only.
    const QSize source = m_thumbnail.size();
    const QSize crop = pixels.scaled(source, Qt::KeepAspectRatio);
    QImage image = m_thumbnail.copy(QRect(QPoint((source.width() - crop.width()) / 2, (source.height() - crop.height()) / 2), crop));
    if (crop != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // Transparent pixels show what lies under the cell, as they would if drawn directly.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(background);
        QPainter(&opaque).drawImage(0, 0, image);
        image = std::move(opaque);
    } else {
        image.convertTo(QImage::Format_RGB32);
    }
    GridPixmaps::roundCorners(image, thumbnailRadius * devicePixelRatio, background);
    m_renderedBackground = background;
    m_rendered = QPixmap::fromImage(std::move(image));
    m_rendered.setDevicePixelRatio(devicePixelRatio);
    return m_rendered;
}

void ImageCellView::paint(QPainter& painter)
{
    const QPalette& palette = m_host->palette();
    const qreal dpr = painter.device()->devicePixelRatioF();
    if (m_showsSelection)
        painter.drawPixmap(m_frame.topLeft(), GridPixmaps::roundedRect(m_frame.size(), 6,
                                                                       GridColors::selectedContentBackground(palette),
                                                                       Qt::transparent, 0, dpr));

    const QRect thumb = thumbnailRect();
    if (thumb.isEmpty())
        return;
    if (m_thumbnail.isNull() || m_opacity < 1)
        painter.drawPixmap(thumb.topLeft(), GridPixmaps::roundedRect(thumb.size(), thumbnailRadius,
                                                                     GridColors::placeholder(palette), Qt::transparent, 0, dpr));
    if (m_failed && m_thumbnail.isNull()) {
        const int side = std::clamp(thumb.width() / 3, 16, 48);
        painter.drawPixmap(thumb.center() - QPoint(side / 2, side / 2),
                           GridPixmaps::brokenImageMark(side, GridColors::brokenMark(palette), dpr));
    }
    if (!m_thumbnail.isNull()) {
        if (m_rating < 0) {
            // A rejected picture shows dimmed over black, in light and dark appearances alike.
            painter.drawPixmap(thumb.topLeft(), GridPixmaps::roundedRect(thumb.size(), thumbnailRadius, Qt::black,
                                                                         Qt::transparent, 0, dpr));
        }
        painter.setOpacity(m_rating < 0 ? m_opacity * rejectedOpacity : m_opacity);
        const QColor background = m_showsSelection ? GridColors::selectedContentBackground(palette)
                                                   : GridColors::windowBackground(palette);
        painter.drawPixmap(thumb.topLeft(), renderedThumbnail(thumb.size(), dpr, background));
        painter.setOpacity(1);
    }
    if (m_showsSelection) {
        // Two points wide inside the square, and one past it onto the plate of
        // the same colour, so the ring hides the picture's softened corners
        // instead of leaving a seam beside them.
        const QRect ring = thumb.adjusted(-1, -1, 1, 1);
        painter.drawPixmap(ring.topLeft(), GridPixmaps::roundedRect(ring.size(), thumbnailRadius + 1, Qt::transparent,
                                                                    GridColors::accent(palette), 3, dpr));
    } else {
        painter.drawPixmap(thumb.topLeft(), GridPixmaps::roundedRect(thumb.size(), thumbnailRadius, Qt::transparent,
                                                                     GridColors::thumbnailBorder(palette), 1, dpr));
    }

    static const QFont labelFont = pixelFont(m_host->font(), 11);
    const QRect label = labelRect();
    if (m_nameWidth != label.width()) {
        m_nameText.setText(QFontMetrics(labelFont).elidedText(m_name, Qt::ElideMiddle, label.width()));
        m_nameText.prepare(QTransform(), labelFont);
        m_nameWidth = label.width();
    }
    const QSizeF textSize = m_nameText.size();
    painter.setFont(labelFont);
    painter.setPen(m_showsSelection ? GridColors::selectedLabel(palette) : GridColors::secondaryLabel(palette));
    painter.drawStaticText(QPointF(label.left() + (label.width() - textSize.width()) / 2,
                                   label.top() + (label.height() - textSize.height()) / 2),
                           m_nameText);

    const QRect badge = badgeRect();
    if (m_rating >= 1) {
        painter.drawPixmap(badge.topLeft(), GridPixmaps::ratingBadge(std::min(m_rating, 5), badge.size(), dpr));
    } else if (m_rating < 0) {
        // A round plate at the badge's right end, where the stars would end.
        const int side = badge.height();
        painter.drawPixmap(badge.right() + 1 - side, badge.top(), GridPixmaps::rejectBadge(side, dpr));
    }
    if (m_label != ColourLabel::none)
        painter.drawPixmap(colourLabelRect().topLeft(), LabelMark::dot(m_label, colourLabelRect().width(), dpr));
    if (!m_shotMark.isEmpty()) {
        // Small white text on a dark plate: it reads on any picture, light or dark.
        QFont markFont = labelFont;
        markFont.setPixelSize(9);
        markFont.setBold(true);
        const QRect text = QFontMetrics(markFont).boundingRect(m_shotMark);
        const QRect plate(shotMarkRect().topLeft(), QSize(text.width() + 8, shotMarkRect().height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(plate, 3, 3);
        painter.setFont(markFont);
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, m_shotMark);
    }
}

QPixmap ImageCellView::snapshot(qreal devicePixelRatio)
{
    QPixmap pixmap(m_frame.size() * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    const QRect frame = m_frame;
    m_frame.moveTopLeft(QPoint(0, 0));
    QPainter painter(&pixmap);
    paint(painter);
    painter.end();
    m_frame = frame;
    return pixmap;
}
