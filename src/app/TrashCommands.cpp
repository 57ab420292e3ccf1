/*
 * Moves images to the Trash and back as undoable steps. move gathers each shot's files and their
 * sidecars into m_moving, keeps the step it should fill, and starts the TrashController job.
 * onMoved keeps where each file went, and onFinish pairs those places with the items; the result
 * fills the step of a redo, or else becomes a new TrashStep. Undo hands the step's files to
 * putBack, and finishPutBack cuts the step down to what came back. Every entry point returns while
 * the quit guard reports a long job, and the count of rejected images enables the delete command.
 */
#include "TrashCommands.h"

#include "Alert.h"
#include "CommandActions.h"
#include "Dialogs.h"
#include "LibraryController.h"
#include "QuitGuard.h"
#include "RatingsController.h"
#include "Strings.h"
#include "TrashController.h"

#include "fileops/EntryAt.h"
#include "library/BrowsingContext.h"
#include "platform/FilePath.h"
#include "ratings/RatingStore.h"
#include "ratings/XMPSidecar.h"

#include <QHash>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace {

// A move to the Trash in the history. It is recorded once the move is done,
// so its first redo has nothing to do.
class TrashStep : public QUndoCommand {
public:
    TrashStep(TrashCommands& commands, TrashCommands::Step step) : m_commands(commands), m_step(std::move(step)) {}

    void redo() override
    {
        // m_recorded starts true, so the redo that push performs does nothing, because the move is
        // already done; every later redo moves the files again.
        if (!std::exchange(m_recorded, false))
            m_commands.trashAgain(m_step);
    }

    void undo() override { m_commands.putBack(m_step); }

private:
    TrashCommands& m_commands;
    TrashCommands::Step m_step;
    bool m_recorded = true;
};

QStringList urlsOf(const QList<ImageItem>& items)
{
    QStringList urls;
    urls.reserve(items.size());
    for (const ImageItem& item : items)
        urls.append(item.url);
    return urls;
}

} // namespace

TrashCommands::TrashCommands(BrowsingContext& context, LibraryController& library, RatingsController& ratings,
                             QUndoStack& history, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                             CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_library(library)
    , m_ratings(ratings)
    , m_history(history)
    , m_jobs(jobs)
    , m_window(window)
    , m_actions(actions)
    , m_trash(new TrashController(workQueue, this))
{
    // Registering the controller makes the quit guard report busy while a move or put-back runs.
    jobs.add(m_trash);
    // Kept until finish, which pairs it by index with `trashed`.
    m_trash->onMoved = [this](const QList<Trash::TrashedFile>& moved) { m_moved = moved; };
    m_trash->onFinish = [this](const QStringList& trashed, qsizetype failed, qsizetype total) {
        finish(trashed, failed, total);
    };
    m_trash->onPutBackFinish = [this](const QList<Trash::TrashedFile>& restored,
                                      const QList<Trash::NotPutBack>& notRestored) {
        finishPutBack(restored, notRestored);
    };
    connect(actions.moveToTrash, &QAction::triggered, this, &TrashCommands::trashSelection);
    connect(actions.deleteRejected, &QAction::triggered, this, &TrashCommands::trashRejected);
    connect(&context, &BrowsingContext::selectionChanged, this, &TrashCommands::updateSelectionCommand);
    // The folder's rejects are counted afresh when its items or many marks
    // change, and followed file by file when a mark is given: a key press
    // must not look at every image of the folder.
    connect(&library, &LibraryController::stateChanged, this, &TrashCommands::countRejected);
    connect(&ratings, &RatingsController::sidecarRatingsRead, this, &TrashCommands::countRejected);
    // Only the marked urls are checked, so a key press updates the reject set without scanning the
    // folder.
    connect(&ratings, &RatingsController::marksSet, this, [this](const QList<QString>& urls) {
        RatingStore& store = m_ratings.ratingStore();
        for (const QString& url : urls) {
            if (store.rating(url) == -1)
                m_rejected.insert(url);
            else
                m_rejected.remove(url);
        }
        updateRejectedCommand();
    });
    connect(&jobs, &QuitGuard::busyChanged, this, &TrashCommands::updateSelectionCommand);
    connect(&jobs, &QuitGuard::busyChanged, this, &TrashCommands::updateRejectedCommand);
    updateSelectionCommand();
    countRejected();
}

void TrashCommands::updateSelectionCommand()
{
    m_actions.moveToTrash->setEnabled(!m_context.selection().isEmpty() && !m_jobs.isBusy());
}

void TrashCommands::countRejected()
{
    m_rejected.clear();
    for (const ImageItem& item : rejectedItems())
        m_rejected.insert(item.url);
    updateRejectedCommand();
}

void TrashCommands::updateRejectedCommand()
{
    m_actions.deleteRejected->setEnabled(!m_jobs.isBusy() && !m_rejected.isEmpty());
}

QList<ImageItem> TrashCommands::rejectedItems() const
{
    // All of the folder's, shown or not.
    RatingStore& store = m_ratings.ratingStore();
    QList<ImageItem> rejected = m_library.items();
    // Keeps only the items whose stored rating is −1.
    rejected.removeIf([&store](const ImageItem& item) { return store.rating(item.url) != -1; });
    return rejected;
}

void TrashCommands::trashSelection()
{
    if (!m_jobs.isBusy())
        move(m_context.selectedItems(), nullptr);
}

void TrashCommands::trashRejected()
{
    const QList<ImageItem> rejected = rejectedItems();
    if (rejected.isEmpty() || m_jobs.isBusy())
        return;
    // The list is captured as it was when asked. The QPointer covers an answer arriving after this
    // object is gone, and busy is checked again because a job may have started while the dialog
    // was up.
    Dialogs::confirmDeleteRejected(m_window, rejected.size(), [self = QPointer(this), rejected](bool trash) {
        if (trash && self && !self->m_jobs.isBusy())
            self->move(rejected, nullptr);
    });
}

void TrashCommands::putBack(const Step& step)
{
    QList<Trash::TrashedFile> files;
    for (const TrashedItem& trashed : *step)
        files.append(trashed.file);
    // A step whose files are all still in the Trash has nothing to put back.
    if (files.isEmpty() || m_jobs.isBusy())
        return;
    // Kept so that finishPutBack can cut this step down to the files that came back.
    m_step = step;
    m_trash->putBack(files, m_window);
}

void TrashCommands::trashAgain(const Step& step)
{
    QList<ImageItem> items;
    for (const TrashedItem& trashed : *step)
        items.append(trashed.item);
    move(items, step);
}

void TrashCommands::move(const QList<ImageItem>& items, Step step)
{
    if (items.isEmpty() || m_jobs.isBusy())
        return;
    m_moving = filesToMove(items);
    m_step = std::move(step);
    m_trash->trash(urlsOf(m_moving), m_window);
}

QList<ImageItem> TrashCommands::filesToMove(const QList<ImageItem>& items) const
{
    QList<ImageItem> files;
    QSet<QString> moving;
    for (const ImageItem& item : items) {
        // A shot goes whole.
        for (const QString& file : item.files()) {
            // Each file of the shot becomes its own item, carrying the shot's modification date.
            files.append(ImageItem::fromFile(file, item.modificationDate));
            moving.insert(file);
        }
    }
    // The images of a stem that stay keep its IMG.xmp.
    const auto stemKey = [](const QString& image) {
        // The key is the folder plus the lowercased stem, so stems that differ only in case count
        // as one.
        return FilePath::folderOf(image) + QLatin1Char('/') + ImageItem::fromFile(image, {}).stem.toLower();
    };
    QSet<QString> stayingStems;
    for (const ImageItem& item : m_library.items()) {
        if (!moving.contains(item.url))
            stayingStems.insert(stemKey(item.url));
    }
    // Each image's sidecars go with it: NAME.EXT.xmp always, IMG.xmp when no
    // image of its stem stays. Only plain files: a link or anything else stays.
    // (A move again, by redo, has them among its files already.)
    const qsizetype given = files.size();
    // Only the files given at the start are looked at, so sidecars appended in this loop are not
    // checked for sidecars of their own.
    for (qsizetype i = 0; i < given; ++i) {
        const QString image = files[i].url;
        if (!ImageItem::isSupportedImage(image))
            continue;
        for (const QString& sidecar : {image + QStringLiteral(".xmp"), XMPSidecar::location(image)}) {
            const bool shared = sidecar == XMPSidecar::location(image);
            // For example, moving IMG_1.CR2 while IMG_1.JPG stays takes IMG_1.CR2.xmp but leaves
            // the stem's shared sidecar where it is.
            if (moving.contains(sidecar) || (shared && stayingStems.contains(stemKey(image))))
                continue;
            if (EntryAt::isRegularFile(sidecar)) {
                moving.insert(sidecar);
                files.append(ImageItem::fromFile(sidecar, {}));
            }
        }
    }
    return files;
}

void TrashCommands::finish(const QStringList& trashed, qsizetype failed, qsizetype total)
{
    // `trashed` and m_moved name the same files in the same order.
    QHash<QString, ImageItem> itemsByURL;
    // Emptied here, so the next job starts with no leftover items.
    for (const ImageItem& item : std::exchange(m_moving, {}))
        itemsByURL.insert(item.url, item);
    QList<TrashedItem> moved;
    for (qsizetype i = 0; i < trashed.size(); ++i)
        moved.append({itemsByURL.value(trashed[i]), m_moved.value(i)});
    m_moved.clear();
    // A redo's step is overwritten with the new places in the Trash. A new move that took nothing
    // pushes no step.
    if (const Step step = std::exchange(m_step, nullptr))
        *step = moved;
    else if (!moved.isEmpty())
        m_history.push(new TrashStep(*this, std::make_shared<QList<TrashedItem>>(moved)));

    if (!trashed.isEmpty())
        emit this->trashed(QSet<QString>(trashed.begin(), trashed.end()));
    // While the app is quitting, no alert is shown; the guard is told that this job has ended.
    if (m_jobs.isTerminating()) {
        m_jobs.continueTerminationIfDone();
        return;
    }
    if (failed > 0)
        Alert::show(m_window, QMessageBox::Warning,
                    failed == total ? QStringLiteral("移到废纸篓失败") : QStringLiteral("部分文件移到废纸篓失败"),
                    Strings::Trash::failedInfo(failed, total));
}

void TrashCommands::finishPutBack(const QList<Trash::TrashedFile>& restored, const QList<Trash::NotPutBack>& notRestored)
{
    // The step keeps the files that are back: its redo moves them again.
    // Those left in the Trash stay there.
    QSet<QString> back;
    for (const Trash::TrashedFile& file : restored)
        back.insert(file.entryPath);
    const Step step = std::exchange(m_step, nullptr);
    // m_step is the step that putBack set. Files left in the Trash are dropped from it, so a later
    // redo moves only the files that came back.
    step->removeIf([&back](const TrashedItem& trashed) { return !back.contains(trashed.file.entryPath); });
    QList<ImageItem> items;
    for (const TrashedItem& trashed : *step)
        items.append(trashed.item);

    if (!items.isEmpty())
        emit putBackDone(items);
    // As in finish, a quit in progress skips the alert and goes ahead.
    if (m_jobs.isTerminating()) {
        m_jobs.continueTerminationIfDone();
        return;
    }
    if (!notRestored.isEmpty())
        Alert::show(m_window, QMessageBox::Warning, Strings::Trash::putBackFailedTitle(notRestored.size()),
                    Strings::Trash::putBackFailedInfo(notRestored));
}
