/*
 * Makes each rating, reject or label change one undoable step. A marking method reads the current
 * value of every file; if any would change, it pushes a MarkChange onto the undo stack. The
 * stack's redo and undo call set, which writes the store, emits marksSet and then tells the
 * browsing context. The store is made on first use, and its background callbacks are posted to the
 * main thread. Sidecar reads are merged by a short timer, and save and sidecar problems are told
 * at most once.
 */
#include "RatingsController.h"

#include "CommandActions.h"
#include "RatingAlerts.h"

#include "library/BrowsingContext.h"
#include "platform/MainThread.h"
#include "ratings/RatingStore.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace {

// One marking command: what each file's mark was, and the one value they all got.
class MarkChange : public QUndoCommand {
public:
    // `before` holds one entry per distinct url, so a url given twice is recorded once.
    MarkChange(RatingsController& ratings, RatingsController::Mark mark, QHash<QString, int> before, int after)
        : m_ratings(ratings), m_mark(mark), m_before(std::move(before)), m_after(after)
    {
    }

    // QUndoStack::push calls redo at once, so pushing the step is what applies it.
    void redo() override { m_ratings.set(m_mark, {{m_after, m_before.keys()}}); }

    void undo() override
    {
        // Grouped by value, so undoing is one store call per earlier value.
        QHash<int, QList<QString>> filesByValue;
        // For example, before {a:3, b:3, c:0} becomes {3:[a,b], 0:[c]}, which is two store calls.
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            filesByValue[it.value()].append(it.key());
        m_ratings.set(m_mark, filesByValue);
    }

private:
    RatingsController& m_ratings;
    RatingsController::Mark m_mark;
    QHash<QString, int> m_before;
    int m_after;
};

} // namespace

RatingsController::RatingsController(BrowsingContext& context, QUndoStack& history, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_history(history)
{
    m_sidecarRatingsRefresh.setSingleShot(true);
    // The timer is started only when it is not already running (see ratingStore), so a burst of
    // reads gives one sidecarRatingsRead, 100 ms after the first.
    m_sidecarRatingsRefresh.setInterval(100);
    connect(&m_sidecarRatingsRefresh, &QTimer::timeout, this, &RatingsController::sidecarRatingsRead);
    m_sidecarRetry.setSingleShot(true);
    m_sidecarRetry.setInterval(30000);
    connect(&m_sidecarRetry, &QTimer::timeout, this, [this] { ratingStore().retrySidecars(); });
}

RatingsController::~RatingsController() = default;

void RatingsController::connectCommands(CommandActions& actions)
{
    QList<QAction*> marking;
    for (int rating = 0; rating < int(actions.rate.size()); ++rating) {
        // The action's index is the rating passed to apply, so rate[0] clears.
        connect(actions.rate[rating], &QAction::triggered, this, [this, rating] { apply(rating, m_context.selectedFiles()); });
        marking.append(actions.rate[rating]);
    }
    connect(actions.reject, &QAction::triggered, this, [this] { toggleReject(m_context.selectedFiles()); });
    marking.append(actions.reject);
    for (int value = 0; value < int(actions.label.size()); ++value) {
        const ColourLabel label = ColourLabel(value);
        // The menu sets the label; its key takes it off again when every image has it.
        connect(actions.label[value], &QAction::triggered, this, [this, label] { setLabel(label, m_context.selectedFiles()); });
        marking.append(actions.label[value]);
    }
    // Run once below as well, so the actions start out matching the current selection.
    const auto update = [this, marking] {
        for (QAction* action : marking)
            action->setEnabled(!m_context.selection().isEmpty());
    };
    connect(&m_context, &BrowsingContext::selectionChanged, this, update);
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

void RatingsController::applyKey(const KeyMap::Action& key, const QList<QString>& urls)
{
    switch (key.command) {
    case KeyMap::Command::rate: apply(key.rating, urls); break;
    case KeyMap::Command::reject: toggleReject(urls); break;
    case KeyMap::Command::label: toggleLabel(key.label, urls); break;
    default: break;
    }
}

// Out-of-range values are clamped: 7 becomes 5 and −3 becomes −1.
void RatingsController::apply(int rating, const QList<QString>& urls) { change(Mark::rating, urls, std::clamp(rating, -1, 5)); }

void RatingsController::toggleReject(const QList<QString>& urls)
{
    // For no urls, all_of is true, but change then sees no files and records nothing.
    const bool allRejected =
        std::all_of(urls.begin(), urls.end(), [this](const QString& url) { return value(Mark::rating, url) == -1; });
    // For example, ratings {−1, 3} become {−1, −1}, and {−1, −1} become {0, 0}.
    change(Mark::rating, urls, allRejected ? 0 : -1);
}

void RatingsController::toggleLabel(ColourLabel label, const QList<QString>& urls)
{
    const bool allHaveIt =
        std::all_of(urls.begin(), urls.end(), [&](const QString& url) { return value(Mark::label, url) == int(label); });
    // For example, labels {red, none} with red asked for become all red; all red becomes none.
    setLabel(allHaveIt ? ColourLabel::none : label, urls);
}

void RatingsController::setLabel(ColourLabel label, const QList<QString>& urls) { change(Mark::label, urls, int(label)); }

int RatingsController::value(Mark mark, const QString& url)
{
    return mark == Mark::rating ? ratingStore().rating(url) : int(ratingStore().label(url));
}

void RatingsController::change(Mark mark, const QList<QString>& urls, int after)
{
    QHash<QString, int> before;
    bool changes = false;
    for (const QString& url : urls) {
        const int earlier = value(mark, url);
        before.insert(url, earlier);
        changes = changes || earlier != after;
    }
    // A step that changes nothing is not a step: undo would seem to do nothing.
    if (changes)
        m_history.push(new MarkChange(*this, mark, std::move(before), after));
}

void RatingsController::set(Mark mark, const QHash<int, QList<QString>>& filesByValue)
{
    QList<QString> changed;
    for (auto it = filesByValue.begin(); it != filesByValue.end(); ++it) {
        if (mark == Mark::rating)
            ratingStore().setRating(it.key(), it.value());
        else
            ratingStore().setLabel(ColourLabels::fromStoredValue(it.key()).value_or(ColourLabel::none), it.value());
        // `changed` lists every file of every group, so marksSet and the context get all of them
        // in one call.
        changed += it.value();
    }
    emit marksSet(changed);
    // Whatever shows these marks repaints them; nothing else changes.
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
        // Each path is alerted only once per run, and only when a window is set.
        if (m_toldSidecarProblems.contains(problem.path) || !m_window)
            continue;
        m_toldSidecarProblems.insert(problem.path);
        RatingAlerts::showSidecarProblem(m_window, problem);
    }
}
