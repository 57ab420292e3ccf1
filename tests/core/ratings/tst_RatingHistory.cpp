/*
 * Exercises RatingHistory, an undo and redo stack in which each Change holds the earlier rating of
 * every file it touched and the one value they were all set to. record pushes a step, and takeUndo
 * and takeRedo move a step between the two lists. A newly recorded step empties the redo list, a
 * step that changes no file is dropped, and only the newest RatingHistory::limit steps are kept.
 */
#include "ratings/RatingHistory.h"

#include <QtTest>

class RatingHistoryTest : public QObject {
    Q_OBJECT

    static RatingHistory::Change change(QHash<QString, int> before, int after) { return {std::move(before), after}; }

private slots:
    void undoAndRedoWalkTheSteps()
    {
        RatingHistory history;
        QVERIFY(!history.canUndo());
        QVERIFY(!history.takeUndo());
        // Three files go to 5: a from 0, b and c from 3.
        history.record(change({{"a", 0}, {"b", 3}, {"c", 3}}, 5));
        history.record(change({{"a", 5}}, 1));

        const auto second = history.takeUndo();
        QVERIFY(second);
        QCOMPARE(second->after, 1);
        const auto first = history.takeUndo();
        QVERIFY(first);
        QVERIFY(!history.canUndo());
        // Undoing is one store call per earlier value.
        QHash<int, QList<QString>> groups = first->filesByEarlierRating();
        // Two earlier values, 0 and 3, give two groups.
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.value(0), QList<QString>{"a"});
        QList<QString> threes = groups.value(3);
        // The order of files inside a group is not fixed, so it is sorted before the comparison.
        std::sort(threes.begin(), threes.end());
        QCOMPARE(threes, QList<QString>({"b", "c"}));

        // Redo starts from the oldest undone step, the change to 5, then the change to 1.
        QCOMPARE(history.takeRedo()->after, 5);
        QCOMPARE(history.takeRedo()->after, 1);
        QVERIFY(!history.canRedo());
        QVERIFY(history.canUndo());
    }

    void aNewChangeEndsTheRedoList()
    {
        RatingHistory history;
        history.record(change({{"a", 0}}, 2));
        history.takeUndo();
        QVERIFY(history.canRedo());
        history.record(change({{"a", 0}}, 4));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.takeUndo()->after, 4);
        QVERIFY(!history.canUndo());
    }

    void aChangeThatChangesNothingIsNoStep()
    {
        RatingHistory history;
        history.record(change({{"a", 2}}, 1));
        history.takeUndo();
        // Both files already hold 3, so the change alters nothing.
        history.record(change({{"a", 3}, {"b", 3}}, 3));
        QVERIFY(!history.canUndo());
        QVERIFY(history.canRedo()); // and the redo list stays
    }

    void theOldestStepsGoFirst()
    {
        RatingHistory history;
        for (int i = 0; i < RatingHistory::limit + 5; ++i)
            history.record(change({{QString::number(i), 0}}, 1));
        qsizetype steps = 0;
        std::optional<RatingHistory::Change> last;
        while (const auto step = history.takeUndo()) {
            last = step;
            ++steps;
        }
        QCOMPARE(steps, RatingHistory::limit);
        // limit + 5 steps were recorded for files 0 up to limit + 4; the five oldest were dropped,
        // so the deepest undo is the step for file 5.
        QCOMPARE(last->files(), QList<QString>{QStringLiteral("5")});
    }
};

QTEST_GUILESS_MAIN(RatingHistoryTest)
#include "tst_RatingHistory.moc"
