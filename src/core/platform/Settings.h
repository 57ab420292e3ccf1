#pragma once

#include "library/RatingFilter.h"
#include "library/SortKey.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The user's settings ("Lumetta"/"Lumetta"), one getter and one setter per
// stored value. A getter applies the value's default and range to whatever the
// settings file holds (a value of the wrong kind reads as absent); a setter
// writes at once. Keys and value formats are those of existing settings files.
class Settings {
public:
    static constexpr int largestThumbBucket = 4;

    Settings();

    // Name when absent or not a known sort key.
    SortKey sortKey() const;
    void setSortKey(SortKey key);
    bool sortAscending() const; // true when absent
    void setSortAscending(bool ascending);
    // A lower-case file-name extension; absent shows every format.
    std::optional<QString> activeFilter() const;
    void setActiveFilter(const std::optional<QString>& extension);
    bool recursiveScan() const; // false when absent
    void setRecursiveScan(bool recursive);
    // The former switch for images of one star or more, as older settings hold it.
    bool onlyRated() const; // false when absent
    void setOnlyRated(bool onlyRated);
    // The rating and label filter; where it was never set, the former
    // only-rated switch as a minimum of one star. Setting it retires the switch.
    RatingFilter ratingFilter() const;
    void setRatingFilter(const RatingFilter& filter);
    // "合并 RAW+JPEG": a camera RAW and its JPEG show as one shot.
    bool mergePairs() const; // true when absent
    void setMergePairs(bool merge);
    // The focus and exposure marks on cells.
    bool showsCullingMarks() const; // true when absent
    void setShowsCullingMarks(bool shows);
    bool autoAdvance() const; // false when absent
    void setAutoAdvance(bool advance);
    bool sidebarVisible() const; // true when absent
    void setSidebarVisible(bool visible);
    // The thumbnail size step, 0 (absent) to largestThumbBucket; both ways clamped.
    int thumbBucket() const;
    void setThumbBucket(int step);
    // Seconds since 1970 of the last automatic update check.
    std::optional<double> lastUpdateCheck() const;
    void setLastUpdateCheck(double secondsSince1970);
    // The main window's saved geometry; empty when absent.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);

    // Folder paths. The settings file is text and would lose the bytes of a name
    // that is not UTF-8; such a path is kept as its file URL instead.
    std::optional<QString> lastDirectory() const;
    void setLastDirectory(const QString& path);
    std::optional<QString> lastExportDirectory() const;
    void setLastExportDirectory(const QString& path);
    // Newest first; an empty list removes the value.
    QStringList recentDirectories() const;
    void setRecentDirectories(const QStringList& paths);

    // Forgets every setting, as on a first start.
    void clear();

private:
    std::optional<int> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QString> path(const QString& key) const;

    mutable QSettings m_settings;
};
