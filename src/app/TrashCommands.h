#pragma once

#include "fileops/Trash.h"
#include "library/ImageItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

class BrowsingContext;
class CommandActions;
class LibraryController;
class QuitGuard;
class QUndoStack;
class RatingsController;
class TrashController;
class WorkQueue;
class QWidget;

// "移到废纸篓" on the selection and "删除已拒绝的照片…" on the folder's
// rejected images: each move is one step of the window's history, whose undo
// puts the files back and whose redo moves them again. The moves and
// put-backs run in the background and tell what failed; the commands wait
// while a long job runs. Main thread only.
class TrashCommands : public QObject {
    Q_OBJECT

public:
    TrashCommands(BrowsingContext& context, LibraryController& library, RatingsController& ratings,
                  QUndoStack& history, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                  CommandActions& actions, QObject* parent = nullptr);

    void trashSelection();
    // Asks first, naming the count.
    void trashRejected();

    // A file of a step in the history: the folder's item, and where its
    // last move to the Trash took it.
    struct TrashedItem {
        ImageItem item;
        Trash::TrashedFile file;
    };
    // What a step holds: the files its last move took to the Trash and its
    // undo has not put back. Shared with the job that changes it.
    using Step = std::shared_ptr<QList<TrashedItem>>;

    // The history's undo and redo of a step.
    void putBack(const Step& step);
    void trashAgain(const Step& step);

signals:
    // These files are in the Trash now.
    void trashed(const QSet<QString>& urls);
    // These files are back where they were.
    void putBackDone(const QList<ImageItem>& items);

private:
    // Moves `items`; a new step when `step` is none, else it holds what moved.
    void move(const QList<ImageItem>& items, Step step);
    QList<ImageItem> rejectedItems() const;
    void finish(const QStringList& trashed, qsizetype failed, qsizetype total);
    void finishPutBack(const QList<Trash::TrashedFile>& restored, const QList<Trash::NotPutBack>& notRestored);
    void updateSelectionCommand();
    void updateRejectedCommand();
    void countRejected();
    // The files a move takes: every file of each shot, and the sidecars that go with them.
    QList<ImageItem> filesToMove(const QList<ImageItem>& items) const;

    BrowsingContext& m_context;
    LibraryController& m_library;
    RatingsController& m_ratings;
    QUndoStack& m_history;
    QuitGuard& m_jobs;
    QWidget* m_window;
    CommandActions& m_actions;
    TrashController* m_trash;
    // The running job's: its items, its step (none for a new move), and what it moved.
    QList<ImageItem> m_moving;
    QSet<QString> m_rejected; // the folder's rejected images
    Step m_step;
    QList<Trash::TrashedFile> m_moved;
};
