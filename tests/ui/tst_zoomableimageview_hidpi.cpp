#include "ZoomableImageView.h"

#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"

#include <QApplication>
#include <QtTest>

// On a screen with two device pixels per point, 100 % is one image pixel per
// device pixel, and the fitted image is drawn at the screen's resolution.
class ZoomableImageViewHiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void actualPixelsAreDevicePixels()
    {
        QWidget window;
        auto* view = new ZoomableImageView(&window);
        view->setMargin(3);
        view->setGeometry(0, 0, 406, 306); // 400 × 300 points inside the margin
        window.resize(406, 306);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(view->devicePixelRatioF(), 2.0);

        view->setImage(ImageFixtures::quadrants(1600, 1200));
        const QImage shot = view->grab().toImage();
        QCOMPARE(shot.size(), QSize(812, 612));
        // The red and green quadrants meet in the middle of the image, sharp at device pixels.
        QCOMPARE(ImageFixtures::colourName(shot.pixel(404, 100)), QStringLiteral("red"));
        QCOMPARE(ImageFixtures::colourName(shot.pixel(408, 100)), QStringLiteral("green"));

        view->zoomOnto({0.5, 0.5});
        view->setFullImage(ImageFixtures::quadrants(3000, 2000));
        const QPoint middle(203, 153);
        const QPointF here = *view->imagePointAt(middle);
        const QPointF further = *view->imagePointAt(middle + QPoint(150, 0));
        // 150 points are 300 device pixels, so 300 image pixels.
        QVERIFY(qAbs(further.x() - here.x() - 0.1) < 0.001);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ZoomableImageViewHiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_zoomableimageview_hidpi.moc"
