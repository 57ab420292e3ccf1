#pragma once

#include "FileDetails.h"

#include "analysis/ImageMeasures.h"
#include "library/BurstGrouper.h"
#include "library/CullingMarks.h"
#include "library/ImageItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class CommandActions;
class RatingsController;
class Settings;

// The culling help: every shot of the folder measured (focus, exposure,
// likeness) where its thumbnail is made, its bursts found, and the marks,
// stacks and commands built on them. A closed stack stands for its best
// frame: marks, export and the Trash reach that frame only, as a cell of its
// own would. Main thread only.
class CullingController : public QObject {
    Q_OBJECT

public:
    CullingController(RatingsController& ratings, Settings& settings, QObject* parent = nullptr);

    // The grid's thumbnail size: measuring makes the thumbnails the grid will ask for.
    std::function<int()> bucket = [] { return 96; };

    // The folder's shots and what their files tell (capture times, camera
    // bodies): the new ones are measured, and all grouped into bursts again.
    // The caller shows them (whether the stacks changed says if it must show
    // them again); later measures are told of by the signals.
    bool setShots(const QList<ImageItem>& shots, const FileDetails& details);

    // What the shot's cell shows; a closed stack's count on its best frame.
    CullingMarks marksOf(const ImageItem& shot) const;
    std::optional<ImageMeasures> measuresOf(const QString& url) const;
    // Where the image is sharpest, as fractions of its width and height; none before it is measured.
    std::optional<QPointF> sharpestRegionOf(const QString& url) const;
    bool showsMarks() const { return m_showsMarks; }
    // Leaves out the frames of closed stacks but their best.
    void foldStacks(QList<ImageItem>& shots) const;
    // Opens the stack the shot belongs to, or closes it; nothing for a shot in none.
    void toggleStack(const QString& url);
    // The shot whose cell shows `url`: the best frame of the closed stack that hides it, else itself.
    QString shownFor(const QString& url) const;

    // Takes over the commands that reject frames and the marks switch.
    void connectCommands(CommandActions& actions);

signals:
    // Measures came in: the marks on cells, and what filters or sorts on them.
    void measuresChanged();
    // Bursts formed or changed, or a stack opened or closed: the visible items change.
    void stacksChanged();

private:
    struct Measured {
        qint64 stamp = 0;
        ImageMeasures measures;
    };
    struct Stack {
        QList<QString> frames; // urls of its shots, in capture order
        QString best;
        bool operator==(const Stack&) const = default;
    };

    void measureNext();
    // Groups the bursts again; whether the stacks changed.
    bool groupBursts();
    void settle();
    bool isBlurry(const QString& url) const;
    void rejectFrames(const std::function<bool(const QString& url, const Stack* stack)>& rejects);
    void updateCommands();

    RatingsController& m_ratings;
    Settings& m_settings;
    CommandActions* m_actions = nullptr;
    bool m_showsMarks;

    QList<ImageItem> m_shots;
    QList<BurstGrouper::Frame> m_frames; // one per shot, the measures filled in by regroup()
    QHash<QString, Measured> m_measures; // by the shot's url
    QHash<QString, qint64> m_stamps;     // the version of each shot's file (ImageCell::stamp)
    QList<ImageItem> m_toMeasure;        // not asked yet, in the folder's order
    QHash<QString, qint64> m_inFlight;   // asked, with the version asked for
    QTimer m_startMeasuring;  // the first requests wait for the cells on screen
    QTimer m_settle;          // gathers answers into one regrouping

    QList<Stack> m_stacks;
    QHash<QString, qsizetype> m_stackOf; // shot url → its stack
    QSet<QString> m_openStacks;          // by best frame
};
