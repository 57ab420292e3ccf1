/*
 * Checks ThumbnailRequestCoordinator's per-key bookkeeping. The first enroll for a key returns
 * true, so that caller starts the work; later enrolls return false and queue behind it.
 * takeWaiters hands back every queued completion in enrollment order and clears the key. The
 * recorder helper builds completions that append a name to a shared list, so the order in which
 * they run can be compared.
 */
#include "thumbnails/ThumbnailRequestCoordinator.h"

#include <QtTest>

class ThumbnailRequestCoordinatorTest : public QObject {
    Q_OBJECT

    using Coordinator = ThumbnailRequestCoordinator<QString>;

    static Coordinator::Completion recorder(QStringList& calls, const QString& name)
    {
        // The list is captured by reference, so it must outlive every completion made here; the
        // image is ignored because only call order matters.
        return [&calls, name](const QImage&) { calls.append(name); };
    }

private slots:
    void firstCallerOwnsTheWorkAndWaitersComeBackInOrder()
    {
        Coordinator coordinator;
        QStringList calls;
        QVERIFY(coordinator.enroll(QStringLiteral("k"), recorder(calls, QStringLiteral("first"))));
        QVERIFY(!coordinator.enroll(QStringLiteral("k"), recorder(calls, QStringLiteral("second"))));
        QVERIFY(!coordinator.enroll(QStringLiteral("k"), recorder(calls, QStringLiteral("third"))));
        QVERIFY(calls.isEmpty()); // the coordinator never calls a completion itself

        const QList<Coordinator::Completion> waiters = coordinator.takeWaiters(QStringLiteral("k"));
        for (const auto& waiter : waiters)
            waiter(QImage());
        QCOMPARE(calls, (QStringList{"first", "second", "third"}));
        // Once its waiters are taken, the key is no longer pending, so a second take yields
        // nothing.
        QVERIFY(coordinator.takeWaiters(QStringLiteral("k")).isEmpty());
    }

    void keysAreIndependentAndStartAfresh()
    {
        Coordinator coordinator;
        QStringList calls;
        QVERIFY(coordinator.enroll(QStringLiteral("a"), recorder(calls, QStringLiteral("a"))));
        QVERIFY(coordinator.enroll(QStringLiteral("b"), recorder(calls, QStringLiteral("b"))));
        QCOMPARE(coordinator.takeWaiters(QStringLiteral("a")).size(), 1);
        // Taking the waiters for "a" closed that key, so a new enroll for it again returns true,
        // while "b" stays pending with its one waiter.
        QVERIFY(coordinator.enroll(QStringLiteral("a"), recorder(calls, QStringLiteral("a again"))));
        QCOMPARE(coordinator.takeWaiters(QStringLiteral("b")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(ThumbnailRequestCoordinatorTest)
#include "tst_thumbnailrequestcoordinator.moc"
