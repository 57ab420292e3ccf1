/*
 * Derives an item's name and stem from its path, and decides by extension alone whether a path
 * counts as an image. fromFile, lowerCasedExtension and isSupportedImage all split the last path
 * component with the same extension rule, so an item's stem and the extension tested for it always
 * agree. The supported set is the camera raw set plus common raster, HEIF, AVIF and JPEG XL
 * formats, and it is asked only after the platform's type registry has said no. Both sets are
 * built once, on first use.
 */
#include "ImageItem.h"

#include "platform/TypeRegistry.h"

namespace {

QStringView lastComponent(const QString& url)
{
    // lastIndexOf gives -1 when there is no slash, so mid(0) yields the whole string; "/a/b.jpg"
    // gives "b.jpg", and a path ending in a slash gives an empty name.
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return QStringView(url).mid(slash + 1);
}

// The extension as the file system names it: after the last dot, unless that
// dot starts the name (".profile" has none).
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz"; "name." has a dot past 0 but nothing after it, so the result is
    // empty.
    return dot > 0 ? name.mid(dot + 1) : QStringView();
}

} // namespace

ImageItem ImageItem::fromFile(const QString& url, Timestamp modificationDate)
{
    const QStringView name = lastComponent(url);
    const QStringView extension = extensionOf(name);
    // The +1 also drops the dot: "IMG_1.JPG" gives stem "IMG_1". With no extension the stem is the
    // whole name, so "name." keeps its trailing dot.
    const QStringView stem = extension.isEmpty() ? name : name.chopped(extension.size() + 1);
    // A fresh item's capture date is absent and marked as not yet looked up.
    return ImageItem{url, name.toString(), stem.toString(), modificationDate, std::nullopt, false};
}

namespace {

// The camera raw formats.
const QSet<QString>& rawExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("dng"), QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("cr2"),
        QStringLiteral("cr3"), QStringLiteral("arw"), QStringLiteral("srf"), QStringLiteral("sr2"),
        QStringLiteral("orf"), QStringLiteral("raf"), QStringLiteral("rw2"), QStringLiteral("raw"),
        QStringLiteral("srw"), QStringLiteral("x3f"), QStringLiteral("3fr"), QStringLiteral("fff"),
        QStringLiteral("iiq"), QStringLiteral("kdc"), QStringLiteral("dcr"), QStringLiteral("mos"),
        QStringLiteral("mrw"), QStringLiteral("pef"), QStringLiteral("ptx"), QStringLiteral("erf"),
    };
    return extensions;
}

} // namespace

// The test is case-sensitive, so the caller must pass a lower-cased extension.
bool ImageItem::isRawExtension(const QString& extension) { return rawExtensions().contains(extension); }

const QSet<QString>& ImageItem::supportedExtensions()
{
    // Function-local static: initialised once, safely, on first use from any thread.
    static const QSet<QString> extensions = QSet<QString>{
        // common raster formats
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"),
        // HEIF, AVIF, JPEG XL
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("jxl"),
    } + rawExtensions();
    return extensions;
}

QString ImageItem::lowerCasedExtension(const QString& url)
{
    // Lower-cased after extraction, so "/x/IMG.JPG" gives "jpg".
    return extensionOf(lastComponent(url)).toString().toLower();
}

bool ImageItem::isSupportedImage(const QString& url)
{
    const QString extension = lowerCasedExtension(url);
    if (extension.isEmpty())
        return false;
    // The || stops at the registry's yes; the fixed set is consulted only for extensions the
    // registry does not know as images.
    return TypeRegistry::isImageExtension(extension) || supportedExtensions().contains(extension);
}

ImageItem ImageItem::withCaptureDate(std::optional<Timestamp> date) const
{
    ImageItem copy = *this;
    copy.captureDate = date;
    // The flag tells a lookup that found nothing (absent, true) apart from an item never looked up
    // (absent, false).
    copy.captureDateResolved = true;
    return copy;
}
