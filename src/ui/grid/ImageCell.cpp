/*
 * Shows one library item in a grid cell and fetches its thumbnail. configure stores a token of
 * URL, size bucket and file stamp, and shows any cached thumbnail at once. Otherwise it asks the
 * ThumbnailSource for the real thumbnail and, when offered, a quick picture. Each answer is
 * checked through a QPointer and the token, so a destroyed or reconfigured cell ignores it.
 */
#include "ImageCell.h"

#include "platform/FilePath.h"
#include "thumbnails/ThumbnailKey.h"

#include <QPointer>

ImageCell::ImageCell(QWidget* host, const ThumbnailSource* thumbnails)
    : m_view(host)
    , m_thumbnails(thumbnails)
{
}

qint64 ImageCell::stamp(const ImageItem& item)
{
    return ThumbnailKey::stampFor(item.modificationDate);
}

void ImageCell::configure(const ImageItem& item, int thumbBucket, int rating, ColourLabel label)
{
    const RequestToken token{item.url, thumbBucket, stamp(item)};
    // The callbacks below compare against this value, so it is stored first.
    m_currentToken = token;
    m_view.setName(FilePath::displayName(item.name));
    m_view.setMarks(rating, label);

    const QImage cached = m_thumbnails && m_thumbnails->cached ? m_thumbnails->cached(token.url, token.bucket, token.stamp)
                                                              : QImage();
    m_view.setThumbnail(cached, false);
    m_view.setShowsFailure(false);
    // A cached hit needs no request, and without a request function the placeholder stays.
    if (!cached.isNull() || !m_thumbnails || !m_thumbnails->request)
        return;

    m_thumbnails->request(token.url, token.bucket, token.stamp, [cell = QPointer<ImageCell>(this), token](const QImage& image) {
        if (!cell || cell->m_currentToken != token)
            return;
        // No image is the provider's word that the file cannot be decoded:
        // a quick picture shown meanwhile must not pass for it.
        if (image.isNull()) {
            cell->m_view.setThumbnail(QImage(), false);
            cell->m_view.setShowsFailure(true);
        } else {
            cell->setThumbnail(image, true);
        }
    });
    if (!m_thumbnails->quick)
        return;
    // From memory at once, so that a cell configured again does not blink.
    if (const QImage quick = m_thumbnails->cachedQuick ? m_thumbnails->cachedQuick(token.url, token.bucket, token.stamp)
                                                       : QImage();
        !quick.isNull()) {
        m_view.setQuickPicture(quick);
        return;
    }
    m_thumbnails->quick(token.url, token.bucket, token.stamp, [cell = QPointer<ImageCell>(this), token](const QImage& image) {
        // A quick answer arriving after the real thumbnail or the failure mark would cover it, so
        // it is dropped then.
        if (!cell || cell->m_currentToken != token || image.isNull() || cell->m_view.hasPicture()
            || cell->m_view.showsFailure())
            return;
        cell->m_view.setQuickPicture(image);
    });
}

void ImageCell::prepareForReuse()
{
    // An empty token never equals a request's token, so answers still pending for the old item are
    // ignored.
    m_currentToken.reset();
    m_view.setThumbnail(QImage(), false);
    m_view.setShowsFailure(false);
    m_view.setName(QString());
    m_view.setMarks(0, ColourLabel::none);
    m_view.setCullingMarks({});
}
