#pragma once

#include <QObject>
#include <QString>

#include "library/ImageItem.h"

#include <optional>

class BrowsingContext;
class CommandActions;
class InspectorController;
class RatingsController;
class WorkQueue;
class QWidget;

// "显示文件信息": the information panel on the first selected image (else the
// first shown), following the selection and the ratings while it is open.
// Main thread only.
class InspectorCommands : public QObject {
public:
    InspectorCommands(BrowsingContext& context, RatingsController& ratings, WorkQueue& workQueue, QWidget* window,
                      CommandActions& actions, QObject* parent = nullptr);

    void toggle();
    bool isVisible() const;
    // A folder load starts: the panel's file may be gone.
    void hide();
    // The first selected image (or shot), else the first shown one.
    std::optional<ImageItem> target() const;
    InspectorController& controller() const { return *m_inspector; }

private:
    void followSelection();
    void show(const std::optional<ImageItem>& item);
    void updateCommand();

    BrowsingContext& m_context;
    RatingsController& m_ratings;
    CommandActions& m_actions;
    InspectorController* m_inspector;
};
