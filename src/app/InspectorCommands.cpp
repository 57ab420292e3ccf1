#include "InspectorCommands.h"

#include "CommandActions.h"
#include "RatingsController.h"
#include "inspector/InspectorController.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"

InspectorCommands::InspectorCommands(BrowsingContext& context, RatingsController& ratings, WorkQueue& workQueue,
                                     QWidget* window, CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ratings(ratings)
    , m_actions(actions)
    , m_inspector(new InspectorController(workQueue, window, this))
{
    connect(actions.inspector, &QAction::triggered, this, &InspectorCommands::toggle);
    // The panel follows the keys as it follows the mouse.
    connect(&context, &BrowsingContext::selectionChanged, this, &InspectorCommands::followSelection);
    connect(&context, &BrowsingContext::visibleItemsChanged, this, &InspectorCommands::updateCommand);
    // Its rating row follows the file shown, without reading the file again.
    connect(&context, &BrowsingContext::ratingsChanged, this, [this](const QList<QString>& urls) {
        const std::optional<QString>& shown = m_inspector->shownURL();
        if (shown && urls.contains(*shown)) {
            RatingStore& store = m_ratings.ratingStore();
            m_inspector->showRating(*shown, store.rating(*shown), store.label(*shown));
        }
    });
    updateCommand();
}

void InspectorCommands::updateCommand()
{
    m_actions.inspector->setEnabled(!m_context.visibleItems().isEmpty() || isVisible());
}

bool InspectorCommands::isVisible() const { return m_inspector->isPanelVisible(); }

std::optional<QString> InspectorCommands::targetURL() const
{
    if (const QList<ImageItem> selected = m_context.selectedItems(); !selected.isEmpty())
        return selected.first().url;
    if (!m_context.visibleItems().isEmpty())
        return m_context.visibleItems().first().url;
    return std::nullopt;
}

void InspectorCommands::toggle()
{
    if (m_inspector->isPanelVisible()) {
        m_inspector->hidePanel();
        updateCommand();
        return;
    }
    const std::optional<QString> url = targetURL();
    if (!url)
        return;
    m_inspector->showPanel();
    m_inspector->panel()->addAction(m_actions.inspector);
    m_inspector->update(url, m_ratings.ratingStore().rating(*url), m_ratings.ratingStore().label(*url));
    updateCommand();
}

void InspectorCommands::hide()
{
    m_inspector->hidePanel();
    updateCommand();
}

void InspectorCommands::followSelection()
{
    if (!isVisible())
        return;
    const QList<ImageItem> selected = m_context.selectedItems();
    const std::optional<QString> url = selected.isEmpty() ? std::nullopt : std::optional(selected.first().url);
    m_inspector->update(url, url ? m_ratings.ratingStore().rating(*url) : 0,
                        url ? m_ratings.ratingStore().label(*url) : ColourLabel::none);
}
