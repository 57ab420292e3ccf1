#pragma once

#include <QObject>
#include <QSet>

class BrowsingContext;
class CommandActions;
class CompareController;
class CullingController;
class RatingsController;
class WorkQueue;
class QWidget;

// "并排对比": the compare window on the selection, its rating keys, and the
// command's enabling (two selected, or the window up). Main thread only.
class CompareCommands : public QObject {
public:
    CompareCommands(BrowsingContext& context, RatingsController& ratings, const CullingController& culling,
                    WorkQueue& workQueue, QWidget* window, CommandActions& actions, QObject* parent = nullptr);

    void toggle();
    bool isVisible() const;
    // Closes the window when it shows any of `urls` (they went to the Trash).
    void closeShowing(const QSet<QString>& urls);
    CompareController& controller() const { return *m_compare; }

private:
    void updateCommand();

    BrowsingContext& m_context;
    CommandActions& m_actions;
    CompareController* m_compare;
};
