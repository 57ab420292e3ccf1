/*
 * Tests InspectorController, the panel that shows file information and marks for one file. Each
 * test builds an Inspector fixture holding a serial work queue, an owner widget and the
 * controller, then shows the panel. It then calls update with a path, a rating and a colour label.
 * The title changes at once, but the rows come from a read on the queue, so tests wait for the
 * expected last line to appear. showRating rewrites only the mark rows, and generation() is used
 * to show that it starts no new read. QueueGate holds the queue, so several updates pile up before
 * any read runs.
 */
#include "inspector/InspectorController.h"

#include "platform/WorkQueue.h"

#include "TestSupport.h"
#include "core/imageio/ImageFixtures.h"
#include "ui/QueueGate.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

class InspectorControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_camera; // complete EXIF
    QString m_plain; // no EXIF
    QString m_text; // not an image

    // The members are declared in this order so that the queue and the owner exist before the
    // controller is built with them.
    struct Inspector {
        WorkQueue queue{QStringLiteral("test.inspector"), WorkQueue::Kind::Serial};
        QWidget owner;
        InspectorController controller{queue, &owner};
        // The destructor body runs before any member is destroyed, so queued reads finish while
        // the controller, its owner and its queue are all still alive.
        ~Inspector() { queue.waitForDone(); }

        QString text() const { return controller.textView()->toPlainText(); }
        QString title() const { return controller.panel()->windowTitle(); }
    };

private slots:
    void initTestCase()
    {
        // Uses the C locale so that locale-dependent text does not vary with the machine that runs
        // the tests.
        QLocale::setDefault(QLocale::c());
        m_camera = m_dir.filePath(QStringLiteral("camera.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(m_camera, ImageFixtures::quadrants(60, 40)));
        // EXIF is added to a JPEG that has already been written, so only the camera file carries
        // camera, lens and exposure fields.
        ImageFixtures::addExif(m_camera, ImageFixtures::setCompleteExif);
        m_plain = m_dir.filePath(QStringLiteral("plain.jpg"));
        QVERIFY(ImageFixtures::writeJpeg(m_plain, ImageFixtures::quadrants(30, 20)));
        // The text file ends in .jpg, so only its contents, and not its name, show that it is not
        // an image.
        m_text = m_dir.filePath(QStringLiteral("notes.jpg"));
        QVERIFY(TestSupport::writeFile(m_text, "not a picture"));
    }

    void panelIsAFloatingReadOnlyMonospacedText()
    {
        Inspector inspector;
        inspector.controller.showPanel();
        QWidget* panel = inspector.controller.panel();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(panel->size(), QSize(440, 320));
        QCOMPARE(inspector.title(), QStringLiteral("文件信息"));
        QVERIFY(inspector.controller.textView()->isReadOnly());
        const QFont font = inspector.controller.textView()->font();
        QCOMPARE(font.pointSize(), 12);
        QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    void showsOneLinePerFieldAndTheRating_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rating");
        QTest::addColumn<int>("colourLabel");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("last");
        // The eleven rows for the camera file, in display order. A colour label appends a 标签 row
        // after 评分.
        const QStringList complete{"文件大小", "修改时间", "像素尺寸", "相机", "镜头", "焦距", "光圈", "快门", "ISO", "拍摄时间", "评分"};
        const int none = int(ColourLabel::none);
        QTest::newRow("camera JPEG, three stars") << m_camera << 3 << none << complete << "评分：3 星";
        QTest::newRow("camera JPEG, five stars, green") << m_camera << 5 << int(ColourLabel::green)
                                                        << complete + QStringList{"标签"} << "标签：绿色";
        QTest::newRow("no EXIF, unrated") << m_plain << 0 << none << QStringList{"文件大小", "修改时间", "像素尺寸", "评分"}
                                          << "评分：未评分";
        QTest::newRow("no EXIF, rejected") << m_plain << -1 << none
                                           << QStringList{"文件大小", "修改时间", "像素尺寸", "评分"} << "评分：已拒绝";
        // The file exists, so its size and time rows appear. The single 文件信息 error row then takes
        // the place of all the image rows.
        QTest::newRow("not an image") << m_text << 2 << none << QStringList{"文件大小", "修改时间", "文件信息", "评分"}
                                      << "评分：2 星";
        // gone.jpg is never written, so even the size and time rows are missing. Only the error,
        // rating and label rows remain.
        QTest::newRow("gone, rejected, red") << m_dir.filePath(QStringLiteral("gone.jpg")) << -1 << int(ColourLabel::red)
                                             << QStringList{"文件信息", "评分", "标签"} << "标签：红色";
    }

    void showsOneLinePerFieldAndTheRating()
    {
        QFETCH(QString, file);
        QFETCH(int, rating);
        QFETCH(int, colourLabel);
        QFETCH(QStringList, labels);
        QFETCH(QString, last);
        Inspector inspector;
        inspector.controller.showPanel();
        inspector.controller.update(file, rating, ColourLabel(colourLabel));
        // The title is checked before the read has finished, so update sets it synchronously.
        QCOMPARE(inspector.title(), QFileInfo(file).fileName());
        // The rows arrive only after the queued read posts back, so the test polls the event loop
        // until the expected last line is shown.
        QVERIFY(QTest::qWaitFor([&] { return inspector.text().endsWith(last); }));
        const QStringList lines = inspector.text().split(QLatin1Char('\n'));
        QStringList shownLabels;
        for (const QString& line : lines)
            shownLabels.append(line.section(QStringLiteral("："), 0, 0));
        QCOMPARE(shownLabels, labels);
        QCOMPARE(lines.last(), last);
        if (labels.contains(QStringLiteral("相机")))
            QVERIFY(lines.contains(QStringLiteral("相机：Alpha X1"))); // the make said once
        if (file == m_text)
            QCOMPARE(lines[2], QStringLiteral("文件信息：无法读取该文件的元数据"));
        if (rating < 0)
            QVERIFY(lines.contains(QStringLiteral("评分：已拒绝")));
    }

    // A new rating or label rewrites the rows of the file shown without reading it again.
    void marksFollowWithoutARead()
    {
        Inspector inspector;
        inspector.controller.showPanel();
        inspector.controller.update(m_camera, 3, ColourLabel::none);
        QVERIFY(QTest::qWaitFor([&] { return inspector.text().endsWith(QStringLiteral("评分：3 星")); }));
        // generation() is taken after the read has been shown. The same value at the end proves
        // that no showRating call started another read.
        const quint64 reads = inspector.controller.generation();

        inspector.controller.showRating(m_camera, -1, ColourLabel::yellow);
        // Checked without waiting, because showRating rewrites the shown rows synchronously while
        // keeping the EXIF rows, such as 相机, from the last read.
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：已拒绝\n标签：黄色")));
        QVERIFY(inspector.text().contains(QStringLiteral("相机：")));
        inspector.controller.showRating(m_plain, 5, ColourLabel::blue); // not the file shown
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：已拒绝\n标签：黄色")));
        inspector.controller.showRating(m_camera, 2, ColourLabel::none);
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：2 星")));
        // ColourLabel::none removes the 标签 row entirely rather than leaving it empty.
        QVERIFY(!inspector.text().contains(QStringLiteral("标签")));
        QCOMPARE(inspector.controller.generation(), reads);
    }

    void nothingSelected()
    {
        Inspector inspector;
        inspector.controller.showPanel();
        inspector.controller.update(m_camera, 0, ColourLabel::none);
        QVERIFY(QTest::qWaitFor([&] { return !inspector.text().isEmpty(); }));
        // An empty path means nothing is selected. The title returns to its default and the text
        // is replaced at once, without a read.
        inspector.controller.update(std::nullopt, 0, ColourLabel::none);
        QCOMPARE(inspector.title(), QStringLiteral("文件信息"));
        QCOMPARE(inspector.text(), QStringLiteral("没有选中图片"));
    }

    // Reads finish only after all requests were made: the last one wins, and a
    // hidden panel takes none.
    void onlyTheLatestReadIsShown()
    {
        Inspector inspector;
        inspector.controller.showPanel();
        {
            // While the gate holds the queue, all four updates are queued before any read starts.
            // open() then lets them run in turn.
            QueueGate gate(inspector.queue);
            inspector.controller.update(m_camera, 1, ColourLabel::none);
            inspector.controller.update(m_plain, 2, ColourLabel::none);
            inspector.controller.update(m_camera, 3, ColourLabel::none);
            inspector.controller.update(m_plain, 4, ColourLabel::none);
            gate.open();
        }
        // Delivers the posted results. Only the fourth request, plain.jpg rated 4, may reach the
        // panel.
        QCoreApplication::processEvents();
        QCOMPARE(inspector.title(), QStringLiteral("plain.jpg"));
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：4 星")));
        // A 相机 row here would mean that a result from one of the earlier camera reads had leaked
        // through.
        QVERIFY(!inspector.text().contains(QStringLiteral("相机")));

        {
            QueueGate gate(inspector.queue);
            inspector.controller.update(m_camera, 5, ColourLabel::none);
            // The panel is hidden before the read for the camera file is let through, so its
            // result must be dropped.
            inspector.controller.hidePanel();
            gate.open();
        }
        QCoreApplication::processEvents();
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：4 星")));
        // A hidden panel is not updated at all.
        inspector.controller.update(m_camera, 5, ColourLabel::none);
        // Waiting for the queue and then processing events ensures that any result a read had
        // posted would already be applied.
        inspector.queue.waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(inspector.text().endsWith(QStringLiteral("评分：4 星")));
    }
};

// QTEST_MAIN creates a full application object, which the widgets and the font database need.
QTEST_MAIN(InspectorControllerTest)
#include "tst_inspectorcontroller.moc"
