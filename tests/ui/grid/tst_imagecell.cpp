#include "grid/GridPixmaps.h"
#include "grid/ImageCell.h"
#include "grid/ImageCellView.h"

#include <QWidget>
#include <QtTest>

#include <chrono>

namespace {

struct PendingRequest {
    QString url;
    int bucket;
    qint64 stamp;
    ThumbnailSource::Completion completion;
};

// A thumbnail service that answers only when the test says so.
struct FakeThumbnails {
    QList<PendingRequest> pending;
    QHash<QString, QImage> memory;

    ThumbnailSource source()
    {
        return {[this](const QString& url, int, qint64) { return memory.value(url); },
                [this](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
                    pending.append({url, bucket, stamp, std::move(completion)});
                }};
    }
};

ImageItem item(const QString& name, qint64 ms = 1000)
{
    return ImageItem::fromFile(QStringLiteral("/p/") + name, Timestamp(std::chrono::milliseconds(ms)));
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

        cell.configure(item(QStringLiteral("a.jpg")), 96, 0);
        cell.prepareForReuse();
        cell.configure(item(secondName, secondStamp), secondBucket, 0);
        QCOMPARE(thumbnails.pending.size(), 2);

        thumbnails.pending[0].completion(picture());
        QVERIFY(!cell.view().hasThumbnail());
        thumbnails.pending[0].completion(QImage()); // a failure for the old request is dropped too
        QVERIFY(!cell.view().showsFailure());
        thumbnails.pending[1].completion(QImage()); // unreadable: the placeholder stays, marked
        QVERIFY(!cell.view().hasThumbnail());
        QVERIFY(cell.view().showsFailure());
        thumbnails.pending[1].completion(picture());
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(cell.view().isFading());
    }

    void memoryHitsShowAtOnceWithoutARequest()
    {
        QWidget host;
        FakeThumbnails thumbnails;
        thumbnails.memory.insert(QStringLiteral("/p/a.jpg"), picture());
        const ThumbnailSource source = thumbnails.source();
        ImageCell cell(&host, &source);
        cell.configure(item(QStringLiteral("a.jpg")), 96, 4);
        QVERIFY(cell.view().hasThumbnail());
        QVERIFY(!cell.view().isFading());
        QVERIFY(thumbnails.pending.isEmpty());
        QCOMPARE(cell.view().name(), QStringLiteral("a.jpg"));
        QCOMPARE(cell.view().rating(), 4);

        cell.prepareForReuse();
        QVERIFY(!cell.view().hasThumbnail());
        QCOMPARE(cell.view().rating(), 0);
        QVERIFY(cell.view().name().isEmpty());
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
        auto cell = std::make_unique<ImageCell>(&host, &source);
        cell->configure(item(QStringLiteral("a.jpg")), 96, 0);
        cell.reset();
        thumbnails.pending[0].completion(picture()); // must not touch the deleted cell
        QCOMPARE(thumbnails.pending.size(), 1);
    }

    void stampRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("exact") << qint64(1'000'000'000) << qint64(1000);
        QTest::newRow("just under a half") << qint64(1'499'999) << qint64(1);
        QTest::newRow("half") << qint64(1'500'000) << qint64(2);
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
        for (ImageCell* cell : {&loading, &failed}) {
            cell->view().setFrame(QRect(0, 0, 106, 126));
            cell->configure(item(QStringLiteral("a.jpg")), 96, 0);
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
        for (int y = square.top() + 8; y < square.bottom() - 8; ++y) {
            for (int x = square.left() + 8; x < square.right() - 8; ++x) {
                QCOMPARE(waiting.pixel(x, y), placeholder);
                differing += broken.pixel(x, y) != placeholder;
            }
        }
        QVERIFY2(differing > 60, qPrintable(QString::number(differing)));

        // A cell reused for another file forgets the failure.
        failed.prepareForReuse();
        failed.configure(item(QStringLiteral("b.jpg")), 96, 0);
        QVERIFY(!failed.view().showsFailure());
    }

    void badgeShowsFilledThenOutlinedStars()
    {
        QWidget host;
        ImageCellView view(&host);
        view.setFrame(QRect(0, 0, 106, 126));
        view.setRating(3);
        const QImage cell = view.snapshot(1).toImage();
        const QRect badge = view.badgeRect();
        QVERIFY(view.thumbnailRect().contains(badge));
        // Per star box (12 pixels, 1.5 apart, centred on the plate): how many
        // pixels are light. Filled stars are solid, outlined ones thin but plainly there.
        const int star = GridPixmaps::badgeStarSize;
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
        QVERIFY2(white[3] > 8 && white[4] > 8, qPrintable(QString::number(white[4])));

        QCOMPARE(ImageCellView::ratingDescription(3), QStringLiteral("3 星"));
        QCOMPARE(ImageCellView::ratingDescription(0), QStringLiteral("未评分"));
    }
};

QTEST_MAIN(ImageCellTest)
#include "tst_imagecell.moc"
