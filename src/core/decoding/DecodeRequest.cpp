#include "DecodeRequest.h"

#include <QDataStream>
#include <QIODevice>

using namespace std::chrono_literals;

std::chrono::milliseconds DecodeRequest::timeLimit() const
{
    // Generous for real files, short enough that a hung decode costs one
    // thumbnail a few seconds. Full decodes may develop a 150 MP RAW.
    switch (kind) {
    case Kind::thumbnail:
    case Kind::measuredThumbnail:
    case Kind::quickPicture:
    case Kind::properties:
    case Kind::captureDates: // per file
        return 5s;
    case Kind::fittedThumbnail:
    case Kind::image:
    case Kind::screenImage:
    case Kind::fullImageRegion:
        return 20s;
    }
    return 5s;
}

QByteArray DecodeRequest::encoded() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << quint8(kind) << paths << qint32(size) << scale << target << center;
    return bytes;
}

std::optional<DecodeRequest> DecodeRequest::decoded(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    quint8 kind = 0;
    qint32 size = 0;
    DecodeRequest request;
    stream >> kind >> request.paths >> size >> request.scale >> request.target >> request.center;
    if (stream.status() != QDataStream::Ok || kind > quint8(lastKind))
        return std::nullopt;
    request.kind = Kind(kind);
    request.size = size;
    return request;
}
