#pragma once

#include "ImageCellView.h"
#include "ThumbnailSource.h"

#include "library/ImageItem.h"

#include <QObject>

#include <optional>

// One grid item: shows an image file and keeps track of which thumbnail
// request it shows, so an answer that arrives after the cell was reused for
// another file, size or file version is dropped.
class ImageCell : public QObject {
public:
    ImageCell(QWidget* host, const ThumbnailSource* thumbnails);

    // The file version a thumbnail belongs to: modification time in ms, rounded half away from zero.
    static qint64 stamp(const ImageItem& item);

    // `rating`: -1 rejected, 0 none, 1 to 5 stars.
    void configure(const ImageItem& item, int thumbBucket, int rating, ColourLabel label);
    void prepareForReuse();

    bool isSelected() const { return m_view.showsSelection(); }
    void setSelected(bool selected) { m_view.setShowsSelection(selected); }

    void setThumbnail(const QImage& image, bool animated) { m_view.setThumbnail(image, animated); }

    ImageCellView& view() { return m_view; }
    const ImageCellView& view() const { return m_view; }

private:
    struct RequestToken {
        QString url;
        int bucket = 0;
        qint64 stamp = 0;

        friend bool operator==(const RequestToken&, const RequestToken&) = default;
    };

    ImageCellView m_view;
    const ThumbnailSource* m_thumbnails;
    std::optional<RequestToken> m_currentToken;
};
