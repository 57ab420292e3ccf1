/*
 * Builds an in-memory data source for the grid bench and screenshots. The constructor makes one
 * ImageItem per item, with a path whose folder part is the item's index. It then groups the items
 * into either one untitled section or day sections whose sizes cycle. The view's section, header
 * and cell queries are answered from that index map. thumbnailSource serves pictures chosen by the
 * folder index and never completes a request, while prefetch only counts the paths it is given.
 */
#include "GridBenchSource.h"

#include "grid/ImageCell.h"

#include <QDate>
#include <QLinearGradient>
#include <QPainter>

GridBenchSource::GridBenchSource(Options options)
    : m_options(std::move(options))
{
    m_items.reserve(m_options.items);
    for (qsizetype i = 0; i < m_options.items; ++i) {
        const QString name = m_options.names.isEmpty()
                               ? QStringLiteral("DSC_%1.JPG").arg(i, 5, 10, QLatin1Char('0'))
                               : m_options.names[i % m_options.names.size()];
        // The index becomes the folder, as in /photos/4/NAME, and thumbnailSource reads it back to
        // choose a picture. Stamps rise by one per item.
        m_items.append(ImageItem::fromFile(QStringLiteral("/photos/%1/%2").arg(i).arg(name),
                                           Timestamps::fromUnix(1'700'000'000 + i, 0)));
    }
    if (!m_options.dated) {
        // One untitled group that starts at 0 and covers every item.
        m_map.groups.append({QString(), 0, m_options.items});
        return;
    }
    // Days of very different sizes, as a real shoot gives them.
    static constexpr qsizetype daySizes[] = {37, 120, 8, 260, 64, 15, 190, 3, 88};
    QDate day(2024, 5, 1);
    for (qsizetype start = 0, n = 0; start < m_options.items; ++n) {
        // The last day is cut to what remains. With 200 items the days hold 37, 120, 8 and 35.
        const qsizetype count = std::min(daySizes[n % std::size(daySizes)], m_options.items - start);
        // Titles use Chinese date formatting, and each section is one day earlier than the one
        // before.
        m_map.groups.append({QLocale(QLocale::Chinese, QLocale::China).toString(day, QStringLiteral("yyyy年M月d日")), start, count});
        start += count;
        day = day.addDays(-1);
    }
}

ThumbnailSource GridBenchSource::thumbnailSource() const
{
    ThumbnailSource source;
    // Captured by value so the callbacks keep working after this source is gone.
    const QList<QImage> thumbnails = m_options.thumbnails;
    const int missingEvery = m_options.missingEvery;
    source.cached = [thumbnails, missingEvery](const QString& url, int, qint64 stamp) {
        if (thumbnails.isEmpty() || (missingEvery > 0 && stamp % missingEvery == 0))
            return QImage();
        // Section 2 of /photos/4/NAME is "4", because the text before the first slash is section
        // 0. With 48 thumbnails, item 4 gets thumbnails[4] and item 50 gets thumbnails[2].
        return thumbnails[url.section(QLatin1Char('/'), 2, 2).toLongLong() % thumbnails.size()];
    };
    // Misses stay misses: the placeholder is what the bench and screenshots should show for them.
    source.request = [](const QString&, int, qint64, ThumbnailSource::Completion) {};
    return source;
}

qsizetype GridBenchSource::numberOfItems(qsizetype section) const
{
    // A section outside the map has 0 items.
    return section >= 0 && section < m_map.groups.size() ? m_map.groups[section].count : 0;
}

QString GridBenchSource::headerTitle(qsizetype section) const
{
    return section >= 0 && section < m_map.groups.size() ? m_map.groups[section].title : QString();
}

int GridBenchSource::headerHeight(qsizetype section) const
{
    // Only dated sections have a header, 30 tall; the single undated section has none.
    return m_options.dated && section >= 0 && section < m_map.groups.size() ? 30 : 0;
}

void GridBenchSource::configureCell(ImageCell& cell, const GridIndexPath& path)
{
    const std::optional<qsizetype> flat = m_map.flatIndex(path);
    // A path the map cannot place leaves the cell as it was.
    if (!flat)
        return;
    // A culled folder's mix: some stars, a few rejects, a few colour labels.
    static constexpr int ratings[] = {0, 0, 3, 0, 5, -1, 0, 1, 0, 4, 0, -1, 2};
    static constexpr ColourLabel labels[] = {ColourLabel::none, ColourLabel::red,    ColourLabel::none,
                                             ColourLabel::none, ColourLabel::green,  ColourLabel::none,
                                             ColourLabel::none, ColourLabel::yellow, ColourLabel::none,
                                             ColourLabel::blue, ColourLabel::none};
    // The ratings (13 entries) and labels (11) cycle at different lengths, so a rating–label pair
    // repeats only every 143 items.
    cell.configure(m_items[*flat], m_options.bucket, ratings[*flat % std::size(ratings)],
                   labels[*flat % std::size(labels)]);
}

QImage GridBenchSource::syntheticThumbnail(int seed, int shortSide)
{
    // Every fifth seed (4, 9, 14, …) gives a portrait picture.
    const bool portrait = seed % 5 == 4;
    // The long side is 3:2 of the short one, so 176 gives 264.
    const int longSide = shortSide * 3 / 2;
    QImage image(portrait ? shortSide : longSide, portrait ? longSide : shortSide, QImage::Format_RGB32);
    QPainter painter(&image);
    // Hues step 47 degrees per seed, wrapping at 360.
    const int hue = (seed * 47) % 360;
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 80, 160));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 140, 90));
    // The ground fills the lower third; the +1 covers the row that integer division can leave
    // uncovered.
    painter.drawRect(0, image.height() * 2 / 3, image.width(), image.height() / 3 + 1);
    painter.setBrush(QColor(255, 240, 200));
    const int sun = image.height() / 5;
    // The sun's centre moves across eighths of the width as seed % 7 changes, and its radius is a
    // fifth of the height.
    painter.drawEllipse(QPoint(image.width() * (seed % 7 + 1) / 8, image.height() / 3), sun, sun);
    return image;
}
