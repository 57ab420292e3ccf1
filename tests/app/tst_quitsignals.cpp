#include "DecoderFixtures.h"
#include "HeldFile.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The real program, started as the desktop starts it and ended as a logout
// or Ctrl+C in a terminal ends it.
class QuitSignalsTest : public QObject {
    Q_OBJECT

    // Starts the program on `photos` with its own data, settings and caches under `home`.
    static void start(QProcess& app, const QTemporaryDir& home, const QString& photos)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // runs on its own
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LUMETTA_EXECUTABLE), {photos});
    }

private slots:
    void signalsQuitThroughTheOrdinaryWay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalsQuitThroughTheOrdinaryWay()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString photos = home.filePath(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(photos));
        QVERIFY(TestSupport::writeFile(photos + QStringLiteral("/a.jpg")));

        QProcess app;
        start(app, home, photos);
        QVERIFY(app.waitForStarted());

        // The rating store's journal appears once the grid has asked for a rating.
        const QDir journals(home.filePath(QStringLiteral("data/Lumetta/pending-sidecars")));
        QTRY_VERIFY_WITH_TIMEOUT(!journals.entryList({QStringLiteral("journal-*")}, QDir::Files).isEmpty(), 20000);

        ::kill(app.processId(), signal);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // Ended through its destructors: the empty journal went with it.
        QVERIFY(journals.entryList({QStringLiteral("journal-*")}, QDir::Files).isEmpty());
    }

    // Files that hang their decoders forever hold up neither quitting nor
    // the end of the decoders, also when the program is killed outright.
    void quitsAtOnceOverFilesThatHangTheirDecoders_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }

    void quitsAtOnceOverFilesThatHangTheirDecoders()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        const QString photos = home.filePath(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(photos));
        constexpr int files = 8;
        QStringList stuck;
        for (int i = 0; i < files; ++i) {
            stuck.append(photos + QStringLiteral("/IMG_%1.jpg").arg(i));
            QVERIFY(TestSupport::writeFile(stuck.last()));
        }
        TestSupport::HeldFile held(stuck, TestSupport::HeldFile::Opener::decoder);
        if (!held.isValid())
            QSKIP("needs fanotify (root)");

        QProcess app;
        start(app, home, photos);
        QVERIFY(app.waitForStarted());

        // The grid has asked for thumbnails: a decoder is at work on each file,
        // as many at once as the program runs (one per core).
        const qsizetype busy = std::min(files, QThread::idealThreadCount());
        QList<pid_t> decoders;
        QTRY_VERIFY_WITH_TIMEOUT((decoders = DecoderFixtures::childrenOf(pid_t(app.processId()))).size() >= busy, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(held.isHolding(), 20000);

        ::kill(app.processId(), signal);
        QVERIFY(app.waitForFinished(20000));
        if (signal == SIGTERM) {
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 0);
        }
        for (const pid_t decoder : decoders)
            QTRY_VERIFY_WITH_TIMEOUT(!DecoderFixtures::isAlive(decoder), 10000);
    }
};

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "tst_quitsignals.moc"
