/*
 * Keeps an InspectorController's information panel in step with the browsing context. The
 * inspector action toggles the panel. While the panel is open, selection changes and rating
 * changes repaint it. toggle() opens the panel on target(), the first selected item or else the
 * first visible one. show() passes that item's URL, shot marks and, for items with companions, its
 * file list to the inspector; an empty target clears the panel. updateCommand() runs after each
 * open or close and whenever the visible items change.
 */
#include "InspectorCommands.h"

#include "CommandActions.h"
#include "RatingsController.h"
#include "inspector/InspectorController.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"
#include "ratings/ShotMarks.h"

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
        // Only a rating change that touches the file on display repaints the row; other URLs are
        // ignored.
        const std::optional<QString>& shown = m_inspector->shownURL();
        if (shown && urls.contains(*shown)) {
            // The shown file may have left the visible items, for example after a filter. Its
            // marks then come from the store by URL, not from its shot.
            const std::optional<qsizetype> at = m_context.positionOf(*shown);
            const ShotMarks marks = at ? ShotMarks::of(m_ratings.ratingStore(), m_context.visibleItems()[*at])
                                       : ShotMarks{m_ratings.ratingStore().rating(*shown), m_ratings.ratingStore().label(*shown)};
            m_inspector->showRating(*shown, marks.rating, marks.label);
        }
    });
    updateCommand();
}

void InspectorCommands::updateCommand()
{
    // The action stays enabled while the panel is open, even with an empty grid, so it can still
    // close the panel.
    m_actions.inspector->setEnabled(!m_context.visibleItems().isEmpty() || isVisible());
}

bool InspectorCommands::isVisible() const { return m_inspector->isPanelVisible(); }

std::optional<ImageItem> InspectorCommands::target() const
{
    if (const QList<ImageItem> selected = m_context.selectedItems(); !selected.isEmpty())
        return selected.first();
    if (!m_context.visibleItems().isEmpty())
        return m_context.visibleItems().first();
    return std::nullopt;
}

void InspectorCommands::show(const std::optional<ImageItem>& item)
{
    if (!item) {
        // With no item, the panel is cleared: rating 0, no label and no files.
        m_inspector->update(std::nullopt, 0, ColourLabel::none, {});
        return;
    }
    const ShotMarks marks = ShotMarks::of(m_ratings.ratingStore(), *item);
    // Only a shot with companions lists its files; a single file sends an empty list.
    m_inspector->update(item->url, marks.rating, marks.label, item->companions.isEmpty() ? QList<QString>() : item->files());
}

void InspectorCommands::toggle()
{
    if (m_inspector->isPanelVisible()) {
        m_inspector->hidePanel();
        updateCommand();
        return;
    }
    const std::optional<ImageItem> item = target();
    // With nothing to show, the panel stays closed and the command state is left unchanged.
    if (!item)
        return;
    m_inspector->showPanel();
    m_inspector->panel()->addAction(m_actions.inspector);
    show(item);
    updateCommand();
}

void InspectorCommands::hide()
{
    m_inspector->hidePanel();
    updateCommand();
}

void InspectorCommands::followSelection()
{
    // A hidden panel ignores selection changes; toggle() reads the target afresh when it opens.
    if (!isVisible())
        return;
    const QList<ImageItem> selected = m_context.selectedItems();
    // Unlike target(), an empty selection clears the panel instead of falling back to the first
    // visible item.
    show(selected.isEmpty() ? std::nullopt : std::optional(selected.first()));
}
