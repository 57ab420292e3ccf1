#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <optional>

class QFile;

// Reading the boxes of ISO base media files (HEIF, AVIF): a type and contents,
// nested. Nothing here trusts a size: a box that runs past its parent ends the list.
namespace IsoBoxes {

struct Box {
    QByteArrayView type;
    QByteArrayView payload; // the contents after the header
    QByteArrayView bytes;   // the whole box, header included
};

// The boxes laid end to end in some data, read one at a time as a loop asks.
class Boxes {
public:
    explicit Boxes(QByteArrayView data) : m_data(data) {}

    class Iterator {
    public:
        Iterator() = default;
        Iterator(QByteArrayView data, qsizetype offset);
        const Box& operator*() const { return m_box; }
        const Box* operator->() const { return &m_box; }
        Iterator& operator++();
        // Iterators compare equal at the end, or on the same box.
        bool operator==(const Iterator& other) const;

    private:
        void read();

        QByteArrayView m_data;
        qsizetype m_offset = 0;
        qsizetype m_next = 0;
        Box m_box;
        bool m_atEnd = true;
    };

    Iterator begin() const { return Iterator(m_data, 0); }
    Iterator end() const { return {}; }

private:
    QByteArrayView m_data;
};

// The contents of the first box of `type` in `data`.
std::optional<QByteArrayView> child(QByteArrayView data, QByteArrayView type);

// The contents of the box at the end of a path of types, each inside the one before.
std::optional<QByteArrayView> descend(QByteArrayView data, std::initializer_list<const char*> path);

// The contents of the file's first top-level box of `type`, read from the file;
// empty when there is none or it is larger than `maxBytes`.
QByteArray readTopLevel(QFile& file, QByteArrayView type, qint64 maxBytes);

} // namespace IsoBoxes
