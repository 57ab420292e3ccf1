#include "SidecarFile.h"

#include "XMPSidecar.h"
#include "platform/FilePath.h"

#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SidecarFile {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::optional<QByteArray> readBounded(int fd, qint64 expected)
{
    // One byte more than the size says, to notice a file that grows meanwhile.
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

} // namespace

Contents read(const QString& sidecarPath)
{
    using State = Contents::State;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor file{::open(FilePath::toNative(sidecarPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return {errno == ENOENT || errno == ENOTDIR ? State::absent : State::foreign, {}};
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return {State::foreign, {}};
    const std::optional<QByteArray> bytes = readBounded(file.fd, info.st_size);
    if (!bytes)
        return {State::foreign, {}};
    // A leading byte-order mark stays in the text, so that an edited foreign
    // file keeps all of its bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return {State::foreign, {}};
    return {State::text, std::move(text)};
}

int readRating(const QString& imagePath)
{
    const Contents contents = read(XMPSidecar::location(imagePath));
    return contents.state == Contents::State::text ? XMPSidecar::rating(contents.text).value_or(0) : 0;
}

} // namespace SidecarFile
