#pragma once

#include "grid/GridCollectionView.h"
#include "grid/GridDataSource.h"
#include "grid/PinchZoom.h"

#include "library/BrowsingContext.h"
#include "library/GridIndexMap.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <array>
#include <optional>

class CommandActions;
class GridCollectionView;
class QuitGuard;
class CullingController;
class RatingsController;
class Settings;

// The grid: its cells from the browsing context's visible items, the
// selection (kept in the context by URL, extended by Shift+arrow from an
// anchor), the thumbnail size and the commands on the selection (select all,
// copy, reveal, rate, zoom). Main thread only.
class GridController : public QObject, public GridDataSource {
    Q_OBJECT

public:
    static constexpr std::array<int, 5> bucketSizes = {96, 128, 176, 256, 352};

    GridController(BrowsingContext& context, RatingsController& ratings, CullingController& culling, Settings& settings,
                   const QuitGuard& jobs, QObject* parent = nullptr);

    // Makes the view; `pinchArea` also hands its pinches to the grid. The
    // commands are the window's: the grid triggers and keeps its own.
    GridCollectionView* buildView(CommandActions& actions, QWidget* pinchArea);
    GridCollectionView* view() const { return m_view; }

    // The keyboard goes to the grid.
    void takeFocus();
    // Selects the image at `url` alone and scrolls to it, when it is shown.
    void select(const QString& url);

    // One of the five sizes (0–4): the grid and the setting follow.
    void setThumbnailStep(int step);
    int thumbnailStep() const { return m_step; }
    int currentBucket() const { return bucketSizes[m_step]; }

    // GridDataSource
    qsizetype numberOfSections() const override;
    qsizetype numberOfItems(qsizetype section) const override;
    QString headerTitle(qsizetype section) const override;
    int headerHeight(qsizetype section) const override;
    void configureCell(ImageCell& cell, const GridIndexPath& path) override;
    void prefetch(const QList<GridIndexPath>& paths) override;
    QMimeData* dragData(const QList<GridIndexPath>& paths) override;

signals:
    void thumbnailStepChanged(int step);
    // Space, or a double click on `clicked`.
    void previewRequested(std::optional<GridIndexPath> clicked);
    // The reveal in the file manager failed for `path`.
    void revealFailed(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const GridIndexMap& sections() const { return m_context.sections(); }
    QList<qsizetype> selectedFlatIndexes() const;
    // The grid's selection, as the context holds it for those who follow it.
    void noteSelection();
    void selectionChangedInView();
    // Marks the selection; with auto-advance and one image selected, the next one is selected after.
    void mark(const KeyMap::Action& key);
    void moveSelection(int delta, bool extending);
    void moveSelectionToEnd(bool toLast, bool extending);
    // Selects `focus` alone, or the range from the anchor to it when extending.
    void moveSelectionFocus(qsizetype focus, bool extending);
    void selectAll();
    void revealInFileManager();
    void copySelectedFiles();
    void showVisibleItems(BrowsingContext::Reveal reveal);
    // The cells on screen that show these images repaint their ratings.
    void showRatings(const QList<QString>& urls);
    // Measures came in, or the marks switch changed: the cells on screen follow.
    void showCullingMarks();
    void updateCommands();

    BrowsingContext& m_context;
    RatingsController& m_ratings;
    CullingController& m_culling;
    Settings& m_settings;
    const QuitGuard& m_jobs;
    CommandActions* m_actions = nullptr;
    QPointer<GridCollectionView> m_view;
    SelectionNavigator m_navigator;
    int m_step; // index into bucketSizes
    PinchZoom m_pinch;
};
