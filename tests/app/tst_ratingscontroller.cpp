/*
 * Tests the rating command of RatingsController on its own, with a BrowsingContext, a QUndoStack
 * and the controller's RatingStore but no window. Each test writes real files into a
 * QTemporaryDir, seeds the store, drives the controller through apply or applyKey, then reads the
 * store and the undo history back. The first test logs, through two connected lambdas, the order
 * in which marksSet and the context's ratingsChanged fire and what the store holds at each. The
 * data-driven test checks how each key toggles or replaces marks and that one undo restores each
 * file's own earlier marks.
 */
#include "RatingsController.h"
#include "TestSupport.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

// The rating command on its own, without a window or a grid.
class RatingsControllerTest : public QObject {
    Q_OBJECT

private slots:
    void aStepReachesTheStoreBeforeTheContextTellsOfIt()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("a.jpg"));
        const QString b = folder.filePath(QStringLiteral("b.jpg"));
        QVERIFY(TestSupport::writeFile(a) && TestSupport::writeFile(b));
        BrowsingContext context;
        QUndoStack history;
        RatingsController ratings(context, history);
        RatingStore& store = ratings.ratingStore();
        // b starts at 2 and a at 0, so the undo later must restore a different value to each file.
        store.setRating(2, {b});

        // What follows the command sees the new ratings, first the app's own
        // handler (the grid's filter), then whatever listens to the context.
        QStringList heard;
        // Logs who fired, how many urls came with it and the ratings of a and b read from the
        // store at that moment, e.g. "set 2 4/4"; reading the store inside the handler is what
        // shows the store changed before each signal.
        const auto hear = [&](const QString& who, const QList<QString>& urls) {
            QStringList ratingsNow;
            for (const QString& url : {a, b})
                ratingsNow.append(QString::number(store.rating(url)));
            heard.append(who + QStringLiteral(" %1 ").arg(urls.size()) + ratingsNow.join(QLatin1Char('/')));
        };
        connect(&ratings, &RatingsController::marksSet, this, [&](const QList<QString>& urls) { hear("set", urls); });
        connect(&context, &BrowsingContext::ratingsChanged, this, [&](const QList<QString>& urls) { hear("context", urls); });

        // An empty selection must do nothing: no signal is heard and no undo step is pushed.
        ratings.apply(4, {});
        QVERIFY(heard.isEmpty());
        QVERIFY(!history.canUndo());

        ratings.apply(4, {a, b});
        history.undo(); // each file gets its own earlier rating back
        QVERIFY(!history.canUndo() && history.canRedo());
        history.redo();
        // Six entries in pairs: the apply, the undo and the redo each emit marksSet first and
        // ratingsChanged second, both with two urls; after the undo a is back at 0 and b at 2.
        QCOMPARE(heard, QStringList({"set 2 4/4", "context 2 4/4", "set 2 0/2", "context 2 0/2", "set 2 4/4",
                                     "context 2 4/4"}));
        // Waits for the store's pending writes before the QTemporaryDir removes its folder at
        // scope end.
        store.waitForWrites();
    }

    // What a key does depends on what the images have: X and a label key take
    // their mark back only when every image has it. Each key is one undo step;
    // a key that changes nothing adds none.
    void keysToggleAndReplaceMarks_data()
    {
        QTest::addColumn<QList<int>>("ratingsBefore");
        QTest::addColumn<QList<int>>("labelsBefore");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("ratingsAfter");
        QTest::addColumn<QList<int>>("labelsAfter");
        QTest::addColumn<int>("steps");
        const auto row = [](const char* name, QList<int> ratings, QList<int> labels, const char* key, QList<int> ratingsAfter,
                            QList<int> labelsAfter, int steps) {
            QTest::newRow(name) << ratings << labels << QString::fromLatin1(key) << ratingsAfter << labelsAfter << steps;
        };
        // Each row gives the ratings and labels of the two files before, the key, the ratings and
        // labels after, and the undo steps expected; -1 is the rating a reject leaves.
        row("X rejects", {3, 0}, {0, 0}, "x", {-1, -1}, {0, 0}, 1);
        row("X on a mix rejects all", {-1, 2}, {0, 0}, "x", {-1, -1}, {0, 0}, 1);
        row("X on rejects takes it back", {-1, -1}, {0, 0}, "x", {0, 0}, {0, 0}, 1);
        row("a digit replaces a reject", {-1, -1}, {0, 0}, "4", {4, 4}, {0, 0}, 1);
        row("0 clears a reject", {-1, 5}, {0, 0}, "0", {0, 0}, {0, 0}, 1);
        // 6 on one unlabelled file and one with label 3 gives both label 1: a label key replaces
        // unless every file already has that label, as the next row shows.
        row("6 labels red", {0, 0}, {0, 3}, "6", {0, 0}, {1, 1}, 1);
        row("6 on red takes it off", {0, 0}, {1, 1}, "6", {0, 0}, {0, 0}, 1);
        row("labels leave ratings", {2, -1}, {0, 0}, "9", {2, -1}, {4, 4}, 1);
        // Both files already have 3, so nothing changes and no step is pushed.
        row("the same rating again is no step", {3, 3}, {0, 0}, "3", {3, 3}, {0, 0}, 0);
    }

    void keysToggleAndReplaceMarks()
    {
        QFETCH(QList<int>, ratingsBefore);
        QFETCH(QList<int>, labelsBefore);
        QFETCH(QString, key);
        QTemporaryDir folder;
        const QList<QString> urls{folder.filePath(QStringLiteral("a.jpg")), folder.filePath(QStringLiteral("b.jpg"))};
        BrowsingContext context;
        QUndoStack history;
        RatingsController ratings(context, history);
        RatingStore& store = ratings.ratingStore();
        for (int i = 0; i < urls.size(); ++i) {
            QVERIFY(TestSupport::writeFile(urls[i]));
            // Each file is seeded on its own, so rows such as {-1, 2} can start the two files
            // apart.
            store.setRating(ratingsBefore[i], {urls[i]});
            store.setLabel(ColourLabels::fromStoredValue(labelsBefore[i]).value(), {urls[i]});
        }
        // "x" becomes Key_X and a digit d becomes Key_0 + d, e.g. "6" gives Key_6, since Qt's
        // digit keys are consecutive.
        const Qt::Key pressed = key == QLatin1String("x") ? Qt::Key_X : Qt::Key(Qt::Key_0 + key.toInt());
        // KeyMap turns the key, with no modifiers, into an action, which is then applied to both
        // files at once.
        ratings.applyKey(KeyMap::action(pressed, {}, 0, false), urls);

        QList<int> ratingsNow, labelsNow;
        for (const QString& url : urls) {
            ratingsNow.append(store.rating(url));
            labelsNow.append(int(store.label(url)));
        }
        QTEST(ratingsNow, "ratingsAfter");
        QTEST(labelsNow, "labelsAfter");
        // count() is the number of pushed steps: 1 for a key that changed something, 0 for the
        // repeated rating.
        QTEST(int(history.count()), "steps");
        // Undo gives each image its own earlier marks back.
        history.undo();
        // In the zero-step row the undo has nothing to take back, so the before values still hold.
        for (int i = 0; i < urls.size(); ++i) {
            QCOMPARE(store.rating(urls[i]), ratingsBefore[i]);
            QCOMPARE(int(store.label(urls[i])), labelsBefore[i]);
        }
        store.waitForWrites();
    }
};

QTEST_MAIN(RatingsControllerTest)
#include "tst_ratingscontroller.moc"
