#pragma once

#include "Timestamp.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One image file of the browsed folder. A value: replaced, never edited in place.
// `url` is the file's absolute local path as the scanner found it (a symbolic
// link keeps its own path); file URLs are made from it at the platform's edges.
struct ImageItem {
    QString url;
    QString name;
    QString stem;
    Timestamp modificationDate = Timestamps::distantPast();
    std::optional<Timestamp> captureDate;
    bool captureDateResolved = false;
    // The other files of the shot this item stands for (its camera RAW beside
    // this JPEG); empty for a file on its own.
    QList<QString> companions;

    // Builds a freshly scanned item: name and stem derived from the path.
    static ImageItem fromFile(const QString& url, Timestamp modificationDate);

    // The 37 lower-case extensions that always count as images.
    static const QSet<QString>& supportedExtensions();

    // By name only; never opens the file. Thread-safe.
    static bool isSupportedImage(const QString& url);
    // Camera RAW formats, by lower-case extension.
    static bool isRawExtension(const QString& extension);

    // This file and its companions: every file the item stands for.
    QList<QString> files() const { return QList<QString>{url} + companions; }

    // The lower-cased text after the last dot of the last path component ("" when none).
    static QString lowerCasedExtension(const QString& url);

    // The capture date when known, else the modification date.
    Timestamp effectiveDate() const { return captureDate.value_or(modificationDate); }

    // The same item with its capture date looked up.
    ImageItem withCaptureDate(std::optional<Timestamp> date) const;

    friend bool operator==(const ImageItem&, const ImageItem&) = default;
};
