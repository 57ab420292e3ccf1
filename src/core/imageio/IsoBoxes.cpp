#include "imageio/IsoBoxes.h"

#include <QFile>
#include <QtEndian>

namespace IsoBoxes {

std::vector<Box> in(QByteArrayView data)
{
    std::vector<Box> boxes;
    qsizetype offset = 0;
    while (data.size() - offset >= 8) {
        quint64 size = qFromBigEndian<quint32>(data.data() + offset);
        qsizetype header = 8;
        if (size == 1) {
            if (data.size() - offset < 16)
                break;
            size = qFromBigEndian<quint64>(data.data() + offset + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(data.size() - offset);
        }
        if (size < quint64(header) || size > quint64(data.size() - offset))
            break;
        boxes.push_back({data.sliced(offset + 4, 4), data.sliced(offset + header, qsizetype(size) - header),
                         data.sliced(offset, qsizetype(size))});
        offset += qsizetype(size);
    }
    return boxes;
}

std::optional<QByteArrayView> child(QByteArrayView data, QByteArrayView type)
{
    for (const Box& box : in(data))
        if (box.type == type)
            return box.payload;
    return std::nullopt;
}

std::optional<QByteArrayView> descend(QByteArrayView data, std::initializer_list<const char*> path)
{
    std::optional<QByteArrayView> current = data;
    for (const char* type : path) {
        current = child(*current, QByteArrayView(type, 4));
        if (!current)
            return std::nullopt;
    }
    return current;
}

QByteArray readTopLevel(QFile& file, QByteArrayView type, qint64 maxBytes)
{
    qint64 offset = 0;
    while (file.seek(offset)) {
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return {};
        quint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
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
            return payload.size() == qint64(size) - headerSize ? payload : QByteArray();
        }
        offset += qint64(size);
    }
    return {};
}

} // namespace IsoBoxes
