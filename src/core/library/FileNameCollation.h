#pragma once

#include <QCollatorSortKey>
#include <QString>

// The file-manager order of names: case ignored, digit runs by numeric value,
// letters in the user's locale order (IMG_9 before IMG_10 before img_11).
namespace FileNameCollation {

// Three-way comparison: negative, zero or positive. Thread-safe.
int compare(const QString& a, const QString& b);

// A precomputed key whose compare() is the collation order of the names, so
// large lists are collated once per name instead of once per comparison.
QCollatorSortKey sortKey(const QString& name);

} // namespace FileNameCollation
