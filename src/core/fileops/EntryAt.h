#pragma once

#include <QStringView>

// What stands at a path itself, a symbolic link not followed.
namespace EntryAt {

// Anything, a dangling link included: it still holds its name.
bool exists(QStringView path);

// A regular file, not a link to one.
bool isRegularFile(QStringView path);

} // namespace EntryAt
