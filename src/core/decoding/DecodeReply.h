#pragma once

#include "MessageChannel.h"

#include "imageio/CaptureDate.h"
#include "imageio/ImageProperties.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// A decoder's answers, in the one format both ends of the socket read and
// write (the questions are DecodeRequest). Each answer starts with whether
// anything was found. A reply that does not read whole is malformed: the
// decoder that sent it is not to be trusted with the next request.
namespace DecodeReply {

// An image: its layout and its text entries in the bytes, its pixels in the
// attached memory file (SharedImage). Sent as not found when no memory file could be made.
MessageChannel::Message encodeImage(const std::optional<QImage>& image);
// Absent when nothing was found or the layout does not fit the memory file.
std::optional<QImage> decodeImage(const MessageChannel::Message& reply);

QByteArray encodeProperties(const std::optional<ImageProperties>& properties);
// Absent when nothing was found or the reply is malformed.
std::optional<ImageProperties> decodeProperties(const QByteArray& reply);

// One reply per path of a captureDates request: the date, the camera body and
// the marks inside the file.
QByteArray encodeCaptureDate(const CaptureDate::Reading& reading);
// Absent when the reply is malformed, or names a rating outside -1...5 or a
// label there is not.
std::optional<CaptureDate::Reading> decodeCaptureDate(const QByteArray& reply);

} // namespace DecodeReply
