/*
 * Checks ApplicationService's handling of Open requests and of owning its bus name. Open passes
 * only file: URLs on to onOpen, decoded to local paths, and calls onActivate once per request.
 * Percent-encoded bytes that are not UTF-8 must come back as the same native bytes through
 * FilePath::toNative. The registration test needs a session bus and is skipped without one.
 */
#include "ApplicationService.h"

#include "platform/FilePath.h"

#include <QDBusConnection>
#include <QtTest>

class ApplicationServiceTest : public QObject {
    Q_OBJECT

private slots:
    void openTakesLocalFilesOnly()
    {
        QObject owner;
        // The service is parented to owner and is deleted with it.
        auto* service = new ApplicationService(&owner);
        QStringList opened;
        int activations = 0;
        service->onOpen = [&](const QStringList& paths) { opened = paths; };
        service->onActivate = [&] { ++activations; };
        service->Open({QStringLiteral("file:///photos/a%20b.jpg"), QStringLiteral("https://example.org/x.jpg"),
                       QStringLiteral("file:///photos/trip")},
                      {});
        // The https URL is dropped, and %20 is decoded to a space.
        QCOMPARE(opened, QStringList({"/photos/a b.jpg", "/photos/trip"}));
        // A single activation covers a request of three URLs.
        QCOMPARE(activations, 1);
        // Bytes that are not UTF-8 arrive percent-encoded and reach the same bytes.
        service->Open({QStringLiteral("file:///photos/caf%E9"), QStringLiteral("file:///photos/caf%E8.jpg")}, {});
        QCOMPARE(opened.size(), 2);
        QCOMPARE(FilePath::toNative(opened[0]), QByteArray("/photos/caf\xe9"));
        QCOMPARE(FilePath::toNative(opened[1]), QByteArray("/photos/caf\xe8.jpg"));
    }

    void theFirstInstanceOwnsTheName()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session bus");
        QObject owner;
        QVERIFY((new ApplicationService(&owner))->registerOnSessionBus());
        // A later instance cannot take the name; it forwards its paths instead.
        QObject other;
        QVERIFY(!(new ApplicationService(&other))->registerOnSessionBus());
        // The name is released so that a later run can take it.
        QDBusConnection::sessionBus().unregisterService(ApplicationService::serviceName);
    }
};

QTEST_GUILESS_MAIN(ApplicationServiceTest)
#include "tst_applicationservice.moc"
