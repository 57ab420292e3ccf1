#pragma once

#include "ratings/RatingHistory.h"
#include "ratings/SidecarWriter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class BrowsingContext;
class CommandActions;
class RatingStore;

// The ratings of the browsed images: the store, the rating command with its
// undo and redo, and telling the user when ratings cannot be written. What
// shows the ratings learns of changes from the browsing context. Main thread only.
class RatingsController : public QObject {
    Q_OBJECT

public:
    explicit RatingsController(BrowsingContext& context, QObject* parent = nullptr);
    // Saves what is not saved yet (see RatingStore).
    ~RatingsController() override;

    // Made on first use.
    RatingStore& ratingStore();

    // The window the alerts are sheets on; none are shown without one.
    void setWindow(QWidget* window) { m_window = window; }
    // Takes over undo and redo, enabled while there is something to take back.
    void connectCommands(CommandActions& actions);

    // Rates `urls` as one undoable step; nothing for no files.
    void apply(int rating, const QList<QString>& urls);
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

signals:
    // The store holds the new ratings of `urls`, before the context tells of
    // them: what filters on ratings recomputes first.
    void ratingsSet(const QList<QString>& urls);
    // Ratings read from sidecars in the background appeared; bursts arrive as one.
    void sidecarRatingsRead();

private:
    // One store call per value.
    void set(const QHash<int, QList<QString>>& filesByRating);
    void tellNotSaved();
    void tellSidecarProblems(const QList<SidecarWriter::Problem>& problems);

    BrowsingContext& m_context;
    QPointer<QWidget> m_window;
    std::unique_ptr<RatingStore> m_store;
    RatingHistory m_history;
    QTimer m_sidecarRatingsRefresh;
    bool m_toldNotSaved = false;
    QSet<QString> m_toldSidecarProblems; // folders and linked sidecars, each told once a run
    QTimer m_sidecarRetry;               // while a folder refuses sidecars
};
