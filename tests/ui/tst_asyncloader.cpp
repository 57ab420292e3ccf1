#include "AsyncLoader.h"

#include "platform/WorkQueue.h"

#include "ui/QueueGate.h"

#include <QThread>
#include <QtTest>

#include <atomic>

// A result reaches its owner on the main thread only while its request is
// current and the owner lives; work that is no longer wanted does not run.
class AsyncLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void deliversOnlyCurrentResultsToALiveOwner_data()
    {
        QTest::addColumn<QString>("moveOn"); // what happens while the work waits
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("nothing") << "" << true << true;
        QTest::newRow("invalidated before it ran") << "invalidate" << false << false;
        QTest::newRow("invalidated before the answer") << "invalidate after" << true << false;
        QTest::newRow("owner gone before the answer") << "destroy after" << true << false;
    }

    void deliversOnlyCurrentResultsToALiveOwner()
    {
        QFETCH(QString, moveOn);
        QFETCH(bool, runs);
        QFETCH(bool, delivered);
        WorkQueue queue(QStringLiteral("test.loader"), WorkQueue::Kind::Serial);
        auto owner = std::make_unique<QObject>();
        AsyncLoader loader(owner.get());
        std::atomic<bool> ran = false;
        QList<int> answers;
        QThread* answeredOn = nullptr;
        {
            QueueGate gate(queue);
            loader.run(
                queue,
                [&ran] {
                    ran = true;
                    return 42;
                },
                [&](int answer) {
                    answers.append(answer);
                    answeredOn = QThread::currentThread();
                });
            if (moveOn == QLatin1String("invalidate"))
                loader.invalidate();
        }
        // The work has run; its answer waits in the event loop.
        QVERIFY(answers.isEmpty());
        if (moveOn == QLatin1String("invalidate after"))
            loader.invalidate();
        if (moveOn == QLatin1String("destroy after"))
            owner.reset();
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), runs);
        QCOMPARE(answers, delivered ? QList<int>{42} : QList<int>{});
        if (delivered)
            QCOMPARE(answeredOn, QCoreApplication::instance()->thread());
    }

    // Work on its way can ask whether it is still wanted.
    void aTicketSeesItsRequestLeftBehind()
    {
        QObject owner;
        AsyncLoader loader(&owner);
        const AsyncLoader::Ticket first = loader.ticket();
        QVERIFY(first.isCurrent());
        loader.invalidate();
        QVERIFY(!first.isCurrent());
        QVERIFY(loader.ticket().isCurrent());
    }
};

QTEST_GUILESS_MAIN(AsyncLoaderTest)
#include "tst_asyncloader.moc"
