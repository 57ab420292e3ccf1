/*
 * Wraps one QSettings store: each getter reads the raw QVariant, checks its type through
 * integer(), boolean(), text() or path() and falls back to a default, while each setter writes
 * straight through. Folder paths pass through storedPath() and restoredPath() so that names with
 * bytes that are not UTF-8 survive the text file as file URLs. The rating filter falls back to the
 * older onlyRated switch until a filter is written, which removes that switch.
 */
#include "Settings.h"

#include "FilePath.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Key names as existing settings files hold them; renaming one makes its stored value read as
// absent.
const QString sortKeyKey = QStringLiteral("sortKey");
const QString sortAscendingKey = QStringLiteral("sortAscending");
const QString activeFilterKey = QStringLiteral("activeFilter");
const QString recursiveScanKey = QStringLiteral("recursiveScan");
const QString onlyRatedKey = QStringLiteral("onlyRated");
const QString ratingFilterKey = QStringLiteral("ratingFilter");
const QString autoAdvanceKey = QStringLiteral("autoAdvance");
const QString mergePairsKey = QStringLiteral("mergePairs");
const QString cullingMarksKey = QStringLiteral("showsCullingMarks");
const QString sidebarVisibleKey = QStringLiteral("sidebarVisible");
const QString thumbBucketKey = QStringLiteral("thumbBucket");
const QString lastUpdateCheckKey = QStringLiteral("lastUpdateCheck");
const QString windowGeometryKey = QStringLiteral("LumettaMainWindow");
const QString lastDirectoryKey = QStringLiteral("lastDirectory");
const QString lastExportDirectoryKey = QStringLiteral("lastExportDirectory");
const QString recentDirectoriesKey = QStringLiteral("recentDirectories");

// A path stays plain text (as settings written before hold it) unless it has
// bytes that are not UTF-8; a stored path never starts with "file:" otherwise.
QString storedPath(const QString& path)
{
    // A path with a byte that is not UTF-8, carried as a lone surrogate, is stored as a file URL
    // with that byte percent-encoded; any other path is stored as plain text.
    return FilePath::hasInvalidBytes(path) ? FilePath::toURL(path).toString(QUrl::FullyEncoded) : path;
}

QString restoredPath(const QString& stored)
{
    // Only a value starting with "file:" is decoded as a URL; any other stored text comes back
    // unchanged.
    return stored.startsWith(QLatin1String("file:")) ? FilePath::fromURL(QUrl(stored)) : stored;
}

} // namespace

// Fixed organisation and application names choose the settings file; changing them would start
// from empty settings.
Settings::Settings() : m_settings(QStringLiteral("Lumetta"), QStringLiteral("Lumetta")) {}

// Stored as the key's raw integer; an absent or unparsable value goes to SortKeys::fromStoredValue
// as 0, which decides the key.
SortKey Settings::sortKey() const { return SortKeys::fromStoredValue(integer(sortKeyKey).value_or(0)); }

void Settings::setSortKey(SortKey key) { m_settings.setValue(sortKeyKey, SortKeys::rawValue(key)); }

bool Settings::sortAscending() const { return boolean(sortAscendingKey).value_or(true); }

void Settings::setSortAscending(bool ascending) { m_settings.setValue(sortAscendingKey, ascending); }

std::optional<QString> Settings::activeFilter() const { return text(activeFilterKey); }

void Settings::setActiveFilter(const std::optional<QString>& extension)
{
    // Absent removes the key instead of storing empty text, so the getter reports absent again.
    if (extension)
        m_settings.setValue(activeFilterKey, *extension);
    else
        m_settings.remove(activeFilterKey);
}

bool Settings::recursiveScan() const { return boolean(recursiveScanKey).value_or(false); }

void Settings::setRecursiveScan(bool recursive) { m_settings.setValue(recursiveScanKey, recursive); }

bool Settings::onlyRated() const { return boolean(onlyRatedKey).value_or(false); }

void Settings::setOnlyRated(bool onlyRated) { m_settings.setValue(onlyRatedKey, onlyRated); }

RatingFilter Settings::ratingFilter() const
{
    // A stored filter wins over onlyRated whatever it holds; only when none was ever written does
    // the switch become a one-star minimum.
    if (const std::optional<QString> stored = text(ratingFilterKey))
        return RatingFilter::decoded(*stored);
    RatingFilter filter;
    if (onlyRated())
        filter.setMinimumStars(1);
    return filter;
}

void Settings::setRatingFilter(const RatingFilter& filter)
{
    m_settings.setValue(ratingFilterKey, filter.encoded());
    // The switch is dropped because the stored filter now always takes precedence over it.
    m_settings.remove(onlyRatedKey);
}

bool Settings::mergePairs() const { return boolean(mergePairsKey).value_or(true); }

void Settings::setMergePairs(bool merge) { m_settings.setValue(mergePairsKey, merge); }

bool Settings::showsCullingMarks() const { return boolean(cullingMarksKey).value_or(true); }

void Settings::setShowsCullingMarks(bool shows) { m_settings.setValue(cullingMarksKey, shows); }

bool Settings::autoAdvance() const { return boolean(autoAdvanceKey).value_or(false); }

void Settings::setAutoAdvance(bool advance) { m_settings.setValue(autoAdvanceKey, advance); }

bool Settings::sidebarVisible() const { return boolean(sidebarVisibleKey).value_or(true); }

void Settings::setSidebarVisible(bool visible) { m_settings.setValue(sidebarVisibleKey, visible); }

// A stored 9 reads as 4, -2 as 0, and non-numeric text as 0.
int Settings::thumbBucket() const { return std::clamp(integer(thumbBucketKey).value_or(0), 0, largestThumbBucket); }

void Settings::setThumbBucket(int step) { m_settings.setValue(thumbBucketKey, std::clamp(step, 0, largestThumbBucket)); }

// Infinity or NaN would put the next check out of reach: read as absent.
std::optional<double> Settings::lastUpdateCheck() const
{
    const QVariant value = m_settings.value(lastUpdateCheckKey);
    bool ok = false;
    double seconds = 0;
    // A number set earlier in this run comes back typed; one read from the file is text and must
    // parse whole, so "1.7e9" parses and "soon" reads as absent.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        seconds = value.toDouble(&ok);
    else if (value.typeId() == QMetaType::QString)
        seconds = value.toString().toDouble(&ok);
    return ok && std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

void Settings::setLastUpdateCheck(double secondsSince1970) { m_settings.setValue(lastUpdateCheckKey, secondsSince1970); }

QByteArray Settings::windowGeometry() const
{
    const QVariant value = m_settings.value(windowGeometryKey);
    // A value of any other type reads as empty, the same as absent.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void Settings::setWindowGeometry(const QByteArray& geometry) { m_settings.setValue(windowGeometryKey, geometry); }

std::optional<QString> Settings::lastDirectory() const { return path(lastDirectoryKey); }

void Settings::setLastDirectory(const QString& path) { m_settings.setValue(lastDirectoryKey, storedPath(path)); }

std::optional<QString> Settings::lastExportDirectory() const { return path(lastExportDirectoryKey); }

void Settings::setLastExportDirectory(const QString& path)
{
    m_settings.setValue(lastExportDirectoryKey, storedPath(path));
}

QStringList Settings::recentDirectories() const
{
    const QVariant value = m_settings.value(recentDirectoriesKey);
    QStringList paths;
    if (value.typeId() == QMetaType::QStringList)
        paths = value.toStringList();
    else if (value.typeId() == QMetaType::QString) // a one-element list reads back as text
        paths = {value.toString()};
    // Each entry is decoded on its own, so plain paths and file URLs can mix in one list.
    for (QString& path : paths)
        path = restoredPath(path);
    return paths;
}

void Settings::setRecentDirectories(const QStringList& paths)
{
    // An empty list removes the key; reading then finds no value and gives an empty list.
    if (paths.isEmpty()) {
        m_settings.remove(recentDirectoriesKey);
        return;
    }
    QStringList stored;
    stored.reserve(paths.size());
    for (const QString& path : paths)
        stored.append(storedPath(path));
    m_settings.setValue(recentDirectoriesKey, stored);
}

// Every key goes, window geometry and recent folders included.
void Settings::clear() { m_settings.clear(); }

// The settings file stores plain text; typed values written by this process come
// back typed until the next start, text from the file must parse in full.
std::optional<int> Settings::integer(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // Typed values set earlier in this run come back as Int or LongLong; text from the file must
    // parse in full, so "3" gives 3 while "3x" or "" gives absent.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toInt();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int result = value.toString().toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

std::optional<bool> Settings::boolean(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // Only the exact words true and false count; "1", "yes" or "True" read as absent and the
    // caller's default applies.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QString> Settings::text(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    // Any other type, a string list included, reads as absent.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> Settings::path(const QString& key) const
{
    const std::optional<QString> stored = text(key);
    // An absent key stays absent; present text is decoded by restoredPath().
    return stored ? std::optional<QString>(restoredPath(*stored)) : std::nullopt;
}
