/*
 * Checks what ImageMeasures reports for an image: a focus score, the point of the sharpest region,
 * the shares of blown and crushed pixels, a 64-bit scene hash, and a short text encoding of all of
 * these. The helpers make test images by blurring, compositing a sharp region onto a soft copy, or
 * drawing seeded noise. The corpus photographs are decoded once through photos() and shared by
 * every corpus test, and those tests skip when too few decode. The last test compares the focus
 * score with a whole-image variance of the Laplacian, computed at the same working size.
 */
#include "TestSupport.h"

#include "analysis/ImageMeasures.h"
#include "analysis/LumaPlane.h"
#include "imageio/ImageSource.h"

#include <QDirIterator>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Largest side a corpus photograph is read at: its full size on every camera
// of the corpus but the largest, and a bound on the blurring time.
constexpr int fullSizeCap = 4096;

// A grey copy of `image` blurred by a separable kernel given by its weights
// along x and along y (each of odd length, summing to 1), edges repeated.
QImage convolved(const QImage& image, const std::vector<float>& alongX, const std::vector<float>& alongY)
{
    // Grey gives one byte per pixel, so both passes read a single channel.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // The horizontal pass is kept as floats, so rounding to bytes happens once, after both passes.
    std::vector<float> rows(size_t(w) * size_t(h));
    // Half the kernel length: a 3-tap kernel gives rx 1, so k runs from -1 to 1 and the weight
    // index k + rx runs from 0 to 2.
    const int rx = int(alongX.size() / 2);
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            // Clamping x repeats the edge pixel: at x 0 with k -1, in[0] is read again.
            for (int k = -rx; k <= rx; ++k)
                sum += alongX[size_t(k + rx)] * in[std::clamp(x + k, 0, w - 1)];
            rows[size_t(y) * size_t(w) + size_t(x)] = sum;
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    const int ry = int(alongY.size() / 2);
    // One output row of sums, built up from whole input rows so each row is read front to back.
    std::vector<float> sums(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // Reset for each output row, since sums carries the row just written.
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int k = -ry; k <= ry; ++k) {
            // Clamping y repeats the top and bottom rows the way the first pass repeats the side
            // columns.
            const float* in = rows.data() + size_t(std::clamp(y + k, 0, h - 1)) * size_t(w);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += alongY[size_t(k + ry)] * in[x];
        }
        uchar* line = out.scanLine(y);
        // The weights sum to 1, but float error can land just outside 0 to 255, so the sum is
        // rounded and then clamped.
        for (int x = 0; x < w; ++x)
            line[x] = uchar(std::clamp(std::lround(sums[size_t(x)]), 0L, 255L));
    }
    return out;
}

std::vector<float> gaussian(double sigma)
{
    // Three sigma each side holds nearly all of the curve. Sigma 0.7 gives radius 3 (7 taps),
    // sigma 2 gives radius 6 (13 taps), and the floor of 1 keeps at least 3 taps for a tiny sigma.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> weights;
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        weights.push_back(float(std::exp(-k * k / (2 * sigma * sigma))));
        total += weights.back();
    }
    // Dividing by the sum makes the weights add up to 1, so blurring keeps the mean brightness.
    for (float& weight : weights)
        weight = float(weight / total);
    return weights;
}

QImage gaussianBlurred(const QImage& image, double sigma)
{
    const std::vector<float> weights = gaussian(sigma);
    return convolved(image, weights, weights);
}

// A camera moved sideways while the shutter was open: a horizontal box.
QImage motionBlurred(const QImage& image, int length)
{
    // Length 9 averages each pixel with four neighbours on each side. The single weight of 1 along
    // y leaves the rows unmixed.
    return convolved(image, std::vector<float>(size_t(length), 1.0f / length), {1.0f});
}

// The common whole-image measure: variance of the Laplacian over the luminance
// at the same working size.
double varianceOfLaplacian(const QImage& image)
{
    // The same working size the measures use, so baseline and measure see the same pixels.
    const LumaPlane plane = LumaPlane::of(image, ImageMeasures::workingSize);
    double sum = 0;
    double squares = 0;
    qint64 count = 0;
    // The one-pixel border is skipped because the stencil needs all four neighbours. A plane under
    // 3 pixels on a side leaves count at 0, and the function returns 0.
    for (int y = 1; y < plane.height - 1; ++y) {
        const quint8* up = plane.row(y - 1);
        const quint8* mid = plane.row(y);
        const quint8* down = plane.row(y + 1);
        for (int x = 1; x < plane.width - 1; ++x) {
            // Four times the centre less its four neighbours: 0 on a flat or evenly sloping area,
            // large at edges and fine detail.
            const int l = 4 * mid[x] - mid[x - 1] - mid[x + 1] - up[x] - down[x];
            sum += l;
            squares += double(l) * l;
            ++count;
        }
    }
    // Variance as the mean of squares less the squared mean.
    return count ? squares / count - (sum / count) * (sum / count) : 0;
}

// `sharp` where `subject` lies, `soft` elsewhere (both of one size).
QImage withSubject(const QImage& soft, const QImage& sharp, const QRect& subject)
{
    // Source and target rectangles are the same, so the subject's pixels are copied in place. This
    // needs soft and sharp to be one size.
    QImage out = soft.convertToFormat(QImage::Format_Grayscale8);
    QPainter(&out).drawImage(subject, sharp.convertToFormat(QImage::Format_Grayscale8), subject);
    return out;
}

// A tenth of the frame, centred on `centre` (fractions) and kept inside it.
QRect subjectAround(QSize size, QPointF centre)
{
    // sqrt(0.1) on each side gives a tenth of the area: 1000 by 500 gives 316 by 158.
    const int w = int(size.width() * std::sqrt(0.1));
    const int h = int(size.height() * std::sqrt(0.1));
    // A centre near an edge moves the rectangle inward instead of letting it run past the frame.
    const int x = std::clamp(int(centre.x() * size.width()) - w / 2, 0, size.width() - w);
    const int y = std::clamp(int(centre.y() * size.height()) - h / 2, 0, size.height() - h);
    return QRect(x, y, w, h);
}

// The orientation test files hold one photograph, stored turned eight ways.
bool sameScene(const QString& name)
{
    // hashFindsTheSameScene skips pairs of these files when it checks that different scenes hash
    // apart.
    return name.startsWith(QLatin1String("orientation_"));
}

struct Photo {
    QString name;
    QImage full; // upright, grey, at most fullSizeCap on the longer side
};

// The corpus photographs that decode, as the grey full-size images the sets
// are made from.
std::vector<Photo> corpusPhotos()
{
    std::vector<Photo> photos;
    const QString dir = TestSupport::corpusDir();
    // With no corpus the list stays empty, and every corpus test skips.
    if (dir.isEmpty())
        return photos;
    // Sorted by name, so the photographs and their logged results come in a fixed order.
    QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const std::optional<ImageSource> source = ImageSource::open(dir + QLatin1Char('/') + name);
        // The longer side is capped at fullSizeCap. Files named as stubs, and images whose focus
        // is not above 0, are left out.
        const std::optional<QImage> image = source ? source->thumbnail(fullSizeCap) : std::nullopt;
        // Files whose pixel data was stripped decode, if at all, to no photograph.
        if (image && !name.contains(QLatin1String("_stub")) && ImageMeasures::of(*image).focus > 0)
            photos.push_back({name, image->convertToFormat(QImage::Format_Grayscale8)});
    }
    return photos;
}

const std::vector<Photo>& photos()
{
    // A function-local static is built on first use and reused, so the slow decoding runs once for
    // all corpus tests.
    static const std::vector<Photo> cached = corpusPhotos();
    return cached;
}

// The working size of `image`: what the measures see of it.
QImage working(const QImage& image)
{
    // Copied row by row, because a QImage scan line may be longer than its width.
    const LumaPlane plane = LumaPlane::of(image, ImageMeasures::workingSize);
    QImage out(plane.width, plane.height, QImage::Format_Grayscale8);
    for (int y = 0; y < plane.height; ++y)
        std::copy_n(plane.row(y), plane.width, out.scanLine(y));
    return out;
}

QImage noiseTexture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_Grayscale8);
    // Seeded, so one seed always gives the same texture; sharpestRegionIsFound relies on this to
    // get a soft and a sharp copy of one texture.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.scanLine(y)[x] = uchar(random.bounded(256));
    return image;
}

} // namespace

// One test slot per property of ImageMeasures. The last four need the corpus and report counts
// with qInfo before checking their shares.
class TestImageMeasures : public QObject {
    Q_OBJECT

private slots:
    void flatAndDarkImagesAreNotSharp_data();
    void flatAndDarkImagesAreNotSharp();
    void contrastDoesNotDecideFocus();
    void sharpestRegionIsFound();
    void clippingIsMeasured();
    void encodedRoundTrips();
    void malformedEncodingIsRejected_data();
    void malformedEncodingIsRejected();
    void hashTellsScenesApart();
    void hashFindsTheSameScene();
    void originalsRankFirstAmongTheirBlurredCopies();
    void sharpSubjectOnSoftBackgroundIsSharp();
    void backFocusFoolsTheWholeImageBaselineOnly();
};

void TestImageMeasures::flatAndDarkImagesAreNotSharp_data()
{
    QTest::addColumn<QImage>("image");
    QImage grey(800, 600, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QImage black(800, 600, QImage::Format_RGB32);
    black.fill(Qt::black);
    // Sensor noise of ±1 level on a dark frame: no detail, only noise.
    QImage dark(800, 600, QImage::Format_Grayscale8);
    // Fixed seed; bounded(3) gives values 10 to 12.
    QRandomGenerator random(7);
    for (int y = 0; y < dark.height(); ++y)
        for (int x = 0; x < dark.width(); ++x)
            dark.scanLine(y)[x] = uchar(10 + random.bounded(3));
    QTest::newRow("grey") << grey;
    QTest::newRow("black") << black;
    QTest::newRow("dark noise") << dark;
    // A null image and a single pixel have no neighbours to compare, and are still expected to
    // score under 0.2 and be blurry.
    QTest::newRow("null") << QImage();
    QTest::newRow("one pixel") << QImage(1, 1, QImage::Format_RGB32);
}

void TestImageMeasures::flatAndDarkImagesAreNotSharp()
{
    QFETCH(QImage, image);
    const ImageMeasures measures = ImageMeasures::of(image);
    // The score is printed when the check fails.
    QVERIFY2(measures.focus < 0.2f, qPrintable(QString::number(measures.focus)));
    QVERIFY(measures.isBlurry());
}

void TestImageMeasures::contrastDoesNotDecideFocus()
{
    // The same sharp texture at full and at a fifth of the contrast (an
    // underexposed frame) scores alike; a blurred copy at full contrast lower.
    const QImage texture = gaussianBlurred(noiseTexture({600, 400}, 3), 0.7);
    // 20 + v/5 maps 0..255 onto 20..71, a fifth of the range lifted off black.
    QImage dim = texture;
    for (int y = 0; y < dim.height(); ++y)
        for (int x = 0; x < dim.width(); ++x)
            dim.scanLine(y)[x] = uchar(20 + dim.scanLine(y)[x] / 5);
    const float full = ImageMeasures::of(texture).focus;
    const float low = ImageMeasures::of(dim).focus;
    const float blurred = ImageMeasures::of(gaussianBlurred(texture, 2)).focus;
    // Full and dim must be within 10 % of the full score, and the blurred copy below 60 % of the
    // dim score.
    QVERIFY2(std::abs(full - low) < 0.1f * full, qPrintable(QStringLiteral("%1 %2").arg(full).arg(low)));
    QVERIFY2(blurred < 0.6f * low, qPrintable(QStringLiteral("%1 %2").arg(blurred).arg(low)));
    // Only focus is set; the other fields keep their defaults, so isBlurry is judged on focus
    // alone.
    QVERIFY(!ImageMeasures{.focus = low}.isBlurry());
}

void TestImageMeasures::sharpestRegionIsFound()
{
    // Same seed as sharp, so soft is exactly sharp blurred with sigma 4.
    const QImage soft = gaussianBlurred(noiseTexture({1000, 500}, 5), 4);
    const QImage sharp = noiseTexture({1000, 500}, 5);
    // Centre x is (700 + 60) / 1000 = 0.76 and centre y is (100 + 50) / 500 = 0.3, as fractions of
    // the frame.
    const QRect subject(700, 100, 120, 100); // centred at (0.76, 0.3)
    const ImageMeasures measures = ImageMeasures::of(withSubject(soft, sharp, subject));
    // Within 0.07 of the frame on each axis.
    QVERIFY2(std::abs(measures.sharpest.x() - 0.76) < 0.07 && std::abs(measures.sharpest.y() - 0.3) < 0.07,
             qPrintable(QStringLiteral("%1,%2").arg(measures.sharpest.x()).arg(measures.sharpest.y())));
}

void TestImageMeasures::clippingIsMeasured()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    QPainter painter(&image);
    // 30 of 300 rows white, a tenth of the pixels.
    painter.fillRect(0, 0, 400, 30, Qt::white);   // 10 % blown
    // 15 of 300 rows black, a twentieth.
    painter.fillRect(0, 270, 400, 15, Qt::black); // 5 % crushed
    painter.end();
    const ImageMeasures measures = ImageMeasures::of(image);
    // QCOMPARE on floats compares fuzzily, so the shares need not be bit-exact.
    QCOMPARE(measures.clippedHigh, 0.1f);
    QCOMPARE(measures.clippedLow, 0.05f);
    QVERIFY(measures.isClipped());

    QImage midtones(400, 300, QImage::Format_RGB32);
    midtones.fill(QColor(120, 120, 120));
    // Grey 120 has nothing at either end of the range.
    QVERIFY(!ImageMeasures::of(midtones).isClipped());
}

void TestImageMeasures::encodedRoundTrips()
{
    const QImage sharp = noiseTexture({900, 600}, 11);
    const ImageMeasures measures = ImageMeasures::of(sharp);
    QVERIFY(measures.focus > 0);
    const QByteArray text = measures.encoded();
    // The encoding must stay under 100 bytes and is printed when it does not.
    QVERIFY2(text.size() < 100, text.constData());
    QCOMPARE(ImageMeasures::decoded(text), std::optional<ImageMeasures>(measures));
    // Each field at an end of its range, with every hash bit set, must survive the round trip.
    const ImageMeasures extremes{.focus = 2.5f, .sharpest = {1, 0}, .clippedHigh = 1, .clippedLow = 0, .hash = ~0ULL};
    QCOMPARE(ImageMeasures::decoded(extremes.encoded()), std::optional<ImageMeasures>(extremes));
}

void TestImageMeasures::malformedEncodingIsRejected_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    // Each row breaks a seven-field line of space-separated numbers ending in 16 hex digits in the
    // one way its name says.
    QTest::newRow("other version") << QByteArray("2 5000 500 500 0 0 00000000000000ff");
    QTest::newRow("field missing") << QByteArray("1 5000 500 500 0 00000000000000ff");
    QTest::newRow("field added") << QByteArray("1 5000 500 500 0 0 00000000000000ff 1");
    QTest::newRow("negative") << QByteArray("1 -5000 500 500 0 0 00000000000000ff");
    QTest::newRow("position beyond the frame") << QByteArray("1 5000 1001 500 0 0 00000000000000ff");
    QTest::newRow("shares above one") << QByteArray("1 5000 500 500 6000 5000 00000000000000ff");
    QTest::newRow("short hash") << QByteArray("1 5000 500 500 0 0 ff");
    QTest::newRow("hash not hex") << QByteArray("1 5000 500 500 0 0 00000000000000fg");
    QTest::newRow("double space") << QByteArray("1 5000  500 0 0 00000000000000ff");
    QTest::newRow("trailing newline") << QByteArray("1 5000 500 500 0 0 00000000000000ff\n");
    QTest::newRow("huge number") << QByteArray("1 99999999999999999999 500 500 0 0 00000000000000ff");
    // The explicit length keeps the embedded NUL; without it the QByteArray would end at the zero
    // byte.
    QTest::newRow("binary") << QByteArray("1 50\0 500 500 0 0 00000000000000ff", 35);
}

void TestImageMeasures::malformedEncodingIsRejected()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ImageMeasures::decoded(text), std::nullopt);
}

void TestImageMeasures::hashTellsScenesApart()
{
    // Blotchy scenes of large shapes, as photographs have.
    const QImage scene = gaussianBlurred(noiseTexture({640, 480}, 21), 12);
    const QImage other = gaussianBlurred(noiseTexture({640, 480}, 22), 12);
    // A crop of a few pixels off two sides, then a resize, stands for the same scene shot slightly
    // moved.
    const QImage moved = scene.copy(10, 8, 620, 464).scaled(500, 375, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const quint64 hash = ImageMeasures::of(scene).hash;
    QVERIFY(areAlike(hash, ImageMeasures::of(moved).hash));
    QVERIFY(areAlike(hash, ImageMeasures::of(gaussianBlurred(scene, 3)).hash));
    QVERIFY2(!areAlike(hash, ImageMeasures::of(other).hash),
             qPrintable(QString::number(hashDistance(hash, ImageMeasures::of(other).hash))));
    // The distance counts differing bits, so 0 against all ones is 64.
    QCOMPARE(hashDistance(0, ~0ULL), 64);
}

void TestImageMeasures::hashFindsTheSameScene()
{
    // Fewer than three photographs leave too few pairs of different scenes to compare.
    if (photos().size() < 3)
        QSKIP("needs the corpus (LUMETTA_CORPUS)");
    // Frames of one scene: cropped by 2 % on two sides (a small shift) and
    // rescaled; different scenes: every other photograph.
    std::vector<quint64> hashes;
    for (const Photo& photo : photos())
        hashes.push_back(ImageMeasures::of(photo.full).hash);
    int worstSame = 0;
    int closestOther = 64;
    int alikeOthers = 0;
    int unlikeSame = 0;
    for (size_t i = 0; i < photos().size(); ++i) {
        const Photo& photo = photos()[i];
        const QSize size = photo.full.size();
        // Cut 2 % off the left and top and keep 98 %, then scale to 70 %. For 4000 by 3000: offset
        // (80, 60), size 3920 by 2940, scaled to 2800 by 2100.
        const QImage shifted = photo.full.copy(QRect(QPoint(size.width() / 50, size.height() / 50), size * 0.98))
                                   .scaled(size * 0.7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const quint64 shiftedHash = ImageMeasures::of(shifted).hash;
        worstSame = std::max(worstSame, hashDistance(hashes[i], shiftedHash));
        unlikeSame += !areAlike(hashes[i], shiftedHash);
        // j below i visits each unordered pair once.
        for (size_t j = 0; j < i; ++j) {
            if (sameScene(photo.name) && sameScene(photos()[j].name))
                continue;
            closestOther = std::min(closestOther, hashDistance(hashes[i], hashes[j]));
            alikeOthers += areAlike(hashes[i], hashes[j]);
        }
    }
    qInfo("hash: same scene differs by at most %d bits, different scenes by at least %d", worstSame, closestOther);
    QCOMPARE(unlikeSame, 0);
    QCOMPARE(alikeOthers, 0);
}

void TestImageMeasures::originalsRankFirstAmongTheirBlurredCopies()
{
    if (photos().empty())
        QSKIP("needs the corpus (LUMETTA_CORPUS)");
    int ranked = 0;
    int markedBlurry = 0;
    int softBesideOriginal = 0;
    for (const Photo& photo : photos()) {
        const ImageMeasures original = ImageMeasures::of(photo.full);
        // Best starts at 0 and softest at the original's score, so after the loop they hold the
        // highest and lowest copy scores.
        float best = 0;
        float softest = original.focus;
        QString scores;
        for (const QImage& copy : {gaussianBlurred(photo.full, 1), gaussianBlurred(photo.full, 2),
                                   gaussianBlurred(photo.full, 3), motionBlurred(photo.full, 9)}) {
            const float focus = ImageMeasures::of(copy).focus;
            best = std::max(best, focus);
            softest = std::min(softest, focus);
            scores += QStringLiteral(" %1").arg(focus);
        }
        // A bool adds 0 or 1.
        ranked += original.focus > best;
        // No original may be marked blurry on its own score. Beside it, its softest copy must be
        // marked and the original itself must not.
        markedBlurry += original.isBlurry();
        // Beside the original, its softest copy is marked; the original is not.
        softBesideOriginal += ImageMeasures::isBlurryBeside(softest, original.focus)
            && !ImageMeasures::isBlurryBeside(original.focus, original.focus);
        qInfo("%s: original %g, copies%s", qPrintable(photo.name), original.focus, qPrintable(scores));
    }
    const int sets = int(photos().size());
    qInfo("original ranked first in %d of %d sets; %d originals marked blurry", ranked, sets, markedBlurry);
    // At least 98 %: 50 sets need 49 originals ranked first.
    QVERIFY(ranked >= 0.98 * sets);
    QCOMPARE(markedBlurry, 0);
    QCOMPARE(softBesideOriginal, sets);
}

void TestImageMeasures::sharpSubjectOnSoftBackgroundIsSharp()
{
    if (photos().empty())
        QSKIP("needs the corpus (LUMETTA_CORPUS)");
    // Softened by 2 working pixels all over, or everywhere but a tenth of the
    // frame around its sharpest region.
    int right = 0;
    for (const Photo& photo : photos()) {
        // At working size, so the blur radii below are in working pixels.
        const QImage sharp = working(photo.full);
        const QImage soft = gaussianBlurred(sharp, 2);
        // The subject is a tenth of the frame around the point the measures find sharpest in the
        // unblurred image.
        const QRect subject = subjectAround(sharp.size(), ImageMeasures::of(sharp).sharpest);
        const ImageMeasures subjectOnly = ImageMeasures::of(withSubject(soft, sharp, subject));
        const ImageMeasures allSoft = ImageMeasures::of(soft);
        // A set counts only if the subject image scores higher, is not blurry, and the all-soft
        // image is blurry.
        const bool ok = subjectOnly.focus > allSoft.focus && !subjectOnly.isBlurry() && allSoft.isBlurry();
        right += ok;
        qInfo("%s: subject %g, all soft %g%s", qPrintable(photo.name), subjectOnly.focus, allSoft.focus,
              ok ? "" : "  WRONG");
    }
    const int sets = int(photos().size());
    qInfo("small subject judged right in %d of %d sets", right, sets);
    QVERIFY(right >= 0.98 * sets);
}

void TestImageMeasures::backFocusFoolsTheWholeImageBaselineOnly()
{
    if (photos().empty())
        QSKIP("needs the corpus (LUMETTA_CORPUS)");
    // Focus caught on the subject (a tenth of the frame sharp, the textured scene
    // behind softened by 1.5 working pixels) against focus missed behind it (the
    // subject softened by 2, the scene by 0.6 only). The first is the keeper.
    int oursRight = 0;
    int baselineRight = 0;
    for (const Photo& photo : photos()) {
        const QImage sharp = working(photo.full);
        const QRect subject = subjectAround(sharp.size(), ImageMeasures::of(sharp).sharpest);
        // Caught: the subject sharp, the scene behind it softened by 1.5.
        const QImage caught = withSubject(gaussianBlurred(sharp, 1.5), sharp, subject);
        // Missed: the subject softened by 2, the scene only by 0.6, so the whole image holds more
        // detail than the caught one.
        const QImage missed = withSubject(gaussianBlurred(sharp, 0.6), gaussianBlurred(sharp, 2), subject);
        oursRight += ImageMeasures::of(caught).focus > ImageMeasures::of(missed).focus;
        baselineRight += varianceOfLaplacian(caught) > varianceOfLaplacian(missed);
    }
    const int sets = int(photos().size());
    qInfo("focus on the subject preferred: ours in %d of %d sets, whole-image baseline in %d", oursRight, sets,
          baselineRight);
    QVERIFY(oursRight >= 0.95 * sets);
    // The baseline may be right in at most half the sets.
    QVERIFY(baselineRight <= sets / 2);
}

QTEST_GUILESS_MAIN(TestImageMeasures)
#include "tst_imagemeasures.moc"
