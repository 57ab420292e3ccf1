#include "XMPSidecar.h"

#include "XMPPacket.h"

#include <algorithm>

namespace XMPSidecar {

namespace {

// A replacement of the characters in `span`.
struct Edit {
    XMPPacket::Span span;
    QString replacement;
};

// `text` with `edits` (in text order, not overlapping) made in one pass.
QString edited(const QString& text, const QList<Edit>& edits)
{
    QString result;
    result.reserve(text.size() + 64);
    qsizetype copied = 0;
    for (const Edit& edit : edits) {
        result += QStringView(text).sliced(copied, edit.span.start - copied);
        result += edit.replacement;
        copied = edit.span.end;
    }
    result += QStringView(text).sliced(copied);
    return result;
}

// The attribute added where a packet has neither, with the declaration its prefix needs.
QString insertedAttribute(const XMPPacket::Insertion& insertion, const QString& name, const QString& value)
{
    const QString declaration = insertion.declaresPrefix
        ? QStringLiteral(" xmlns:%1=\"%2\"").arg(insertion.prefix, XMPPacket::basicNamespace)
        : QString();
    return QStringLiteral("%1 %2:%3=\"%4\"").arg(declaration, insertion.prefix, name, value);
}

enum class Property { rating, label };

const QList<XMPPacket::Property>& propertiesOf(const XMPPacket& packet, Property property)
{
    return property == Property::rating ? packet.ratings : packet.labels;
}

std::optional<int> ratingValue(const QString& written)
{
    QStringView value = QStringView(written).trimmed();
    const bool negative = value.startsWith(u'-');
    if (negative)
        value = value.sliced(1);
    const bool digits = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (value.isEmpty() || !digits)
        return std::nullopt;
    bool fits = false;
    const qint64 stars = value.toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    return negative && stars > 0 ? -1 : static_cast<int>(std::min<qint64>(stars, 5));
}

// darktable numbers its labels from 0 red to 4 purple, and lets an image have several.
ColourLabel darktableLabel(const QStringList& written)
{
    std::optional<int> first;
    for (const QString& number : written) {
        bool ok = false;
        const int value = number.toInt(&ok);
        if (ok && value >= 0 && value <= 4 && (!first || value < *first))
            first = value;
    }
    return first ? ColourLabel(*first + 1) : ColourLabel::none;
}

// digiKam's numbers: 1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 magenta, then grey, black and white.
ColourLabel digiKamLabel(const QStringList& written)
{
    if (written.isEmpty())
        return ColourLabel::none;
    switch (written.first().toInt()) {
    case 1:
        return ColourLabel::red;
    case 3:
        return ColourLabel::yellow;
    case 4:
        return ColourLabel::green;
    case 5:
        return ColourLabel::blue;
    case 6:
        return ColourLabel::purple;
    default:
        return ColourLabel::none;
    }
}

// Sets `property` of an existing sidecar to `value`, written as it stands (an
// empty value clears it): see settingRating().
std::optional<QString> setting(Property property, const QString& value, const QString& text)
{
    const bool clearing = value.isEmpty();
    const bool ours = text.contains(marker);
    // A packet we cannot read exactly is left as it is; the store still has the value.
    const std::optional<XMPPacket> packet = XMPPacket::read(text);
    if (!packet)
        return clearing && ours ? std::nullopt : std::optional<QString>(text);
    const QList<XMPPacket::Property>& existing = propertiesOf(*packet, property);
    QList<Edit> edits;
    for (const XMPPacket::Property& written : existing) {
        // A property may stand only once in a packet: the first keeps the value.
        if (clearing || !edits.isEmpty())
            edits.append({written.propertySpan, QString()});
        else
            edits.append({written.valueSpan, value});
    }
    if (edits.isEmpty() && !clearing && packet->insertion) {
        const qsizetype at = packet->insertion->at;
        const QString name = property == Property::rating ? QStringLiteral("Rating") : QStringLiteral("Label");
        edits.append({{at, at}, insertedAttribute(*packet->insertion, name, value)});
    }
    // Our own file goes whole once it holds nothing, even if other tools added to it since.
    const Property other = property == Property::rating ? Property::label : Property::rating;
    if (clearing && ours && propertiesOf(*packet, other).isEmpty())
        return std::nullopt;
    return edited(text, edits);
}

} // namespace

QString location(const QString& imagePath)
{
    const qsizetype nameStart = imagePath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    const qsizetype stemEnd = dot > nameStart ? dot : imagePath.size();
    return imagePath.left(stemEnd) + QStringLiteral(".xmp");
}

QStringList readLocations(const QString& imagePath)
{
    QStringList locations{location(imagePath)};
    const QString fullName = imagePath + QStringLiteral(".xmp");
    if (fullName != locations.first())
        locations.append(fullName);
    return locations;
}

Values Values::orElse(const Values& fallback) const
{
    return {rating ? rating : fallback.rating, label != ColourLabel::none ? label : fallback.label};
}

std::optional<Values> values(const QString& text)
{
    const std::optional<XMPPacket> packet = XMPPacket::read(text);
    if (!packet)
        return std::nullopt;
    Values values;
    if (!packet->ratings.isEmpty())
        values.rating = ratingValue(packet->ratings.first().value);
    if (!packet->labels.isEmpty())
        values.label = ColourLabels::fromName(packet->labels.first().value).value_or(ColourLabel::none);
    if (values.label == ColourLabel::none)
        values.label = darktableLabel(packet->darktableLabels);
    if (values.label == ColourLabel::none)
        values.label = digiKamLabel(packet->digiKamLabels);
    return values;
}

std::optional<int> rating(const QString& text)
{
    const std::optional<Values> read = values(text);
    return read ? read->rating : std::nullopt;
}

QString templateText(int rating, ColourLabel label)
{
    QString properties;
    if (rating != 0)
        properties += QStringLiteral(" xmp:Rating=\"%1\"").arg(rating);
    if (label != ColourLabel::none)
        properties += QStringLiteral(" xmp:Label=\"%1\"").arg(ColourLabels::englishName(label));
    return QStringLiteral("<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                          "<!-- Lumetta rating sidecar -->\n"
                          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"%1\"%2/>\n"
                          "</rdf:RDF>\n"
                          "</x:xmpmeta>\n"
                          "<?xpacket end='r'?>")
        .arg(XMPPacket::basicNamespace, properties);
}

std::optional<QString> settingRating(int rating, const std::optional<QString>& text)
{
    const int stars = rating < -1 ? 0 : std::min(rating, 5);
    if (!text)
        return stars == 0 ? std::nullopt : std::optional<QString>(templateText(stars));
    return setting(Property::rating, stars == 0 ? QString() : QString::number(stars), *text);
}

std::optional<QString> settingLabel(ColourLabel label, const std::optional<QString>& text)
{
    if (!text)
        return label == ColourLabel::none ? std::nullopt : std::optional<QString>(templateText(0, label));
    return setting(Property::label, ColourLabels::englishName(label), *text);
}

} // namespace XMPSidecar
