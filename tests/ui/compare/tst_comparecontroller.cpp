/*
 * Tests the compare panel, which shows a list of images as overlapping pairs side by side. Each
 * test builds a Compare fixture that owns a serial WorkQueue, a parent widget and the controller,
 * and feeds ratings and labels to it from hashes the test fills. Decodes run on that queue and
 * reach the views later, so tests either poll with qWaitFor or hold the queue with a QueueGate to
 * fix when results land. Keys go through the panel's window as a user's would, and the checks read
 * back the views, the captions, the session and the full-image loader.
 */
#include "compare/CompareController.h"

#include "LabelMark.h"

#include "platform/WorkQueue.h"

#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"
#include "ui/QueueGate.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <optional>

// QTest::addColumn and QFETCH need a registered metatype, so the optional points in the
// sharpest-region rows can only be carried as data with this declaration.
Q_DECLARE_METATYPE(std::optional<QPointF>)

// Five JPEGs p1.jpg … p5.jpg told apart by their widths (200 + 20 × n).
class CompareControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by initTestCase and shared by every test; index i holds p(i+1).jpg, so m_urls[1]
    // is p2.jpg.
    QList<QString> m_urls;

    // Gives p1 a width of 220 and p5 a width of 300; lateImagesAreDropped inverts it with (width -
    // 200) / 20, so 260 reads back as 3.
    static int widthOf(int n) { return 200 + 20 * n; }

    // `count` JPEGs of 3000 × 2000, large enough for 100 % to zoom in.
    static QList<QString> writeLarge(const QTemporaryDir& dir, int count)
    {
        // The files are named large1.jpg, large2.jpg and so on, written in order.
        QList<QString> files;
        for (int n = 1; n <= count; ++n) {
            files.append(dir.filePath(QStringLiteral("large%1.jpg").arg(n)));
            // A failed write returns an empty list, because QVERIFY cannot be used in a function
            // that returns a value; callers catch the failure by comparing the size.
            if (!ImageFixtures::writeJpeg(files.last(), ImageFixtures::quadrants(3000, 2000)))
                return {};
        }
        return files;
    }

    // Members are built in declaration order: the queue and the owner exist before the controller
    // that takes them. They are destroyed in reverse order after ~Compare has run, so the
    // controller is still alive while the queue drains.
    struct Compare {
        WorkQueue queue{QStringLiteral("test.compare"), WorkQueue::Kind::Serial};
        QWidget owner;
        CompareController controller{queue, &owner};
        // ratings and labels act as the store. rated logs each mark key as (rating, url) in the
        // order the keys arrive.
        QHash<QString, int> ratings;
        QHash<QString, ColourLabel> labels;
        QList<QPair<int, QString>> rated;

        Compare()
        {
            // An unknown url gets the hash's default value, which is 0 for ratings, so a caption
            // with no stars means the file was never rated.
            controller.ratingProvider = [this](const QString& url) { return ratings.value(url); };
            controller.labelProvider = [this](const QString& url) { return labels.value(url); };
            // As the owner does: the store takes the rating, and the captions hear of it.
            controller.onMarkKey = [this](const KeyMap::Action& mark) {
                // Assumes an image has focus whenever a mark key arrives.
                const QString url = controller.focusedURL().value();
                rated.append({mark.rating, url});
                ratings.insert(url, mark.rating);
                // The captions re-read the providers only here, so a rating stored without this
                // call would not show up in the caption.
                controller.refreshLabels();
            };
        }
        // Drains the queue first, so no background job is still running when the controller and
        // its views are destroyed.
        ~Compare() { queue.waitForDone(); }

        void key(int key, Qt::KeyboardModifiers modifiers = {})
        {
            // Sends the key to the panel's native window, so it follows the normal key route
            // rather than calling handleKey directly.
            QTest::keyClick(controller.window()->windowHandle(), Qt::Key(key), modifiers);
        }
        QString pair() const
        {
            // Keeps the text before the first dot and drops its first character: captions "p3.jpg"
            // and "p4.jpg  ★" give "3-4".
            return controller.leftLabel()->text().section(QLatin1Char('.'), 0, 0).mid(1) + QLatin1Char('-')
                 + controller.rightLabel()->text().section(QLatin1Char('.'), 0, 0).mid(1);
        }
        // A caption as the eye reads it.
        static QString shown(const QLabel* caption)
        {
            // Turns the caption's rich text into plain text and replaces non-breaking spaces with
            // ordinary ones, so expected strings can be written with plain spaces.
            return QTextDocumentFragment::fromHtml(caption->text()).toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
        }
        bool imagesShown() const
        {
            // True once both sides have received a decoded image; tests poll it because decodes
            // finish in the background.
            return !controller.leftImageView()->image().isNull() && !controller.rightImageView()->image().isNull();
        }
    };

private slots:
    void initTestCase()
    {
        // Each file is 150 pixels high and only its width changes, so a view's image width shows
        // which file landed on which side.
        for (int n = 1; n <= 5; ++n) {
            const QString file = m_dir.filePath(QStringLiteral("p%1.jpg").arg(n));
            QVERIFY(ImageFixtures::writeJpeg(file, ImageFixtures::quadrants(widthOf(n), 150)));
            m_urls.append(file);
        }
    }

    void opensOnTheFirstPairWithTheFocusRight()
    {
        Compare compare;
        compare.controller.show(m_urls);
        ComparePanel* panel = compare.controller.window();
        QVERIFY(panel->isVisible());
        // The title is checked word for word, along with the 1200 × 800 size, the object names,
        // the caption font and the focus border.
        QCOMPARE(panel->windowTitle(), QStringLiteral("并排对比（←/→ 切对 · 点击定焦点 · 1–5 给焦点图评分）"));
        QCOMPARE(panel->size(), QSize(1200, 800));
        QCOMPARE(compare.controller.leftImageView()->objectName(), QStringLiteral("compareLeft"));
        QCOMPARE(compare.controller.rightImageView()->objectName(), QStringLiteral("compareRight"));
        QCOMPARE(compare.controller.leftLabel()->font().pointSize(), 12);
        QCOMPARE(compare.controller.leftImageView()->borderWidth(), 0);
        // The focus starts on the right side: its border is 3 wide and the left border is 0.
        QCOMPARE(compare.controller.rightImageView()->borderWidth(), 3);
        // Side by side, halves of the window, 8 points from its edges.
        const auto inPanel = [panel](QWidget* view) { return QRect(view->mapTo(panel, QPoint()), view->size()); };
        const QRect left = inPanel(compare.controller.leftImageView());
        const QRect right = inPanel(compare.controller.rightImageView());
        QCOMPARE(left.topLeft(), QPoint(8, 8));
        // In a 1200-wide panel the right view starts at 608. QRect::right() is left + width - 1,
        // so an edge of 1191 leaves an 8-pixel margin on that side too.
        QCOMPARE(right.left(), 600 + 8);
        QCOMPARE(right.width(), left.width());
        QCOMPARE(right.right(), 1200 - 8 - 1);
        // The caption under the right view ends 8 pixels above the panel's bottom, at 791.
        QCOMPARE(inPanel(compare.controller.rightLabel()).bottom(), 800 - 8 - 1);

        // Widths 220 and 240 confirm that p1 landed on the left and p2 on the right.
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        QCOMPARE(compare.controller.leftImageView()->image().width(), widthOf(1));
        QCOMPARE(compare.controller.rightImageView()->image().width(), widthOf(2));
    }

    // The pairs overlap, so each arrow moves one file: Right turns 1-2 into 2-3. At either end a
    // key keeps the last pair, and with only two files every key gives 1-2.
    void arrowsStepThroughOverlappingPairs_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("keys"); // R right, L left
        QTest::addColumn<QStringList>("pairs"); // after each key
        QTest::newRow("five, right to the end and beyond")
            << 5 << "RRRR" << QStringList{"2-3", "3-4", "4-5", "4-5"};
        QTest::newRow("five, back to the start and beyond")
            << 5 << "RRLLL" << QStringList{"2-3", "3-4", "2-3", "1-2", "1-2"};
        QTest::newRow("two keep their pair") << 2 << "RLR" << QStringList{"1-2", "1-2", "1-2"};
    }

    void arrowsStepThroughOverlappingPairs()
    {
        QFETCH(int, count);
        QFETCH(QString, keys);
        QFETCH(QStringList, pairs);
        Compare compare;
        compare.controller.show(m_urls.mid(0, count));
        QCOMPARE(compare.pair(), QStringLiteral("1-2"));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Read before each key so the test can see that the key started a new load.
            const quint64 before = compare.controller.generation();
            compare.key(keys[i] == QLatin1Char('R') ? Qt::Key_Right : Qt::Key_Left);
            QCOMPARE(compare.pair(), pairs[i]);
            // Even at the ends, where the pair stays the same, the controller still bumps the
            // generation.
            QVERIFY(compare.controller.generation() > before); // loaded again, at the ends too
            // Paging keeps the focus on its side.
            QVERIFY(compare.controller.rightImageView()->borderWidth() == 3);
        }
    }

    // Decodes run only after every key was pressed: a result of any pair but
    // the last, or one that arrives after Escape, must never appear.
    void lateImagesAreDropped_data()
    {
        // Key codes are pressed one after another, before the gate opens.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("left"); // the image expected on the left, 0 for none
        QTest::addColumn<int>("right");
        QTest::newRow("none") << QList<int>{} << 1 << 2;
        // Four Rights from 1-2 end at 4-5. The decodes for 1-2 through 3-4 are still queued when
        // the gate opens, and their results must be ignored.
        QTest::newRow("quick rights") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 4 << 5;
        // Escape hides the panel, so no image is set on either side, even though the decodes still
        // run.
        QTest::newRow("escape") << QList<int>{Qt::Key_Escape} << 0 << 0;
        QTest::newRow("right then escape") << QList<int>{Qt::Key_Right, Qt::Key_Escape} << 0 << 0;
    }

    void lateImagesAreDropped()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, left);
        QFETCH(int, right);
        Compare compare;
        // The gate goes in before show, so every decode queued by show and by the keys waits
        // behind it. open() then runs them all and waits for them to finish.
        QueueGate gate(compare.queue);
        compare.controller.show(m_urls);
        for (int key : keys)
            compare.key(key);
        gate.open();
        // Lets results handed back through the event loop reach the views before the checks read
        // them.
        QCoreApplication::processEvents();
        const QImage& leftImage = compare.controller.leftImageView()->image();
        const QImage& rightImage = compare.controller.rightImageView()->image();
        // Maps a width back to a file number, using 0 for no image: a width of 280 on the left
        // gives 4.
        QCOMPARE(leftImage.isNull() ? 0 : (leftImage.width() - 200) / 20, left);
        QCOMPARE(rightImage.isNull() ? 0 : (rightImage.width() - 200) / 20, right);
        // Only the escape rows expect 0, so the window stays visible exactly when an image is
        // expected.
        QCOMPARE(compare.controller.window()->isVisible(), left != 0);
    }

    void numberKeysRateTheFocusedImage()
    {
        Compare compare;
        compare.controller.show(m_urls);
        compare.key(Qt::Key_3);
        // The focus starts on the right, so key 3 rates m_urls[1], which is p2.jpg.
        QCOMPARE(compare.rated, (QList<QPair<int, QString>>{{3, m_urls[1]}}));
        QCOMPARE(Compare::shown(compare.controller.rightLabel()), QStringLiteral("p2.jpg  ★★★"));

        // Stands for a rating changed in the store outside the panel, which only shows after
        // refreshLabels.
        compare.ratings.insert(m_urls[0], 4);
        compare.controller.refreshLabels();
        QCOMPARE(Compare::shown(compare.controller.leftLabel()), QStringLiteral("p1.jpg  ★★★★"));
        ZoomableImageView* leftView = compare.controller.leftImageView();
        // A click moves the focus to the left side; the border widths show the move.
        QTest::mouseClick(leftView, Qt::LeftButton, {}, leftView->rect().center());
        QCOMPARE(leftView->borderWidth(), 3);
        QCOMPARE(compare.controller.rightImageView()->borderWidth(), 0);
        // Key 0 records rating 0, and the caption then drops its stars.
        compare.key(Qt::Key_0);
        QCOMPARE(compare.rated.last(), (QPair<int, QString>{0, m_urls[0]}));
        QCOMPARE(Compare::shown(compare.controller.leftLabel()), QStringLiteral("p1.jpg"));

        // The focus stays on its side as the pairs move.
        compare.key(Qt::Key_Right);
        // After Right the focus is still on the left, which now shows p2, so key 5 rates
        // m_urls[1].
        compare.key(Qt::Key_5);
        QCOMPARE(compare.rated.last(), (QPair<int, QString>{5, m_urls[1]}));
        QCOMPARE(Compare::shown(compare.controller.leftLabel()), QStringLiteral("p2.jpg  ★★★★★"));
        // Shift+1 gives "!", and rates 1 as in the grid and the preview.
        compare.key(Qt::Key_Exclam, Qt::ShiftModifier);
        QCOMPARE(compare.rated.last(), (QPair<int, QString>{1, m_urls[1]}));
    }

    void captionsShowTheRejectAndTheLabel_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("caption");
        // A rating of -1 replaces the stars with the reject text. A label adds its name with
        // padding spaces, and a rating of 0 adds nothing before the label.
        QTest::newRow("rejected") << -1 << int(ColourLabel::none) << "p1.jpg  已拒绝";
        QTest::newRow("rejected, red") << -1 << int(ColourLabel::red) << "p1.jpg  已拒绝   红色 ";
        QTest::newRow("stars, yellow") << 2 << int(ColourLabel::yellow) << "p1.jpg  ★★   黄色 ";
        QTest::newRow("green only") << 0 << int(ColourLabel::green) << "p1.jpg   绿色 ";
    }

    void captionsShowTheRejectAndTheLabel()
    {
        QFETCH(int, rating);
        QFETCH(int, label);
        QFETCH(QString, caption);
        Compare compare;
        compare.ratings.insert(m_urls[0], rating);
        compare.labels.insert(m_urls[0], ColourLabel(label));
        compare.controller.show(m_urls);
        QCOMPARE(Compare::shown(compare.controller.leftLabel()), caption);
        QCOMPARE(Compare::shown(compare.controller.rightLabel()), QStringLiteral("p2.jpg"));
        // The label's name sits on a chip of its colour.
        if (ColourLabel(label) != ColourLabel::none) {
            // Grabs the caption as painted and counts pixels that exactly match LabelMark's colour
            // for the label. More than 40 means a chip of that colour was drawn, and on failure
            // the count is printed.
            const QImage drawn = compare.controller.leftLabel()->grab().toImage();
            const QRgb colour = LabelMark::color(ColourLabel(label)).rgb();
            int chip = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    chip += drawn.pixel(x, y) == colour;
            QVERIFY2(chip > 40, qPrintable(QString::number(chip)));
        }
    }

    // A name is shown as written, never taken for markup.
    void captionsShowNamesAsWritten()
    {
        QTemporaryDir dir;
        // The first name holds markup characters. If the caption parsed them as HTML, shown()
        // would lose the tag and the ampersand, and the comparison would fail.
        const QList<QString> urls{dir.filePath(QStringLiteral("<b>a & b.jpg")), dir.filePath(QStringLiteral("c.jpg"))};
        for (const QString& url : urls)
            QVERIFY(ImageFixtures::writeJpeg(url, ImageFixtures::quadrants(40, 30)));
        Compare compare;
        compare.controller.show(urls);
        QCOMPARE(Compare::shown(compare.controller.leftLabel()), QStringLiteral("<b>a & b.jpg"));
    }

    void otherKeysDoNotRate_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("keypad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier);
        QTest::newRow("ctrl 3") << int(Qt::Key_3) << int(Qt::ControlModifier);
        QTest::newRow("keypad 6") << int(Qt::Key_6) << int(Qt::KeypadModifier);
        QTest::newRow("a letter") << int(Qt::Key_A) << 0;
    }

    void otherKeysDoNotRate()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Compare compare;
        compare.controller.show(m_urls);
        // The synthetic press carries the text "3" but a keypad or Control modifier, or a letter
        // key. handleKey must return false for it, meaning it is not taken as a mark.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("3"));
        QVERIFY(!compare.controller.handleKey(&press));
        // The same key is then sent the real way, and the checks show that no rating was recorded
        // and the caption is unchanged.
        compare.key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(compare.rated.isEmpty());
        QCOMPARE(Compare::shown(compare.controller.rightLabel()), QStringLiteral("p2.jpg"));
    }

    void hidingKeepsTheSessionAndShowStartsAgain()
    {
        Compare compare;
        compare.controller.show(m_urls);
        // After Right the pair is 2-3, and the click moves the focus to the left before Escape
        // hides the panel.
        compare.key(Qt::Key_Right);
        ZoomableImageView* leftView = compare.controller.leftImageView();
        QTest::mouseClick(leftView, Qt::LeftButton, {}, leftView->rect().center());
        compare.key(Qt::Key_Escape);
        QVERIFY(!compare.controller.window()->isVisible());
        // Hiding keeps the session, so leftIndex is still 1.
        QCOMPARE(compare.controller.session()->leftIndex, 1);
        // A new show starts again at its own first pair (p3 and p4 here) with the focus back on
        // the right.
        compare.controller.show(m_urls.mid(2));
        QCOMPARE(compare.pair(), QStringLiteral("3-4"));
        QVERIFY(compare.controller.session()->focusIsRight);
        QCOMPARE(compare.controller.rightImageView()->borderWidth(), 3);
    }

    // Z shows both sides at 100 % on the same spot; dragging one drags both.
    void actualPixelsKeepBothSidesOnTheSameSpot()
    {
        QTemporaryDir dir;
        QList<QString> large;
        for (const char* name : {"big1.jpg", "big2.jpg"}) {
            large.append(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(ImageFixtures::writeJpeg(large.last(), ImageFixtures::quadrants(3000, 2000)));
        }
        Compare compare;
        compare.controller.show(large);
        ZoomableImageView* leftView = compare.controller.leftImageView();
        ZoomableImageView* rightView = compare.controller.rightImageView();
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        // The 3000 × 2000 file is shown reduced to 1600 wide; 2000 × 1600 / 3000 rounds to 1067.
        QCOMPARE(leftView->image().size(), QSize(1600, 1067));

        // With the pointer on a side, that side zooms keeping the spot under the
        // pointer (the fitted image standing in while the full ones decode), and
        // the other side shows the same spot.
        const QPoint pointer = leftView->rect().center() + QPoint(120, 60);
        // The pointer is placed off the centre, so zooming around it differs from zooming to the
        // middle.
        QTest::mouseMove(leftView, pointer);
        QVERIFY(leftView->underMouse());
        // Points in the image are fractions of its size, with the middle at (0.5, 0.5).
        const QPointF pointed = *leftView->imagePointAt(pointer);
        {
            // The gate holds the full decodes, so the zoom has to use the fitted image. fullImage
            // is still null, and the gate opens when the block ends.
            QueueGate gate(compare.queue);
            compare.key(Qt::Key_Z);
            QVERIFY(leftView->isZoomed() && rightView->isZoomed());
            QVERIFY(leftView->fullImage().isNull());
            // The same image point stays under the pointer after zooming, within 0.001.
            QVERIFY((*leftView->imagePointAt(pointer) - pointed).manhattanLength() < 0.001);
            QCOMPARE(rightView->center(), leftView->center());
        }
        compare.key(Qt::Key_Z);
        QVERIFY(!leftView->isZoomed() && !rightView->isZoomed());

        // With the pointer elsewhere, both sides show the middle.
        QTest::mouseMove(compare.controller.window(), QPoint(600, 400));
        QVERIFY(!leftView->underMouse() && !rightView->underMouse());
        compare.key(Qt::Key_Z);
        // With no gate the full decodes arrive on their own, and the test waits for both.
        QVERIFY(QTest::qWaitFor([&] { return !leftView->fullImage().isNull() && !rightView->fullImage().isNull(); }));
        QCOMPARE(leftView->fullImage().size(), QSize(3000, 2000));
        QVERIFY(leftView->isZoomed() && rightView->isZoomed());
        QCOMPARE(leftView->center(), QPointF(0.5, 0.5));
        // One image pixel per screen pixel: 150 pixels right of the middle is 150 / 3000 further.
        const QPoint middle = leftView->rect().center();
        const QPointF spot = *leftView->imagePointAt(middle + QPoint(150, 0));
        // At one image pixel per screen pixel, 150 pixels is 150 / 3000 = 0.05 of the width.
        QVERIFY(qAbs(spot.x() - leftView->imagePointAt(middle)->x() - 0.05) < 0.001);

        QTest::mousePress(leftView, Qt::LeftButton, {}, middle);
        QTest::mouseMove(leftView, middle + QPoint(-300, -100));
        QTest::mouseRelease(leftView, Qt::LeftButton, {}, middle + QPoint(-300, -100));
        // Dragging by (-300, -100) moves the centre by 300 / 3000 and 100 / 2000, from (0.5, 0.5)
        // to (0.6, 0.55).
        QCOMPARE(leftView->center(), QPointF(0.6, 0.55));
        QCOMPARE(rightView->center(), leftView->center());
        // The press and release on the left view moved the pointer between them, so the focus
        // stays on the right.
        QCOMPARE(rightView->borderWidth(), 3); // a drag is not a click

        // The top-left corner is as far as a drag goes.
        QTest::mousePress(rightView, Qt::LeftButton, {}, middle);
        // A drag of 4000 pixels toward the lower right would push the centre past the image's
        // top-left. The drag stops there, and because it was made on the right view, the left view
        // follows.
        QTest::mouseMove(rightView, middle + QPoint(4000, 4000));
        QTest::mouseRelease(rightView, Qt::LeftButton, {}, middle + QPoint(4000, 4000));
        const QPoint corner(CompareController::focusBorderWidth, CompareController::focusBorderWidth);
        // On the left view, the point focusBorderWidth pixels in from its corner maps to image (0,
        // 0).
        QVERIFY(leftView->imagePointAt(corner)->manhattanLength() < 0.001);

        // Back to fitting; the big images are let go.
        compare.key(Qt::Key_Z);
        QVERIFY(!leftView->isZoomed());
        // Leaving 100 % drops the full image from the view.
        QVERIFY(leftView->fullImage().isNull());
        const QPointF fitted = *leftView->imagePointAt(leftView->rect().center());
        // Once fitted again, the view's middle shows about the image's middle.
        QVERIFY(qAbs(fitted.x() - 0.5) < 0.01 && qAbs(fitted.y() - 0.5) < 0.01);
    }

    // Z takes each side to its own sharpest region when it is known; a side
    // without one goes to the middle. Dragging moves both by as much.
    void actualPixelsGoToEachSidesSharpestRegion_data()
    {
        QTest::addColumn<std::optional<QPointF>>("leftSharpest");
        QTest::addColumn<std::optional<QPointF>>("rightSharpest");
        // One row where both sides have a known region, and one where only the right side has one,
        // so the left must fall back to the middle.
        QTest::newRow("both known") << std::optional(QPointF(0.3, 0.4)) << std::optional(QPointF(0.7, 0.6));
        QTest::newRow("right known") << std::optional<QPointF>() << std::optional(QPointF(0.25, 0.7));
    }

    void actualPixelsGoToEachSidesSharpestRegion()
    {
        QFETCH(std::optional<QPointF>, leftSharpest);
        QFETCH(std::optional<QPointF>, rightSharpest);
        const QSize size(3000, 2000);
        QTemporaryDir dir;
        const QList<QString> large{dir.filePath(QStringLiteral("left.jpg")), dir.filePath(QStringLiteral("right.jpg"))};
        for (const QString& url : large)
            QVERIFY(ImageFixtures::writeJpeg(url, ImageFixtures::quadrants(size.width(), size.height())));
        Compare compare;
        // Captures the row's values by reference, so each url gets its own side's region.
        compare.controller.sharpestRegionProvider = [&](const QString& url) {
            return url == large[0] ? leftSharpest : rightSharpest;
        };
        compare.controller.show(large);
        ZoomableImageView* leftView = compare.controller.leftImageView();
        ZoomableImageView* rightView = compare.controller.rightImageView();
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        // Keeps the pointer off both views, so Z goes to the regions and not to a pointer spot.
        QTest::mouseMove(compare.controller.window(), QPoint(600, 400));

        compare.key(Qt::Key_Z);
        QVERIFY(QTest::qWaitFor([&] { return !leftView->fullImage().isNull() && !rightView->fullImage().isNull(); }));
        // The point lies in the middle of its side, within a pixel.
        const auto inMiddle = [&size](const ZoomableImageView* view, QPointF point) {
            // Uses the exact centre of the floating-point rect, then allows a difference of one
            // image pixel on each axis (the fraction times 3000 or 2000 must be at most 1).
            const QPointF shown = *view->imagePointAt(QRectF(view->rect()).center());
            return qAbs(shown.x() - point.x()) * size.width() <= 1 && qAbs(shown.y() - point.y()) * size.height() <= 1;
        };
        // A side with no known region is expected at the middle.
        const QPointF left = leftSharpest.value_or(QPointF(0.5, 0.5));
        const QPointF right = rightSharpest.value_or(QPointF(0.5, 0.5));
        QVERIFY(inMiddle(leftView, left));
        QVERIFY(inMiddle(rightView, right));

        const QPoint middle = leftView->rect().center();
        QTest::mousePress(leftView, Qt::LeftButton, {}, middle);
        QTest::mouseMove(leftView, middle + QPoint(-300, -100));
        QTest::mouseRelease(leftView, Qt::LeftButton, {}, middle + QPoint(-300, -100));
        // Both sides move by the same fraction from their own starting spots.
        const QPointF moved(0.1, 0.05); // 300 and 100 pixels of 3000 by 2000
        QVERIFY(inMiddle(leftView, left + moved));
        QVERIFY(inMiddle(rightView, right + moved));
    }

    // A pair looked at for a moment has both full images decoded in the
    // background, so Z shows both at 100 % at once with no decode of its own.
    void aDwellDecodesBothFullImagesForZ()
    {
        QTemporaryDir dir;
        const QList<QString> large = writeLarge(dir, 2);
        // A size of 2 shows that both writes succeeded.
        QCOMPARE(large.size(), 2);
        Compare compare;
        compare.controller.show(large);
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        // Keeps the pointer off both views, so Z centres rather than zooming around a pointer.
        QTest::mouseMove(compare.controller.window(), QPoint(600, 400));
        const FullImageLoader& full = compare.controller.fullImages();
        // Waits for the dwell decodes to finish: both files are kept and nothing is pending.
        QVERIFY(QTest::qWaitFor(
            [&] { return full.isKept(large[0]) && full.isKept(large[1]) && full.pendingCount() == 0; }));

        compare.key(Qt::Key_Z);
        ZoomableImageView* leftView = compare.controller.leftImageView();
        ZoomableImageView* rightView = compare.controller.rightImageView();
        // No wait comes before these checks, so the full images must already be in the views when
        // Z is pressed.
        QCOMPARE(leftView->fullImage().size(), QSize(3000, 2000));
        QCOMPARE(rightView->fullImage().size(), QSize(3000, 2000));
        QVERIFY(leftView->showsActualPixels() && rightView->showsActualPixels());
        // Still nothing pending, which shows that Z started no decode of its own.
        QCOMPARE(full.pendingCount(), 0);
    }

    // The full images follow the pair on show: paging on before the moment
    // is up starts no decode, an answer for a file no longer on show is
    // dropped, a side that keeps its file keeps its full image, no more than
    // the two on show are kept, and closing forgets them.
    void fullImagesFollowThePairOnShow()
    {
        QTemporaryDir dir;
        const QList<QString> large = writeLarge(dir, 4);
        QCOMPARE(large.size(), 4);
        Compare compare;
        const FullImageLoader& full = compare.controller.fullImages();
        compare.controller.show(large);
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        compare.key(Qt::Key_Right);
        // Paging right after the pair appears starts nothing and keeps nothing.
        QCOMPARE(full.pendingCount(), 0);
        QCOMPARE(full.keptCount(), 0);

        // The left side's decode is under way when the user pages on.
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown() && full.pendingCount() == 1; }));
        compare.key(Qt::Key_Right);
        QCOMPARE(compare.controller.session()->leftIndex, 2);
        bool leftBehindKept = false;
        // Records whether large[1] was ever kept while waiting. Its decode was under way when the
        // user paged to 3-4, so its answer must be dropped.
        QVERIFY(QTest::qWaitFor([&] {
            leftBehindKept = leftBehindKept || full.isKept(large[1]);
            return full.isKept(large[2]) && full.isKept(large[3]);
        }));
        QVERIFY(!leftBehindKept);
        // Only the two files on show are kept.
        QCOMPARE(full.keptCount(), 2);

        compare.key(Qt::Key_Left);
        // Left returns to 2-3. large[2] is still on show, so it is kept straight away without a
        // new decode.
        QVERIFY(full.isKept(large[2]));
        QVERIFY(QTest::qWaitFor([&] { return full.isKept(large[1]); }));
        // Once large[1] is kept, the count is still 2, so large[3] has been let go.
        QCOMPARE(full.keptCount(), 2);
        QVERIFY(full.isKept(large[2]));

        compare.key(Qt::Key_Escape);
        // Escape empties the loader.
        QCOMPARE(full.keptCount(), 0);

        // Closed by its window's close button, too.
        compare.controller.show(large);
        // Waits for the dwell decodes of the reopened pair before closing by the window.
        QVERIFY(QTest::qWaitFor([&] { return full.keptCount() == 2; }));
        // close() on the panel must succeed and clear the kept images, just as Escape does.
        QVERIFY(compare.controller.window()->close());
        QCOMPARE(full.keptCount(), 0);
    }

    // Paging on at 100 % shows each new file at its own sharpest region.
    void pagingAtActualPixelsGoesToTheNewSharpestRegions()
    {
        const QSize size(3000, 2000);
        QTemporaryDir dir;
        QList<QString> files;
        const QList<QPointF> sharpest{{0.3, 0.4}, {0.7, 0.6}, {0.25, 0.7}};
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            files.append(dir.filePath(QLatin1String(name)));
            QVERIFY(ImageFixtures::writeJpeg(files.last(), ImageFixtures::quadrants(size.width(), size.height())));
        }
        Compare compare;
        compare.controller.sharpestRegionProvider = [&](const QString& url) {
            // Each file maps to its region by its position in files, so a.jpg gets (0.3, 0.4).
            return std::optional(sharpest[files.indexOf(url)]);
        };
        compare.controller.show(files);
        ZoomableImageView* leftView = compare.controller.leftImageView();
        ZoomableImageView* rightView = compare.controller.rightImageView();
        QVERIFY(QTest::qWaitFor([&] { return compare.imagesShown(); }));
        // Zooms before paging, so the Right key is pressed while at 100 %.
        compare.key(Qt::Key_Z);
        QVERIFY(QTest::qWaitFor([&] { return !leftView->fullImage().isNull() && !rightView->fullImage().isNull(); }));

        compare.key(Qt::Key_Right);
        // After Right the pair is b and c, and the test waits for their full images.
        QVERIFY(QTest::qWaitFor([&] { return !leftView->fullImage().isNull() && !rightView->fullImage().isNull(); }));
        const auto inMiddle = [&size](const ZoomableImageView* view, QPointF point) {
            const QPointF shown = *view->imagePointAt(QRectF(view->rect()).center());
            return qAbs(shown.x() - point.x()) * size.width() <= 1 && qAbs(shown.y() - point.y()) * size.height() <= 1;
        };
        QVERIFY(leftView->isZoomed() && rightView->isZoomed());
        // Both sides stay zoomed and centre on the new files' own regions, not on the previous
        // positions.
        QVERIFY(inMiddle(leftView, sharpest[1]));
        QVERIFY(inMiddle(rightView, sharpest[2]));
    }
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(CompareControllerTest)
#include "tst_comparecontroller.moc"
