#include "CompareCommands.h"

#include "CommandActions.h"
#include "CullingController.h"
#include "RatingsController.h"
#include "compare/CompareController.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"

#include <algorithm>

CompareCommands::CompareCommands(BrowsingContext& context, RatingsController& ratings,
                                 const CullingController& culling, WorkQueue& workQueue, QWidget* window,
                                 CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_actions(actions)
    , m_compare(new CompareController(workQueue, window, this))
{
    // Its captions show the ratings of the pair, whoever changed them.
    connect(&context, &BrowsingContext::ratingsChanged, m_compare, &CompareController::refreshLabels);
    connect(&context, &BrowsingContext::selectionChanged, this, &CompareCommands::updateCommand);
    connect(actions.compare, &QAction::triggered, this, &CompareCommands::toggle);
    m_compare->onMarkKey = [this, &ratings](const KeyMap::Action& key) {
        if (const std::optional<QString> url = m_compare->focusedURL())
            ratings.applyKey(key, m_context.filesOf(*url));
    };
    m_compare->ratingProvider = [&ratings](const QString& url) { return ratings.ratingStore().rating(url); };
    m_compare->labelProvider = [&ratings](const QString& url) { return ratings.ratingStore().label(url); };
    m_compare->sharpestRegionProvider = [&culling](const QString& url) { return culling.sharpestRegionOf(url); };
    // The command stays available while the window is up, whatever is selected.
    m_compare->onVisibilityChanged = [this] { updateCommand(); };
    updateCommand();
}

void CompareCommands::updateCommand()
{
    m_actions.compare->setEnabled(isVisible() || m_context.selection().size() >= 2);
}

bool CompareCommands::isVisible() const { return m_compare->isVisible(); }

void CompareCommands::toggle()
{
    if (m_compare->isVisible()) {
        m_compare->hide();
        return;
    }
    const QList<QString> urls = m_context.selectedURLs();
    if (urls.size() < 2)
        return;
    m_compare->show(urls);
    // Its shortcut closes the window again from inside it.
    m_compare->window()->addAction(m_actions.compare);
}

void CompareCommands::closeShowing(const QSet<QString>& urls)
{
    // A rating given there would go to a file that is no longer in the folder.
    if (!isVisible())
        return;
    const QList<QString>& shown = m_compare->session()->urls;
    if (std::any_of(shown.begin(), shown.end(), [&urls](const QString& url) { return urls.contains(url); }))
        m_compare->hide();
}
