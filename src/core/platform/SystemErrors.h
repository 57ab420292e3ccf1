#pragma once

#include <QString>

// Descriptions of system errors in the interface's language (Simplified
// Chinese), whatever locale the process runs in: strerror() follows the C
// library's locale and reads English under C or POSIX.
namespace SystemErrors {

// The description of an errno value, as the zh_CN C library words it.
QString description(int code);

} // namespace SystemErrors
