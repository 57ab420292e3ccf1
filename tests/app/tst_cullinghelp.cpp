/*
 * Drives a full AppDelegate over a folder of four generated JPEGs to check culling marks end to
 * end. initTestCase writes the frames once. Three share one capture second and differ only by
 * sub-second fraction: one sharp frame sits between two blurred copies. A fourth, mirrored and
 * blurred twice, is taken an hour later. init launches a new delegate on that folder with fresh
 * settings before every test function, and cleanup destroys it, so each test starts from a newly
 * opened window. The helpers read the visible names and the marks a cell paints, and send keys to
 * the window.
 */
#include "AppDelegate.h"
#include "GridController.h"
#include "core/imageio/ImageFixtures.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>

// The culling help as the user meets it: a burst of three frames, one sharp
// and two shaken, stacks into one cell with its sharp frame on top; S opens
// it; the menu commands reject what they say, each undone in one step.
class CullingHelpTest : public QObject {
    Q_OBJECT

private:
    // Owns the temporary directory; it is removed when the test object is destroyed, taking the
    // frames with it.
    QTemporaryDir m_root;
    QString m_folder;
    // Held by pointer so init can build a fresh delegate and cleanup can destroy it between test
    // functions.
    std::unique_ptr<AppDelegate> m_delegate;

    // A fine texture in mid tones: sharp, nothing clipped.
    static QImage scene()
    {
        QImage image(900, 600, QImage::Format_RGB32);
        // A fixed seed gives the same noise, and so the same measured sharpness, on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Noise 0..119 plus 60 gives 60..179, and the 90-pixel checkerboard adds 0 or 20,
                // so shades stay within 60..199. For example, x=100, y=10 gives 1+0, odd, so +20.
                const int shade = 60 + int(random.bounded(120)) + ((x / 90 + y / 90) % 2) * 20;
                image.setPixel(x, y, qRgb(shade, shade, shade));
            }
        return image;
    }

    // The same frame shaken: detail smeared away, the layout kept.
    static QImage shaken(const QImage& sharp)
    {
        // Shrinking to a twelfth (900x600 to 75x50) and back with smooth filtering averages away
        // the per-pixel noise but keeps the checkerboard, so the layout matches the sharp frame
        // while its detail is gone.
        return sharp.scaled(sharp.size() / 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // The frames in one burst share make, model and capture second; only the fraction in
    // SubSecTimeOriginal orders them.
    static void frame(const QString& path, const QImage& image, const char* time, const char* fraction)
    {
        // A failed QVERIFY returns from this helper only; the failure is still recorded, but the
        // caller carries on.
        QVERIFY(ImageFixtures::writeJpeg(path, image));
        ImageFixtures::addExif(path, [&](Exiv2::ExifData& data) {
            data["Exif.Image.Make"] = "Maker";
            data["Exif.Image.Model"] = "Body 1";
            data["Exif.Photo.DateTimeOriginal"] = time;
            data["Exif.Photo.SubSecTimeOriginal"] = fraction;
        });
    }

    // Builds the absolute paths the app reports, which currentItem, selection and the rating store
    // are compared against.
    QString file(const char* name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }

    // Names in the grid's visible order; a closed stack contributes only the name of the frame it
    // shows.
    QStringList shown() const
    {
        QStringList names;
        for (const ImageItem& item : m_delegate->context().visibleItems())
            names.append(item.name);
        return names;
    }

    // flat indexes visibleItems and is mapped to a section path, dereferenced unchecked, so it
    // must be in range. The scroll makes the cell exist; default marks come back if it still does
    // not.
    CullingMarks marksOfCell(qsizetype flat) const
    {
        GridCollectionView* grid = m_delegate->grid().view();
        const GridIndexPath path = *m_delegate->context().sections().indexPath(flat);
        grid->scrollToItem(path);
        ImageCell* cell = grid->visibleCell(path);
        return cell ? cell->view().cullingMarks() : CullingMarks();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the window handle, so they pass through the app's own key handling and act on
        // the current cell.
        QTest::keyClick(m_delegate->window()->windowHandle(), key, modifiers);
    }

private slots:
    void initTestCase()
    {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        m_folder = m_root.filePath(QStringLiteral("Burst"));
        QDir().mkpath(m_folder);
        const QImage sharp = scene();
        // The fractions 10, 45 and 80 put the sharp frame in the middle of the burst, neither
        // first nor last.
        frame(file("IMG_1.jpg"), shaken(sharp), "2024:05:01 10:00:00", "10");
        frame(file("IMG_2.jpg"), sharp, "2024:05:01 10:00:00", "45");
        frame(file("IMG_3.jpg"), shaken(sharp), "2024:05:01 10:00:00", "80");
        // Alone, an hour later: soft all over.
        frame(file("IMG_4.jpg"), shaken(shaken(scene().mirrored())), "2024:05:01 11:00:00", "00");
    }

    void init()
    {
        TestSupport::freshSettings();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        // The delegate's window must be active before any key or click is sent to it.
        QVERIFY(QTest::qWaitForWindowActive(m_delegate->window()));
    }

    void cleanup() { m_delegate.reset(); }

    void aBurstStacksUnderItsSharpestFrame()
    {
        // QTRY because loading and sharpness analysis finish in the background; the stack stands
        // as IMG_2, and IMG_4 stays alone.
        QTRY_COMPARE(shown(), QStringList({"IMG_2.jpg", "IMG_4.jpg"}));
        CullingMarks stack = marksOfCell(0);
        QCOMPARE(stack.stackCount, 3);
        QVERIFY(stack.best && !stack.blurry);
        // Cell 1 is IMG_4, the lone soft frame.
        QVERIFY(marksOfCell(1).blurry); // below the floor, standing alone

        // S opens the selected stack in place; the shaken frames are marked.
        QTest::mouseClick(m_delegate->grid().view()->viewport(), Qt::LeftButton, {},
                          m_delegate->grid().view()->visualRect(*m_delegate->context().sections().indexPath(0)).center());
        // The click before it selects cell 0, the closed stack, which S then opens.
        key(Qt::Key_S);
        QCOMPARE(shown(), QStringList({"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg"}));
        QVERIFY(marksOfCell(0).blurry && marksOfCell(0).inOpenStack && !marksOfCell(0).best);
        // Frames of an open stack carry no count; only the closed stack's cell shows 3.
        QVERIFY(marksOfCell(1).best && marksOfCell(1).inOpenStack && marksOfCell(1).stackCount == 0);
        // Closed from a frame it hides, the stack keeps the selection on its cell.
        key(Qt::Key_Left);
        // Left from IMG_2 lands on IMG_1, a frame the closed stack will hide.
        QCOMPARE(m_delegate->context().currentItem(), file("IMG_1.jpg"));
        key(Qt::Key_S);
        QCOMPARE(shown(), QStringList({"IMG_2.jpg", "IMG_4.jpg"}));
        QCOMPARE(m_delegate->context().selection(), QSet<QString>{file("IMG_2.jpg")});
        QCOMPARE(m_delegate->context().currentItem(), file("IMG_2.jpg"));
        // A screen reader says what the plates show.
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(m_delegate->grid().view());
        // The accessible value lists rating, burst count and best mark in that order.
        QCOMPARE(cells->child(0)->text(QAccessible::Value), QStringLiteral("未评分，连拍 3 张，最佳"));
        QCOMPARE(cells->child(1)->text(QAccessible::Value), QStringLiteral("未评分，模糊"));

        // The switch hides the marks, not the stack.
        WindowSupport::chooseCommand(m_delegate->window(), QStringLiteral("显示模糊与曝光标记"));
        QVERIFY(!Settings().showsCullingMarks());
        QCOMPARE(shown().size(), 2);
        // With marks off, the blurry part drops out of the spoken value.
        QCOMPARE(cells->child(1)->text(QAccessible::Value), QStringLiteral("未评分"));
    }

    // The focus sort, the filter items and the search words go by the marks;
    // a closed stack is its best frame.
    void sortFilterAndSearchFollowTheMarks_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // IMG_4 is blurred twice; the closed stack is measured by IMG_2, its sharp frame.
        QTest::newRow("focus sort, softest first") << QStringLiteral("按清晰度") << QString()
                                                   << QStringList{"IMG_4.jpg", "IMG_2.jpg"};
        QTest::newRow("only blurry") << QStringLiteral("仅模糊") << QString() << QStringList{"IMG_4.jpg"};
        QTest::newRow("only bursts") << QStringLiteral("仅连拍") << QString() << QStringList{"IMG_2.jpg"};
        QTest::newRow("search burst") << QString() << QStringLiteral("burst") << QStringList{"IMG_2.jpg"};
        QTest::newRow("search blurry") << QString() << QStringLiteral("blurry") << QStringList{"IMG_4.jpg"};
    }

    void sortFilterAndSearchFollowTheMarks()
    {
        QFETCH(QString, command);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QTRY_COMPARE(shown(), QStringList({"IMG_2.jpg", "IMG_4.jpg"}));
        // Each row sets either a command or a search word; the empty one is skipped.
        if (!command.isEmpty())
            WindowSupport::chooseCommand(m_delegate->window(), command);
        if (!search.isEmpty())
            WindowSupport::typeSearch(m_delegate->window(), search);
        QTRY_COMPARE(shown(), expected);
    }

    void theCommandsRejectWhatTheySayInOneStep_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("rejected");
        // Rejects the two shaken frames hidden inside the closed stack as well as IMG_4.
        QTest::newRow("blurry") << QStringLiteral("拒绝模糊的照片")
                                << QStringList{"IMG_1.jpg", "IMG_3.jpg", "IMG_4.jpg"};
        // Only the burst is affected: IMG_2 stays, and IMG_4, which stands alone, is left unrated.
        QTest::newRow("best of each burst") << QStringLiteral("每组只保留最佳") << QStringList{"IMG_1.jpg", "IMG_3.jpg"};
    }

    void theCommandsRejectWhatTheySayInOneStep()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, rejected);
        // Two shown cells means the burst has finished stacking.
        QTRY_COMPARE(shown().size(), 2);
        RatingStore& store = m_delegate->ratingStore();
        WindowSupport::chooseCommand(m_delegate->window(), command);
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg"})
            QCOMPARE(store.rating(file(name)), rejected.contains(QLatin1String(name)) ? -1 : 0);
        // A single undo must bring all files back, proving the command was one step.
        key(Qt::Key_Z, Qt::ControlModifier);
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg"})
            QCOMPARE(store.rating(file(name)), 0);
    }
};

QTEST_MAIN(CullingHelpTest)
#include "tst_cullinghelp.moc"
