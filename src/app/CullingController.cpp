/*
 * Measures each shot through the thumbnail pipeline and groups the shots into bursts ("stacks").
 * From that it derives each shot's marks and the enabling of the two reject commands. setShots
 * resets everything for a new list, keeping measures whose stamp still matches and queuing the
 * rest. After a short delay, a bounded number of measures run in flight, and each answer starts
 * the next. Answers are gathered by a settle timer that regroups, updates the commands and emits
 * the change signals. Open stacks are keyed by their best frame's URL.
 */
#include "CullingController.h"

#include "CommandActions.h"
#include "RatingsController.h"

#include "grid/ImageCell.h"
#include "platform/Settings.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QPointer>

#include <QThread>

#include <algorithm>

namespace {

// Asked of the thumbnail pipeline at once: half its threads, so that the
// cells on screen, asked for meanwhile, find the other half free.
int measuresInFlight()
{
    // For example, 8 ideal threads gives 4; 1 gives 0, which is raised to 1.
    return std::max(1, QThread::idealThreadCount() / 2);
}
// Answers gathered before the bursts are grouped again.
constexpr int settleMilliseconds = 400;
// After a load the cells on screen ask for their pictures first.
constexpr int measuringDelayMilliseconds = 200;

} // namespace

CullingController::CullingController(RatingsController& ratings, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_ratings(ratings)
    , m_settings(settings)
    , m_showsMarks(settings.showsCullingMarks())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &CullingController::settle);
    m_startMeasuring.setSingleShot(true);
    m_startMeasuring.setInterval(measuringDelayMilliseconds);
    connect(&m_startMeasuring, &QTimer::timeout, this, [this] {
        // This fills the pipeline up to the limit once. After that, each answer starts one more
        // request, so the count stays at the limit until the queue drains.
        while (m_inFlight.size() < measuresInFlight() && !m_toMeasure.isEmpty())
            measureNext();
    });
}

bool CullingController::setShots(const QList<ImageItem>& shots, const FileDetails& details)
{
    // m_frames is kept index-parallel to m_shots, and groupBursts relies on that.
    m_shots = shots;
    m_frames.clear();
    m_frames.reserve(shots.size());
    m_toMeasure.clear();
    m_stamps.clear();
    m_stamps.reserve(shots.size());
    QHash<QString, Measured> kept;
    for (const ImageItem& shot : shots) {
        const qint64 stamp = ImageCell::stamp(shot);
        m_stamps.insert(shot.url, stamp);
        const CaptureDate::Reading* reading = details.reading(shot);
        BurstGrouper::Frame frame;
        frame.name = shot.name;
        if (reading) {
            frame.captureTime = reading->date;
            frame.cameraBody = reading->cameraBody;
        }
        m_frames.append(frame);
        const auto measured = m_measures.constFind(shot.url);
        // A measure is kept while its stamp is unchanged. A shot already in flight with the same
        // stamp is not queued again. A changed or unmeasured shot is queued.
        if (measured != m_measures.constEnd() && measured->stamp == stamp)
            kept.insert(shot.url, *measured);
        else if (m_inFlight.value(shot.url) != stamp)
            m_toMeasure.append(shot);
    }
    m_measures = std::move(kept);
    // Reversed, so takeLast yields the shots in list order.
    std::reverse(m_toMeasure.begin(), m_toMeasure.end()); // taken from the back
    const bool stacksChanged = groupBursts();
    updateCommands();
    // Restarting the delay lets the cells on screen ask first. A new setShots inside the delay
    // postpones measuring again.
    m_startMeasuring.start();
    return stacksChanged;
}

void CullingController::measureNext()
{
    if (m_toMeasure.isEmpty())
        return;
    const ImageItem shot = m_toMeasure.takeLast();
    const qint64 stamp = ImageCell::stamp(shot);
    // The in-flight stamp is recorded, so a setShots arriving before the answer does not queue the
    // shot twice.
    m_inFlight.insert(shot.url, stamp);
    QPointer<CullingController> self(this);
    ThumbnailProvider::shared().requestMeasures(
        shot.url, bucket(), stamp, [self, url = shot.url, stamp](std::optional<ImageMeasures> measures) {
            if (!self)
                return;
            self->m_inFlight.remove(url);
            // Kept while the folder still shows that version of the file.
            if (measures && self->m_stamps.value(url, -1) == stamp)
                self->m_measures.insert(url, Measured{stamp, *measures});
            // The timer is started only when idle. It therefore fires 400 ms after the first
            // answer of a run rather than being pushed back by each answer.
            if (!self->m_settle.isActive())
                self->m_settle.start();
            // The chain continues even when the answer failed or was discarded.
            self->measureNext();
        });
}

void CullingController::settle()
{
    const bool stacksChanged = groupBursts();
    updateCommands();
    emit measuresChanged();
    if (stacksChanged)
        emit this->stacksChanged();
}

// Copies the current measures into each frame (clearing frames without one), regroups, and
// rebuilds the URL-to-stack index. Returns whether the stacks differ from before.
bool CullingController::groupBursts()
{
    for (qsizetype i = 0; i < m_shots.size(); ++i) {
        const auto measured = m_measures.constFind(m_shots[i].url);
        if (measured == m_measures.constEnd())
            m_frames[i].measures.reset();
        else
            m_frames[i].measures = BurstGrouper::Measures{measured->measures.hash, measured->measures.focus,
                                                          measured->measures.isClipped()};
    }
    QList<Stack> stacks;
    QHash<QString, qsizetype> stackOf;
    for (const BurstGrouper::Burst& burst : BurstGrouper::group(m_frames, &areAlike)) {
        Stack stack;
        for (const qsizetype frame : burst.frames) {
            stack.frames.append(m_shots[frame].url);
            // The value is the index this stack will take once appended.
            stackOf.insert(m_shots[frame].url, stacks.size());
        }
        stack.best = m_shots[burst.best].url;
        stacks.append(stack);
    }
    const bool changed = stacks != m_stacks;
    m_stacks = std::move(stacks);
    m_stackOf = std::move(stackOf);
    // A stack stays open while its best frame stays its best.
    QSet<QString> open;
    for (const Stack& stack : m_stacks)
        if (m_openStacks.contains(stack.best))
            open.insert(stack.best);
    m_openStacks = std::move(open);
    return changed;
}

std::optional<ImageMeasures> CullingController::measuresOf(const QString& url) const
{
    const auto measured = m_measures.constFind(url);
    return measured == m_measures.constEnd() ? std::nullopt : std::optional(measured->measures);
}

std::optional<QPointF> CullingController::sharpestRegionOf(const QString& url) const
{
    const std::optional<ImageMeasures> measures = measuresOf(url);
    return measures ? std::optional(measures->sharpest) : std::nullopt;
}

// A shot outside any stack is judged on its own measures. A shot in a stack is judged against its
// best frame's focus, and is never blurry while the best frame is unmeasured.
bool CullingController::isBlurry(const QString& url) const
{
    const std::optional<ImageMeasures> measures = measuresOf(url);
    if (!measures)
        return false;
    const auto stack = m_stackOf.constFind(url);
    if (stack == m_stackOf.constEnd())
        return measures->isBlurry();
    const std::optional<ImageMeasures> best = measuresOf(m_stacks[*stack].best);
    return best && ImageMeasures::isBlurryBeside(measures->focus, best->focus);
}

// Only the best frame of a closed stack carries the stack's size. Every frame of an open stack is
// flagged as being in it instead.
CullingMarks CullingController::marksOf(const ImageItem& shot) const
{
    CullingMarks marks;
    const std::optional<ImageMeasures> measures = measuresOf(shot.url);
    if (measures) {
        marks.blurry = isBlurry(shot.url);
        marks.clippedHigh = measures->highlightsClipped();
        marks.clippedLow = measures->shadowsClipped();
    }
    const auto stack = m_stackOf.constFind(shot.url);
    if (stack != m_stackOf.constEnd()) {
        const Stack& burst = m_stacks[*stack];
        marks.best = burst.best == shot.url;
        if (m_openStacks.contains(burst.best))
            marks.inOpenStack = true;
        else if (marks.best)
            marks.stackCount = int(burst.frames.size());
    }
    return marks;
}

// Removes the non-best frames of closed stacks; shots in no stack and all frames of open stacks
// stay.
void CullingController::foldStacks(QList<ImageItem>& shots) const
{
    if (m_stacks.isEmpty())
        return;
    shots.removeIf([this](const ImageItem& shot) {
        const auto stack = m_stackOf.constFind(shot.url);
        if (stack == m_stackOf.constEnd())
            return false;
        const Stack& burst = m_stacks[*stack];
        return burst.best != shot.url && !m_openStacks.contains(burst.best);
    });
}

void CullingController::toggleStack(const QString& url)
{
    const auto stack = m_stackOf.constFind(url);
    if (stack == m_stackOf.constEnd())
        return;
    const QString& best = m_stacks[*stack].best;
    // remove returns false when the stack was closed, so the stack is opened in that case: a
    // toggle.
    if (!m_openStacks.remove(best))
        m_openStacks.insert(best);
    emit stacksChanged();
}

// For a shot in a closed stack, its best frame stands in for it; otherwise the shot stands for
// itself.
QString CullingController::shownFor(const QString& url) const
{
    const auto stack = m_stackOf.constFind(url);
    if (stack == m_stackOf.constEnd())
        return url;
    const QString& best = m_stacks[*stack].best;
    return m_openStacks.contains(best) ? url : best;
}

void CullingController::connectCommands(CommandActions& actions)
{
    m_actions = &actions;
    actions.showCullingMarks->setChecked(m_showsMarks);
    connect(actions.showCullingMarks, &QAction::toggled, this, [this](bool on) {
        m_showsMarks = on;
        m_settings.setShowsCullingMarks(on);
        emit measuresChanged();
    });
    connect(actions.rejectBlurry, &QAction::triggered, this,
            [this] { rejectFrames([this](const QString& url, const Stack*) { return isBlurry(url); }); });
    connect(actions.keepBestOfBursts, &QAction::triggered, this,
            [this] { rejectFrames([](const QString& url, const Stack* stack) { return stack && stack->best != url; }); });
    updateCommands();
}

void CullingController::rejectFrames(const std::function<bool(const QString& url, const Stack* stack)>& rejects)
{
    QList<QString> files;
    for (const ImageItem& shot : m_shots) {
        const auto stack = m_stackOf.constFind(shot.url);
        // Every file of a chosen shot is collected, not only the URL.
        if (rejects(shot.url, stack == m_stackOf.constEnd() ? nullptr : &m_stacks[*stack]))
            files += shot.files();
    }
    // All the files go in a single apply call.
    m_ratings.apply(-1, files); // one step of the history
}

void CullingController::updateCommands()
{
    // Before connectCommands there are no actions to update.
    if (!m_actions)
        return;
    m_actions->rejectBlurry->setEnabled(std::any_of(m_shots.begin(), m_shots.end(),
                                                    [this](const ImageItem& shot) { return isBlurry(shot.url); }));
    m_actions->keepBestOfBursts->setEnabled(!m_stacks.isEmpty());
}
