#include "RatingsController.h"

#include "CommandActions.h"
#include "RatingAlerts.h"

#include "library/BrowsingContext.h"
#include "platform/MainThread.h"
#include "ratings/RatingStore.h"

RatingsController::RatingsController(BrowsingContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    m_sidecarRatingsRefresh.setSingleShot(true);
    m_sidecarRatingsRefresh.setInterval(100);
    connect(&m_sidecarRatingsRefresh, &QTimer::timeout, this, &RatingsController::sidecarRatingsRead);
    m_sidecarRetry.setSingleShot(true);
    m_sidecarRetry.setInterval(30000);
    connect(&m_sidecarRetry, &QTimer::timeout, this, [this] { ratingStore().retrySidecars(); });
}

RatingsController::~RatingsController() = default;

void RatingsController::connectCommands(CommandActions& actions)
{
    connect(actions.undo, &QAction::triggered, this, &RatingsController::undo);
    connect(actions.redo, &QAction::triggered, this, &RatingsController::redo);
    const auto update = [this, &actions] {
        actions.undo->setEnabled(canUndo());
        actions.redo->setEnabled(canRedo());
    };
    connect(&m_context, &BrowsingContext::ratingsChanged, &actions, update);
    update();
}

RatingStore& RatingsController::ratingStore()
{
    if (m_store)
        return *m_store;
    m_store = std::make_unique<RatingStore>(RatingStore::defaultFileURL());
    // All three arrive on background threads and may come in bursts.
    QPointer<RatingsController> self(this);
    m_store->onSidecarRatingsRead = [self] {
        MainThread::post([self] {
            if (self && !self->m_sidecarRatingsRefresh.isActive())
                self->m_sidecarRatingsRefresh.start();
        });
    };
    m_store->onSaveFailed = [self] {
        MainThread::post([self] {
            if (self)
                self->tellNotSaved();
        });
    };
    m_store->onSidecarProblems = [self](const QList<SidecarWriter::Problem>& problems) {
        MainThread::post([self, problems] {
            if (self)
                self->tellSidecarProblems(problems);
        });
    };
    return *m_store;
}

void RatingsController::apply(int rating, const QList<QString>& urls)
{
    if (urls.isEmpty())
        return;
    RatingHistory::Change change{{}, rating};
    for (const QString& url : urls)
        change.before.insert(url, ratingStore().rating(url));
    m_history.record(std::move(change));
    set({{rating, urls}});
}

void RatingsController::undo()
{
    if (const std::optional<RatingHistory::Change> change = m_history.takeUndo())
        set(change->filesByEarlierRating());
}

void RatingsController::redo()
{
    if (const std::optional<RatingHistory::Change> change = m_history.takeRedo())
        set({{change->after, change->files()}});
}

void RatingsController::set(const QHash<int, QList<QString>>& filesByRating)
{
    QList<QString> changed;
    for (auto it = filesByRating.begin(); it != filesByRating.end(); ++it) {
        ratingStore().setRating(it.key(), it.value());
        changed += it.value();
    }
    emit ratingsSet(changed);
    // Whatever shows these ratings repaints them; nothing else changes.
    m_context.noteRatingsChanged(changed);
}

void RatingsController::tellNotSaved()
{
    // Once per run: the changes stay in memory and every later rating tries again.
    if (m_toldNotSaved || !m_window)
        return;
    m_toldNotSaved = true;
    RatingAlerts::showNotSaved(m_window, RatingStore::defaultFileURL());
}

void RatingsController::tellSidecarProblems(const QList<SidecarWriter::Problem>& problems)
{
    for (const SidecarWriter::Problem& problem : problems) {
        // Refused sidecars stay pending: tried again a while later, when the disk may have room.
        if (problem.kind == SidecarWriter::Problem::Kind::unwritableFolder)
            m_sidecarRetry.start();
        if (m_toldSidecarProblems.contains(problem.path) || !m_window)
            continue;
        m_toldSidecarProblems.insert(problem.path);
        RatingAlerts::showSidecarProblem(m_window, problem);
    }
}
