// Looking closer at the images: the compare window and the file-information panel.
#include "AppDelegate.h"

#include "CommandActions.h"
#include "MainWindow.h"
#include "compare/CompareController.h"
#include "inspector/InspectorController.h"

#include "ratings/RatingStore.h"

#include <algorithm>

CompareController& AppDelegate::compareController()
{
    if (m_compareController)
        return *m_compareController;
    m_compareController = new CompareController(m_workQueue, m_window, this);
    // Its captions show the ratings of the pair, whoever changed them.
    connect(&m_context, &BrowsingContext::ratingsChanged, m_compareController, &CompareController::refreshLabels);
    QPointer<AppDelegate> self(this);
    m_compareController->onRatingKey = [self](int rating) {
        if (!self)
            return;
        if (const std::optional<QString> url = self->m_compareController->focusedURL())
            self->m_ratings.apply(rating, {*url});
    };
    m_compareController->ratingProvider = [self](const QString& url) {
        return self ? self->ratingStore().rating(url) : 0;
    };
    // The command stays available while the window is up, whatever is selected.
    m_compareController->onVisibilityChanged = [self] {
        if (self)
            self->validateCommands();
    };
    return *m_compareController;
}

bool AppDelegate::isCompareVisible() const { return m_compareController && m_compareController->isVisible(); }

void AppDelegate::toggleCompare()
{
    CompareController& compare = compareController();
    if (compare.isVisible()) {
        compare.hide();
        return;
    }
    QList<QString> urls;
    for (const ImageItem& item : selectedItems())
        urls.append(item.url);
    if (urls.size() < 2)
        return;
    compare.show(urls);
    // Its shortcut closes the window again from inside it.
    compare.window()->addAction(m_actions->compare);
}

void AppDelegate::closeCompareShowing(const QSet<QString>& urls)
{
    // A rating given there would go to a file that is no longer in the folder.
    if (!isCompareVisible())
        return;
    const QList<QString>& shown = m_compareController->session()->urls;
    if (std::any_of(shown.begin(), shown.end(), [&urls](const QString& url) { return urls.contains(url); }))
        m_compareController->hide();
}

InspectorController& AppDelegate::inspectorController()
{
    if (m_inspectorController)
        return *m_inspectorController;
    m_inspectorController = new InspectorController(m_workQueue, m_window, this);
    // Its rating row follows the file shown, without reading the file again.
    connect(&m_context, &BrowsingContext::ratingsChanged, m_inspectorController, [this](const QList<QString>& urls) {
        for (const QString& url : urls)
            m_inspectorController->showRating(url, ratingStore().rating(url));
    });
    return *m_inspectorController;
}

bool AppDelegate::isInspectorVisible() const { return m_inspectorController && m_inspectorController->isPanelVisible(); }

std::optional<QString> AppDelegate::inspectorTargetURL() const
{
    if (const QList<ImageItem> selected = selectedItems(); !selected.isEmpty())
        return selected.first().url;
    if (!m_context.visibleItems().isEmpty())
        return m_context.visibleItems().first().url;
    return std::nullopt;
}

void AppDelegate::toggleInspector()
{
    InspectorController& inspector = inspectorController();
    if (inspector.isPanelVisible()) {
        inspector.hidePanel();
        return;
    }
    const std::optional<QString> url = inspectorTargetURL();
    if (!url)
        return;
    const int rating = ratingStore().rating(*url);
    inspector.showPanel();
    inspector.panel()->addAction(m_actions->inspector);
    inspector.update(url, rating);
}

void AppDelegate::updateInspector(const std::optional<QString>& url)
{
    if (!isInspectorVisible())
        return;
    m_inspectorController->update(url, url ? ratingStore().rating(*url) : 0);
}

void AppDelegate::hideInspector()
{
    if (m_inspectorController)
        m_inspectorController->hidePanel();
}
