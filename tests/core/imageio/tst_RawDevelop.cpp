#include "ImageFixtures.h"
#include "TestSupport.h"

#include "imageio/ImageSource.h"
#include "imageio/RawCodec.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <cmath>
#include <map>

namespace {

// CIE L*a*b* of an sRGB pixel (D65).
std::array<double, 3> lab(QRgb pixel)
{
    const auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(qRed(pixel)), g = linear(qGreen(pixel)), b = linear(qBlue(pixel));
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Mean CIE76 colour difference of two images, both scaled to `size`: small
// enough that the demosaic's detail and a few pixels of crop do not count,
// large enough that a turned, brightened or tinted picture does.
double meanDeltaE(const QImage& a, const QImage& b, QSize size)
{
    const QImage one = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage two = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const std::array<double, 3> p = lab(one.pixel(x, y));
            const std::array<double, 3> q = lab(two.pixel(x, y));
            sum += std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
        }
    }
    return sum / (qint64(size.width()) * size.height());
}

const QString cr2 = QStringLiteral("canon_eos30d_IMG_5952.cr2");

// Points the CR2's first directory, which holds the camera's preview, at `jpeg`
// appended to the file, as a camera that stores a full-size preview does.
bool replacePreview(const QString& path, const QByteArray& jpeg, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("II*"))
        return false;
    const quint32 previewOffset = quint32(bytes.size());
    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    int replaced = 0;
    for (quint16 i = 0; i < entries; ++i) {
        char* entry = bytes.data() + directory + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(entry);
        const quint16 type = qFromLittleEndian<quint16>(entry + 2);
        const std::map<quint16, quint32> values{{0x100, size.width()}, {0x101, size.height()},
                                                {0x111, previewOffset}, {0x117, quint32(jpeg.size())}};
        const auto value = values.find(tag);
        if (value == values.end())
            continue;
        if (type == 3)
            qToLittleEndian<quint16>(quint16(value->second), entry + 8);
        else
            qToLittleEndian<quint32>(value->second, entry + 8);
        ++replaced;
    }
    bytes += jpeg;
    return replaced == 4 && file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace

class RawDevelopTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString copyOfCorpusCr2(const QString& name)
    {
        const QString copy = m_dir.filePath(name);
        QFile::remove(copy);
        if (!QFile::copy(TestSupport::corpusFile(cr2), copy))
            return {};
        return copy;
    }

private slots:
    // The full-size image (what 100 % shows) lands without a jump from the
    // camera's preview the thumbnails and the screen image come from: the same
    // size the file reports, the same way up, the same colours and brightness
    // within a mean CIE76 ΔE of 10 (the camera's own tone curve stays its own).
    void fullImageLooksLikeTheEmbeddedPreview_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("upright") << 1;
        QTest::newRow("turned right") << 6;
        QTest::newRow("upside down") << 3;
        QTest::newRow("turned left") << 8;
    }

    void fullImageLooksLikeTheEmbeddedPreview()
    {
        LUMETTA_REQUIRE_CORPUS();
        QFETCH(int, orientation);
        const QString file = copyOfCorpusCr2(QStringLiteral("turned-%1.cr2").arg(orientation));
        QVERIFY(!file.isEmpty());
        ImageFixtures::addExif(file, [&](Exiv2::ExifData& data) { data["Exif.Image.Orientation"] = uint16_t(orientation); });

        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        const std::optional<RawCodec::Info> raw = source->rawInfo();
        QVERIFY(raw);
        const std::optional<QImage> full = source->thumbnail(INT_MAX);
        QVERIFY(full);
        const std::optional<ImageProperties> properties = source->properties();
        QVERIFY(properties && properties->pixelSize);
        QCOMPARE(full->size(), *properties->pixelSize);

        const std::optional<QImage> preview = RawCodec::embeddedPreview(file, *raw, INT_MAX);
        QVERIFY(preview);
        QCOMPARE(preview->width() > preview->height(), full->width() > full->height());
        const double deltaE = meanDeltaE(*full, *preview, preview->size() / 4);
        QVERIFY2(deltaE < 10, qPrintable(QStringLiteral("mean ΔE %1").arg(deltaE)));
    }

    // A camera preview as large as the develop is the full-size image: the camera's
    // own rendering, without the wait for a develop.
    void fullSizePreviewIsTheFullImage()
    {
        LUMETTA_REQUIRE_CORPUS();
        const QString file = copyOfCorpusCr2(QStringLiteral("full-size-preview.cr2"));
        QVERIFY(!file.isEmpty());
        const std::optional<ImageSource> original = ImageSource::open(file);
        QVERIFY(original && original->rawInfo());
        const QSize developed = original->rawInfo()->developedSize;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(ImageFixtures::quadrants(developed.width(), developed.height()).save(&buffer, "JPEG"));
        QVERIFY(replacePreview(file, jpeg, developed));

        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        const std::optional<QImage> full = source->thumbnail(INT_MAX);
        QVERIFY(full);
        QCOMPARE(full->size(), developed);
        QCOMPARE(ImageFixtures::colourName(full->pixel(developed.width() / 4, developed.height() / 4)), "red");
        QCOMPARE(ImageFixtures::colourName(full->pixel(developed.width() * 3 / 4, developed.height() * 3 / 4)), "yellow");
    }

    // A CR2 cut short in its pixel data does not pass for a developed picture.
    void truncatedRawDoesNotDevelop()
    {
        LUMETTA_REQUIRE_CORPUS();
        const QString file = copyOfCorpusCr2(QStringLiteral("truncated.cr2"));
        QVERIFY(!file.isEmpty());
        QFile cut(file);
        QVERIFY(cut.resize(cut.size() * 2 / 3));
        const std::optional<ImageSource> source = ImageSource::open(file);
        QVERIFY(source);
        QCOMPARE(source->format(), ImageFormat::raw);
        QVERIFY(!source->thumbnail(INT_MAX));
    }
};

QTEST_GUILESS_MAIN(RawDevelopTest)
#include "tst_RawDevelop.moc"
