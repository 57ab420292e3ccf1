#include "preview/PreviewModel.h"
#include "preview/PreviewImageLoader.h"
#include "preview/PreviewPanel.h"
#include "ZoomableImageView.h"

#include "core/imageio/ImageFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Z from the keyboard in the preview: 100 % on the image's sharpest region
// when the owner knows it, else at the pointer; a click zooms at the pointer.
class PreviewPanelTest : public QObject {
    Q_OBJECT

    static constexpr QSize imageSize{3000, 2000};
    QTemporaryDir m_dir;
    QString m_url;

    struct Preview {
        PreviewModel model;
        std::optional<QPointF> sharpest;
        QStringList asked;

        explicit Preview(const QString& url)
        {
            model.sharpestRegionOf = [this](const QString& url) {
                asked.append(url);
                return sharpest;
            };
            model.present({url}, 0);
        }
        ZoomableImageView* view() { return model.panel().imageView(); }
        void key(Qt::Key key) { QTest::keyClick(model.panel().windowHandle(), key); }
        // The image point in the middle of the view.
        QPointF middle() { return *view()->imagePointAt(QRectF(view()->rect()).center()); }
        bool sharpShown() { return model.panel().showsSharpImage(); }
        bool fullShown() { return !view()->fullImage().isNull(); }
    };

    // Within a pixel of the full-size image.
    static bool near(QPointF a, QPointF b)
    {
        return qAbs(a.x() - b.x()) * imageSize.width() <= 1 && qAbs(a.y() - b.y()) * imageSize.height() <= 1;
    }

private slots:
    void initTestCase()
    {
        m_url = m_dir.filePath(QStringLiteral("scene.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(m_url, ImageFixtures::quadrants(imageSize.width(), imageSize.height())));
    }

    void zKeyZoomsOntoTheSharpestRegion()
    {
        Preview preview(m_url);
        preview.sharpest = QPointF(0.3, 0.7);
        QVERIFY(QTest::qWaitFor([&] { return preview.sharpShown(); }));
        QTest::mouseMove(preview.view(), QPoint(10, 10)); // the pointer plays no part

        preview.key(Qt::Key_Z);
        QVERIFY(preview.view()->isZoomed());
        QCOMPARE(preview.asked, QStringList{m_url});
        QVERIFY(QTest::qWaitFor([&] { return preview.fullShown(); }));
        QVERIFY(near(preview.middle(), *preview.sharpest));

        preview.key(Qt::Key_Z);
        QVERIFY(!preview.view()->isZoomed());

        // A region in a corner is shown as far into the corner as the image goes.
        preview.sharpest = QPointF(1, 0);
        preview.key(Qt::Key_Z);
        QVERIFY(QTest::qWaitFor([&] { return preview.fullShown(); }));
        const QRectF view = QRectF(preview.view()->rect());
        QVERIFY(near(*preview.view()->imagePointAt(view.topRight() + QPointF(-0.5, 0.5)), QPointF(1, 0)));
    }

    void clickZoomsAtThePointerEvenWithASharpestRegion()
    {
        Preview preview(m_url);
        preview.sharpest = QPointF(0.3, 0.7);
        QVERIFY(QTest::qWaitFor([&] { return preview.sharpShown(); }));
        const QPoint at = preview.view()->rect().center() + QPoint(100, -60);
        const QPointF under = *preview.view()->imagePointAt(at);
        QTest::mouseClick(preview.view(), Qt::LeftButton, {}, at);
        QVERIFY(preview.view()->isZoomed());
        QVERIFY(near(*preview.view()->imagePointAt(at), under));
    }

    // Without an answer Z zooms at the pointer when it is on the image, else in the middle.
    void zKeyWithoutASharpestRegion()
    {
        Preview preview(m_url);
        QVERIFY(QTest::qWaitFor([&] { return preview.sharpShown(); }));
        const QPoint at = preview.view()->rect().center() + QPoint(-120, 50);
        const QPointF under = *preview.view()->imagePointAt(at);
        QTest::mouseMove(preview.view(), at);
        preview.key(Qt::Key_Z);
        QVERIFY(preview.view()->isZoomed());
        QVERIFY(near(*preview.view()->imagePointAt(at), under));

        preview.key(Qt::Key_Z);
        QTest::mouseMove(&preview.model.panel(), QPoint(-50, -50));
        preview.key(Qt::Key_Z);
        QVERIFY(preview.view()->isZoomed());
        QVERIFY(near(preview.middle(), QPointF(0.5, 0.5)));
    }

    // Without a dwell, Z shows the part of the full image around the spot
    // first, where the full image will lie; the full image then takes its
    // place with the same pixels at the same spot.
    void zWithoutADwellShowsTheRegionFirst()
    {
        Preview preview(m_url);
        preview.sharpest = QPointF(0.3, 0.7);
        QVERIFY(QTest::qWaitFor([&] { return preview.sharpShown(); }));
        preview.key(Qt::Key_Z);
        QVERIFY(!preview.fullShown());
        QVERIFY(QTest::qWaitFor([&] { return preview.view()->fullImageRegion() || preview.fullShown(); }));
        QVERIFY2(!preview.fullShown(), "the full image came before the region");
        const FullImageRegion region = *preview.view()->fullImageRegion();
        QVERIFY(preview.view()->showsActualPixels());
        QCOMPARE(region.fullSize, imageSize);
        QVERIFY(near(preview.middle(), *preview.sharpest));

        QVERIFY(QTest::qWaitFor([&] { return preview.fullShown(); }));
        QVERIFY(!preview.view()->fullImageRegion());
        QVERIFY(near(preview.middle(), *preview.sharpest));
        const QImage full = preview.view()->fullImage();
        QCOMPARE(region.pixels.convertToFormat(QImage::Format_RGB32),
                 full.copy(QRect(region.offset, region.pixels.size())).convertToFormat(QImage::Format_RGB32));
    }

    // A region that comes after the user has paged on is not shown over the next image.
    void aRegionLeftBehindIsDropped()
    {
        const QString other = m_dir.filePath(QStringLiteral("other.jpg"));
        const QSize otherSize(2400, 1800);
        QVERIFY(ImageFixtures::writeJpeg(other, ImageFixtures::quadrants(otherSize.width(), otherSize.height())));
        PreviewModel model;
        model.present({m_url, other}, 0);
        PreviewPanel& panel = model.panel();
        ZoomableImageView* view = panel.imageView();
        QVERIFY(QTest::qWaitFor([&] { return panel.showsSharpImage() && panel.loader().isCached(other); }));
        QList<QSize> regionsShown;
        const auto show = panel.loader().onRegion;
        panel.loader().onRegion = [&](const QString& url, const FullImageRegion& region) {
            show(url, region);
            if (view->fullImageRegion())
                regionsShown.append(view->fullImageRegion()->fullSize);
        };
        // Z, on, Z again in one go: the first image's region can only come after.
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Right, Qt::Key_Z}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Z ? QStringLiteral("z") : QString());
            QCoreApplication::sendEvent(&panel, &press);
        }
        QVERIFY(view->isZoomed());
        QVERIFY(QTest::qWaitFor([&] { return !view->fullImage().isNull(); }));
        QCOMPARE(regionsShown, QList<QSize>{otherSize});
        QCOMPARE(view->fullImage().size(), otherSize);
    }

    // Looked at for a moment, the image is ready at full size: Z shows 100 % at once.
    void zAfterADwellShowsTheFullImageAtOnce()
    {
        Preview preview(m_url);
        QVERIFY(QTest::qWaitFor([&] { return preview.sharpShown(); }));
        QVERIFY(QTest::qWaitFor([&] { return preview.model.panel().loader().fullImages().isKept(m_url); }));
        preview.key(Qt::Key_Z);
        QVERIFY(preview.view()->isZoomed());
        QVERIFY(preview.fullShown());
        QCOMPARE(preview.view()->fullImage().size(), imageSize);
    }
};

QTEST_MAIN(PreviewPanelTest)
#include "tst_previewpanel.moc"
