#include "TestSupport.h"

#include "ratings/RatingStore.h"
#include "ratings/SidecarFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <random>

// A cull killed at random moments: whatever a rating or label key press had
// returned before the kill must be there after the restart, in the files and
// in the sidecars, and a cleared image must never show a sidecar's older value.

namespace {

const QString cullArgument = QStringLiteral("--cull");
constexpr int imageCount = 400;
constexpr int rounds = 200;

QString storePath(const QString& root) { return root + QStringLiteral("/data/ratings.json"); }
QString labelsPath(const QString& root) { return root + QStringLiteral("/data/labels.json"); }

QJsonObject savedObject(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QList<QString> images(const QString& root)
{
    QList<QString> paths;
    for (int i = 0; i < imageCount; ++i)
        paths.append(root + QStringLiteral("/photos/img%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    return paths;
}

struct Change {
    bool label = false;
    int value; // a rating, or a label as stored
    QList<QString> images;
};

struct State {
    QHash<QString, int> ratings;
    QHash<QString, int> labels;
    bool operator==(const State&) const = default;
};

// The key presses of one round, the same in the child that makes them and in
// the test that checks them: all images to 3, then while their sidecars are
// written a clear, a 5, and single images and runs of them rated, rejected
// and labelled at random.
class Cull {
public:
    Cull(QList<QString> images, unsigned seed)
        : m_images(std::move(images))
        , m_random(seed)
    {
    }

    Change next()
    {
        switch (m_index++) {
        case 0:
            return {false, 3, m_images};
        case 1:
            return {false, 0, {m_images[0]}};
        case 2:
            return {false, 5, {m_images[1]}};
        default:
            break;
        }
        const bool label = m_random() % 4 == 0;
        const int value = label ? int(m_random() % 6) : int(m_random() % 7) - 1;
        const qsizetype first = qsizetype(m_random() % imageCount);
        const qsizetype count = m_random() % 10 == 0 ? std::min<qsizetype>(50, imageCount - first) : 1;
        return {label, value, m_images.mid(first, count)};
    }

private:
    QList<QString> m_images;
    std::mt19937 m_random;
    int m_index = 0;
};

// The child: presses the keys of its cull one after another, saying after
// each one that it returned, until it is killed.
int runCull(const QString& root, unsigned seed)
{
    RatingStore store(storePath(root));
    Cull cull(images(root), seed);
    for (int index = 0;; ++index) {
        const Change change = cull.next();
        if (change.label)
            store.setLabel(ColourLabel(change.value), change.images);
        else
            store.setRating(change.value, change.images);
        std::printf("%d\n", index);
        std::fflush(stdout);
        QThread::msleep(2);
    }
}

State stateAfter(const QString& root, unsigned seed, int lastIndex)
{
    State state;
    Cull cull(images(root), seed);
    for (int index = 0; index <= lastIndex; ++index) {
        const Change change = cull.next();
        for (const QString& image : change.images)
            (change.label ? state.labels : state.ratings).insert(image, change.value);
    }
    for (const QString& image : images(root))
        state.labels.insert(image, state.labels.value(image));
    return state;
}

} // namespace

class TestRatingKills : public QObject {
    Q_OBJECT

private slots:
    void killedCullsLoseNothingTheyShowed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(root).mkpath(QStringLiteral("photos")));
        const QList<QString> paths = images(root);
        for (const QString& path : paths)
            QVERIFY(TestSupport::writeFile(path));

        std::mt19937 random(20261217);
        for (int round = 0; round < rounds; ++round) {
            const unsigned seed = unsigned(round) + 1;
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {cullArgument, root, QString::number(seed)});
            QVERIFY(child.waitForReadyRead(10000)); // the first key press has returned
            QTest::qWait(int(random() % 450));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            // The last line may be cut short by the kill; the one before is whole.
            const int lastShown = lines.size() >= 2 ? lines[lines.size() - 2].toInt() : 0;

            // What the screen showed, or that and the press in progress when it died.
            const State shown = stateAfter(root, seed, lastShown);
            const State pressing = stateAfter(root, seed, lastShown + 1);

            RatingStore restarted(storePath(root));
            restarted.preloadSidecarRatings(paths, [] { return false; });
            State restored;
            for (const QString& path : paths) {
                restored.ratings.insert(path, restarted.rating(path));
                restored.labels.insert(path, int(restarted.label(path)));
            }
            QVERIFY2(restored == shown || restored == pressing,
                     qPrintable(QStringLiteral("round %1, %2 key presses").arg(round).arg(lastShown + 1)));

            // Once the work left behind is done, the sidecars and the file agree.
            restarted.waitForWrites();
            const QJsonObject savedRatings = savedObject(storePath(root));
            const QJsonObject savedLabels = savedObject(labelsPath(root));
            for (const QString& path : paths) {
                const XMPSidecar::Values mirrored = SidecarFile::readValues(path);
                QCOMPARE(mirrored.rating.value_or(0), restored.ratings.value(path));
                QCOMPARE(int(mirrored.label), restored.labels.value(path));
                QCOMPARE(savedRatings.value(path).toInt(), restored.ratings.value(path));
                QCOMPARE(savedLabels.value(path).toInt(), restored.labels.value(path));
            }
            // The next round starts from 3 stars everywhere (its first press) and no labels.
            restarted.setLabel(ColourLabel::none, paths);
            restarted.waitForWrites();
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == cullArgument)
        return runCull(app.arguments().value(2), app.arguments().value(3).toUInt());
    TestRatingKills test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RatingKills.moc"
