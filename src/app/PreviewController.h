#pragma once

#include "KeyMap.h"

#include "library/GridIndexMap.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BrowsingContext;
class CommandActions;
class CullingController;
class GridController;
class PreviewModel;
class RatingsController;

// The full-size preview: Space and a double click open it on the selected
// images, or, with one or none selected, on all shown, at the selected (or
// clicked) one; paging through all shown moves the grid's selection along.
// Its marking keys mark like the grid's (with auto-advance, paging on), and
// its caption follows the marks. Main thread only.
class PreviewController : public QObject {
    Q_OBJECT

public:
    PreviewController(BrowsingContext& context, RatingsController& ratings, const CullingController& culling,
                      GridController& grid, QObject* parent = nullptr);

    // Auto-advance follows this command's check mark.
    void connectCommands(const CommandActions& actions) { m_actions = &actions; }
    // Closes the preview when it is open.
    void toggle(std::optional<GridIndexPath> clicked);
    void close();
    bool isVisible() const;
    PreviewModel& model() const { return *m_model; }

private:
    // A cached thumbnail of `url` to show while the preview decodes the sharp image.
    void placeholder(const QString& url, std::function<void(const QImage&)> done);
    void showRatings(const QList<QString>& urls);
    void mark(const KeyMap::Action& key);

    BrowsingContext& m_context;
    RatingsController& m_ratings;
    GridController& m_grid;
    const CommandActions* m_actions = nullptr;
    PreviewModel* m_model;
    // The preview pages through everything shown: the grid follows it.
    bool m_gridFollows = false;
    // Thumbnail stamps of the images in the preview, for its stand-ins.
    QHash<QString, qint64> m_stamps;
};
