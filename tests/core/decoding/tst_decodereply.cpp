#include "decoding/DecodeReply.h"

#include <QtTest>

#include <unistd.h>

// The decoder's replies as the app reads them: all that was sent comes back,
// and a reply cut short or claiming what it lacks is refused, not half read.
class DecodeReplyTest : public QObject {
    Q_OBJECT

    static ImageProperties everyProperty()
    {
        return {.pixelSize = QSize(6000, 4000),
                .orientation = 6,
                .make = QStringLiteral("Alpha"),
                .model = QStringLiteral("Alpha X1"),
                .lensModel = QStringLiteral("镜头 35mm"),
                .focalLength = 35.0,
                .focalLengthIn35mmFilm = 52.0,
                .fNumber = 2.8,
                .exposureTime = 0.004,
                .isoSpeed = 100.0,
                .dateTimeOriginal = QStringLiteral("2021:07:04 18:30:00"),
                .dateTimeDigitized = QStringLiteral("2021:07:04 18:30:01"),
                .dateTime = QStringLiteral("2021:07:05 09:00:00")};
    }

private slots:
    void propertiesArriveAsSent_data()
    {
        QTest::addColumn<ImageProperties>("properties");
        QTest::newRow("every property") << everyProperty();
        QTest::newRow("none") << ImageProperties();
        ImageProperties texts;
        texts.make = QString(); // present, though empty: still shown as a camera row
        texts.model = QStringLiteral("X1");
        QTest::newRow("empty text") << texts;
    }

    void propertiesArriveAsSent()
    {
        QFETCH(ImageProperties, properties);
        const std::optional<ImageProperties> read = DecodeReply::decodeProperties(DecodeReply::encodeProperties(properties));
        QVERIFY(read);
        QVERIFY(*read == properties);
        QVERIFY(!DecodeReply::decodeProperties(DecodeReply::encodeProperties(std::nullopt)));
    }

    void cutRepliesAreRefused()
    {
        const QByteArray properties = DecodeReply::encodeProperties(everyProperty());
        for (qsizetype length = 0; length < properties.size(); ++length)
            QVERIFY2(!DecodeReply::decodeProperties(properties.first(length)), qPrintable(QString::number(length)));

        const CaptureDate::Reading reading{Timestamps::fromUnix(1625416200, 5), {-1, ColourLabel::purple}, QStringLiteral("Alpha X1 0042")};
        const QByteArray dated = DecodeReply::encodeCaptureDate(reading);
        QVERIFY(DecodeReply::decodeCaptureDate(dated) == reading);
        QVERIFY(DecodeReply::decodeCaptureDate(DecodeReply::encodeCaptureDate({})) == CaptureDate::Reading());
        // The reply of a decoder from before the camera body ends after the
        // marks: it reads with no body known. Cut anywhere else, it is refused.
        const qsizetype marksEnd = DecodeReply::encodeCaptureDate({reading.date, reading.marks, {}}).size() - 4; // less an empty text
        CaptureDate::Reading bodiless = reading;
        bodiless.cameraBody.clear();
        for (qsizetype length = 0; length < dated.size(); ++length) {
            const std::optional<CaptureDate::Reading> decoded = DecodeReply::decodeCaptureDate(dated.first(length));
            QVERIFY2(length == marksEnd ? decoded == bodiless : !decoded, qPrintable(QString::number(length)));
        }
        // A decoder that says more than a mark can be is not believed.
        for (const auto& [rating, label] : {std::pair<int, int>{6, 0}, {-2, 0}, {0, 6}}) {
            QByteArray forged = dated;
            forged[marksEnd - 2] = char(rating);
            forged[marksEnd - 1] = char(label);
            QVERIFY2(!DecodeReply::decodeCaptureDate(forged), qPrintable(QStringLiteral("%1 %2").arg(rating).arg(label)));
        }
    }

    // An image reply without its memory file, or with a layout it does not
    // fit, gives no image; the real thing maps the pixels sent.
    void imageRepliesNeedTheirPixels()
    {
        QImage sent(40, 30, QImage::Format_RGB32);
        sent.fill(Qt::darkCyan);
        const MessageChannel::Message reply = DecodeReply::encodeImage(sent);
        QVERIFY(reply.attached.isValid());
        const std::optional<QImage> image = DecodeReply::decodeImage(reply);
        QVERIFY(image);
        QCOMPARE(*image, sent);

        MessageChannel::Message withoutPixels{reply.bytes, UniqueFd()};
        QVERIFY(!DecodeReply::decodeImage(withoutPixels));
        MessageChannel::Message cut{reply.bytes.first(reply.bytes.size() - 1), UniqueFd(::dup(reply.attached.get()))};
        QVERIFY(!DecodeReply::decodeImage(cut));
        QVERIFY(!DecodeReply::decodeImage(DecodeReply::encodeImage(std::nullopt)));
        QVERIFY(!DecodeReply::decodeImage(DecodeReply::encodeImage(QImage())));
    }
};

QTEST_GUILESS_MAIN(DecodeReplyTest)
#include "tst_decodereply.moc"
