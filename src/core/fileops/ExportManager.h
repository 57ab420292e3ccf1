#pragma once

#include "fileops/ExportResult.h"
#include "library/ImageItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The file work of an export, without any user interface. Paths are local
// absolute paths, as ImageItem::url holds them. Reads and writes the disk:
// call these on a background queue.
namespace ExportManager {

// The files an export copies: each item's own files once (a shot's RAW with
// its JPEG, whatever `includePair` says, except when `convertsToJPEG`: the
// shot's JPEG alone is converted; symbolic links to the same file count
// once), in item order; with `includePair`, then the
// image files of the items' folders that share an item's stem regardless of
// case (IMG_1.JPG pulls in img_1.cr2, not IMG_1-edit.jpg). Hidden files,
// folders and non-image files such as sidecars are never partners (copyFiles
// brings sidecars along with their images).
QStringList collectURLs(const QList<ImageItem>& items, bool includePair, bool convertsToJPEG = false);

// Copies each file into `destination`, in order, under its own name or, when
// that is taken (also by another program while the file was written), the
// first free "name (2).ext", "name (3).ext", ..., the name shortened where a
// number would pass 255 bytes; nothing there is ever replaced. With
// `convertToJPEG` each file becomes "stem.jpg", upright, its longer side at
// most 2048 pixels, without metadata; a file that cannot be converted is
// copied unchanged. Conversions run on all cores a few files ahead; names are
// still chosen in list order. With `withSidecars` each file copied unchanged
// brings its XMP sidecars (see ExportSidecars), under the first number at
// which their names are free as well; a converted file brings none. A file
// that fails is counted and the export goes on. `isCancelled` is asked before
// each file (one started is finished, its sidecars too); `progress` gets
// (files done, total) after every file below 100 files, else after every
// total/100-th, and after the last. Both are called on the caller's thread.
ExportResult copyFiles(const QStringList& urls, const QString& destination, bool convertToJPEG, bool withSidecars,
                       const std::function<bool()>& isCancelled, const std::function<void(int done, int total)>& progress);

// Whether `folder` is, after resolving links, a folder holding one of the
// items; an export there would lay copies beside their originals.
bool isSourceFolder(const QString& folder, const QList<ImageItem>& items);

} // namespace ExportManager
