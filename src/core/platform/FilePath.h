#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

// A Linux file name is any byte string, not necessarily UTF-8. Paths travel
// through the app as QString; bytes that are not valid UTF-8 are carried as
// the lone surrogates U+DC80...U+DCFF (one per byte), so that the exact bytes
// found on disk come back when the path goes to the OS or a codec library.
// Every such call takes its path from toNative(), never from QFile::encodeName
// (which turns those bytes into U+FFFD and reaches another file); NativeFile
// and FileStatus open and stat a path that way.
namespace FilePath {

// Bytes from the OS (a directory entry, realpath, argv) to a path.
QString fromNative(QByteArrayView bytes);

// The exact bytes of a path, for open(), stat() and the codec libraries.
QByteArray toNative(QStringView path);

// True when the path holds bytes that are not UTF-8; Qt's own file classes
// (QFile, QFileInfo, QDir) cannot reach such a path.
bool hasInvalidBytes(QStringView path);

// The path or name for people to read: every byte that is not UTF-8 shows as
// "\xE9", so two names that differ only there still look different.
QString displayName(QStringView path);

// A file URL with the exact bytes percent-encoded, and back. fromURL() gives
// an empty path for a URL that is not a local file.
QUrl toURL(QStringView path);
QString fromURL(const QUrl& url);

// The folder part and the last component, by bytes (no file system access).
QString folderOf(QStringView path);
QString fileNameOf(QStringView path);

// The absolute path, "." and ".." removed, by text alone (no file system
// access, symbolic links kept).
QString absolute(QStringView path);

// The absolute, normalised path with symbolic links resolved (realpath);
// for a path that does not exist, its absolute path with "." and ".." removed.
QString canonical(QStringView path);

} // namespace FilePath
