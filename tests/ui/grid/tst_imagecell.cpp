/*
 * Tests ImageCell, which asks a thumbnail source for a file's picture and hands the answers to its
 * ImageCellView, and tests the view's painting by sampling pixels of view.snapshot(1).
 * FakeThumbnails records each request with its completion instead of answering it. A test
 * therefore decides when, in what order and with what image a request is answered, including after
 * the cell was reused or destroyed. A request is identified by file, size bucket and stamp.
 * prepareForReuse followed by configure starts a new request, and answers to earlier ones are
 * dropped. Quick pictures come through a second channel and may show until the real thumbnail
 * fades in.
 */
#include "grid/GridPixmaps.h"
#include "grid/ImageCell.h"
#include "grid/ImageCellView.h"
#include "LabelMark.h"
#include "Strings.h"
#include "SystemColors.h"

#include <QWidget>
#include <QtTest>

#include <chrono>

Q_DECLARE_METATYPE(CullingMarks)

namespace {

// One request as the fake saw it. The completion is kept so a test can call it later, any number
// of times.
struct PendingRequest {
    QString url;
    int bucket;
    qint64 stamp;
    ThumbnailSource::Completion completion;
};

// A thumbnail service that answers only when the test says so.
struct FakeThumbnails {
    // Full-thumbnail requests, in the order cells made them.
    QList<PendingRequest> pending;
    // Quick-picture requests, kept apart so the two channels can be answered independently.
    QList<PendingRequest> quick;
    // Synchronous lookups: a hit lets a cell show a picture without making that request.
    QHash<QString, QImage> memory;
    QHash<QString, QImage> quickMemory;

    // The four callables are, in order, memory lookup, thumbnail request, quick memory lookup and
    // quick request. They capture this, so the fake must outlive the returned source and any cell
    // that uses it.
    ThumbnailSource source()
    {
        return {[this](const QString& url, int, qint64) { return memory.value(url); },
                [this](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
                    pending.append({url, bucket, stamp, std::move(completion)});
                },
                [this](const QString& url, int, qint64) { return quickMemory.value(url); },
                [this](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
                    quick.append({url, bucket, stamp, std::move(completion)});
                }};
    }
};

// Every item lives under /p/, so the quick request for a.jpg carries /p/a.jpg. The 1000 ms default
// is the stamp the other-version row changes to 2000.
ImageItem item(const QString& name, qint64 ms = 1000)
{
    return ImageItem::fromFile(QStringLiteral("/p/") + name, Timestamp(std::chrono::milliseconds(ms)));
}

// A solid colour, so any pixel of the square reads back that colour once the picture is fully
// shown.
QImage solid(Qt::GlobalColor colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The colour in the middle of the cell's square, as painted now.
QColor centreOf(ImageCellView& view)
{
    return view.snapshot(1).toImage().pixelColor(view.thumbnailRect().center());
}

QImage picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

} // namespace

class ImageCellTest : public QObject {
    Q_OBJECT

private slots:
    void lateAnswersForAnotherRequestAreDropped_data()
    {
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<int>("secondBucket");
        QTest::addColumn<qint64>("secondStamp");
        // Each row changes exactly one of file, bucket or stamp from the first request, so any one
        // difference has to make the first answer stale.
        QTest::newRow("other file") << "b.jpg" << 96 << qint64(1000);
        QTest::newRow("other size") << "a.jpg" << 128 << qint64(1000);
        QTest::newRow("other file version") << "a.jpg" << 96 << qint64(2000);
    }

    void lateAnswersForAnotherRequestAreDropped()
    {
        QFETCH(QString, secondName);
        QFETCH(int, secondBucket);
        QFETCH(qint64, secondStamp);
        QWidget host;
        FakeThumbnails thumbnails;
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);

        cell.configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        // Reuse between the two configures makes the first request stale, while both stay pending
        // in the fake.
        cell.prepareForReuse();
        cell.configure(item(secondName, secondStamp), secondBucket, 0, ColourLabel::none);
        QCOMPARE(thumbnails.pending.size(), 2);

        thumbnails.pending[0].completion(picture());
        QVERIFY(!cell.view().hasThumbnail());
        thumbnails.pending[0].completion(QImage()); // a failure for the old request is dropped too
        QVERIFY(!cell.view().showsFailure());
        thumbnails.pending[1].completion(QImage()); // unreadable: the placeholder stays, marked
        QVERIFY(!cell.view().hasThumbnail());
        QVERIFY(cell.view().showsFailure());
        // A real picture after a failure for the same request still replaces the failure mark and
        // fades in.
        thumbnails.pending[1].completion(picture());
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(cell.view().isFading());
    }

    // The quick picture shows at once, then the thumbnail fades in over it:
    // the placeholder never shows in between.
    void quickPictureShowsUntilTheThumbnailFadesInOverIt()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);
        // The frame gives thumbnailRect a size for centreOf to sample.
        cell.view().setFrame(QRect(0, 0, 106, 126));
        cell.configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        QCOMPARE(thumbnails.pending.size(), 1);
        QCOMPARE(thumbnails.quick.size(), 1);
        QCOMPARE(thumbnails.quick[0].url, QStringLiteral("/p/a.jpg"));

        thumbnails.quick[0].completion(solid(Qt::green));
        // A quick answer shows at once with no fade. It counts as a picture but not as the
        // thumbnail.
        QVERIFY(cell.view().showsQuickPicture());
        QVERIFY(cell.view().hasPicture());
        QVERIFY(!cell.view().hasThumbnail());
        QVERIFY(!cell.view().isFading());
        QCOMPARE(centreOf(cell.view()).rgb(), QColor(Qt::green).rgb());

        thumbnails.pending[0].completion(solid(Qt::red));
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(!cell.view().showsQuickPicture());
        QVERIFY(cell.view().isFading());
        const QColor fadingIn = centreOf(cell.view());
        // Red fading in over green keeps the centre mostly green early in the fade, and blue stays
        // near zero because neither colour has any.
        QVERIFY2(fadingIn.green() > 128 && fadingIn.blue() < 64, qPrintable(fadingIn.name()));
        // QTRY_VERIFY polls while the event loop runs, which lets the fade's timer finish.
        QTRY_VERIFY(!cell.view().isFading());
        QCOMPARE(centreOf(cell.view()).rgb(), QColor(Qt::red).rgb());
    }

    // Configured again (the grid reloads), a cell shows the quick picture in
    // memory at once instead of blinking through the placeholder.
    void quickPictureInMemoryShowsAtOnce()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        thumbnails.quickMemory.insert(QStringLiteral("/p/a.jpg"), solid(Qt::green));
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);
        cell.configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        // Found in quick memory, so no quick request is made, though the full thumbnail is still
        // requested.
        QVERIFY(cell.view().showsQuickPicture());
        QVERIFY(thumbnails.quick.isEmpty());
        QCOMPARE(thumbnails.pending.size(), 1);
    }

    // A quick picture never hides a thumbnail or a failure, and none leaves
    // the placeholder waiting as before.
    void quickPicturesGiveWayToTheAnswer()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);

        cell.configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        thumbnails.quick[0].completion(QImage());
        // A null quick answer leaves the cell with no picture.
        QVERIFY(!cell.view().hasPicture());
        thumbnails.pending[0].completion(solid(Qt::red));
        thumbnails.quick[0].completion(solid(Qt::green)); // late
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(!cell.view().showsQuickPicture());

        cell.prepareForReuse();
        cell.configure(item(QStringLiteral("broken.jpg")), 96, 0, ColourLabel::none);
        // Index 1 belongs to broken.jpg, the second file configured.
        thumbnails.quick[1].completion(solid(Qt::green));
        QVERIFY(cell.view().showsQuickPicture());
        thumbnails.pending[1].completion(QImage());
        // A failure removes the quick picture too, so the failure mark is not hidden under it.
        QVERIFY(!cell.view().hasPicture());
        QVERIFY(cell.view().showsFailure());

        // An answer for the cell's former file is dropped.
        cell.prepareForReuse();
        cell.configure(item(QStringLiteral("c.jpg")), 96, 0, ColourLabel::none);
        // quick[1] is still broken.jpg's request, which is stale for c.jpg.
        thumbnails.quick[1].completion(solid(Qt::green));
        QVERIFY(!cell.view().hasPicture());
    }

    void memoryHitsShowAtOnceWithoutARequest()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        thumbnails.memory.insert(QStringLiteral("/p/a.jpg"), picture());
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);
        cell.configure(item(QStringLiteral("a.jpg")), 96, 4, ColourLabel::blue);
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(!cell.view().isFading());
        // A memory hit makes no request on either channel and shows without fading.
        QVERIFY(thumbnails.pending.isEmpty());
        QVERIFY(thumbnails.quick.isEmpty());
        QCOMPARE(cell.view().name(), QStringLiteral("a.jpg"));
        QCOMPARE(cell.view().rating(), 4);
        QCOMPARE(cell.view().label(), ColourLabel::blue);
        // Set directly on the view so that reuse has something to clear.
        cell.view().setCullingMarks({.blurry = true, .stackCount = 3});

        cell.prepareForReuse();
        // Reuse clears the marks, picture, rating, label and name, so a recycled cell keeps
        // nothing from its last file.
        QCOMPARE(cell.view().cullingMarks(), CullingMarks{});
        QVERIFY(!cell.view().hasThumbnail());
        QCOMPARE(cell.view().rating(), 0);
        QCOMPARE(cell.view().label(), ColourLabel::none);
        QVERIFY(cell.view().name().isEmpty());
    }

    // With the switch off a cell looks as if it had only its stack count: the
    // count and the open burst's band say what the cell stands for, and stay.
    void cullingMarksHideWithTheSwitchButTheStackStays_data()
    {
        QTest::addColumn<CullingMarks>("marks");
        QTest::newRow("best") << CullingMarks{.best = true};
        QTest::newRow("blurry") << CullingMarks{.blurry = true};
        QTest::newRow("blown highlights") << CullingMarks{.clippedHigh = true};
        QTest::newRow("crushed shadows") << CullingMarks{.clippedLow = true};
        QTest::newRow("blurry and clipped both ways") << CullingMarks{.blurry = true, .clippedHigh = true, .clippedLow = true};
    }

    void cullingMarksHideWithTheSwitchButTheStackStays()
    {
        QFETCH(CullingMarks, marks);
        QWidget host;
        // Each call paints a fresh view, so two snapshots differ only by the arguments given.
        const auto drawn = [&host](CullingMarks marks, bool shows, ColourLabel label = ColourLabel::none) {
            ImageCellView view(&host);
            view.setFrame(QRect(0, 0, 106, 126));
            view.setThumbnail(picture(), false);
            view.setMarks(0, label);
            view.setCullingMarks(marks);
            view.setShowsCullingMarks(shows);
            return view.snapshot(1).toImage();
        };
        const QImage plain = drawn({}, true);
        QVERIFY(drawn(marks, true) != plain);
        // Switched off, the marks leave no pixel behind.
        QCOMPARE(drawn(marks, false), plain);
        ImageCellView probe(&host);
        probe.setFrame(QRect(0, 0, 106, 126));
        // probe only supplies the dot and count rectangles. It needs a stack count because without
        // one stackCountRect is empty.
        probe.setCullingMarks({.stackCount = 7});
        // The marks stand clear of the colour label's dot and of the count.
        const QRect dot = probe.colourLabelRect();
        QCOMPARE(drawn(marks, true, ColourLabel::red).copy(dot), drawn({}, true, ColourLabel::red).copy(dot));

        CullingMarks stacked = marks;
        stacked.stackCount = 7;
        const QImage countOnly = drawn({.stackCount = 7}, true);
        const QRect count = probe.stackCountRect();
        // The count itself draws something, otherwise the equalities below would hold trivially.
        QVERIFY(countOnly.copy(count) != plain.copy(count));
        // The marks do not paint over the count.
        QCOMPARE(drawn(stacked, true).copy(count), countOnly.copy(count));
        QVERIFY(drawn(stacked, true) != countOnly);
        // Switched off, a stacked cell looks exactly like one with only the count.
        QCOMPARE(drawn(stacked, false), countOnly);

        CullingMarks opened = marks;
        opened.inOpenStack = true;
        // inOpenStack ignores the switch: with the other marks off, the cell matches one that
        // shows only the open-stack band.
        QCOMPARE(drawn(opened, false), drawn({.inOpenStack = true}, true));
        QVERIFY(drawn(opened, false) != plain);
    }

    void thumbnailsFillTheSquareOverTheCellsBackground_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("plain") << false;
        QTest::newRow("selected") << true;
    }

    void thumbnailsFillTheSquareOverTheCellsBackground()
    {
        QFETCH(bool, selected);
        QWidget host;
        ImageCellView view(&host);
        view.setFrame(QRect(0, 0, 106, 126));
        view.setShowsSelection(selected);
        const QColor background = selected ? host.palette().color(QPalette::Highlight) : host.palette().color(QPalette::Window);
        // Left half transparent, right half red; wider than the square, so it is cropped.
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        view.setThumbnail(image, false);
        const QImage cell = view.snapshot(1).toImage();
        const QRect square = view.thumbnailRect();
        // The 200 × 100 image is cropped to the square and keeps part of both halves. So 20 pixels
        // in from the left shows the background through the transparent half, and 20 pixels in
        // from the right is red.
        QCOMPARE(cell.pixelColor(square.left() + 20, square.center().y()).rgb(), background.rgb());
        QCOMPARE(cell.pixelColor(square.right() - 20, square.center().y()).rgb(), QColor(Qt::red).rgb());
        // The corner outside the rounding shows the background, not the picture.
        QCOMPARE(cell.pixelColor(square.right(), square.top()).rgb(), background.rgb());
    }

    void answersAfterTheCellIsGoneDoNothing()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        const ThumbnailSource source = thumbnails.source();
        // Held in a unique_ptr so the cell can be destroyed while its request is still pending.
        auto cell = std::make_unique<ImageCell>(&host, &source);
        cell->configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        cell.reset();
        thumbnails.pending[0].completion(picture()); // must not touch the deleted cell
        // Running the stale completion made no new request.
        QCOMPARE(thumbnails.pending.size(), 1);
    }

    void stampRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("exact") << qint64(1'000'000'000) << qint64(1000);
        // 1 499 999 ns is 1.499999 ms, just under the half, so it rounds down to 1.
        QTest::newRow("just under a half") << qint64(1'499'999) << qint64(1);
        QTest::newRow("half") << qint64(1'500'000) << qint64(2);
        // −1.5 ms rounds away from zero to −2, not up to −1.
        QTest::newRow("negative half") << qint64(-1'500'000) << qint64(-2);
        QTest::newRow("negative under a half") << qint64(-1'400'000) << qint64(-1);
    }

    void stampRoundsHalvesAwayFromZero()
    {
        QFETCH(qint64, nanoseconds);
        QFETCH(qint64, expected);
        ImageItem image = item(QStringLiteral("a.jpg"));
        image.modificationDate = Timestamp(std::chrono::nanoseconds(nanoseconds));
        QCOMPARE(ImageCell::stamp(image), expected);
    }

    void unreadableFilesLookDifferentFromLoadingOnes()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        const ThumbnailSource source = thumbnails.source();
        ImageCell loading(&host, &source);
        ImageCell failed(&host, &source);
        // loading is configured first, so pending[0] is its request and pending[1] belongs to
        // failed.
        for (ImageCell* cell : {&loading, &failed}) {
            cell->view().setFrame(QRect(0, 0, 106, 126));
            cell->configure(item(QStringLiteral("a.jpg")), 96, 0, ColourLabel::none);
        }
        thumbnails.pending[1].completion(QImage());
        QVERIFY(!loading.view().showsFailure());
        QVERIFY(failed.view().showsFailure());

        // The loading square is an even placeholder; the failed one carries a mark in its middle.
        const QImage waiting = loading.view().snapshot(1).toImage();
        const QImage broken = failed.view().snapshot(1).toImage();
        const QRect square = loading.view().thumbnailRect();
        const QRgb placeholder = waiting.pixel(square.center());
        int differing = 0;
        // Eight pixels are trimmed from each side to stay clear of the square's edges.
        for (int y = square.top() + 8; y < square.bottom() - 8; ++y) {
            for (int x = square.left() + 8; x < square.right() - 8; ++x) {
                QCOMPARE(waiting.pixel(x, y), placeholder);
                differing += broken.pixel(x, y) != placeholder;
            }
        }
        // More than 60 differing pixels inside the trimmed square count as a visible mark.
        QVERIFY2(differing > 60, qPrintable(QString::number(differing)));

        // A cell reused for another file forgets the failure.
        failed.prepareForReuse();
        failed.configure(item(QStringLiteral("b.jpg")), 96, 0, ColourLabel::none);
        QVERIFY(!failed.view().showsFailure());
    }

    void badgeShowsFilledThenOutlinedStars()
    {
        QWidget host;
        ImageCellView view(&host);
        view.setFrame(QRect(0, 0, 106, 126));
        view.setMarks(3, ColourLabel::none);
        const QImage cell = view.snapshot(1).toImage();
        const QRect badge = view.badgeRect();
        QVERIFY(view.thumbnailRect().contains(badge));
        // Per star box (12 pixels, 1.5 apart, centred on the plate): how many
        // pixels are light. Filled stars are solid, outlined ones thin but plainly there.
        const int star = GridPixmaps::badgeStarSize;
        // Five stars and four 1.5-pixel gaps take 5 × 12 + 6 = 66 pixels, centred on the badge,
        // and first is where that run starts.
        const qreal first = badge.left() + (badge.width() - (5 * star + 4 * 1.5)) / 2;
        const int top = badge.top() + (badge.height() - star) / 2;
        QList<int> white;
        for (int i = 0; i < 5; ++i) {
            const int left = qRound(first + i * (star + 1.5));
            int count = 0;
            for (int y = top; y < top + star; ++y)
                for (int x = left; x < left + star; ++x)
                    count += qGray(cell.pixel(x, y)) > 150;
            white.append(count);
        }
        for (int i = 0; i < 3; ++i)
            QVERIFY2(white[i] * 2 > white[4] * 3 && white[i] > 30, qPrintable(QString::number(white[i])));
        // The outlined fourth and fifth stars need only more than 8 light pixels, enough to prove
        // the outline is drawn.
        QVERIFY2(white[3] > 8 && white[4] > 8, qPrintable(QString::number(white[4])));
    }

    void rejectedCellsAreDimmedWithACross_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void rejectedCellsAreDimmedWithACross()
    {
        QFETCH(bool, dark);
        QWidget host;
        if (dark)
            host.setPalette(SystemColors::darkPalette());
        const auto draw = [&host](int rating) {
            ImageCellView view(&host);
            view.setFrame(QRect(0, 0, 106, 126));
            QImage image(96, 96, QImage::Format_RGB32);
            image.fill(QColor(200, 170, 120));
            view.setThumbnail(image, false);
            view.setMarks(rating, ColourLabel::none);
            return std::pair(view.snapshot(1).toImage(), view.badgeRect());
        };
        // Rating 2, a kept cell, is compared with −1, rejected, on the same mid-tone picture.
        const auto [kept, badge] = draw(2);
        const auto [rejected, sameBadge] = draw(-1);
        // Below the badge, where nothing but the picture is drawn.
        const QRect picture(10, badge.bottom() + 4, 86, 40);
        const auto lightness = [&picture](const QImage& image) {
            qint64 sum = 0;
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                for (int x = picture.left(); x <= picture.right(); ++x)
                    sum += qGray(image.pixel(x, y));
            return sum / (picture.width() * picture.height());
        };
        // Rejection must at least halve the mean grey value of that region.
        QVERIFY2(lightness(rejected) * 2 < lightness(kept), qPrintable(QStringLiteral("%1 vs %2").arg(lightness(rejected)).arg(lightness(kept))));

        // A cross on a round plate at the badge's right end, and no stars before it.
        const QRect plate(badge.right() + 1 - badge.height(), badge.top(), badge.height(), badge.height());
        const auto lightPixels = [](const QImage& image, const QRect& area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qGray(image.pixel(x, y)) > 200;
            return count;
        };
        QVERIFY2(lightPixels(rejected, plate) > 12, qPrintable(QString::number(lightPixels(rejected, plate))));
        QVERIFY(qGray(rejected.pixel(plate.center())) > 240); // the arms cross in the middle
        // The rest of the badge, less the plate and a 2-pixel gap, has no light pixel, so no stars
        // are drawn.
        QCOMPARE(lightPixels(rejected, QRect(badge.left(), badge.top(), badge.width() - plate.width() - 2, badge.height())), 0);
    }

    // The label's dot keeps its colour and its edge at the smallest size, on a
    // white picture and on the placeholder, in both appearances.
    void labelDotReadsAtTheSmallestSize_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("label");
        // One row per appearance and per label from red through purple, relying on those labels'
        // values being consecutive.
        for (const bool dark : {false, true})
            for (int label = int(ColourLabel::red); label <= int(ColourLabel::purple); ++label)
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(ColourLabels::englishName(ColourLabel(label))))
                    << dark << label;
    }

    void labelDotReadsAtTheSmallestSize()
    {
        QFETCH(bool, dark);
        QFETCH(int, label);
        QWidget host;
        if (dark)
            host.setPalette(SystemColors::darkPalette());
        const QColor colour = LabelMark::color(ColourLabel(label));
        for (const bool onWhite : {true, false}) {
            ImageCellView view(&host);
            view.setFrame(QRect(0, 0, 106, 126)); // the 96-pixel bucket
            if (onWhite) {
                QImage white(96, 96, QImage::Format_RGB32);
                white.fill(Qt::white);
                // Without a thumbnail, the placeholder lies under the dot.
                view.setThumbnail(white, false);
            }
            view.setMarks(0, ColourLabel(label));
            const QImage cell = view.snapshot(1).toImage();
            const QRect dot = view.colourLabelRect();
            QVERIFY(view.thumbnailRect().contains(dot));
            // The dot's centre is exactly the label's own colour, in both appearances.
            QCOMPARE(cell.pixelColor(dot.center()).rgb(), colour.rgb());
            // The white ring inside a dark rim: the dot's edge stands off a white picture.
            const int y = dot.center().y();
            // dot.left() is the dark rim, with grey below 200, and the next pixel in is the light
            // ring, above 200.
            QVERIFY2(qGray(cell.pixel(dot.left(), y)) < 200, qPrintable(QString::number(qGray(cell.pixel(dot.left(), y)))));
            QVERIFY(qGray(cell.pixel(dot.left() + 1, y)) > 200);
        }
    }

    void marksAreReadOut_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("expected");
        // The rating part comes first, and a label, when set, is appended after a full-width
        // comma.
        QTest::newRow("unrated") << 0 << int(ColourLabel::none) << "未评分";
        QTest::newRow("stars") << 3 << int(ColourLabel::none) << "3 星";
        QTest::newRow("rejected") << -1 << int(ColourLabel::none) << "已拒绝";
        QTest::newRow("rejected, red") << -1 << int(ColourLabel::red) << "已拒绝，标签：红色";
        QTest::newRow("stars, purple") << 5 << int(ColourLabel::purple) << "5 星，标签：紫色";
        QTest::newRow("unrated, yellow") << 0 << int(ColourLabel::yellow) << "未评分，标签：黄色";
    }

    void marksAreReadOut()
    {
        QFETCH(int, rating);
        QFETCH(int, label);
        QFETCH(QString, expected);
        // The read-out text comes from Strings::Marks::description alone, so no cell is built.
        QCOMPARE(Strings::Marks::description(rating, ColourLabel(label)), expected);
    }
};

QTEST_MAIN(ImageCellTest)
#include "tst_imagecell.moc"
