#pragma once

#include "AsyncLoader.h"

#include "platform/BoundedCache.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PriorityWorkQueue;

// The full-size image of the image on show, for 100 %. Once an image has been
// on screen for a moment without the user moving on, it is decoded in the
// background, so that zooming in finds it ready; asked for before that, it is
// decoded at once. A full decode cannot be stopped inside the decoder, so the
// background never runs more than one; an answer for an image the user has
// left is dropped. The last two are kept: they are big. Main thread, except
// the decoders.
class FullImageLoader : public QObject {
    Q_OBJECT

public:
    using Decoder = std::function<std::optional<QImage>(const QString& path)>;

    // How long an image is looked at before its full-size decode begins.
    static constexpr std::chrono::milliseconds dwellTime{400};
    // The image on show and one to step back to.
    static constexpr qsizetype keptCountLimit = 2;
    static constexpr qint64 keptCostLimit = 768ll * 1024 * 1024;

    // Decodes run on `queue` at `priority`.
    FullImageLoader(Decoder decoder, PriorityWorkQueue& queue, int priority, QObject* parent = nullptr);

    // `url` is on show now (empty: nothing is). What was wanted for the image
    // before is dropped, and its dwell ends.
    void setShown(const QString& url);
    // The image on show is on screen: the dwell begins.
    void startDwell();
    // Gives the full image on show to `onFullImage`: at once when it is kept,
    // else when it has decoded.
    void request();
    // Forgets everything kept (the preview closed).
    void clear();

    bool isKept(const QString& url) const { return m_kept->contains(url); }
    qsizetype keptCount() const { return m_kept->count(); }
    // Full decodes started and not yet answered.
    qsizetype pendingCount() const { return m_inFlight.size(); }

    // The full image of the image on show; null when it does not decode.
    std::function<void(const QString& url, const QImage& image)> onFullImage;

private:
    void resetKept();
    void dwelled();
    void startDwellDecodeIfDue();
    void startDecode(const QString& url);
    void decoded(const QString& url, const std::optional<QImage>& image);

    const Decoder m_decoder;
    PriorityWorkQueue& m_queue;
    const int m_priority;
    QString m_shown;
    // Counts the images put on show, so a queued decode of one left behind is skipped.
    std::shared_ptr<std::atomic<quint64>> m_shownToken = std::make_shared<std::atomic<quint64>>(0);
    bool m_dwelled = false;
    bool m_wanted = false;
    QTimer m_dwell;
    QSet<QString> m_inFlight;
    std::unique_ptr<BoundedCache<QString, QImage>> m_kept;
    AsyncLoader m_loads{this};
};
