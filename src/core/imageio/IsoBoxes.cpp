/*
 * Walks ISO base media boxes, in memory and straight from a file. The Boxes iterator reads one box
 * header per step and accepts both the 64-bit size form (size 1) and the to-the-end form (size 0).
 * The walk stops at the first box that is smaller than its header or runs past the data. child and
 * descend find nested payloads on top of this, while readTopLevel seeks through a file's top level
 * and reads only the payload asked for.
 */
#include "imageio/IsoBoxes.h"

#include <QFile>
#include <QtEndian>

namespace IsoBoxes {

Boxes::Iterator::Iterator(QByteArrayView data, qsizetype offset) : m_data(data), m_offset(offset), m_atEnd(false)
{
    read();
}

Boxes::Iterator& Boxes::Iterator::operator++()
{
    m_offset = m_next;
    read();
    return *this;
}

bool Boxes::Iterator::operator==(const Iterator& other) const
{
    // All end iterators are equal whatever their offset, so a range-for ends as soon as read()
    // fails.
    return m_atEnd == other.m_atEnd && (m_atEnd || (m_data.data() == other.m_data.data() && m_offset == other.m_offset));
}

void Boxes::Iterator::read()
{
    // Set first, so that every early return leaves the iterator at the end.
    m_atEnd = true;
    const qsizetype left = m_data.size() - m_offset;
    if (left < 8)
        return;
    quint64 size = qFromBigEndian<quint32>(m_data.data() + m_offset);
    qsizetype header = 8;
    if (size == 1) {
        if (left < 16)
            return;
        size = qFromBigEndian<quint64>(m_data.data() + m_offset + 8);
        header = 16;
    } else if (size == 0) {
        // Size 0 means the box runs to the end of the data: with 40 bytes left, size becomes 40.
        size = quint64(left);
    }
    if (size < quint64(header) || size > quint64(left))
        return;
    m_box = {m_data.sliced(m_offset + 4, 4), m_data.sliced(m_offset + header, qsizetype(size) - header),
             m_data.sliced(m_offset, qsizetype(size))};
    m_next = m_offset + qsizetype(size);
    m_atEnd = false;
}

std::optional<QByteArrayView> child(QByteArrayView data, QByteArrayView type)
{
    for (const Box& box : Boxes(data))
        if (box.type == type)
            return box.payload;
    return std::nullopt;
}

std::optional<QByteArrayView> descend(QByteArrayView data, std::initializer_list<const char*> path)
{
    std::optional<QByteArrayView> current = data;
    for (const char* type : path) {
        // Each step searches only the payload the step before found, and the first missing type
        // ends the path.
        current = child(*current, QByteArrayView(type, 4));
        if (!current)
            return std::nullopt;
    }
    return current;
}

QByteArray readTopLevel(QFile& file, QByteArrayView type, qint64 maxBytes)
{
    // Real files have a handful; a file of countless empty boxes is not walked to its end.
    constexpr int maxTopLevelBoxes = 1024;
    qint64 offset = 0;
    for (int boxes = 0; boxes < maxTopLevelBoxes && file.seek(offset); ++boxes) {
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return {};
        quint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        // With size 1 and fewer than 16 bytes read, the size stays 1, which is below the 8-byte
        // header and is rejected below.
        if (size == 1 && header.size() == 16) {
            size = qFromBigEndian<quint64>(header.constData() + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(file.size() - offset);
        }
        if (size < quint64(headerSize) || size > quint64(file.size() - offset))
            return {};
        if (QByteArrayView(header).sliced(4, 4) == type) {
            if (qint64(size) > maxBytes || !file.seek(offset + headerSize))
                return {};
            const QByteArray payload = file.read(qint64(size) - headerSize);
            // A short read gives an empty result, never a partial payload.
            return payload.size() == qint64(size) - headerSize ? payload : QByteArray();
        }
        offset += qint64(size);
    }
    return {};
}

} // namespace IsoBoxes
