/*
 * Tests that PreviewCaption shows a file's name, position, rating and colour label. Each data row
 * pairs a rating (-1 rejected, 0 unrated, 1 to 5 stars) and a label with the expected rating text
 * and label text. The test first sets a blue-labelled caption, then the row's caption, and checks
 * the text accessors. It then grabs the widget and scans the pixels, so that the label colour
 * appears only when a label is set.
 */
#include "preview/PreviewCaption.h"

#include "LabelMark.h"

#include <QtTest>

class PreviewCaptionTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheRatingOrTheRejectAndTheLabel_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("ratingText");
        QTest::addColumn<QString>("labelText");
        const int none = int(ColourLabel::none);
        // Filled stars count the rating and hollow stars fill the rest to five: a rating of 3
        // gives three filled and two hollow.
        QTest::newRow("three stars") << 3 << none << "★★★☆☆" << "";
        QTest::newRow("unrated") << 0 << none << "☆☆☆☆☆" << "";
        // A rating of -1 shows the reject text in place of the stars.
        QTest::newRow("rejected") << -1 << none << "已拒绝" << "";
        QTest::newRow("rejected, red") << -1 << int(ColourLabel::red) << "已拒绝" << "红色";
        QTest::newRow("unrated, yellow") << 0 << int(ColourLabel::yellow) << "☆☆☆☆☆" << "黄色";
        QTest::newRow("five stars, purple") << 5 << int(ColourLabel::purple) << "★★★★★" << "紫色";
    }

    void showsTheRatingOrTheRejectAndTheLabel()
    {
        QFETCH(int, rating);
        QFETCH(int, label);
        QFETCH(QString, ratingText);
        QFETCH(QString, labelText);
        PreviewCaption caption;
        // The widget is resized and shown so that grab() renders it at a known size.
        caption.resize(600, 40);
        caption.show();
        // The image before had another label: it must not linger.
        caption.setCaption(QStringLiteral("a.jpg"), 1, 2, 4, ColourLabel::blue);
        caption.setCaption(QStringLiteral("b.jpg"), 2, 2, rating, ColourLabel(label));
        QCOMPARE(caption.nameText(), QStringLiteral("b.jpg"));
        // "2 / 2" is built from the position 2 and the count 2 passed to setCaption.
        QCOMPARE(caption.positionText(), QStringLiteral("2 / 2"));
        QCOMPARE(caption.ratingText(), ratingText);
        QCOMPARE(caption.labelText(), labelText);

        // The label's colour is on screen exactly when there is a label.
        const QImage shown = caption.grab().toImage();
        // Scans every pixel of the grab. rgb() sets alpha to full on both sides, so only red,
        // green and blue decide a match.
        const auto showsColour = [&shown](const QColor& colour) {
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixelColor(x, y).rgb() == colour.rgb())
                        return true;
            return false;
        };
        // No data row uses blue, so any blue pixel would be left over from the earlier caption.
        QVERIFY(!showsColour(LabelMark::color(ColourLabel::blue)));
        if (ColourLabel(label) != ColourLabel::none)
            QVERIFY(showsColour(LabelMark::color(ColourLabel(label))));
    }
};

QTEST_MAIN(PreviewCaptionTest)
#include "tst_previewcaption.moc"
