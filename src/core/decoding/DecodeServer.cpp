/*
 * Answers decoder requests on one socket, one at a time. serve receives a message, decodes it as a
 * DecodeRequest and hands it to answer, which picks the work by kind and sends its reply through
 * DecodeReply and MessageChannel. Kinds that read a file take only the first path and reply not
 * found when there is none; only captureDates uses every path. Serving stops at the first
 * undecodable request or failed send.
 */
#include "DecodeServer.h"

#include "DecodeReply.h"
#include "DecodeRequest.h"
#include "MessageChannel.h"

#include "imageio/CaptureDate.h"
#include "imageio/FullImageRegion.h"
#include "imageio/ImageSource.h"
#include "imageio/QuickPicture.h"
#include "imageio/ScreenImage.h"
#include "imageio/ThumbnailGenerator.h"
#include "platform/FilePath.h"

namespace DecodeServer {

namespace {

// Returns whether the send succeeded; a false return ends serving.
bool replyImage(int socket, const std::optional<QImage>& image)
{
    const MessageChannel::Message reply = DecodeReply::encodeImage(image);
    return MessageChannel::send(socket, reply.bytes, reply.attached.get());
}

// Sends one message per path, in request order; the first failed send abandons the remaining paths
// and ends serving.
bool replyCaptureDates(int socket, const QList<QByteArray>& paths)
{
    for (const QByteArray& path : paths) {
        if (!MessageChannel::send(socket, DecodeReply::encodeCaptureDate(CaptureDate::readWithMarks(FilePath::fromNative(path)))))
            return false;
    }
    return true;
}

std::optional<ImageSource> openFirst(const DecodeRequest& request)
{
    // An empty path list yields no source, which each caller answers as not found.
    return request.paths.isEmpty() ? std::nullopt : ImageSource::open(FilePath::fromNative(request.paths.first()));
}

bool answer(int socket, const DecodeRequest& request)
{
    using Kind = DecodeRequest::Kind;
    switch (request.kind) {
    case Kind::thumbnail:
    case Kind::measuredThumbnail: {
        if (request.paths.isEmpty())
            return replyImage(socket, std::nullopt);
        const QString path = FilePath::fromNative(request.paths.first());
        // The plain decode as fallback here, not in a second request: a file
        // that hangs one decoder would hang the next as well.
        std::optional<QImage> image = ThumbnailGenerator::generate(path, request.size, request.scale,
                                                                   request.kind == Kind::measuredThumbnail);
        // A null image from the generator counts as a miss too, so the plain decode also runs when
        // generation returned an empty image.
        if (!image || image->isNull())
            image = ThumbnailGenerator::imageIOThumbnail(path, request.size, request.scale);
        return replyImage(socket, image);
    }
    case Kind::fittedThumbnail: {
        const std::optional<ImageSource> source = openFirst(request);
        return replyImage(socket, source ? source->thumbnail(request.size) : std::nullopt);
    }
    case Kind::properties: {
        const std::optional<ImageSource> source = openFirst(request);
        return MessageChannel::send(socket, DecodeReply::encodeProperties(source ? source->properties() : std::nullopt));
    }
    case Kind::image: {
        const std::optional<ImageSource> source = openFirst(request);
        return replyImage(socket, source ? source->image() : std::nullopt);
    }
    case Kind::captureDates:
        return replyCaptureDates(socket, request.paths);
    case Kind::screenImage:
        return replyImage(socket, request.paths.isEmpty() ? std::nullopt
                                                          : ScreenImage::decode(FilePath::fromNative(request.paths.first()),
                                                                                request.target));
    case Kind::fullImageRegion: {
        const std::optional<FullImageRegion> region =
            request.paths.isEmpty() ? std::nullopt
                                    : FullImageRegion::decode(FilePath::fromNative(request.paths.first()), request.center,
                                                              request.target);
        // The region's tagged image is what is sent; without a region the reply reads as not
        // found.
        return replyImage(socket, region ? std::optional<QImage>(region->tagged()) : std::nullopt);
    }
    case Kind::quickPicture: {
        if (request.paths.isEmpty())
            return replyImage(socket, std::nullopt);
        // A RAW or HEIF is shown from its embedded image at once: that is its thumbnail.
        const QString path = FilePath::fromNative(request.paths.first());
        std::optional<QImage> picture = ThumbnailGenerator::embeddedThumbnail(path, request.size);
        // When no embedded image is found, QuickPicture::read decides the reply.
        return replyImage(socket, picture ? std::move(picture) : QuickPicture::read(path, request.size));
    }
    }
    // A kind the switch does not list ends up here and stops serving, just as a failed send does.
    return false;
}

} // namespace

void serve(int socket)
{
    // Each message is answered in full before the next is received; the loop stops once receive
    // yields nothing.
    while (const std::optional<MessageChannel::Message> message = MessageChannel::receive(socket)) {
        const std::optional<DecodeRequest> request = DecodeRequest::decoded(message->bytes);
        // A request that does not decode, or an answer whose send fails, ends serving with no
        // further reply.
        if (!request || !answer(socket, *request))
            return;
    }
}

} // namespace DecodeServer
