// lumetta-bench preview DIR [--size WxH] [--samples N]
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "decoding/DecodeWorkerPool.h"
#include "preview/PreviewImageLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The preview's loader as the window drives it, with each sharp image put into
// a screen-size frame as the canvas paints it.
class PreviewDriver {
public:
    PreviewDriver(const QStringList& files, QSize screen)
        : m_frame(screen, QImage::Format_RGB32)
    {
        m_loader = std::make_unique<PreviewImageLoader>(
            [](const QString& path, QSize target) { return DecodeWorkerPool::shared().screenImage(path, target); },
            [](const QString& path) { return DecodeWorkerPool::shared().fullImage(path); },
            [](const QString& path, QPointF center, QSize size) {
                return DecodeWorkerPool::shared().fullImageRegion(path, center, size);
            });
        m_loader->setTarget(screen);
        m_loader->setItems(files);
        m_loader->onScreenImage = [this](const QString&, const QImage& image) {
            paint(image);
            m_arrived = true;
        };
    }

    // Milliseconds from the key press to the sharp frame of `index`.
    double show(qsizetype index)
    {
        QElapsedTimer timer;
        timer.start();
        m_arrived = false;
        if (const std::optional<QImage> cached = m_loader->show(index)) {
            paint(*cached);
            m_arrived = true;
        }
        while (!m_arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return timer.nsecsElapsed() / 1e6;
    }

    // Lets the neighbours finish decoding.
    void settle()
    {
        m_loader->waitForDecodes();
        while (m_loader->pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    const PreviewImageLoader& loader() const { return *m_loader; }

private:
    void paint(const QImage& image)
    {
        QPainter painter(&m_frame);
        painter.fillRect(m_frame.rect(), QColor(18, 18, 20));
        QRect fitted(QPoint(), image.size());
        fitted.moveCenter(m_frame.rect().center());
        painter.drawImage(fitted, image);
    }

    QImage m_frame;
    bool m_arrived = false;
    std::unique_ptr<PreviewImageLoader> m_loader;
};

int previewCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const QStringList sizeText =
        BenchSupport::takeOption(args, QStringLiteral("--size")).value_or(QStringLiteral("2560x1440")).split(QLatin1Char('x'));
    const int samples = BenchSupport::takeOption(args, QStringLiteral("--samples")).value_or(QStringLiteral("7")).toInt();
    const QSize screen(sizeText.value(0).toInt(), sizeText.value(1).toInt());
    if (args.size() != 1 || screen.isEmpty() || samples <= 0) {
        std::fprintf(stderr, "preview: DIR [--size WxH] [--samples N]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    DecodeWorkerPool::shared().startAll(); // once per app run: not measured
    const qsizetype count = files.size();
    if (count < 12) {
        std::fprintf(stderr, "preview: needs at least 12 images\n");
        return 1;
    }

    std::vector<double> open, preloaded, cold;
    for (int sample = 0; sample < samples; ++sample) {
        // A fresh preview opened on an image nothing has decoded yet.
        const qsizetype start = (sample * 5) % (count - 11);
        PreviewDriver driver(files, screen);
        open.push_back(driver.show(start));
        driver.settle();
        // The next image was decoded in the background while the user looked.
        preloaded.push_back(driver.show(start + 1));
        driver.settle();
        // A jump past the preloaded neighbours: one screen-size decode on the key press.
        cold.push_back(driver.show(start + 10));
        driver.settle();
    }

    // Paging through the whole folder: the cache holds a handful whatever the folder's size.
    PreviewDriver driver(files, screen);
    qsizetype cachedMax = 0;
    qint64 cachedBytesMax = 0;
    for (qsizetype i = 0; i < count; ++i) {
        driver.show(i);
        driver.settle();
        cachedMax = std::max(cachedMax, driver.loader().cachedCount());
        cachedBytesMax = std::max(cachedBytesMax, driver.loader().cachedBytes());
    }

    std::printf("images=%lld size=%dx%d samples=%d open_ms=%.1f next_preloaded_ms=%.2f next_cold_ms=%.1f "
                "cache_max_images=%lld cache_max_mb=%.1f peak_rss_mb=%.1f\n",
                static_cast<long long>(count), screen.width(), screen.height(), samples, median(open),
                median(preloaded), median(cold), static_cast<long long>(cachedMax), cachedBytesMax / 1048576.0,
                BenchSupport::peakRssMb());
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("preview", "DIR [--size WxH] [--samples N]", previewCommand);
