#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <climits>

// A file name holds at most 255 bytes (NAME_MAX) on the file systems in use;
// names we make from others (numbered copies, trash entries) must fit it.
namespace FileNameLimit {

// `head` followed by `tail`, with the end of `head` cut off, never inside a
// UTF-8 character, as far as needed to fit `limit` bytes. `tail` is kept whole.
QByteArray fitted(QByteArrayView head, QByteArrayView tail, qsizetype limit = NAME_MAX);

} // namespace FileNameLimit
