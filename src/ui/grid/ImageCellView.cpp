/*
 * Paints one cell into the host widget, layer over layer in paint. It keeps caches so repeated
 * paints stay cheap: the thumbnail cropped, flattened and rounded for the current pixel size and
 * background, and the file name elided to the label's width. setThumbnail and setQuickPicture swap
 * the picture; an animated swap fades the new thumbnail from opacity 0 to 1 over the last
 * rendering of a quick picture. Setters ask the host to repaint only the cell's frame, once it is
 * laid out.
 */
#include "ImageCellView.h"

#include "Strings.h"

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
// In logical pixels; multiplied by the device pixel ratio when corners are cut into device-pixel
// images.
constexpr qreal thumbnailRadius = 4;
// How far the stack's second frame stands out behind the square, up and to the right.
constexpr int stackOffset = 3;
// The culling plates: a point taller than the shot mark's, so their characters read at the smallest size.
constexpr int plateHeight = 15;
constexpr int plateTextPixels = 10;
constexpr int shotMarkTextPixels = 9;
constexpr int plateGap = 3;
constexpr int openStackBandHeight = 3;

QFont pixelFont(const QFont& base, int pixels)
{
    QFont font(base);
    font.setPixelSize(pixels);
    return font;
}

QFont plateFont(const QFont& base, int pixels = plateTextPixels)
{
    QFont font = pixelFont(base, pixels);
    font.setBold(true);
    return font;
}

int plateWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text) + 8; }

// Small white text on a plate: it reads on any picture, light or dark.
void drawPlate(QPainter& painter, const QRect& plate, const QString& text, const QColor& background)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(plate, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, text);
}

// Translucent black (alpha 150 of 255) for most plates; bestPlate is a stronger green for the best
// frame.
const QColor quietPlate(0, 0, 0, 150);
const QColor bestPlate(38, 128, 64, 220);

} // namespace

ImageCellView::ImageCellView(QWidget* host)
    : m_host(host)
    , m_fade(new QVariantAnimation(this))
{
    // m_opacity follows the animation from 0 to 1 with a repaint at each step; when it ends the
    // underlay is no longer needed and is released.
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMilliseconds);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] { m_underlay = QPixmap(); });
}

void ImageCellView::setFrame(const QRect& frame)
{
    // Only a size change can alter the label's width, so a move keeps the elided name.
    if (frame.size() != m_frame.size())
        m_nameWidth = -1;
    m_frame = frame;
}

void ImageCellView::setName(const QString& name)
{
    m_name = name;
    // -1 makes the next paint elide the new name.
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

void ImageCellView::setCullingMarks(const CullingMarks& marks)
{
    if (marks == m_cullingMarks)
        return;
    m_cullingMarks = marks;
    update();
}

void ImageCellView::setShowsCullingMarks(bool shows)
{
    if (shows == m_showsCullingMarks)
        return;
    m_showsCullingMarks = shows;
    update();
}

QRect ImageCellView::stackCountRect() const
{
    if (m_cullingMarks.stackCount <= 0)
        return {};
    // The plate grows with its text; QRect's corner form is inclusive, so subtracting width − 1
    // and plateHeight − 1 gives exactly width × 15, inset 4 from the square's lower right.
    const int width = plateWidth(plateFont(m_host->font()), Strings::Culling::stackCount(m_cullingMarks.stackCount));
    const QPoint bottomRight = thumbnailRect().bottomRight() - QPoint(4, 4);
    return QRect(bottomRight - QPoint(width - 1, plateHeight - 1), bottomRight);
}

QRect ImageCellView::firstCullingMarkRect() const
{
    // With a colour label the plates start above its 14-pixel dot plus the 3-pixel gap, 17 pixels
    // higher.
    const int aboveLabel = m_label == ColourLabel::none ? 0 : colourLabelRect().height() + plateGap;
    const QPoint bottomLeft = thumbnailRect().bottomLeft() + QPoint(4, -4 - aboveLabel);
    // Zero width: paintCullingMarks sets each plate's width from its text.
    return QRect(bottomLeft - QPoint(0, plateHeight - 1), QSize(0, plateHeight));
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
    // Stopping a running fade keeps its updates from changing m_opacity after it is reset below.
    m_fade->stop();
    // A quick picture as last painted stays under the thumbnail while it fades
    // in: the same framing, so the picture sharpens instead of blinking.
    m_underlay = animated && m_quick && !image.isNull() ? m_rendered : QPixmap();
    m_quick = false;
    m_thumbnail = image;
    // The next paint crops and rounds the new image; the underlay was taken from this rendering
    // first, so it is null if no quick picture was painted.
    m_rendered = QPixmap();
    m_opacity = 1;
    if (!image.isNull() && animated) {
        m_opacity = 0;
        m_fade->start();
    }
    update();
}

void ImageCellView::setQuickPicture(const QImage& image)
{
    setThumbnail(image, false);
    // Set after setThumbnail, which clears the flag; a null image leaves it false.
    m_quick = !image.isNull();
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
    // An empty frame means the cell has no place yet, so nothing is invalidated.
    if (!m_frame.isEmpty())
        m_host->update(m_frame);
}

const QPixmap& ImageCellView::renderedThumbnail(QSize size, qreal devicePixelRatio, QColor background)
{
    // Device pixels, e.g. 120×120 at ratio 2 gives 240×240; the cache holds only while both this
    // size and the background match.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (!m_rendered.isNull() && m_rendered.size() == pixels && m_renderedBackground == background)
        return m_rendered;

    // Aspect fill: crop the overflow evenly, then scale the rest to the square.
    // Thumbnails arrive with their short side at the cell's pixel size, so most
    // need the crop only.
    const QSize source = m_thumbnail.size();
    // The largest rectangle of the target's shape that fits the source: a 360×240 source for
    // 240×240 gives a 240×240 crop at (60, 0) and no scaling; 480×320 gives 320×320 at (80, 0),
    // then scaled down to 240.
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
        // roundCorners works on opaque RGB32, so images without alpha are converted in place.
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
    // A frame 10 wide or less, or 30 tall or less, leaves no square, and nothing past the
    // selection plate is drawn.
    if (thumb.isEmpty())
        return;
    if (m_cullingMarks.inOpenStack) {
        // A band along the cell's foot; the open burst's cells line up into one group.
        painter.fillRect(QRect(m_frame.left(), m_frame.bottom() + 1 - openStackBandHeight, m_frame.width(),
                               openStackBandHeight),
                         GridColors::faded(GridColors::accent(palette), 0.55));
    }
    if (m_cullingMarks.stackCount > 0)
        paintStackBehind(painter, thumb, dpr);
    // The underlay is used only mid-fade and only if rendered at the square's present pixel size;
    // after a resize it is skipped and the placeholder shows under the fade.
    const bool underlaid = m_opacity < 1 && !m_underlay.isNull()
                           && m_underlay.size() == (QSizeF(thumb.size()) * dpr).toSize();
    if ((m_thumbnail.isNull() || m_opacity < 1) && !underlaid)
        painter.drawPixmap(thumb.topLeft(), GridPixmaps::roundedRect(thumb.size(), thumbnailRadius,
                                                                     GridColors::placeholder(palette), Qt::transparent, 0, dpr));
    if (m_failed && m_thumbnail.isNull()) {
        // A third of the square's width held to 16–48: 120 gives 40, 300 gives 48, 30 gives 16.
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
        const qreal shown = m_rating < 0 ? rejectedOpacity : 1;
        // The underlay takes the dimming alone, while the new thumbnail multiplies it by the
        // fade's opacity.
        if (underlaid) {
            painter.setOpacity(shown);
            painter.drawPixmap(thumb.topLeft(), m_underlay);
        }
        painter.setOpacity(shown * m_opacity);
        // Corners are blended into this colour, so it must match what surrounds the square; a
        // change of selection therefore re-renders the cached picture.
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

    // A static local: built once from the first host's font and shared by every cell afterwards.
    static const QFont labelFont = pixelFont(m_host->font(), 11);
    const QRect label = labelRect();
    // Re-elides only when the label width differs from the one last prepared, or after setName or
    // a resize set -1.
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
        // The cross's plate is a square of the badge's height, 18, right-aligned: its left edge is
        // badge.right() + 1 − 18.
        painter.drawPixmap(badge.right() + 1 - side, badge.top(), GridPixmaps::rejectBadge(side, dpr));
    }
    if (m_label != ColourLabel::none)
        painter.drawPixmap(colourLabelRect().topLeft(), LabelMark::dot(m_label, colourLabelRect().width(), dpr));
    paintCullingMarks(painter);
    if (!m_shotMark.isEmpty()) {
        const QFont markFont = plateFont(m_host->font(), shotMarkTextPixels);
        painter.setFont(markFont);
        // Only the height of shotMarkRect is used; the width follows the text.
        drawPlate(painter, QRect(shotMarkRect().topLeft(), QSize(plateWidth(markFont, m_shotMark), shotMarkRect().height())),
                  m_shotMark, quietPlate);
    }
}

void ImageCellView::paintStackBehind(QPainter& painter, const QRect& thumb, qreal devicePixelRatio)
{
    // A second frame's edge behind the square, so a burst reads as a pile of pictures.
    const QPalette& palette = m_host->palette();
    // Shifted right and up and drawn before the thumbnail, so the square covers all but a 3-pixel
    // edge.
    const QRect behind = thumb.translated(stackOffset, -stackOffset);
    painter.drawPixmap(behind.topLeft(), GridPixmaps::roundedRect(behind.size(), thumbnailRadius,
                                                                  GridColors::faded(GridColors::secondaryLabel(palette), 0.35),
                                                                  GridColors::thumbnailBorder(palette), 1, devicePixelRatio));
}

void ImageCellView::paintCullingMarks(QPainter& painter)
{
    const QFont font = plateFont(m_host->font());
    painter.setFont(font);
    if (const QRect count = stackCountRect(); !count.isEmpty())
        drawPlate(painter, count, Strings::Culling::stackCount(m_cullingMarks.stackCount), quietPlate);
    if (!m_showsCullingMarks)
        return;

    // Upwards from the lower left corner, each on its own line; the best
    // frame's plate, first when there is one, stands out.
    QRect plate = firstCullingMarkRect();
    const QStringList plates = Strings::Culling::plates(m_cullingMarks);
    for (qsizetype i = 0; i < plates.size(); ++i) {
        plate.setWidth(plateWidth(font, plates[i]));
        // The green plate goes only to index 0 and only when the best flag is set.
        drawPlate(painter, plate, plates[i], i == 0 && m_cullingMarks.best ? bestPlate : quietPlate);
        // Each next plate sits 18 pixels higher: 15 tall plus the 3-pixel gap.
        plate.translate(0, -(plateHeight + plateGap));
    }
}

QPixmap ImageCellView::snapshot(qreal devicePixelRatio)
{
    // Sized in device pixels and cleared to transparent, so only what paint draws appears in the
    // drag image.
    QPixmap pixmap(m_frame.size() * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    const QRect frame = m_frame;
    // paint draws at m_frame, so the frame is moved to the origin for the pixmap and restored
    // after the painter ends.
    m_frame.moveTopLeft(QPoint(0, 0));
    QPainter painter(&pixmap);
    paint(painter);
    painter.end();
    m_frame = frame;
    return pixmap;
}
