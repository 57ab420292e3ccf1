#include "Viewport.h"

#include <QtTest>

// The geometry every image view shares: fitting, 100 %, zooming at a point,
// panning within the edges, and the mapping between view and image.
class ViewportTest : public QObject {
    Q_OBJECT

    static bool near(QPointF a, QPointF b, qreal tolerance) { return (a - b).manhattanLength() <= tolerance; }

private slots:
    void fitsWithoutEnlargingTheImage_data()
    {
        QTest::addColumn<QRectF>("view");
        QTest::addColumn<QSizeF>("image"); // pixels
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("enlarges");
        QTest::addColumn<QRectF>("fitted");
        // For "larger, wider", 3000×1000 in 600×400 uses a scale of min(0.2, 0.4) = 0.2, giving
        // 600×200 and a top margin of (400 − 200)/2 = 100.
        QTest::newRow("larger, same shape") << QRectF(0, 0, 600, 400) << QSizeF(3000, 2000) << 1.0 << false
                                            << QRectF(0, 0, 600, 400);
        QTest::newRow("larger, wider") << QRectF(0, 0, 600, 400) << QSizeF(3000, 1000) << 1.0 << false
                                       << QRectF(0, 100, 600, 200);
        // Taller: the scale of 0.2 gives 200×400, and the inset view moves the left edge to 3 +
        // (600 − 200)/2 = 203.
        QTest::newRow("larger, taller, inset view") << QRectF(3, 3, 600, 400) << QSizeF(1000, 2000) << 1.0 << false
                                                    << QRectF(203, 3, 200, 400);
        QTest::newRow("small stays at 100 %") << QRectF(0, 0, 600, 400) << QSizeF(200, 100) << 1.0 << false
                                              << QRectF(200, 150, 200, 100);
        // With enlarging on, 200×100 scales by min(3, 4) = 3 to 600×300, with a top margin of 50.
        QTest::newRow("small stand-in fills") << QRectF(0, 0, 600, 400) << QSizeF(200, 100) << 1.0 << true
                                              << QRectF(0, 50, 600, 300);
        // 200×100 pixels at 2 device pixels per point is 100×50 points, centred at 250, 175.
        QTest::newRow("small at two device pixels a point") << QRectF(0, 0, 600, 400) << QSizeF(200, 100) << 2.0
                                                            << false << QRectF(250, 175, 100, 50);
        // The margins (601 − 300)/2 = 150.5 and (401 − 200)/2 = 100.5 are half pixels at ratio 1,
        // so they snap to 151 and 101.
        QTest::newRow("odd margin snaps to a whole pixel") << QRectF(0, 0, 601, 401) << QSizeF(300, 200) << 1.0
                                                           << false << QRectF(151, 101, 300, 200);
        // At ratio 2, a margin of 150.5 points is 301 device pixels, a whole number, so it is
        // kept.
        QTest::newRow("half a point is a whole device pixel") << QRectF(0, 0, 601, 401) << QSizeF(600, 400) << 2.0
                                                              << false << QRectF(150.5, 100.5, 300, 200);
        // A scale of 1/3 gives a height of 66.67, which rounds to 67, and a top edge of about
        // 16.5–16.7, which rounds to 17.
        QTest::newRow("fitted size rounds to device pixels") << QRectF(0, 0, 100, 100) << QSizeF(300, 200) << 1.0
                                                             << false << QRectF(0, 17, 100, 67);
        QTest::newRow("no image") << QRectF(0, 0, 600, 400) << QSizeF() << 1.0 << false << QRectF();
    }

    // Right after construction the image sits at its fitted place and the viewport is not zoomed.
    void fitsWithoutEnlargingTheImage()
    {
        QFETCH(QRectF, view);
        QFETCH(QSizeF, image);
        QFETCH(qreal, ratio);
        QFETCH(bool, enlarges);
        QFETCH(QRectF, fitted);
        Viewport viewport(view, image, ratio);
        viewport.setEnlargesToFit(enlarges);
        QCOMPARE(viewport.fitRect(), fitted);
        QCOMPARE(viewport.imageRect(), fitted);
        QVERIFY(!viewport.isZoomed());
    }

    // 100 % is one image pixel per device pixel around the center; an image
    // smaller than the view is centred whatever the center asks.
    void actualSizeIsDevicePixels_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QRectF>("actual");
        // 100 % centred: left = 300 − 1500 = −1200 and top = 200 − 1000 = −800. At ratio 2 the
        // image is 1500×1000 points, giving −450 and −300.
        QTest::newRow("middle") << QSizeF(3000, 2000) << 1.0 << QPointF(0.5, 0.5) << QRectF(-1200, -800, 3000, 2000);
        QTest::newRow("two device pixels a point") << QSizeF(3000, 2000) << 2.0 << QPointF(0.5, 0.5)
                                                   << QRectF(-450, -300, 1500, 1000);
        QTest::newRow("top-left corner") << QSizeF(3000, 2000) << 1.0 << QPointF(0, 0) << QRectF(0, 0, 3000, 2000);
        // A corner center is clamped so the image still covers the view: 600 − 3000 = −2400 and
        // 400 − 2000 = −1600.
        QTest::newRow("bottom-right corner") << QSizeF(3000, 2000) << 1.0 << QPointF(1, 1)
                                             << QRectF(-2400, -1600, 3000, 2000);
        QTest::newRow("smaller than the view") << QSizeF(200, 100) << 1.0 << QPointF(0, 1)
                                               << QRectF(200, 150, 200, 100);
        // For x, 300 − 0.9 × 1200 = −780 is clamped to 600 − 1200 = −600; the height of 100 is
        // smaller than the view, so the image is centred at top 150.
        QTest::newRow("wider only") << QSizeF(1200, 100) << 1.0 << QPointF(0.9, 0.1) << QRectF(-600, 150, 1200, 100);
    }

    void actualSizeIsDevicePixels()
    {
        QFETCH(QSizeF, image);
        QFETCH(qreal, ratio);
        QFETCH(QPointF, center);
        QFETCH(QRectF, actual);
        Viewport viewport(QRectF(0, 0, 600, 400), image, ratio);
        viewport.zoomOnto(center);
        QVERIFY(viewport.isZoomed());
        QCOMPARE(viewport.actualRect(), actual);
        QCOMPARE(viewport.imageRect(), actual);
        // fit() leaves the zoom and puts the image back at its fitted rectangle.
        viewport.fit();
        QCOMPARE(viewport.imageRect(), viewport.fitRect());
    }

    void zoomingKeepsThePointUnderThePointer_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("standInScale");
        QTest::addColumn<bool>("fromActual"); // zoomed already
        QTest::addColumn<QPointF>("at");
        QTest::newRow("middle") << 1.0 << 1.0 << false << QPointF(300, 200);
        QTest::newRow("off centre") << 1.0 << 1.0 << false << QPointF(123, 321);
        QTest::newRow("two device pixels a point") << 2.0 << 1.0 << false << QPointF(451.25, 77.5);
        QTest::newRow("a stand-in at twice its size") << 1.0 << 2.0 << false << QPointF(410, 90);
        QTest::newRow("zoomed already") << 1.0 << 1.0 << true << QPointF(200, 300);
    }

    void zoomingKeepsThePointUnderThePointer()
    {
        QFETCH(qreal, ratio);
        QFETCH(qreal, standInScale);
        QFETCH(bool, fromActual);
        QFETCH(QPointF, at);
        // The view is offset to (8, 8) so that view and image origins differ. Each test point lies
        // inside the fitted 600×400 image, so toImage() always returns a value.
        Viewport viewport(QRectF(8, 8, 600, 400), QSizeF(3000, 2000), ratio);
        viewport.setStandInScale(standInScale);
        if (fromActual)
            viewport.zoomOnto({0.4, 0.6});
        const QPointF spot = *viewport.toImage(at);
        // zoomAt() switches to 100 % and keeps the image point under at in place; the tolerance of
        // 1/ratio points allows for the device-pixel snap.
        viewport.zoomAt(at);
        QVERIFY(viewport.isZoomed());
        // Within the half device pixel that snapping moves the image by.
        QVERIFY(near(viewport.toView(spot), at, 1 / ratio));
    }

    // A point near the edge that the smaller stand-in cannot centre is centred
    // once the full-size image takes its place.
    void theFullImageReachesWhatTheStandInCouldNot()
    {
        Viewport viewport(QRectF(0, 0, 600, 400), QSizeF(800, 533));
        viewport.setStandInScale(2);
        viewport.zoomOnto({0.3, 0.9});
        QVERIFY(viewport.center().y() < 0.85);
        QCOMPARE(viewport.actualRect().bottom(), 400.0); // the stand-in still covers the view
        viewport.setImageSize(QSizeF(3000, 2000));
        viewport.setStandInScale(1);
        // The requested center was kept. With 3000×2000, y = 0.9 puts the top at 200 − 1800 =
        // −1600, which is exactly the edge, so the center is now reachable.
        QCOMPARE(viewport.center(), QPointF(0.3, 0.9));
    }

    // Near an edge the point stays as close as it can: the image still covers the view.
    void zoomingNearAnEdgeStopsAtIt()
    {
        // Off the image, beside the fitted image, is its nearest edge.
        Viewport tall(QRectF(0, 0, 600, 400), QSizeF(1000, 2000));
        // Fitted, 1000×2000 fills x 200–400. A click at x = 10 lies to the left of the image, is
        // taken as its left edge, and puts actualRect's left at 0.
        tall.zoomAt({10, 200});
        QCOMPARE(tall.actualRect().left(), 0.0);
        Viewport wide(QRectF(0, 0, 600, 400), QSizeF(3000, 1000));
        // Fitted, 3000×1000 fills y 100–300. y = 10 lies above the image, so the zoom uses its top
        // edge.
        wide.zoomAt({300, 10});
        QCOMPARE(wide.actualRect().top(), 0.0);
        // Nothing to zoom without an image.
        Viewport empty(QRectF(0, 0, 600, 400), QSizeF());
        empty.zoomAt({300, 200});
        QVERIFY(!empty.isZoomed());
    }

    void panningStopsAtTheEdges_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("actual");
        // Starting from (−1200, −800), a delta of (−300, 100) gives (−1500, −700); larger deltas
        // clamp to the corner limits computed above.
        QTest::newRow("a little") << QSizeF(3000, 2000) << QPointF(-300, 100) << QRectF(-1500, -700, 3000, 2000);
        QTest::newRow("far right and down: top-left corner") << QSizeF(3000, 2000) << QPointF(9000, 9000)
                                                             << QRectF(0, 0, 3000, 2000);
        QTest::newRow("far left and up: bottom-right corner") << QSizeF(3000, 2000) << QPointF(-9000, -9000)
                                                              << QRectF(-2400, -1600, 3000, 2000);
        QTest::newRow("smaller than the view stays centred") << QSizeF(200, 100) << QPointF(150, -90)
                                                             << QRectF(200, 150, 200, 100);
    }

    void panningStopsAtTheEdges()
    {
        QFETCH(QSizeF, image);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, actual);
        Viewport viewport(QRectF(0, 0, 600, 400), image);
        viewport.zoomOnto({0.5, 0.5});
        viewport.panBy(delta);
        QCOMPARE(viewport.actualRect(), actual);
    }

    // Back the other way starts from the edge, not from where the drag went beyond it.
    void panningBackStartsAtTheEdge()
    {
        // The overshoot past the edge is not stored, so the second pan moves from (0, 0) straight
        // to (−100, −50).
        Viewport viewport(QRectF(0, 0, 600, 400), QSizeF(3000, 2000));
        viewport.zoomOnto({0.5, 0.5});
        viewport.panBy({9000, 9000});
        viewport.panBy({-100, -50});
        QCOMPARE(viewport.actualRect(), QRectF(-100, -50, 3000, 2000));
    }

    // A view that grows past the image centres it; shrunk again, it is back at the spot it showed.
    void resizingKeepsTheEdgesCovered()
    {
        Viewport viewport(QRectF(0, 0, 600, 400), QSizeF(1000, 800));
        viewport.zoomOnto({0, 0});
        // A 1200×1000 view is larger than 1000×800, so the image is centred at (100, 100). Shrunk
        // back, the kept center (0, 0) puts it at the origin again.
        viewport.setView(QRectF(0, 0, 1200, 1000));
        QCOMPARE(viewport.actualRect(), QRectF(100, 100, 1000, 800));
        viewport.setView(QRectF(0, 0, 600, 400));
        QCOMPARE(viewport.actualRect(), QRectF(0, 0, 1000, 800));
    }

    void viewAndImageMapBothWays_data()
    {
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("fitted") << false << 1.0;
        QTest::newRow("fitted, two device pixels a point") << false << 2.0;
        QTest::newRow("100 %") << true << 1.0;
        QTest::newRow("100 %, 1.5 device pixels a point") << true << 1.5;
    }

    void viewAndImageMapBothWays()
    {
        QFETCH(bool, zoomed);
        QFETCH(qreal, ratio);
        // Fitted, 1500×500 in 600×400 at (3, 3) scales by 0.4 to 600×200 at top 103. Zoomed, parts
        // of the image lie outside the view, and points beyond the image are skipped.
        Viewport viewport(QRectF(3, 3, 600, 400), QSizeF(1500, 500), ratio);
        if (zoomed)
            viewport.zoomOnto({0.3, 0.7});
        const QRectF shown = viewport.imageRect();
        for (const QPointF at : {shown.topLeft(), shown.center(), shown.bottomRight(), QPointF(301.7, 208.2)}) {
            if (!shown.contains(at))
                continue;
            const std::optional<QPointF> spot = viewport.toImage(at);
            QVERIFY(spot);
            QVERIFY(spot->x() >= 0 && spot->x() <= 1 && spot->y() >= 0 && spot->y() <= 1);
            QVERIFY(near(viewport.toView(*spot), at, 1e-9));
        }
        // Both corners are inclusive: the top-left maps to (0, 0) and the bottom-right to (1, 1),
        // while half a point beyond either maps to nothing.
        QCOMPARE(*viewport.toImage(shown.topLeft()), QPointF(0, 0));
        QCOMPARE(*viewport.toImage(shown.bottomRight()), QPointF(1, 1));
        // Off the image there is no image point.
        QVERIFY(!viewport.toImage(shown.topLeft() - QPointF(0.5, 0)));
        QVERIFY(!viewport.toImage(shown.bottomRight() + QPointF(0, 0.5)));
    }
};

// Viewport is plain geometry, so no QApplication is created.
QTEST_APPLESS_MAIN(ViewportTest)
#include "tst_viewport.moc"
