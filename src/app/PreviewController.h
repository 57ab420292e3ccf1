#pragma once

#include "library/GridIndexMap.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BrowsingContext;
class GridController;
class PreviewModel;
class RatingsController;

// The full-size preview: Space and a double click open it on the selected
// images (or on all shown when none is), at the clicked one; its rating keys
// rate like the grid's and its caption follows the ratings. Main thread only.
class PreviewController : public QObject {
    Q_OBJECT

public:
    PreviewController(BrowsingContext& context, RatingsController& ratings, GridController& grid,
                      QObject* parent = nullptr);

    // Closes the preview when it is open.
    void toggle(std::optional<GridIndexPath> clicked);
    void close();
    bool isVisible() const;
    PreviewModel& model() const { return *m_model; }

private:
    // A cached thumbnail of `url` to show while the preview decodes the sharp image.
    void placeholder(const QString& url, std::function<void(const QImage&)> done);
    void showRatings(const QList<QString>& urls);

    BrowsingContext& m_context;
    RatingsController& m_ratings;
    GridController& m_grid;
    PreviewModel* m_model;
    // Thumbnail stamps of the images in the preview, for its stand-ins.
    QHash<QString, qint64> m_stamps;
};
