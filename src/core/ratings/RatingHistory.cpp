/*
 * Two stacks of rating commands: record pushes onto the undo stack and clears redo, and takeUndo
 * and takeRedo move the newest step to the other stack and return it.
 */
#include "RatingHistory.h"

#include <algorithm>

QHash<int, QList<QString>> RatingHistory::Change::filesByEarlierRating() const
{
    QHash<int, QList<QString>> groups;
    for (auto it = before.begin(); it != before.end(); ++it)
        groups[it.value()].append(it.key());
    return groups;
}

void RatingHistory::record(Change change)
{
    // A change counts only if some file's earlier rating differs from the new one, so an empty
    // before map is never recorded.
    const bool changes = std::any_of(change.before.begin(), change.before.end(),
                                     [&](int earlier) { return earlier != change.after; });
    if (!changes)
        return;
    m_redo.clear();
    m_undo.append(std::move(change));
    // Past limit (100) steps, the oldest is dropped.
    if (m_undo.size() > limit)
        m_undo.removeFirst();
}

std::optional<RatingHistory::Change> RatingHistory::takeUndo()
{
    if (m_undo.isEmpty())
        return std::nullopt;
    m_redo.append(m_undo.takeLast());
    return m_redo.last();
}

std::optional<RatingHistory::Change> RatingHistory::takeRedo()
{
    if (m_redo.isEmpty())
        return std::nullopt;
    m_undo.append(m_redo.takeLast());
    return m_undo.last();
}
