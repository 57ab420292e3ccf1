/*
 * Tests UpdateManifest decoding, encoding and download-address rules, and AppVersion ordering,
 * through data-driven QTest rows. decode must yield nullopt for a missing required member, a
 * wrongly typed value, an oversized number or input that is not a JSON object, while ignoring
 * unknown members and reading null optionals as absent. compare reads versions as dot-separated
 * numeric components and is checked against text order, suffixes, empty strings, non-ASCII digits
 * and 64-bit overflow.
 */
#include "update/AppVersion.h"
#include "update/UpdateManifest.h"

#include <QtTest>

class TestUpdateManifest : public QObject {
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // version, url and sha256 are the required members; every row that should decode builds on
        // these three.
        const QByteArray base = "\"version\":\"1.4.2\",\"url\":\"https://example.org/a.zip\",\"sha256\":\"ab\"";
        QTest::newRow("required only") << "{" + base + "}" << true;
        QTest::newRow("every member") << "{" + base + ",\"size\":123,\"notes\":\"n\",\"minSystemVersion\":\"13\",\"publishedAt\":\"x\"}" << true;
        QTest::newRow("null optionals") << "{" + base + ",\"size\":null,\"notes\":null}" << true;
        // Member names are case-sensitive: "Version" is just an unknown member and does not clash
        // with version.
        QTest::newRow("unknown members ignored") << "{" + base + ",\"channel\":[\"beta\"],\"Version\":7}" << true;
        QTest::newRow("no sha256") << QByteArray("{\"version\":\"1\",\"url\":\"https://e/a.zip\"}") << false;
        QTest::newRow("null version") << QByteArray("{\"version\":null,\"url\":\"https://e/a.zip\",\"sha256\":\"ab\"}") << false;
        QTest::newRow("number as version") << QByteArray("{\"version\":1,\"url\":\"https://e/a.zip\",\"sha256\":\"ab\"}") << false;
        QTest::newRow("size as text") << "{" + base + ",\"size\":\"123\"}" << false;
        QTest::newRow("fractional size") << "{" + base + ",\"size\":1.5}" << false;
        // 1e19 is above the qint64 maximum of about 9.22e18, so it cannot be held and is refused.
        QTest::newRow("size beyond 64 bits") << "{" + base + ",\"size\":1e19}" << false;
        QTest::newRow("notes as number") << "{" + base + ",\"notes\":5}" << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QCOMPARE(UpdateManifest::decode(json).has_value(), valid);
    }

    void fieldsAndRoundTrip()
    {
        const auto full = UpdateManifest::decode(
            "{\"version\":\"2.0\",\"url\":\"https://e/a.zip\",\"sha256\":\"AB\",\"size\":9007199254740993,\"notes\":\"新\",\"publishedAt\":\"2026\"}");
        QVERIFY(full);
        // 2^53 + 1; read through a double it would round to 9007199254740992.
        QCOMPARE(full->size, 9007199254740993LL); // beyond doubles: kept exact
        QCOMPARE(full->notes, QStringLiteral("新"));
        QVERIFY(!full->minSystemVersion);
        // Encoding then decoding yields an equal manifest, so every field round-trips.
        QCOMPARE(UpdateManifest::decode(full->encode()), full);
        // Absent members stay absent when written back, never null.
        const auto bare = UpdateManifest::decode("{\"version\":\"1\",\"url\":\"u\",\"sha256\":\"s\",\"size\":null}");
        QVERIFY(bare && !bare->size && !bare->notes);
        QVERIFY(!bare->encode().contains("null"));
    }

    void downloadURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://updates.example.org/Lumetta-1.2.zip" << true;
        QTest::newRow("http") << "http://updates.example.org/Lumetta-1.2.zip" << false;
        // Refused although it differs from the accepted row only in the case of its scheme.
        QTest::newRow("capital scheme") << "HTTPS://updates.example.org/a.zip" << false;
        QTest::newRow("mixed scheme") << "Https://updates.example.org/a.zip" << false;
        QTest::newRow("ftp") << "ftp://updates.example.org/a.zip" << false;
        QTest::newRow("relative") << "/updates/a.zip" << false;
        QTest::newRow("empty") << "" << false;
        // The space inside the host makes the URL unparsable.
        QTest::newRow("unparsable") << "https://exa mple.org/a.zip" << false;
    }

    void downloadURL()
    {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        // Only version, url and sha256 are set; the four optionals stay empty.
        const UpdateManifest manifest{QStringLiteral("1"), url, QStringLiteral("s"), {}, {}, {}, {}};
        QCOMPARE(manifest.downloadURL().has_value(), usable);
        // A usable address keeps the exact text it was given.
        if (usable)
            QCOMPARE(manifest.downloadURL()->toString(), url);
    }

    void ordering_data()
    {
        using Order = AppVersion::Order;
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<Order>("order");
        QTest::newRow("missing zeros") << "1.2" << "1.2.0" << Order::same;
        // Components compare as integers, so 10 > 9, even though "1.10" sorts before "1.9" as
        // text.
        QTest::newRow("numeric, not text") << "1.10" << "1.9" << Order::descending;
        QTest::newRow("suffix ignored") << "1.2.3-beta" << "1.2.3" << Order::same;
        QTest::newRow("2 < 10") << "2" << "10" << Order::ascending;
        // An empty version counts as 0, and missing components count as zeros.
        QTest::newRow("empty vs 0") << "" << "0" << Order::same;
        QTest::newRow("0.0 vs empty") << "0.0" << "" << Order::same;
        QTest::newRow("1.0 vs empty") << "1.0" << "" << Order::descending;
        QTest::newRow("0.0.1 vs empty") << "0.0.1" << "" << Order::descending;
        // Empty pieces between dots are skipped, so both strings read as 1.2.
        QTest::newRow("empty pieces dropped") << "1..2." << ".1.2" << Order::same;
        // A component's number ends at its first non-digit, so "0b1" reads as 0.
        QTest::newRow("2.0b1 is 2.0") << "2.0b1" << "2" << Order::same;
        // A component not starting with an ASCII digit counts as 0, so "V1" and " 1" both read as
        // 0.
        QTest::newRow("leading letter is 0") << "V1.2" << "0.2" << Order::same;
        QTest::newRow("leading space is 0") << " 1.2" << "0.2" << Order::same;
        // Numeric but not ASCII: the whole component counts as 0.
        QTest::newRow("digit and one half") << QStringLiteral("1½") << "0" << Order::same;
        QTest::newRow("CJK numeral") << QStringLiteral("二.5") << "0.5" << Order::same;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("1.٣") << "1.0" << Order::same;
        QTest::newRow("superscript after digits") << QStringLiteral("1.2²") << "1.0" << Order::same;
        // Twenty digits overflow 64 bits, so the component counts as 0.
        QTest::newRow("twenty digits") << "12345678901234567890" << "0" << Order::same;
        // The largest qint64 still parses, so it compares one above its neighbour.
        QTest::newRow("largest 64-bit") << "9223372036854775807" << "9223372036854775806" << Order::descending;
    }

    void ordering()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(AppVersion::Order, order);
        QCOMPARE(AppVersion::compare(a, b), order);
    }

    void currentOutsideABundle()
    {
        // Tests run from the build tree, which is no bundle.
        QCOMPARE(AppVersion::current(), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_updatemanifest.moc"
