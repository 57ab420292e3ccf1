#include "ratings/XMPSidecar.h"

#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <optional>

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Written out byte by byte, independently of the code under test.
QByteArray templateBytes(char rating)
{
    return QByteArray("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "<!-- Lumetta rating sidecar -->\n"
                      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"")
        + rating + QByteArray("\"/>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='r'?>");
}

QString templateFor(char rating) { return QString::fromUtf8(templateBytes(rating)); }

// A sidecar written by another tool around one rdf:Description tag.
QString foreign(const QString& description, const QString& rdfAttributes = QString())
{
    return QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\r\n"
                          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"%1>\r\n"
                          "  %2\r\n"
                          " </rdf:RDF>\r\n"
                          "</x:xmpmeta>\r\n")
        .arg(rdfAttributes, description);
}

const QString xmpDeclaration = QStringLiteral(" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
const QString dcDeclaration = QStringLiteral(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
const QString titled = QStringLiteral(
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Fjord \u00e6\u00f8\u00e5</rdf:li></rdf:Alt></dc:title>");

// Xmp.xmp.Rating as exiv2's XMP parser reads it; nothing when the packet does
// not parse or has no rating.
std::optional<QString> exiv2Rating(const QString& text, bool* parsed)
{
    Exiv2::XmpData data;
    *parsed = Exiv2::XmpParser::decode(data, text.toStdString()) == 0;
    const auto found = data.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    if (!*parsed || found == data.end())
        return std::nullopt;
    return QString::fromStdString(found->toString());
}

} // namespace

class TestXMPSidecar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Invalid fixtures are expected; the verdict is in the return code.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        QVERIFY(Exiv2::XmpParser::initialize());
    }
    void cleanupTestCase() { Exiv2::XmpParser::terminate(); }

    void location_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("sidecar");
        QTest::newRow("raw") << "/p/IMG_0042.CR2" << "/p/IMG_0042.xmp";
        QTest::newRow("jpeg of the same stem") << "/p/IMG_0042.JPG" << "/p/IMG_0042.xmp";
        QTest::newRow("no extension") << "/p/scan" << "/p/scan.xmp";
        QTest::newRow("last extension only") << "/p/a.b.tif" << "/p/a.b.xmp";
        QTest::newRow("dot in the folder") << "/p/roll.2/scan" << "/p/roll.2/scan.xmp";
        QTest::newRow("hidden name") << "/p/.scan" << "/p/.scan.xmp";
    }

    void location()
    {
        QFETCH(QString, image);
        QFETCH(QString, sidecar);
        QCOMPARE(XMPSidecar::location(image), sidecar);
    }

    void rating_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no rating
        QTest::newRow("template") << templateFor('4') << 4;
        QTest::newRow("above 5") << "<d xmp:Rating=\"9\"/>" << 5;
        QTest::newRow("zero") << "<d xmp:Rating=\"0\"/>" << 0;
        QTest::newRow("negative") << "<d xmp:Rating=\"-1\"/>" << -1;
        QTest::newRow("spaces around =") << "<d xmp:Rating \t= \n\"3\"/>" << 3;
        QTest::newRow("largest 64-bit") << "<d xmp:Rating=\"9223372036854775807\"/>" << 5;
        QTest::newRow("beyond 64 bits") << "<d xmp:Rating=\"9223372036854775808\"/>" << -1;
        QTest::newRow("25 digits") << "<d xmp:Rating=\"1234567890123456789012345\"/>" << -1;
        QTest::newRow("first of two") << "<d xmp:Rating=\"2\"/><d xmp:Rating=\"5\"/>" << 2;
        QTest::newRow("element form") << "<xmp:Rating>3</xmp:Rating>" << -1;
        QTest::newRow("case-sensitive") << "<d xmp:rating=\"3\"/>" << -1;
        QTest::newRow("single quotes") << "<d xmp:Rating='3'/>" << -1;
        QTest::newRow("none") << foreign("<rdf:Description rdf:about=\"\"/>") << -1;
    }

    void rating()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(XMPSidecar::rating(text), expected < 0 ? std::nullopt : std::optional<int>(expected));
    }

    void templateText()
    {
        for (char stars = '1'; stars <= '5'; ++stars)
            QCOMPARE(XMPSidecar::templateText(stars - '0').toUtf8(), templateBytes(stars));
        QVERIFY(XMPSidecar::templateText(3).contains(XMPSidecar::marker));
    }

    void settingRating_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");

        const OptionalText none;
        const QString described = foreign("<rdf:Description rdf:about=\"\"%1 xmp:Rating=\"5\" xmp:Label=\"Red\"/>")
                                      .arg(xmpDeclaration);
        const QString clearedDescribed =
            foreign("<rdf:Description rdf:about=\"\"%1 xmp:Label=\"Red\"/>").arg(xmpDeclaration);

        QTest::newRow("no sidecar, set") << 4 << none << OptionalText(templateFor('4'));
        QTest::newRow("no sidecar, clear") << 0 << none << none;
        QTest::newRow("no sidecar, set above 5") << 9 << none << OptionalText(templateFor('5'));
        QTest::newRow("ours, change") << 3 << OptionalText(templateFor('5')) << OptionalText(templateFor('3'));
        QTest::newRow("ours, clamp") << 7 << OptionalText(templateFor('2')) << OptionalText(templateFor('5'));
        QTest::newRow("ours, clear") << 0 << OptionalText(templateFor('5')) << none;
        QTest::newRow("ours with foreign data, clear")
            << -2 << OptionalText(templateFor('5').replace("<!--", titled + "\n<!--")) << none;
        QTest::newRow("foreign, clear") << 0 << OptionalText(described) << OptionalText(clearedDescribed);
        QTest::newRow("foreign, change")
            << 2 << OptionalText(described) << OptionalText(QString(described).replace("\"5\"", "\"2\""));
        QTest::newRow("foreign without rating, clear")
            << 0 << OptionalText(clearedDescribed) << OptionalText(clearedDescribed);
        QTest::newRow("foreign rating on its own line, clear")
            << 0 << OptionalText(foreign("<rdf:Description rdf:about=\"\"\r\n    xmp:Rating=\"1\"\r\n   " + xmpDeclaration + "/>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"\r\n   " + xmpDeclaration + "/>"));
        QTest::newRow("foreign odd value, set")
            << 3 << OptionalText(foreign("<rdf:Description" + xmpDeclaration + " xmp:Rating = \"-1\"/>"))
            << OptionalText(foreign("<rdf:Description" + xmpDeclaration + " xmp:Rating=\"3\"/>"));
        // Not valid XMP (a property twice), but the text edit still reaches both.
        QTest::newRow("two ratings, both replaced")
            << 4
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"1\"/>\r\n  "
                                    "<rdf:Description rdf:about=\"\" xmp:Rating=\"2\"/>",
                                    xmpDeclaration))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"4\"/>\r\n  "
                                    "<rdf:Description rdf:about=\"\" xmp:Rating=\"4\"/>",
                                    xmpDeclaration));
        QTest::newRow("empty-element description, prefix declared above")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\"/>", xmpDeclaration))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"2\"/>", xmpDeclaration));
        // Without a declaration the inserted attribute would have an unbound prefix.
        QTest::newRow("empty-element description, no prefix declared")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\"/>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + " xmp:Rating=\"2\"/>"));
        QTest::newRow("start tag, prefix declared in it")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + dcDeclaration + ">" + titled + "</rdf:Description>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + dcDeclaration + " xmp:Rating=\"2\">" + titled + "</rdf:Description>"));
        QTest::newRow("start tag, no prefix declared")
            << 5 << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + ">" + titled + "</rdf:Description>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + xmpDeclaration + " xmp:Rating=\"5\">" + titled + "</rdf:Description>"));
        QTest::newRow("no description, set")
            << 3 << OptionalText(foreign("<!-- empty -->")) << OptionalText(foreign("<!-- empty -->"));
        const QString withBom = QChar(0xFEFF) + described;
        QTest::newRow("leading byte-order mark kept")
            << 1 << OptionalText(withBom) << OptionalText(QString(withBom).replace("\"5\"", "\"1\""));
    }

    void settingRating()
    {
        QFETCH(int, rating);
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        const OptionalText result = XMPSidecar::settingRating(rating, text);
        QCOMPARE(result.has_value(), expected.has_value());
        if (!result)
            return;
        QCOMPARE(result->toUtf8(), expected->toUtf8());

        // A sidecar that other photo tools could read stays readable, with our rating.
        bool parsed = true;
        if (text)
            exiv2Rating(*text, &parsed);
        if (!parsed)
            return;
        const std::optional<QString> seen = exiv2Rating(*result, &parsed);
        QVERIFY2(parsed, "exiv2 cannot parse the sidecar");
        const std::optional<int> ours = XMPSidecar::rating(*result);
        QCOMPARE(seen, ours ? std::optional<QString>(QString::number(*ours)) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestXMPSidecar)
#include "tst_XMPSidecar.moc"
