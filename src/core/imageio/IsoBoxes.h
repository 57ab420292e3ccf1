#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <optional>
#include <vector>

class QFile;

// Reading the boxes of ISO base media files (HEIF, AVIF): a type and contents,
// nested. Nothing here trusts a size: a box that runs past its parent ends the list.
namespace IsoBoxes {

struct Box {
    QByteArrayView type;
    QByteArrayView payload; // the contents after the header
    QByteArrayView bytes;   // the whole box, header included
};

// The boxes laid end to end in `data`.
std::vector<Box> in(QByteArrayView data);

// The contents of the first box of `type` in `data`.
std::optional<QByteArrayView> child(QByteArrayView data, QByteArrayView type);

// The contents of the box at the end of a path of types, each inside the one before.
std::optional<QByteArrayView> descend(QByteArrayView data, std::initializer_list<const char*> path);

// The contents of the file's first top-level box of `type`, read from the file;
// empty when there is none or it is larger than `maxBytes`.
QByteArray readTopLevel(QFile& file, QByteArrayView type, qint64 maxBytes);

} // namespace IsoBoxes
