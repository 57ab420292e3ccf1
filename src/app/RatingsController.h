#pragma once

#include "KeyMap.h"

#include "ratings/ColourLabel.h"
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
class QUndoStack;
class RatingStore;

// The marks of the browsed images (ratings, rejects, colour labels): the
// store, the marking commands, each one step of the window's undo history,
// and telling the user when marks cannot be written. What shows the marks
// learns of changes from the browsing context. Main thread only.
class RatingsController : public QObject {
    Q_OBJECT

public:
    RatingsController(BrowsingContext& context, QUndoStack& history, QObject* parent = nullptr);
    // Saves what is not saved yet (see RatingStore).
    ~RatingsController() override;

    // Made on first use.
    RatingStore& ratingStore();

    // The window the alerts are sheets on; none are shown without one.
    void setWindow(QWidget* window) { m_window = window; }
    // Takes over the 照片 menu's marking commands, which act on the selection
    // and are enabled while there is one.
    void connectCommands(CommandActions& actions);

    // Each of these is one undoable step for all of `urls`; nothing for no
    // files or when nothing would change.
    // What a marking key does: a digit rates (0 clears, and replaces a reject),
    // X rejects, or takes the reject back when every image has it; 6–9 label,
    // or take the label back when every image has that one.
    void applyKey(const KeyMap::Action& key, const QList<QString>& urls);
    // 1–5 stars, 0 clears, −1 rejects.
    void apply(int rating, const QList<QString>& urls);
    void toggleReject(const QList<QString>& urls);
    void toggleLabel(ColourLabel label, const QList<QString>& urls);
    // ColourLabel::none takes the labels off.
    void setLabel(ColourLabel label, const QList<QString>& urls);

    // What a step changes: the rating or the label.
    enum class Mark { rating, label };
    // Puts the values into the store and tells of them (the undo steps' work).
    void set(Mark mark, const QHash<int, QList<QString>>& filesByValue);

signals:
    // The store holds the new marks of `urls`, before the context tells of
    // them: what filters on marks recomputes first.
    void marksSet(const QList<QString>& urls);
    // Ratings read from sidecars in the background appeared; bursts arrive as one.
    void sidecarRatingsRead();

private:
    // Records the step from `before` to `after` in the history, which applies it.
    void change(Mark mark, const QList<QString>& urls, int after);
    int value(Mark mark, const QString& url);
    void tellNotSaved();
    void tellSidecarProblems(const QList<SidecarWriter::Problem>& problems);

    BrowsingContext& m_context;
    QUndoStack& m_history;
    QPointer<QWidget> m_window;
    std::unique_ptr<RatingStore> m_store;
    QTimer m_sidecarRatingsRefresh;
    bool m_toldNotSaved = false;
    QSet<QString> m_toldSidecarProblems; // folders and linked sidecars, each told once a run
    QTimer m_sidecarRetry;               // while a folder refuses sidecars
};
