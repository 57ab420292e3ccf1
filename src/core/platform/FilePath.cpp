#include "FilePath.h"

#include <QDir>

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace FilePath {

namespace {

constexpr char16_t escapeBase = 0xDC00;

// A lone low surrogate in U+DC80...U+DCFF; the same unit after a high
// surrogate is the second half of a real character (an emoji, say).
bool isEscapedByte(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

// Length of the well-formed UTF-8 sequence at `s`, 0 when it is not one.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
int utf8SequenceLength(const unsigned char* s, qsizetype left)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (left < length || s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

} // namespace

QString fromNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // The common case, all of it valid, decodes in one call.
    while (i < size) {
        const int length = utf8SequenceLength(data + i, size - i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == size)
        return QString::fromUtf8(bytes);
    QString result = QString::fromUtf8(bytes.first(i));
    while (i < size) {
        const qsizetype start = i;
        while (i < size) {
            const int length = utf8SequenceLength(data + i, size - i);
            if (length == 0)
                break;
            i += length;
        }
        result += QString::fromUtf8(bytes.sliced(start, i - start));
        if (i < size)
            result += QChar(char16_t(escapeBase + data[i++]));
    }
    return result;
}

QByteArray toNative(QStringView path)
{
    if (!hasInvalidBytes(path))
        return path.toUtf8();
    QByteArray result;
    result.reserve(path.size() * 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isEscapedByte(path, i))
            continue;
        result += path.sliced(start, i - start).toUtf8();
        result += char(path[i].unicode() - escapeBase);
        start = i + 1;
    }
    result += path.sliced(start).toUtf8();
    return result;
}

bool hasInvalidBytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isEscapedByte(path, i))
            return true;
    return false;
}

QString displayName(QStringView path)
{
    if (!hasInvalidBytes(path))
        return path.toString();
    QString result;
    result.reserve(path.size() + 8);
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isEscapedByte(path, i))
            result += QStringLiteral("\\x") + QString::number(path[i].unicode() - escapeBase, 16).toUpper();
        else
            result += path[i];
    }
    return result;
}

QUrl toURL(QStringView path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // Percent-encoding of the raw bytes, "/" kept: the URL names exactly this file.
    url.setPath(QString::fromLatin1(QByteArray(toNative(path)).toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

QString fromURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return fromNative(QByteArray::fromPercentEncoding(encoded));
}

QString folderOf(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.first(slash).toString();
}

QString fileNameOf(QStringView path)
{
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

QString canonical(QStringView path)
{
    const QByteArray native = toNative(path);
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native.constData(), nullptr), &std::free);
    return resolved ? fromNative(QByteArrayView(resolved.get())) : absolute(path);
}

QString absolute(QStringView path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path.toString());
    // The working folder by its bytes: QDir::currentPath() decodes them lossily.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    const QString folder = current ? fromNative(QByteArrayView(current.get())) : QStringLiteral("/");
    // QDir works on the text alone here; escaped bytes pass through untouched.
    return QDir::cleanPath(folder + QLatin1Char('/') + path.toString());
}

} // namespace FilePath
