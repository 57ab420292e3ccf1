#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Undo and redo of rating changes: one step per rating command, however many
// files it rated. Holds only what the ratings were and became; the caller
// applies a step through the rating store, so the sidecars follow.
class RatingHistory {
public:
    static constexpr qsizetype limit = 100;

    struct Change {
        QHash<QString, int> before; // per file, as the store showed it before the change
        int after = 0;

        // The earlier ratings grouped by value, so undoing is one store call per value.
        QHash<int, QList<QString>> filesByEarlierRating() const;
        QList<QString> files() const { return before.keys(); }
    };

    // A change that changes nothing is not a step. A new change ends the redo list.
    void record(Change change);
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The step to undo (or redo), moved to the other list.
    std::optional<Change> takeUndo();
    std::optional<Change> takeRedo();

private:
    QList<Change> m_undo;
    QList<Change> m_redo;
};
