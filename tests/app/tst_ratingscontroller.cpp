#include "RatingsController.h"
#include "TestSupport.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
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
        RatingsController ratings(context);
        RatingStore& store = ratings.ratingStore();
        store.setRating(2, {b});

        // What follows the command sees the new ratings, first the app's own
        // handler (the grid's filter), then whatever listens to the context.
        QStringList heard;
        const auto hear = [&](const QString& who, const QList<QString>& urls) {
            QStringList ratingsNow;
            for (const QString& url : {a, b})
                ratingsNow.append(QString::number(store.rating(url)));
            heard.append(who + QStringLiteral(" %1 ").arg(urls.size()) + ratingsNow.join(QLatin1Char('/')));
        };
        connect(&ratings, &RatingsController::ratingsSet, this, [&](const QList<QString>& urls) { hear("set", urls); });
        connect(&context, &BrowsingContext::ratingsChanged, this, [&](const QList<QString>& urls) { hear("context", urls); });

        ratings.apply(4, {});
        QVERIFY(heard.isEmpty());
        QVERIFY(!ratings.canUndo());

        ratings.apply(4, {a, b});
        ratings.undo(); // each file gets its own earlier rating back
        QVERIFY(!ratings.canUndo() && ratings.canRedo());
        ratings.redo();
        QCOMPARE(heard, QStringList({"set 2 4/4", "context 2 4/4", "set 2 0/2", "context 2 0/2", "set 2 4/4",
                                     "context 2 4/4"}));
        store.waitForWrites();
    }
};

QTEST_MAIN(RatingsControllerTest)
#include "tst_ratingscontroller.moc"
