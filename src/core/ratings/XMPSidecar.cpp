#include "XMPSidecar.h"

#include <QRegularExpression>

#include <algorithm>

namespace XMPSidecar {

namespace {

const QString xmpNamespace = QStringLiteral("http://ns.adobe.com/xap/1.0/");

// The attribute we write, with the white space that separates it from the previous one.
QString ratingAttribute(int stars)
{
    return QStringLiteral(" xmp:Rating=\"%1\"").arg(stars);
}

// An xmp:Rating attribute inserted where no xmp prefix is in scope would make
// the packet unreadable to XMP parsers. The tag is the first rdf:Description,
// so what comes before its end is its own tag and its ancestors.
bool declaresXmpPrefix(QStringView upToTagEnd)
{
    static const QRegularExpression declaration(QStringLiteral(R"re(xmlns:xmp\s*=)re"));
    return declaration.match(upToTagEnd).hasMatch();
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
    static const QRegularExpression attribute(QStringLiteral(R"re(xmp:Rating\s*=\s*"([0-9]+)")re"));
    const QRegularExpressionMatch match = attribute.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool fits = false;
    const qint64 value = match.capturedView(1).toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(value, 0, 5));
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
        .arg(xmpNamespace)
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

    // The leading white space is swallowed so that a changed rating keeps a
    // template's exact bytes and a removed one leaves no stray space.
    static const QRegularExpression existing(QStringLiteral(R"re(\s*xmp:Rating\s*=\s*"[^"]*")re"));
    if (text->contains(existing)) {
        QString result = *text;
        return result.replace(existing, clearing ? QString() : ratingAttribute(stars));
    }
    if (clearing)
        return text;

    static const QRegularExpression description(QStringLiteral(R"re(<rdf:Description\b[^>]*>)re"));
    const QRegularExpressionMatch tag = description.match(*text);
    if (!tag.hasMatch())
        return text;
    const bool emptyElement = tag.capturedView().endsWith(QLatin1String("/>"));
    const qsizetype insertAt = tag.capturedEnd() - (emptyElement ? 2 : 1);
    QString insertion = ratingAttribute(stars);
    if (!declaresXmpPrefix(QStringView(*text).left(tag.capturedEnd())))
        insertion.prepend(QStringLiteral(" xmlns:xmp=\"%1\"").arg(xmpNamespace));
    QString result = *text;
    return result.insert(insertAt, insertion);
}

} // namespace XMPSidecar
