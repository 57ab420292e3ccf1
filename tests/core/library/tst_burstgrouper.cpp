/*
 * Checks BurstGrouper::group, which takes frames in any order plus a likeness test for their
 * hashes. It returns bursts as lists of indexes into the given list, each with one best frame. The
 * rows pin the rules: neighbours in capture order join when they are at most the gap apart (one
 * second by default, and exactly one second still joins), when their hashes pass the likeness
 * test, and when their body strings are equal. The best frame is the sharpest unclipped one, or
 * the sharpest of all when every frame is clipped.
 */
#include "library/BurstGrouper.h"

#include <QtTest>

#include <bit>

// Registers Frame so that QList<Frame> can travel through a QTest data column.
Q_DECLARE_METATYPE(BurstGrouper::Frame)

namespace {

using BurstGrouper::Frame;

// Hashes alike when at most four bits differ.
bool alike(quint64 a, quint64 b) { return std::popcount(a ^ b) <= 4; }

constexpr quint64 scene = 0x00FF'00FF'00FF'00FF;
// Differs from scene in all 64 bits, so it is never alike it.
constexpr quint64 otherScene = ~scene;
constexpr const char* alphaBody = "Alpha X1 #7";

Frame frame(const char* name, double seconds, quint64 hash = scene, float focus = 1, const char* body = alphaBody,
            bool clipped = false)
{
    using namespace std::chrono;
    // Every frame is an offset in seconds from one fixed base time, converted to a nanosecond
    // duration.
    const Timestamp time = Timestamps::fromUnix(1'625'000'000, 0) + duration_cast<nanoseconds>(duration<double>(seconds));
    return {QString::fromLatin1(name), time, QString::fromLatin1(body), BurstGrouper::Measures{hash, focus, clipped}};
}

Frame withoutTime(Frame f)
{
    f.captureTime.reset();
    return f;
}

Frame withoutMeasures(Frame f)
{
    f.measures.reset();
    return f;
}

Frame at(Frame f, Timestamp time)
{
    f.captureTime = time;
    return f;
}

// "a,b,c>b": the frames of a burst in order, then its best frame.
QStringList describe(const QList<Frame>& frames, const QList<BurstGrouper::Burst>& bursts)
{
    QStringList described;
    for (const BurstGrouper::Burst& burst : bursts) {
        QStringList names;
        // burst.frames and burst.best index the list as given, not capture order, so names are
        // looked up in the original list.
        for (const qsizetype index : burst.frames)
            names.append(frames[index].name);
        described.append(names.join(QLatin1Char(',')) + QLatin1Char('>') + frames[burst.best].name);
    }
    return described;
}

} // namespace

// Which frames form bursts, and which frame is the best of each.
class BurstGrouperTest : public QObject {
    Q_OBJECT

private slots:
    void group_data()
    {
        QTest::addColumn<QList<Frame>>("frames");
        QTest::addColumn<QStringList>("bursts");
        const auto row = [](const char* name, QList<Frame> frames, QStringList bursts) { QTest::newRow(name) << frames << bursts; };
        const quint64 nearScene = scene ^ 0b111; // three bits off: alike
        const quint64 drifted = nearScene ^ 0b11'1000; // alike its neighbour, not the first frame

        // b has the highest focus (5 against 3 and 4), so it is the best.
        row("a burst", {frame("a", 0, scene, 3), frame("b", 0.3, nearScene, 5), frame("c", 0.6, scene, 4)}, {"a,b,c>b"});
        row("exactly the gap apart", {frame("a", 0), frame("b", 1.0)}, {"a,b>a"});
        row("a nanosecond beyond the gap", {frame("a", 0), frame("b", 1.000000001)}, {});
        // Each neighbour is 0.9 s from the next, though a and d are 2.7 s apart: the gap is
        // measured between neighbours.
        row("gaps count between neighbours", {frame("a", 0), frame("b", 0.9), frame("c", 1.8), frame("d", 2.7)}, {"a,b,c,d>a"});
        row("a pause ends the burst", {frame("a", 0), frame("b", 0.5), frame("c", 2), frame("d", 2.5)}, {"a,b>a", "c,d>c"});
        row("alike minutes apart", {frame("a", 0), frame("b", 180), frame("c", 360)}, {});
        row("scene change inside a second",
            {frame("a", 0), frame("b", 0.2), frame("c", 0.4, otherScene), frame("d", 0.6, otherScene)}, {"a,b>a", "c,d>c"});
        // b breaks the chain, and what is left is two lone frames, neither of which forms a burst.
        row("one frame of another scene", {frame("a", 0), frame("b", 0.2, otherScene), frame("c", 0.4)}, {});
        // c differs from a by six bits but from b by three, so chaining through b keeps it in.
        row("gradual drift", {frame("a", 0, scene), frame("b", 0.1, nearScene), frame("c", 0.2, drifted)}, {"a,b,c>a"});
        row("another body", {frame("a", 0), frame("b", 0.1, scene, 1, "Alpha X1 #8")}, {});
        // An empty body on both frames counts as the same body; an empty body on only one splits
        // them.
        row("body unknown for both", {frame("a", 0, scene, 1, ""), frame("b", 0.1, scene, 1, "")}, {"a,b>a"});
        row("body unknown for one", {frame("a", 0, scene, 1, ""), frame("b", 0.1)}, {});
        // Neighbours in capture order alternate bodies, so no pair joins, even though a1 and a2
        // are only 0.2 s apart.
        row("two bodies interleaved",
            {frame("a1", 0, scene, 1, "A"), frame("b1", 0.1, scene, 1, "B"), frame("a2", 0.2, scene, 1, "A"), frame("b2", 0.3, scene, 1, "B")},
            {});
        // b is left out for lacking a time, and a and c, 0.2 s apart, still join.
        row("no capture time", {frame("a", 0), withoutTime(frame("b", 0.1)), frame("c", 0.2)}, {"a,c>a"});
        row("no measures", {withoutMeasures(frame("a", 0)), frame("b", 0.1), withoutMeasures(frame("c", 0.2))}, {});
        // Sorted by time the frames are a, b, c, and b wins with focus 2.
        row("in capture order, not given order", {frame("c", 0.4), frame("a", 0), frame("b", 0.2, scene, 2)}, {"a,b,c>b"});
        // The times are equal, and IMG_9 comes before IMG_10, so numbers in names compare by
        // value.
        row("equal times by file name", {frame("IMG_10", 0), frame("IMG_9", 0)}, {"IMG_9,IMG_10>IMG_9"});
        // a is the sharpest at 9 but clipped, so c at 7 is chosen over b at 5.
        row("clipped sharpest is passed over",
            {frame("a", 0, scene, 9, alphaBody, true), frame("b", 0.1, scene, 5), frame("c", 0.2, scene, 7)}, {"a,b,c>c"});
        row("all clipped: the sharpest",
            {frame("a", 0, scene, 2, alphaBody, true), frame("b", 0.1, scene, 8, alphaBody, true), frame("c", 0.2, scene, 5, alphaBody, true)},
            {"a,b,c>b"});
        // b and c tie at focus 6, and the earlier b wins.
        row("equal focus: the first", {frame("a", 0, scene, 4), frame("b", 0.1, scene, 6), frame("c", 0.2, scene, 6)}, {"a,b,c>b"});
        // The earliest and the latest times are far apart, so a stands alone while b and c share
        // the latest time.
        row("ends of time", {at(frame("a", 0), Timestamps::earliest()), at(frame("b", 0), Timestamps::latest()),
                             at(frame("c", 0), Timestamps::latest())},
            {"b,c>b"});
        row("none", {}, {});
    }

    void group()
    {
        QFETCH(QList<Frame>, frames);
        QFETCH(QStringList, bursts);
        QCOMPARE(describe(frames, BurstGrouper::group(frames, alike)), bursts);
    }

    // The gap is the caller's: a looser one joins what the default keeps apart.
    void gapIsAParameter()
    {
        const QList<Frame> frames = {frame("a", 0), frame("b", 3)};
        // 3 s exceeds the default gap; passing 5 s joins the two frames.
        QVERIFY(BurstGrouper::group(frames, alike).isEmpty());
        QCOMPARE(describe(frames, BurstGrouper::group(frames, alike, std::chrono::seconds(5))), QStringList{"a,b>a"});
    }
};

QTEST_GUILESS_MAIN(BurstGrouperTest)
#include "tst_burstgrouper.moc"
