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

// The attribute added where a packet has no rating, with the declaration its prefix needs.
QString insertedAttribute(const XMPPacket::Insertion& insertion, int stars)
{
    const QString declaration = insertion.declaresPrefix
        ? QStringLiteral(" xmlns:%1=\"%2\"").arg(insertion.prefix, XMPPacket::basicNamespace)
        : QString();
    return QStringLiteral("%1 %2:Rating=\"%3\"").arg(declaration, insertion.prefix).arg(stars);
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

std::optional<int> rating(const QString& text)
{
    const std::optional<XMPPacket> packet = XMPPacket::read(text);
    if (!packet || packet->ratings.isEmpty())
        return std::nullopt;
    const QString value = packet->ratings.first().value.trimmed();
    const bool digits = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (value.isEmpty() || !digits)
        return std::nullopt;
    bool fits = false;
    const qint64 stars = value.toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(stars, 0, 5));
}

QString templateText(int rating)
{
    return QStringLiteral("<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                          "<!-- Lumetta rating sidecar -->\n"
                          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"%1\" xmp:Rating=\"%2\"/>\n"
                          "</rdf:RDF>\n"
                          "</x:xmpmeta>\n"
                          "<?xpacket end='r'?>")
        .arg(XMPPacket::basicNamespace)
        .arg(rating);
}

std::optional<QString> settingRating(int rating, const std::optional<QString>& text)
{
    const int stars = std::clamp(rating, 0, 5);
    const bool clearing = rating < 1;
    if (!text)
        return clearing ? std::nullopt : std::optional<QString>(templateText(stars));
    // Our own file goes whole, even if other tools added to it since.
    if (clearing && text->contains(marker))
        return std::nullopt;

    // A packet we cannot read exactly is left as it is; the store still has the rating.
    const std::optional<XMPPacket> packet = XMPPacket::read(*text);
    if (!packet)
        return text;
    QList<Edit> edits;
    for (const XMPPacket::Rating& existing : packet->ratings) {
        // A property may stand only once in a packet: the first keeps the rating.
        if (clearing || !edits.isEmpty())
            edits.append({existing.propertySpan, QString()});
        else
            edits.append({existing.valueSpan, QString::number(stars)});
    }
    if (edits.isEmpty() && !clearing && packet->insertion) {
        const qsizetype at = packet->insertion->at;
        edits.append({{at, at}, insertedAttribute(*packet->insertion, stars)});
    }
    return edited(*text, edits);
}

} // namespace XMPSidecar
