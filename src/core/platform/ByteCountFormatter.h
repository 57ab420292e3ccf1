#pragma once

#include <QString>
#include <QtGlobal>

// File sizes as people read them in a file manager: decimal units (1 KB = 1000
// bytes), whole kilobytes, one decimal for megabytes, two from gigabytes on,
// without trailing zeros: "Zero KB", "532 bytes", "24 KB", "12.3 MB", "1.25 GB".
namespace ByteCountFormatter {

QString fileSize(qint64 bytes);

} // namespace ByteCountFormatter
