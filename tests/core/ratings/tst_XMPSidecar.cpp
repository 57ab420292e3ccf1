/*
 * Tests XMPSidecar's mapping from image paths to sidecar paths, its reading of ratings and colour
 * labels, and its in-place text edits of XMP packets, using Qt Test data-driven slots. Fixtures
 * come from the helpers in the anonymous namespace: a byte-exact copy of the sidecar the code
 * under test writes, foreign packets with CRLF line endings, element-form packets and
 * single-quoted attribute packets. Each edit test first compares the edited text byte for byte.
 * When the text changed, it reads the result back through XMPSidecar and through exiv2's XMP
 * parser, checking that only the edited property differs and every other property reads as before.
 * initTestCase must run before any exiv2 parse, because it initializes the parser and mutes its
 * log.
 */
#include "ratings/XMPSidecar.h"

#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <optional>

using OptionalText = std::optional<QString>;
// Lets std::optional<QString> be a QTest column type, so "no sidecar" can be a row value distinct
// from an empty text.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Written out byte by byte, independently of the code under test.
QByteArray templateBytes(char rating)
{
    // Built as bytes so the byte-order mark stays three UTF-8 bytes and the comparison in
    // templateText checks exact output; the rating character is spliced between the two halves, so
    // '4' yields xmp:Rating="4".
    return QByteArray("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "<!-- Lumetta rating sidecar -->\n"
                      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"")
        + rating + QByteArray("\"/>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='r'?>");
}

// Decoding as UTF-8 turns the three mark bytes into the single character U+FEFF, as a QString from
// the code under test would hold it.
QString templateFor(char rating) { return QString::fromUtf8(templateBytes(rating)); }

// A sidecar written by another tool around one rdf:Description tag.
QString foreign(const QString& description, const QString& rdfAttributes = QString())
{
    // %1 lands inside the rdf:RDF start tag, so rdfAttributes can declare namespaces that are in
    // scope for the description, and %2 is the description itself; with the default empty
    // attributes the tag is unchanged. CRLF line endings, indentation and no xpacket wrapper make
    // these packets differ from our template in every layout detail.
    return QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\r\n"
                          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"%1>\r\n"
                          "  %2\r\n"
                          " </rdf:RDF>\r\n"
                          "</x:xmpmeta>\r\n")
        .arg(rdfAttributes, description);
}

// Each of these begins with a space so it can be appended directly after an existing attribute;
// titled also carries non-ASCII letters, so edits must keep UTF-8 text intact.
const QString xmpDeclaration = QStringLiteral(" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
const QString dcDeclaration = QStringLiteral(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
const QString titled = QStringLiteral(
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Fjord \u00e6\u00f8\u00e5</rdf:li></rdf:Alt></dc:title>");

// A foreign sidecar whose only description carries `attribute` besides the xmp declaration.
QString rated(const QString& attribute)
{
    // The attribute is joined after a space, so callers pass only name="value"; the xmp prefix is
    // declared on the description itself, so the attribute is always bound.
    return foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + " " + attribute + "/>");
}

// One property per element and per schema, the rating among them.
QString elementForm(const QString& ratingLine)
{
    // %1 follows the CreatorTool element inside the second description, so an empty argument gives
    // a packet with no rating and the rating, when present, is never in the first description; all
    // attribute values use single quotes.
    return QStringLiteral("<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                          "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other 12.57'>\n"
                          "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                          "\n"
                          " <rdf:Description rdf:about=''\n"
                          "  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                          "  <dc:creator>\n"
                          "   <rdf:Seq>\n"
                          "    <rdf:li>Ann Example</rdf:li>\n"
                          "   </rdf:Seq>\n"
                          "  </dc:creator>\n"
                          " </rdf:Description>\n"
                          "\n"
                          " <rdf:Description rdf:about=''\n"
                          "  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
                          "  <xmp:CreatorTool>Scanner 2</xmp:CreatorTool>%1\n"
                          " </rdf:Description>\n"
                          "</rdf:RDF>\n"
                          "</x:xmpmeta>\n"
                          "<?xpacket end='w'?>")
        .arg(ratingLine);
}

// Develop settings in single-quoted attributes; one value holds '>', another '"'.
QString developSettings(const QString& ratingAttribute)
{
    // %1 goes right after the Headline value, just before the '>' that closes the start tag, so an
    // insertion point found by scanning for the first '>' or for a double quote would land inside
    // a value instead.
    return QStringLiteral("<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                          " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                          "  <rdf:Description rdf:about=''\n"
                          "    xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
                          "    xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'\n"
                          "    xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
                          "    crs:Exposure2012='+0.35'\n"
                          "    crs:ToneCurveName2012='Medium > Strong'\n"
                          "    photoshop:Headline='Fjord \"north\"'%1>\n"
                          "   <crs:ToneCurvePV2012>\n"
                          "    <rdf:Seq>\n"
                          "     <rdf:li>0, 0</rdf:li>\n"
                          "     <rdf:li>255, 255</rdf:li>\n"
                          "    </rdf:Seq>\n"
                          "   </crs:ToneCurvePV2012>\n"
                          "  </rdf:Description>\n"
                          " </rdf:RDF>\n"
                          "</x:xmpmeta>\n")
        .arg(ratingAttribute);
}

// A caption that speaks about XMP, kept in a CDATA section.
const QString captionedAboutXmp = QStringLiteral(
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
    "<![CDATA[Set xmp:Rating=\"5\" in the <rdf:Description> tag]]></rdf:li></rdf:Alt></dc:description>");

// What exiv2's XMP parser reads from a packet, one sorted "key=value" line per
// property; nothing when it cannot parse the packet.
std::optional<QStringList> exiv2Properties(const QString& text)
{
    Exiv2::XmpData data;
    // decode answers 0 on success; any other code means exiv2 could not parse the packet, and the
    // fixture's properties are then not compared.
    const bool parsed = Exiv2::XmpParser::decode(data, text.toStdString()) == 0;
    // exiv2 registers unknown namespaces process-wide; forget them so that one
    // fixture does not rename the keys of the next.
    Exiv2::XmpProperties::unregisterNs();
    // Checked only after unregisterNs, so a failed parse also leaves no namespace behind.
    if (!parsed)
        return std::nullopt;
    QStringList properties;
    // Each datum becomes key=value through exiv2's own text form, so a Bag of two items reads as
    // one line such as "Xmp.dc.subject=fjord, boat".
    for (const Exiv2::Xmpdatum& datum : data)
        properties << QString::fromStdString(datum.key() + '=' + datum.toString());
    // Sorting makes comparisons independent of where in the packet a property stands, so an edit
    // may move nothing else yet still be compared fairly.
    properties.sort();
    return properties;
}

// Matching through the '=' keeps a longer key that merely begins with Rating or Label from being
// taken as the property itself.
bool isRatingProperty(const QString& property) { return property.startsWith(QLatin1String("Xmp.xmp.Rating=")); }
bool isLabelProperty(const QString& property) { return property.startsWith(QLatin1String("Xmp.xmp.Label=")); }

// Takes the list by value, so the caller's list is never changed; the pair of without and only
// splits one property from the rest.
QStringList without(QStringList properties, bool (*isProperty)(const QString&))
{
    properties.removeIf(isProperty);
    return properties;
}

QStringList only(QStringList properties, bool (*isProperty)(const QString&))
{
    // Keeps just the lines that match, so a test can check that exactly one rating or label line
    // is present, or none.
    properties.removeIf([&](const QString& property) { return !isProperty(property); });
    return properties;
}

// The rating a sidecar holds after setting `rating`: nothing once cleared.
std::optional<int> ratingAfterSetting(int rating)
{
    // Mirrors how settingRating should store a value: 0 and anything below -1 clear it, -1 stays
    // as a reject, and values above 5 clamp; so 9 gives 5, -7 gives nothing, -1 gives -1.
    if (rating == 0 || rating < -1)
        return std::nullopt;
    return std::min(rating, 5);
}

// A packet as exiv2 writes it, with `properties`: a key and its values, an
// XMP sequence when there are several or the key is darktable's list.
QString exiv2Packet(const QList<std::pair<const char*, QStringList>>& properties)
{
    // Registering the prefix lets XmpKey accept keys under it; without this, building a key with
    // that prefix would be refused.
    Exiv2::XmpProperties::registerNs("http://darktable.sf.net/", "darktable");
    Exiv2::XmpData data;
    for (const auto& [key, values] : properties) {
        // Only the key ending in colorlabels becomes an XMP sequence, where each read adds one
        // item; every other key is plain text with one value.
        const bool list = QByteArrayView(key).endsWith("colorlabels");
        auto value = Exiv2::Value::create(list ? Exiv2::xmpSeq : Exiv2::xmpText);
        for (const QString& item : values)
            value->read(item.toStdString());
        data.add(Exiv2::XmpKey(key), value.get());
    }
    std::string packet;
    const bool encoded = Exiv2::XmpParser::encode(packet, data) == 0;
    // Unregistered again after encoding so the namespace does not carry over into later parses and
    // change their key names.
    Exiv2::XmpProperties::unregisterNs();
    // An empty string signals that encoding failed, which labelsOfOtherTools checks before using
    // the packet.
    return encoded ? QString::fromStdString(packet) : QString();
}

// What rating() answers for a packet without one.
constexpr int noRating = 99;

// A sidecar of ours holding `properties` (written as we write them) instead of a rating.
QString ours(const QString& properties) { return templateFor('1').replace(" xmp:Rating=\"1\"", properties); }

} // namespace

// Each *_data slot fills a table that QTest feeds row by row to the slot of the same name without
// the suffix.
class TestXMPSidecar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Invalid fixtures are expected; the verdict is in the return code.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        QVERIFY(Exiv2::XmpParser::initialize());
    }
    // Pairs with initialize in initTestCase and runs once after every test has finished.
    void cleanupTestCase() { Exiv2::XmpParser::terminate(); }

    void location_data()
    {
        // A sidecar path is the image path with only the last extension replaced by .xmp, or .xmp
        // appended when there is none; a dot in a folder name or at the start of a hidden name is
        // not taken as an extension.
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
        // expected is noRating when rating() should find nothing. The rows show that values are
        // trimmed, ratings below -1 read as -1 and ratings above 5 read as 5, a sign other than a
        // leading minus is refused, character references are decoded, and text in comments or
        // CDATA is not read.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("template") << templateFor('4') << 4;
        QTest::newRow("above 5") << rated("xmp:Rating=\"9\"") << 5;
        QTest::newRow("zero") << rated("xmp:Rating=\"0\"") << 0;
        QTest::newRow("rejected") << rated("xmp:Rating=\"-1\"") << -1;
        QTest::newRow("below -1 counts as rejected") << rated("xmp:Rating=\" -3 \"") << -1;
        QTest::newRow("minus zero") << rated("xmp:Rating=\"-0\"") << 0;
        QTest::newRow("minus alone") << rated("xmp:Rating=\"-\"") << noRating;
        QTest::newRow("minus apart from digits") << rated("xmp:Rating=\"- 1\"") << noRating;
        QTest::newRow("plus sign") << rated("xmp:Rating=\"+2\"") << noRating;
        QTest::newRow("most negative 64-bit") << rated("xmp:Rating=\"-9223372036854775807\"") << -1;
        QTest::newRow("spaces around =") << rated("xmp:Rating \t= \n\"3\"") << 3;
        QTest::newRow("largest 64-bit") << rated("xmp:Rating=\"9223372036854775807\"") << 5;
        // One past the largest signed 64-bit value gives no rating at all instead of clamping to
        // 5, as do longer digit runs such as the 25-digit row.
        QTest::newRow("beyond 64 bits") << rated("xmp:Rating=\"9223372036854775808\"") << noRating;
        QTest::newRow("25 digits") << rated("xmp:Rating=\"1234567890123456789012345\"") << noRating;
        QTest::newRow("case-sensitive") << rated("xmp:rating=\"3\"") << noRating;
        QTest::newRow("single quotes") << rated("xmp:Rating='3'") << 3;
        QTest::newRow("character reference") << rated("xmp:Rating=\"&#52;\"") << 4;
        QTest::newRow("element form") << elementForm("\n  <xmp:Rating>3</xmp:Rating>") << 3;
        QTest::newRow("element form, spaced value") << elementForm("\n  <xmp:Rating>\n   2\n  </xmp:Rating>") << 2;
        QTest::newRow("element form, empty") << elementForm("\n  <xmp:Rating/>") << noRating;
        // The prefix is irrelevant and the namespace URI is what counts, so xap: bound to the same
        // URI is read, while xmp: bound to another URI is not.
        QTest::newRow("older xap prefix")
            << foreign("<rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Rating=\"4\"/>") << 4;
        QTest::newRow("xmp prefix of another namespace")
            << foreign("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://example.com/ns/1.0/\" xmp:Rating=\"4\"/>") << noRating;
        // The first description's attribute wins; the element-form 5 in the second description is
        // ignored.
        QTest::newRow("first of two descriptions")
            << foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"2\"/>\r\n  "
                       "<rdf:Description rdf:about=\"\"><xmp:Rating>5</xmp:Rating></rdf:Description>",
                       xmpDeclaration)
            << 2;
        QTest::newRow("only in a comment")
            << foreign("<!-- xmp:Rating=\"5\" --><rdf:Description rdf:about=\"\"" + xmpDeclaration + "/>") << noRating;
        QTest::newRow("only in a CDATA section")
            << foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + ">" + captionedAboutXmp + "</rdf:Description>")
            << noRating;
        // Dropping the last 20 characters cuts off the closing tags, so the packet is not
        // well-formed and nothing may be read from it.
        QTest::newRow("not well-formed") << rated("xmp:Rating=\"3\"").chopped(20) << noRating;
        QTest::newRow("not XML") << "xmp:Rating=\"3\"" << noRating;
        QTest::newRow("none") << foreign("<rdf:Description rdf:about=\"\"/>") << noRating;
    }

    void rating()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // noRating rows are compared against std::nullopt, any other against that exact value.
        QCOMPARE(XMPSidecar::rating(text), expected == noRating ? std::nullopt : std::optional<int>(expected));
    }

    void templateText()
    {
        // Each rating from 1 to 5 must produce the template bytes exactly, and exiv2 must read
        // just one property from it, the rating written as the same digit.
        for (char stars = '1'; stars <= '5'; ++stars) {
            const QString text = XMPSidecar::templateText(stars - '0');
            QCOMPARE(text.toUtf8(), templateBytes(stars));
            QCOMPARE(exiv2Properties(text), QStringList{QStringLiteral("Xmp.xmp.Rating=") + stars});
        }
        // The marker must appear in the written template; the template is the only text checked
        // for it here.
        QVERIFY(XMPSidecar::templateText(3).contains(XMPSidecar::marker));
    }

    void settingRating_data()
    {
        // rating is the value to set, text is the current sidecar or none when no sidecar exists,
        // and expected is the text to write or none when no sidecar should remain.
        QTest::addColumn<int>("rating");
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");

        const OptionalText none;
        const QString described = foreign("<rdf:Description rdf:about=\"\"%1 xmp:Rating=\"5\" xmp:Label=\"Red\"/>")
                                      .arg(xmpDeclaration);
        const QString clearedDescribed =
            foreign("<rdf:Description rdf:about=\"\"%1 xmp:Label=\"Red\"/>").arg(xmpDeclaration);

        // Without a sidecar, setting writes our template, clearing writes nothing, and 9 is
        // clamped to the template with 5.
        QTest::newRow("no sidecar, set") << 4 << none << OptionalText(templateFor('4'));
        QTest::newRow("no sidecar, clear") << 0 << none << none;
        QTest::newRow("no sidecar, set above 5") << 9 << none << OptionalText(templateFor('5'));
        QTest::newRow("ours, change") << 3 << OptionalText(templateFor('5')) << OptionalText(templateFor('3'));
        QTest::newRow("ours, clamp") << 7 << OptionalText(templateFor('2')) << OptionalText(templateFor('5'));
        QTest::newRow("ours, clear") << 0 << OptionalText(templateFor('5')) << none;
        // A reject is not one of the five template ratings, so it is written as our template
        // holding xmp:Rating="-1".
        QTest::newRow("no sidecar, reject") << -1 << none << OptionalText(ours(" xmp:Rating=\"-1\""));
        QTest::newRow("ours, reject") << -1 << OptionalText(templateFor('3')) << OptionalText(ours(" xmp:Rating=\"-1\""));
        QTest::newRow("ours, below -1 clears") << -7 << OptionalText(ours(" xmp:Rating=\"-1\"")) << none;
        // Clearing removes only the rating attribute; our sidecar survives because the label still
        // needs it.
        QTest::newRow("ours with a label, clear: the label stays")
            << 0 << OptionalText(ours(" xmp:Rating=\"3\" xmp:Label=\"Red\"")) << OptionalText(ours(" xmp:Label=\"Red\""));
        QTest::newRow("foreign, reject")
            << -1 << OptionalText(described) << OptionalText(QString(described).replace("\"5\"", "\"-1\""));
        QTest::newRow("ours with foreign data, clear")
            << -2 << OptionalText(templateFor('5').replace("<!--", titled + "\n<!--")) << none;
        // In a foreign sidecar, clearing removes only the rating attribute and its leading space
        // and keeps the label and everything else.
        QTest::newRow("foreign, clear") << 0 << OptionalText(described) << OptionalText(clearedDescribed);
        QTest::newRow("foreign, change")
            << 2 << OptionalText(described) << OptionalText(QString(described).replace("\"5\"", "\"2\""));
        QTest::newRow("foreign without rating, clear")
            << 0 << OptionalText(clearedDescribed) << OptionalText(clearedDescribed);
        // When the rating sits on its own line, the line break and indentation before it go with
        // it, so no blank line is left.
        QTest::newRow("foreign rating on its own line, clear")
            << 0 << OptionalText(foreign("<rdf:Description rdf:about=\"\"\r\n    xmp:Rating=\"1\"\r\n   " + xmpDeclaration + "/>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"\r\n   " + xmpDeclaration + "/>"));
        // Spaces around '=' are kept; only the value between the quotes changes, and the odd -1
        // value is overwritten.
        QTest::newRow("foreign odd value, set")
            << 3 << OptionalText(rated("xmp:Rating = \"-1\""))
            << OptionalText(rated("xmp:Rating = \"3\""));
        // A property may stand only once in a packet: the first keeps the rating.
        QTest::newRow("two ratings, one kept")
            << 4
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"1\"/>\r\n  "
                                    "<rdf:Description rdf:about=\"\">\r\n   <xmp:Rating>2</xmp:Rating>\r\n  </rdf:Description>",
                                    xmpDeclaration))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"4\"/>\r\n  "
                                    "<rdf:Description rdf:about=\"\">\r\n  </rdf:Description>",
                                    xmpDeclaration));
        // A missing rating is inserted just before "/>", after the last attribute, with double
        // quotes and a leading space.
        QTest::newRow("empty-element description, prefix declared above")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\"/>", xmpDeclaration))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Rating=\"2\"/>", xmpDeclaration));
        // Without a declaration the inserted attribute would have an unbound prefix.
        QTest::newRow("empty-element description, no prefix declared")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\" />"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + " xmp:Rating=\"2\" />"));
        // In a start tag with children, the rating goes just before the '>' and after any
        // declarations already present.
        QTest::newRow("start tag, prefix declared in it")
            << 2 << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + dcDeclaration + ">" + titled + "</rdf:Description>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + xmpDeclaration + dcDeclaration + " xmp:Rating=\"2\">" + titled + "</rdf:Description>"));
        QTest::newRow("start tag, no prefix declared")
            << 5 << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + ">" + titled + "</rdf:Description>"))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + xmpDeclaration + " xmp:Rating=\"5\">" + titled + "</rdf:Description>"));
        // With no description to hold a rating, the text is returned unchanged instead of gaining
        // a new description.
        QTest::newRow("no description, set")
            << 3 << OptionalText(foreign("<!-- empty -->")) << OptionalText(foreign("<!-- empty -->"));
        const QString withBom = QChar(0xFEFF) + described;
        // A leading U+FEFF survives the edit, and only the quoted value changes.
        QTest::newRow("leading byte-order mark kept")
            << 1 << OptionalText(withBom) << OptionalText(QString(withBom).replace("\"5\"", "\"1\""));

        QTest::newRow("element form, change")
            << 2 << OptionalText(elementForm("\n  <xmp:Rating>3</xmp:Rating>"))
            << OptionalText(elementForm("\n  <xmp:Rating>2</xmp:Rating>"));
        QTest::newRow("element form, clear")
            << 0 << OptionalText(elementForm("\n  <xmp:Rating>3</xmp:Rating>")) << OptionalText(elementForm(""));
        // The first description, the one with the dc schema, receives both the declaration and the
        // rating as attributes, even though the other description declares the prefix.
        QTest::newRow("element form without rating, set")
            << 4 << OptionalText(elementForm(""))
            << OptionalText(elementForm("").replace("elements/1.1/'>", "elements/1.1/'" + xmpDeclaration + " xmp:Rating=\"4\">"));
        // An empty element has no text to change in place.
        QTest::newRow("empty rating element, left alone")
            << 4 << OptionalText(elementForm("\n  <xmp:Rating/>")) << OptionalText(elementForm("\n  <xmp:Rating/>"));
        // Single quotes around an existing value are kept; clearing removes the line break and
        // indentation before the attribute as well.
        QTest::newRow("single quotes, change")
            << 4 << OptionalText(developSettings("\n    xmp:Rating='3'"))
            << OptionalText(developSettings("\n    xmp:Rating='4'"));
        QTest::newRow("single quotes, clear")
            << 0 << OptionalText(developSettings("\n    xmp:Rating='3'")) << OptionalText(developSettings(""));
        // The insertion point is found past quoted values that hold '>' and '"'; the new attribute
        // follows the Headline value.
        QTest::newRow("value holding '>', set")
            << 2 << OptionalText(developSettings("")) << OptionalText(developSettings(" xmp:Rating=\"2\""));
        // A rating under the xap prefix is changed in place, and a missing one is added with xap
        // when that prefix is bound to the rating namespace in scope.
        QTest::newRow("older xap prefix, change")
            << 1 << OptionalText(foreign("<rdf:Description rdf:about=\"\" xap:Rating=\"4\"/>", " xmlns:xap=\"http://ns.adobe.com/xap/1.0/\""))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xap:Rating=\"1\"/>", " xmlns:xap=\"http://ns.adobe.com/xap/1.0/\""));
        QTest::newRow("older xap prefix in scope, set")
            << 3 << OptionalText(foreign("<rdf:Description rdf:about=\"\"/>", " xmlns:xap=\"http://ns.adobe.com/xap/1.0/\""))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xap:Rating=\"3\"/>", " xmlns:xap=\"http://ns.adobe.com/xap/1.0/\""));
        // exiv2 names properties by prefix, so the foreign one is not named Rating here.
        QTest::newRow("xmp prefix of another namespace, set")
            << 3 << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Label=\"Red\"/>", " xmlns:xmp=\"http://example.com/ns/1.0/\""))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\" xmp:Label=\"Red\" xmlns:xmp1=\"http://ns.adobe.com/xap/1.0/\" xmp1:Rating=\"3\"/>",
                                    " xmlns:xmp=\"http://example.com/ns/1.0/\""));
        // Tags inside a comment or a CDATA section are not taken for the description, so the real
        // start tag receives the rating.
        QTest::newRow("comment holding a description tag, set")
            << 5 << OptionalText(foreign("<!-- <rdf:Description> per schema -->\r\n  <rdf:Description rdf:about=\"\"/>", xmpDeclaration))
            << OptionalText(foreign("<!-- <rdf:Description> per schema -->\r\n  <rdf:Description rdf:about=\"\" xmp:Rating=\"5\"/>", xmpDeclaration));
        QTest::newRow("CDATA section mentioning a rating, set")
            << 4 << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + ">" + captionedAboutXmp + "</rdf:Description>", xmpDeclaration))
            << OptionalText(foreign("<rdf:Description rdf:about=\"\"" + dcDeclaration + " xmp:Rating=\"4\">" + captionedAboutXmp + "</rdf:Description>", xmpDeclaration));
        // Malformed text is returned unchanged, never rewritten or replaced with our template.
        const QString truncated = described.chopped(20);
        QTest::newRow("not well-formed, left alone") << 4 << OptionalText(truncated) << OptionalText(truncated);
    }

    void settingRating()
    {
        QFETCH(int, rating);
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        const OptionalText result = XMPSidecar::settingRating(rating, text);
        // Presence is compared first, so a wrong none or a wrong text fails before the byte
        // comparison dereferences expected.
        QCOMPARE(result.has_value(), expected.has_value());
        if (!result)
            return;
        QCOMPARE(result->toUtf8(), expected->toUtf8());
        // An unchanged text was already verified byte for byte, and the parse checks below apply
        // only to edited text.
        if (result == text)
            return;
        const std::optional<int> stored = ratingAfterSetting(rating);
        // The edited text must read back as ratingAfterSetting's result, so the clamping and
        // clearing rules are checked on what was written.
        QCOMPARE(XMPSidecar::rating(*result), stored);

        // Other photo tools read exactly our rating from what we wrote, and all the rest as before.
        const std::optional<QStringList> after = exiv2Properties(*result);
        QVERIFY2(after, "exiv2 cannot parse the sidecar");
        QCOMPARE(only(*after, isRatingProperty),
                 stored ? QStringList{QStringLiteral("Xmp.xmp.Rating=%1").arg(*stored)} : QStringList());
        // Skipped when there was no sidecar or exiv2 cannot parse the original; otherwise every
        // non-rating property must be identical.
        if (const std::optional<QStringList> before = text ? exiv2Properties(*text) : std::nullopt)
            QCOMPARE(without(*after, isRatingProperty), without(*before, isRatingProperty));
    }

    void settingLabel_data()
    {
        QTest::addColumn<int>("label"); // as stored
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");

        const OptionalText none;
        const QString described = foreign("<rdf:Description rdf:about=\"\"%1 xmp:Rating=\"5\" xmp:Label=\"Red\"/>")
                                      .arg(xmpDeclaration);
        const QString red = QStringLiteral(" xmp:Label=\"Red\"");
        // ours(red) is our template with the label in place of the rating, so a label can be
        // stored without a rating.
        QTest::newRow("no sidecar, set") << int(ColourLabel::red) << none << OptionalText(ours(red));
        QTest::newRow("no sidecar, clear") << int(ColourLabel::none) << none << none;
        QTest::newRow("ours with a rating, set")
            << int(ColourLabel::blue) << OptionalText(templateFor('4'))
            << OptionalText(ours(" xmp:Rating=\"4\" xmp:Label=\"Blue\""));
        // Clearing the label restores the exact template bytes for rating 4, and clearing the only
        // label removes our sidecar.
        QTest::newRow("ours with a rating, clear: the rating stays")
            << int(ColourLabel::none) << OptionalText(ours(" xmp:Rating=\"4\"" + red)) << OptionalText(templateFor('4'));
        QTest::newRow("ours with only a label, clear") << int(ColourLabel::none) << OptionalText(ours(red)) << none;
        QTest::newRow("foreign, change")
            << int(ColourLabel::green) << OptionalText(described)
            << OptionalText(QString(described).replace("\"Red\"", "\"Green\""));
        QTest::newRow("foreign, clear")
            << int(ColourLabel::none) << OptionalText(described) << OptionalText(QString(described).remove(red));
        // A label stored under a Chinese name is replaced with the English name of the new colour.
        QTest::newRow("foreign Chinese name, change")
            << int(ColourLabel::yellow) << OptionalText(rated("xmp:Label=\"\u7ea2\""))
            << OptionalText(rated("xmp:Label=\"Yellow\""));
        QTest::newRow("element form, change")
            << int(ColourLabel::purple) << OptionalText(elementForm("\n  <xmp:Label>Blue</xmp:Label>"))
            << OptionalText(elementForm("\n  <xmp:Label>Purple</xmp:Label>"));
        QTest::newRow("element form, clear")
            << int(ColourLabel::none) << OptionalText(elementForm("\n  <xmp:Label>Blue</xmp:Label>"))
            << OptionalText(elementForm(""));
        // Truncated text is returned unchanged, as for ratings.
        const QString truncated = described.chopped(20);
        QTest::newRow("not well-formed, left alone") << int(ColourLabel::red) << OptionalText(truncated) << OptionalText(truncated);
    }

    void settingLabel()
    {
        QFETCH(int, label);
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        const ColourLabel colour = ColourLabel(label);
        // Same flow as settingRating: presence, exact bytes, then, for changed text, the colour
        // read back and exiv2's view of every other property.
        const OptionalText result = XMPSidecar::settingLabel(colour, text);
        QCOMPARE(result.has_value(), expected.has_value());
        if (!result)
            return;
        QCOMPARE(result->toUtf8(), expected->toUtf8());
        if (result == text)
            return;
        QCOMPARE(XMPSidecar::values(*result)->label, colour);
        const std::optional<QStringList> after = exiv2Properties(*result);
        QVERIFY2(after, "exiv2 cannot parse the sidecar");
        QCOMPARE(only(*after, isLabelProperty), colour == ColourLabel::none
                     ? QStringList()
                     : QStringList{QStringLiteral("Xmp.xmp.Label=") + ColourLabels::englishName(colour)});
        if (const std::optional<QStringList> before = text ? exiv2Properties(*text) : std::nullopt)
            QCOMPARE(without(*after, isLabelProperty), without(*before, isLabelProperty));
    }

    void labelNames_data()
    {
        // Names match case-insensitively after trimming, and the Chinese names match with or
        // without the 色 suffix; unknown, blank or multi-word names give no label.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("label"); // as stored
        QTest::newRow("as written") << "Red" << int(ColourLabel::red);
        QTest::newRow("lower case") << "purple" << int(ColourLabel::purple);
        QTest::newRow("upper case") << "GREEN" << int(ColourLabel::green);
        QTest::newRow("Chinese") << "\u84dd" << int(ColourLabel::blue);
        QTest::newRow("Chinese with 色") << "\u9ec4\u8272" << int(ColourLabel::yellow);
        // XML attribute values often carry stray spaces; the name is what counts.
        QTest::newRow("spaces around") << " Red " << int(ColourLabel::red);
        QTest::newRow("unknown") << "Pink" << int(ColourLabel::none);
        QTest::newRow("blank") << "" << int(ColourLabel::none);
        QTest::newRow("two names") << "Red Blue" << int(ColourLabel::none);
    }

    void labelNames()
    {
        QFETCH(QString, name);
        QFETCH(int, label);
        // Each name is tried both as an attribute beside a rating and in element form, and both
        // must give the same colour.
        QCOMPARE(XMPSidecar::values(rated("xmp:Rating=\"2\" xmp:Label=\"" + name + "\""))->label, ColourLabel(label));
        QCOMPARE(XMPSidecar::values(elementForm("\n  <xmp:Label>" + name + "</xmp:Label>"))->label, ColourLabel(label));
    }

    // darktable keeps its labels in a list numbered from 0 red, digiKam its own
    // numbers; the standard label goes first.
    void labelsOfOtherTools_data()
    {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<ColourLabel>("expected");
        // The first key holds a list of numbers and the second a single number, with different
        // numbering schemes, as the rows show.
        const char* const darktable = "Xmp.darktable.colorlabels";
        const char* const digiKam = "Xmp.digiKam.ColorLabel";
        const QStringList reject{QStringLiteral("-1")};
        // The list value 2 gives green, and a reject rating beside it does not change the label
        // that is read.
        QTest::newRow("darktable green, rejected")
            << exiv2Packet({{darktable, {QStringLiteral("2")}}, {"Xmp.xmp.Rating", reject}}) << ColourLabel::green;
        QTest::newRow("darktable purple") << exiv2Packet({{darktable, {QStringLiteral("4")}}}) << ColourLabel::purple;
        // With 3 and 0 in the list, the result is red, so the order of the items does not decide
        // it; 5 is outside the numbering and gives none.
        QTest::newRow("darktable blue and red: red first")
            << exiv2Packet({{darktable, {QStringLiteral("3"), QStringLiteral("0")}}}) << ColourLabel::red;
        QTest::newRow("darktable number out of range") << exiv2Packet({{darktable, {QStringLiteral("5")}}}) << ColourLabel::none;
        // In the single-number key, 1 is red, 3 yellow, 5 blue and 6 purple, while 2 has no colour
        // to match and gives none.
        QTest::newRow("digiKam red") << exiv2Packet({{digiKam, {QStringLiteral("1")}}}) << ColourLabel::red;
        QTest::newRow("digiKam yellow") << exiv2Packet({{digiKam, {QStringLiteral("3")}}}) << ColourLabel::yellow;
        QTest::newRow("digiKam magenta") << exiv2Packet({{digiKam, {QStringLiteral("6")}}}) << ColourLabel::purple;
        QTest::newRow("digiKam orange has no match") << exiv2Packet({{digiKam, {QStringLiteral("2")}}}) << ColourLabel::none;
        QTest::newRow("digiKam as an attribute")
            << foreign("<rdf:Description rdf:about=\"\" xmlns:digiKam=\"http://www.digikam.org/ns/1.0/\" digiKam:ColorLabel=\"5\"/>")
            << ColourLabel::blue;
        // A recognised xmp:Label is preferred over the list; an unrecognised one falls back to the
        // list, where 1 gives yellow.
        QTest::newRow("xmp:Label before darktable")
            << exiv2Packet({{"Xmp.xmp.Label", {QStringLiteral("Yellow")}}, {darktable, {QStringLiteral("0")}}})
            << ColourLabel::yellow;
        QTest::newRow("an unknown xmp:Label leaves darktable's")
            << exiv2Packet({{"Xmp.xmp.Label", {QStringLiteral("Approved")}}, {darktable, {QStringLiteral("1")}}})
            << ColourLabel::yellow;
    }

    void labelsOfOtherTools()
    {
        QFETCH(QString, packet);
        QFETCH(ColourLabel, expected);
        // An empty packet means exiv2Packet failed to encode, so the row's other checks would be
        // meaningless.
        QVERIFY(!packet.isEmpty());
        const std::optional<XMPSidecar::Values> values = XMPSidecar::values(packet);
        QVERIFY(values);
        QCOMPARE(values->label, expected);
        // Their labels are read, never changed: ours goes in xmp:Label beside them.
        const OptionalText edited = XMPSidecar::settingLabel(ColourLabel::blue, packet);
        QVERIFY(edited && edited->contains(QLatin1String("Blue")));
        QCOMPARE(XMPSidecar::values(*edited)->label, ColourLabel::blue);
    }

    void rejectAndLabelAreReadByOtherTools()
    {
        // A sidecar another tool wrote: keywords, a foreign attribute, a label by another name.
        const QString original = foreign(
            "<rdf:Description rdf:about=\"\"" + xmpDeclaration + dcDeclaration
            + " xmlns:ex=\"http://example.com/ns/1.0/\" ex:Tool=\"Scanner &amp; Co\" xmp:Label=\"blue\">"
              "<dc:subject><rdf:Bag><rdf:li>fjord</rdf:li><rdf:li>boat</rdf:li></rdf:Bag></dc:subject>"
              "</rdf:Description>");
        // The rating edit's result feeds straight into the label edit, so both edits are checked
        // on one foreign sidecar, keywords and an escaped ampersand included.
        const OptionalText edited = XMPSidecar::settingLabel(ColourLabel::red, XMPSidecar::settingRating(-1, original));
        QVERIFY(edited);
        const std::optional<QStringList> before = exiv2Properties(original);
        const std::optional<QStringList> after = exiv2Properties(*edited);
        QVERIFY(before && after);
        QCOMPARE(only(*after, isRatingProperty), QStringList{QStringLiteral("Xmp.xmp.Rating=-1")});
        QCOMPARE(only(*after, isLabelProperty), QStringList{QStringLiteral("Xmp.xmp.Label=Red")});
        // The original had no rating, so removing the rating and label from after and the label
        // from before must leave the same properties.
        QCOMPARE(without(without(*after, isRatingProperty), isLabelProperty), without(*before, isLabelProperty));
        QVERIFY(after->contains(QStringLiteral("Xmp.dc.subject=fjord, boat")));
        // exiv2 decodes &amp; to &, so this shows the escaped value was kept intact through both
        // edits.
        QVERIFY(after->contains(QStringLiteral("Xmp.ex.Tool=Scanner & Co")));
        QCOMPARE(XMPSidecar::values(*edited)->rating, -1);
    }
};

// Runs the tests with a non-GUI application object; the moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestXMPSidecar)
#include "tst_XMPSidecar.moc"
