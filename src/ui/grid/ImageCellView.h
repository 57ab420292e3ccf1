#pragma once

#include "library/CullingMarks.h"
#include "ratings/ColourLabel.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QString>

class QPainter;
class QVariantAnimation;

// Draws one grid item into its host widget: the aspect-filled thumbnail over
// its placeholder (or the mark of an unreadable file), the border, the file name truncated in the middle, the
// rating badge (a cross for a rejected image, whose picture is dimmed), the
// colour label's dot, the selection plate, and the culling marks: a burst's
// frame count on a stack drawn behind the square, the best frame, and the
// focus and exposure warnings. Not a widget: the grid paints every
// visible cell in one pass, which keeps a full page of cells cheap.
class ImageCellView : public QObject {
public:
    explicit ImageCellView(QWidget* host);

    QRect frame() const { return m_frame; }
    void setFrame(const QRect& frame);

    const QString& name() const { return m_name; }
    void setName(const QString& name);

    // -1 rejected, 0 none, 1 to 5 stars.
    int rating() const { return m_rating; }
    ColourLabel label() const { return m_label; }
    void setMarks(int rating, ColourLabel label);
    // A shot's kind ("RAW+JPEG") in the square's upper left corner; empty for a file on its own.
    const QString& shotMark() const { return m_shotMark; }
    void setShotMark(const QString& mark);

    const CullingMarks& cullingMarks() const { return m_cullingMarks; }
    void setCullingMarks(const CullingMarks& marks);
    // Off hides the best frame's, focus and exposure marks; a stack's count
    // and its open group always show, as they say what the cell stands for.
    bool showsCullingMarks() const { return m_showsCullingMarks; }
    void setShowsCullingMarks(bool shows);

    bool showsSelection() const { return m_showsSelection; }
    void setShowsSelection(bool selected);

    // The real thumbnail, not a quick picture.
    bool hasThumbnail() const { return !m_thumbnail.isNull() && !m_quick; }
    // A thumbnail or a quick picture.
    bool hasPicture() const { return !m_thumbnail.isNull(); }
    bool showsQuickPicture() const { return m_quick; }
    // A null image brings the placeholder back. Animated fades the image in,
    // over the quick picture when one is shown.
    void setThumbnail(const QImage& image, bool animated);
    // Shown at once in the thumbnail's place, framed as it will be, until
    // setThumbnail replaces it.
    void setQuickPicture(const QImage& image);
    // The file could not be read: the placeholder carries a broken-picture mark
    // instead of waiting for a thumbnail that will not come.
    bool showsFailure() const { return m_failed; }
    void setShowsFailure(bool failed);
    bool isFading() const;

    // Subrects in the host's coordinates: the bucket-sized square, the name line,
    // the badge, and the colour label's dot in the square's lower left corner.
    QRect thumbnailRect() const { return m_frame.adjusted(5, 5, -5, -25); }
    QRect labelRect() const { return QRect(m_frame.left(), m_frame.bottom() - 21, m_frame.width(), 17); }
    QRect badgeRect() const { return QRect(m_frame.right() - 78, m_frame.top() + 7, 72, 18); }
    QRect colourLabelRect() const { return QRect(thumbnailRect().bottomLeft() + QPoint(5, -18), QSize(14, 14)); }
    QRect shotMarkRect() const { return QRect(thumbnailRect().topLeft() + QPoint(4, 4), QSize(64, 14)); }
    // The frame count's plate in the square's lower right corner; empty unless the cell stands for a closed stack.
    QRect stackCountRect() const;
    // Where the first of the best, focus and exposure plates stands: the lower
    // left corner, above the colour label's dot when there is one; more go upwards.
    QRect firstCullingMarkRect() const;

    // How much of a rejected image's picture shows through the black under it.
    static constexpr qreal rejectedOpacity = 0.4;

    void paint(QPainter& painter);
    // The cell as it looks now, for the drag image.
    QPixmap snapshot(qreal devicePixelRatio);

private:
    void update();
    void paintStackBehind(QPainter& painter, const QRect& thumb, qreal devicePixelRatio);
    void paintCullingMarks(QPainter& painter);
    const QPixmap& renderedThumbnail(QSize size, qreal devicePixelRatio, QColor background);

    QWidget* m_host;
    QRect m_frame;
    QString m_name;
    QStaticText m_nameText; // elided to the width it was prepared for
    int m_nameWidth = -1;
    int m_rating = 0;
    ColourLabel m_label = ColourLabel::none;
    QString m_shotMark;
    CullingMarks m_cullingMarks;
    bool m_showsCullingMarks = true;
    bool m_showsSelection = false;
    bool m_failed = false;
    QImage m_thumbnail;
    bool m_quick = false; // m_thumbnail is a quick picture
    QPixmap m_rendered; // the thumbnail cropped and rounded at the current size
    QPixmap m_underlay; // the quick picture as rendered, under the thumbnail fading in
    QColor m_renderedBackground; // what its corners were blended into
    qreal m_opacity = 1;
    QVariantAnimation* m_fade;
};
