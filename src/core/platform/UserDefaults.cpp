/*
 * Typed reads and writes over one QSettings store. Each getter checks the stored QVariant's type:
 * values this process wrote come back in their own type, stored text is parsed, and anything of
 * another kind reads as empty instead of being converted. Paths pass through storedPath on the way
 * in and restoredPath on the way out, so setPath and path (and setPaths and paths) belong
 * together; reading a path key with text() can return its "file:" URL form.
 */
#include "UserDefaults.h"

#include "FilePath.h"

#include <QUrl>

namespace {

// A path stays plain text (as settings written before hold it) unless it has
// bytes that are not UTF-8; a stored path never starts with "file:" otherwise.
QString storedPath(const QString& path)
{
    // A path holding a byte that is not valid UTF-8 is stored as its fully percent-encoded file
    // URL; any other path is stored unchanged.
    return FilePath::hasInvalidBytes(path) ? FilePath::toURL(path).toString(QUrl::FullyEncoded) : path;
}

QString restoredPath(const QString& stored)
{
    // The "file:" prefix is the only marker: stored text starting with it goes back through
    // FilePath::fromURL, and other text is returned as it is.
    return stored.startsWith(QLatin1String("file:")) ? FilePath::fromURL(QUrl(stored)) : stored;
}

} // namespace

UserDefaults::UserDefaults() : m_settings(QStringLiteral("Lumetta"), QStringLiteral("Lumetta")) {}

// The settings file stores plain text; typed values written by this process come
// back typed until the next start, text from the file must parse in full.
std::optional<int> UserDefaults::integer(const QString& key) const
{
    // Example: an int set in this run reads back as 7 directly. After a restart the file gives
    // "7", which parses to 7, while "7x" fails toInt and reads as absent. A Double-typed value
    // takes neither branch and is absent too.
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toInt();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int result = value.toString().toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // Only these exact lower-case words count; "True", "1" or "yes" read as absent.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // Int and LongLong values are widened, so a whole number written with set() also reads as a
    // number.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toDouble();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const double result = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(result) : std::nullopt;
}

std::optional<QString> UserDefaults::text(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // No conversion: a number or a list stored under the key reads as absent, not as its text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QStringList UserDefaults::texts(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString) // a one-element list reads back as text
        return {value.toString()};
    // A missing key or a value of any other type gives the same empty list as a stored empty list.
    return {};
}

QByteArray UserDefaults::bytes(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // A missing key and a value of another type both give an empty array.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

std::optional<QString> UserDefaults::path(const QString& key) const
{
    const std::optional<QString> stored = text(key);
    return stored ? std::optional<QString>(restoredPath(*stored)) : std::nullopt;
}

QStringList UserDefaults::paths(const QString& key) const
{
    QStringList list = texts(key);
    // Each element is restored on its own, so one list may mix plain paths and file URLs.
    for (QString& path : list)
        path = restoredPath(path);
    return list;
}

void UserDefaults::set(const QString& key, const QVariant& value) { m_settings.setValue(key, value); }

void UserDefaults::set(const QString& key, const std::optional<QString>& value)
{
    if (value)
        m_settings.setValue(key, *value);
    else
        m_settings.remove(key);
}

void UserDefaults::setPath(const QString& key, const QString& path) { m_settings.setValue(key, storedPath(path)); }

void UserDefaults::setPaths(const QString& key, const QStringList& paths)
{
    QStringList stored;
    // One stored entry per given path, in the same order.
    stored.reserve(paths.size());
    for (const QString& path : paths)
        stored.append(storedPath(path));
    m_settings.setValue(key, stored);
}

void UserDefaults::remove(const QString& key) { m_settings.remove(key); }
