#include "XMPPacket.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString rdfNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString preferredPrefix = QStringLiteral("xmp");
const QString darktableNamespace = QStringLiteral("http://darktable.sf.net/");
const QString digiKamNamespace = QStringLiteral("http://www.digikam.org/ns/1.0/");

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Where the white space that ends just before `at` begins.
qsizetype spaceBefore(QStringView text, qsizetype at)
{
    while (at > 0 && isXmlSpace(text[at - 1]))
        --at;
    return at;
}

// A tag ends at `end` just after its '>'; no '<' can stand inside it, not even
// in an attribute value, so the last one before is where it starts.
qsizetype tagStart(QStringView text, qsizetype end)
{
    return text.lastIndexOf(u'<', end - 1);
}

// An attribute as written in a start tag.
struct WrittenAttribute {
    QStringView qualifiedName;
    XMPPacket::Span value; // between the quotes
    XMPPacket::Span whole; // with the white space before it
};

// The attributes written in a start tag, and where the last of them (or the
// element's name) ends.
struct WrittenTag {
    QList<WrittenAttribute> attributes;
    qsizetype attributesEnd = 0;
};

// Reads the start tag at `start`, which the reader has already found
// well-formed. Values may hold '>' and the other quote.
WrittenTag writtenTag(QStringView text, qsizetype start)
{
    WrittenTag tag;
    qsizetype at = start + 1;
    while (!isXmlSpace(text[at]) && text[at] != u'/' && text[at] != u'>')
        ++at;
    for (;;) {
        tag.attributesEnd = at;
        while (isXmlSpace(text[at]))
            ++at;
        if (text[at] == u'/' || text[at] == u'>')
            return tag;
        const qsizetype nameStart = at;
        while (!isXmlSpace(text[at]) && text[at] != u'=')
            ++at;
        const QStringView name = text.sliced(nameStart, at - nameStart);
        while (text[at] != u'"' && text[at] != u'\'')
            ++at;
        const qsizetype valueStart = at + 1;
        at = text.indexOf(text[at], valueStart) + 1;
        tag.attributes.append({name, {valueStart, at - 1}, {tag.attributesEnd, at}});
    }
}

// The packet's list for a property of that name, or nothing for other properties.
QList<XMPPacket::Property>* propertiesNamed(XMPPacket& packet, QStringView namespaceUri, QStringView name)
{
    if (namespaceUri != XMPPacket::basicNamespace)
        return nullptr;
    if (name == u"Rating")
        return &packet.ratings;
    if (name == u"Label")
        return &packet.labels;
    return nullptr;
}

// The packet's list for another tool's colour label of that name.
QStringList* foreignLabelsNamed(XMPPacket& packet, QStringView namespaceUri, QStringView name)
{
    if (namespaceUri == darktableNamespace && name == u"colorlabels")
        return &packet.darktableLabels;
    if (namespaceUri == digiKamNamespace && name == u"ColorLabel")
        return &packet.digiKamLabels;
    return nullptr;
}

// What an open element is to the rating and the labels.
enum class Role { Other, RDF, Description, Property, ForeignLabels, ForeignLabel };

struct OpenElement {
    Role role = Role::Other;
    QXmlStreamNamespaceDeclarations declarations;
    QList<XMPPacket::Property>* properties = nullptr; // where a Property element goes
    QStringList* foreignLabels = nullptr; // where a ForeignLabel's text goes, and the items of ForeignLabels
};

// The namespace that `prefix` names inside the innermost of `open`.
std::optional<QStringView> boundNamespace(const QList<OpenElement>& open, QStringView prefix)
{
    for (auto element = open.crbegin(); element != open.crend(); ++element) {
        for (const QXmlStreamNamespaceDeclaration& declaration : element->declarations) {
            if (declaration.prefix() == prefix)
                return declaration.namespaceUri();
        }
    }
    return std::nullopt;
}

// The prefix for a new attribute inside the innermost of `open`: one
// already naming the XMP basic namespace, else "xmp" or the first free "xmpN".
XMPPacket::Insertion insertionAt(qsizetype at, const QList<OpenElement>& open)
{
    QList<QStringView> candidates{preferredPrefix};
    for (auto element = open.crbegin(); element != open.crend(); ++element) {
        for (const QXmlStreamNamespaceDeclaration& declaration : element->declarations) {
            // An unprefixed attribute is in no namespace, whatever the default one.
            if (declaration.namespaceUri() == XMPPacket::basicNamespace && !declaration.prefix().isEmpty())
                candidates.append(declaration.prefix());
        }
    }
    for (const QStringView prefix : candidates) {
        if (boundNamespace(open, prefix) == XMPPacket::basicNamespace)
            return {at, prefix.toString(), false};
    }
    QString prefix = preferredPrefix;
    for (int number = 1; boundNamespace(open, prefix); ++number)
        prefix = preferredPrefix + QString::number(number);
    return {at, prefix, true};
}

} // namespace

std::optional<XMPPacket> XMPPacket::read(const QString& text)
{
    // The reader leaves a leading byte-order mark out of its character offsets.
    const qsizetype base = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    QXmlStreamReader reader(text.mid(base));
    const QStringView view(text);
    const auto offset = [&] { return base + reader.characterOffset(); };

    XMPPacket packet;
    QList<OpenElement> open;
    qsizetype propertyContentStart = 0;
    QString propertyContent;
    QString foreignLabel;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            const Role parent = open.isEmpty() ? Role::Other : open.last().role;
            if (parent == Role::Property)
                return std::nullopt;
            open.append({Role::Other, reader.namespaceDeclarations(), nullptr, nullptr});
            const bool inRdf = reader.namespaceUri() == rdfNamespace;
            if (inRdf && reader.name() == u"RDF") {
                open.last().role = Role::RDF;
            } else if (inRdf && parent == Role::RDF && reader.name() == u"Description") {
                open.last().role = Role::Description;
                const WrittenTag tag = writtenTag(view, tagStart(view, offset()));
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    QList<Property>* properties = propertiesNamed(packet, attribute.namespaceUri(), attribute.name());
                    if (QStringList* labels = foreignLabelsNamed(packet, attribute.namespaceUri(), attribute.name()))
                        labels->append(attribute.value().trimmed().toString());
                    if (!properties)
                        continue;
                    const auto written = std::find_if(tag.attributes.cbegin(), tag.attributes.cend(),
                                                      [&](const WrittenAttribute& candidate) {
                                                          return candidate.qualifiedName == attribute.qualifiedName();
                                                      });
                    if (written == tag.attributes.cend())
                        return std::nullopt;
                    properties->append({attribute.value().toString(), written->value, written->whole});
                }
                if (!packet.insertion)
                    packet.insertion = insertionAt(tag.attributesEnd, open);
            } else if (QList<Property>* properties = parent == Role::Description
                           ? propertiesNamed(packet, reader.namespaceUri(), reader.name())
                           : nullptr) {
                if (!reader.attributes().isEmpty())
                    return std::nullopt;
                open.last().role = Role::Property;
                open.last().properties = properties;
                propertyContentStart = offset();
                propertyContent.clear();
            } else if (QStringList* labels = parent == Role::Description
                           ? foreignLabelsNamed(packet, reader.namespaceUri(), reader.name())
                           : nullptr) {
                // darktable lists its labels in an rdf:Seq; digiKam writes one value.
                open.last().role = labels == &packet.darktableLabels ? Role::ForeignLabels : Role::ForeignLabel;
                open.last().foreignLabels = labels;
                foreignLabel.clear();
            } else if (parent == Role::ForeignLabels && inRdf) {
                // The list's rdf:Seq passes the list on to its rdf:li items.
                const bool item = reader.name() == u"li";
                open.last().role = item ? Role::ForeignLabel : Role::ForeignLabels;
                open.last().foreignLabels = open[open.size() - 2].foreignLabels;
                foreignLabel.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.isEmpty() && open.last().role == Role::Property)
                propertyContent += reader.text();
            else if (!open.isEmpty() && open.last().role == Role::ForeignLabel)
                foreignLabel += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (const OpenElement closed = open.takeLast(); closed.role == Role::ForeignLabel) {
                closed.foreignLabels->append(foreignLabel.trimmed());
                foreignLabel.clear();
            } else if (closed.role == Role::Property) {
                const qsizetype end = offset();
                // An empty-element tag ends where it started.
                if (end == propertyContentStart)
                    return std::nullopt;
                const qsizetype start = tagStart(view, propertyContentStart);
                closed.properties->append({propertyContent,
                                           {propertyContentStart, tagStart(view, end)},
                                           {spaceBefore(view, start), end}});
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return packet;
}
